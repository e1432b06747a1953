// A character's weapons as child game objects: which records get children,
// which child shows, hiding and showing the character, and the records
// given back when the children go.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Hero.h"
#include "Inventory.h"
#include "Weapon.h"
#include "collision_world.h"

namespace {

// Records are prepared first and bound last: a test arms the character, then Init makes the
// children from the base weapon and the inventory as they are at that moment. In these tests child
// 0 is the base weapon when there is one, and the carried weapons follow it.
class WeaponChildren : public CollisionWorld {
 protected:
  // A weapon record shown by an entity of the type "<id>Model".
  gb::Weapon* MakeWeapon(const std::string& id) {
    // The component name and the type made here must match, or the child would come up without an
    // entity.
    auto* weapon = new gb::Weapon;
    weapon->TypeItemId = id;
    weapon->Components.insert(id + "Model");
    SolidType(id + "Model");
    return weapon;
  }
  // The character's base weapon becomes "<id>" and the weapons go into its
  // inventory, in order.
  void Arm(gb::Character* character, const std::string& base, const std::vector<std::string>& carried) {
    // Replaces the base weapon the character was created with. The inventory has to be in place
    // before the loop adds to it, and the order of adding is what the tests call inventory order.
    character->BaseWeapon.reset(MakeWeapon(base));
    character->Inventory = std::make_unique<gb::Inventory>(8, 2, character);
    for (const std::string& id : carried) ASSERT_TRUE(character->AddToInventory(MakeWeapon(id)));
  }
  // The type ids of the children, and those shown.
  std::vector<std::string> Children(const BridgeItem* parent, bool shownOnly = false) {
    std::vector<std::string> ids;
    // Ids the router does not know are passed over, so the result may be shorter than the child
    // list. Shown means the child's record is enabled.
    for (std::uint32_t id : parent->Children) {
      BridgeItem* child = router.FindItem(id);
      if (child && (!shownOnly || child->Item->Enabled)) ids.push_back(child->TypeName);
    }
    return ids;
  }
  using Ids = std::vector<std::string>;
};

TEST_F(WeaponChildren, ACreatureHoldsItsLastInventoryWeapon) {
  auto* wolf = static_cast<gb::Character*>(gb::CreateBackendItem(gb::ItemClassCreature));
  wolf->TypeItemId = "Wolf";
  Arm(wolf, "Bite", {"Claw", "Fang"});
  RecordingItem* object = new RecordingItem(&router);
  object->Init(wolf, {Solid("Wolf", 5, 0, 5)});
  // A creature has no weapon list: the base weapon comes first, then the inventory in its own
  // order, and the last of them is the one shown.
  EXPECT_EQ(Children(object), (Ids{"Bite", "Claw", "Fang"}));
  EXPECT_EQ(Children(object, true), Ids{"Fang"});
  EXPECT_EQ(wolf->CurrentWeaponId, "Fang");
  EXPECT_FALSE(wolf->UseBaseAttack);
  // Index 2 is Fang, after Bite and Claw. The comparison is of pointers, so a copy with the same
  // type would fail.
  BridgeItem* fang = router.FindItem(object->Children[2]);
  EXPECT_EQ(fang->Item, wolf->Inventory->FindItem("Fang")) << "bound to the very record";
  ExpectNear(fang->GetFirstNode()->Pos, {5, 0, 5}, 1e-4f, "at the wolf");
}

TEST_F(WeaponChildren, AHeroWalksItsWeaponListPastAGapButNotFromOne) {
  const struct Case {
    const char* what;
    // The children follow the hero's list and not the inventory: Bow and Sword carried in that
    // order still give Sword, then Bow.
    std::vector<std::string> carried;
    Ids children;
    // In these cases this is one more than the number of list weapons that got a child: two found
    // give 3, three give 4 and none gives 1. It counts finds, so the skipped Axe does not add to
    // it.
    int next;
    std::string held;  // "" for the base attack
  } cases[] = {
      {"the first and third of the list", {"Bow", "Sword"}, {"Fist", "Sword", "Bow"}, 3, "Bow"},
      {"only the second: the walk stops at once", {"Axe"}, {"Fist"}, 1, ""},
      {"all three", {"Bow", "Axe", "Sword"}, {"Fist", "Sword", "Axe", "Bow"}, 4, "Bow"},
      {"none", {}, {"Fist"}, 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Removes the previous case's hero before the next one is made under the same type name.
    router.Clear();
    auto* gbHero = new gb::Hero;
    gbHero->TypeItemId = "Prince";
    gbHero->WeaponsList = {"", "Sword", "Axe", "Bow"};
    Arm(gbHero, "Fist", c.carried);
    RecordingItem* hero = new RecordingItem(&router);
    hero->Init(gbHero, {Solid("Prince")});
    EXPECT_EQ(Children(hero), c.children);
    EXPECT_EQ(gbHero->NextWeaponIndex, c.next);
    EXPECT_EQ(gbHero->UseBaseAttack, c.held.empty());
    EXPECT_EQ(gbHero->CurrentWeaponId, c.held);
    // Exactly one child may show, the last one found, or the base weapon when the walk found none.
    EXPECT_EQ(Children(hero, true), Ids{c.held.empty() ? "Fist" : c.held});
  }
}

TEST_F(WeaponChildren, AListNamingATypeTwiceTakesItsRecordsInInventoryOrder) {
  for (const bool twoSwords : {true, false}) {
    SCOPED_TRACE(twoSwords ? "two swords carried" : "one sword carried");
    router.Clear();
    auto* gbHero = new gb::Hero;
    gbHero->TypeItemId = "Prince";
    gbHero->WeaponsList = {"", "Sword", "Sword", "Bow"};
    // The Bow lies between the two swords, so the list order and the inventory order give
    // different results and cannot be confused.
    const std::vector<std::string> carriedIds =
        twoSwords ? std::vector<std::string>{"Sword", "Bow", "Sword"} : std::vector<std::string>{"Sword", "Bow"};
    Arm(gbHero, "Fist", carriedIds);
    RecordingItem* hero = new RecordingItem(&router);
    hero->Init(gbHero, {Solid("Prince")});
    // With one sword carried, the list's second naming of it finds no record left and is skipped
    // like any other gap, and the Bow after it is still reached.
    EXPECT_EQ(Children(hero), twoSwords ? (Ids{"Fist", "Sword", "Sword", "Bow"}) : (Ids{"Fist", "Sword", "Bow"}));
    // The children are bound to the carried records in inventory order, each once.
    std::vector<const gb::BackendItem*> carried(gbHero->Inventory->Stuff.begin(), gbHero->Inventory->Stuff.end());
    std::vector<const gb::BackendItem*> bound;
    // Starts at 1 to leave out the base weapon, which is not in the inventory. With two swords the
    // binding must be carried records 0, 2, 1: both swords first, as the list has them, then the
    // Bow.
    for (std::size_t i = 1; i < hero->Children.size(); ++i) bound.push_back(router.FindItem(hero->Children[i])->Item);
    if (twoSwords)
      EXPECT_EQ(bound, (std::vector<const gb::BackendItem*>{carried[0], carried[2], carried[1]}));
    else
      EXPECT_EQ(bound, (std::vector<const gb::BackendItem*>{carried[0], carried[1]}));
    EXPECT_EQ(gbHero->NextWeaponIndex, twoSwords ? 4 : 3);
  }
}

TEST_F(WeaponChildren, AnEarlierChoiceIsKeptWhenTheHeroOwnsIt) {
  auto* gbHero = new gb::Hero;
  gbHero->TypeItemId = "Prince";
  gbHero->WeaponsList = {"", "Sword", "Bow"};
  // Stands for a hero whose weapons were picked before, as the index is already past both entries.
  // Without an earlier choice the last weapon, the Bow, would be shown.
  gbHero->NextWeaponIndex = 3;
  // Chosen before the hero owns any sword; ownership matters only once Init binds the records.
  gbHero->SetCurrentWeaponId("Sword");  // position 1
  Arm(gbHero, "Fist", {"Sword", "Bow"});
  RecordingItem* hero = new RecordingItem(&router);
  hero->Init(gbHero, {Solid("Prince")});
  EXPECT_EQ(gbHero->CurrentWeaponId, "Sword");
  EXPECT_EQ(Children(hero, true), Ids{"Sword"});
}

TEST_F(WeaponChildren, HidingTheParentHidesThemAndShowingShowsTheCurrentOne) {
  auto* wolf = static_cast<gb::Character*>(gb::CreateBackendItem(gb::ItemClassCreature));
  wolf->TypeItemId = "Wolf";
  Arm(wolf, "Bite", {"Claw"});
  RecordingItem* object = new RecordingItem(&router);
  object->Init(wolf, {Solid("Wolf")});
  // Sent without delay, so the effect is checked on the very next line.
  router.PostMessage(MSG_HIDE_OBJECT, "", 0, "", object->GetId(), "", nullptr, true, 0);
  // The base weapon is covered as well: none of the children may remain enabled.
  EXPECT_EQ(Children(object, true), Ids{});
  // The parent moves while its weapon is hidden, so the claw's x of 30 below can only come from
  // being placed again.
  object->GetFirstNode()->Pos[0] = 30;
  router.PostMessage(MSG_SHOW_OBJECT, "", 0, "", object->GetId(), "", nullptr, true, 0);
  EXPECT_EQ(Children(object, true), Ids{"Claw"});
  BridgeItem* claw = router.FindItem(object->Children[1]);
  EXPECT_EQ(claw->GetFirstNode()->Pos[0], 30.0f) << "placed at the parent";
  EXPECT_FALSE(claw->GetFirstNode()->Flags & OM_HIDDEN);
  // A disabled parent shows no child; placing the current one alone skips
  // that test and hides nothing.
  wolf->Enabled = false;
  object->UpdateWeaponChildren();
  EXPECT_EQ(Children(object, true), Ids{});
  // The base weapon is enabled by hand as a marker. It is still shown next to Claw afterwards,
  // which proves that the call shows the current child without hiding the others.
  router.FindItem(object->Children[0])->Item->Enabled = true;
  object->SyncCurrentWeaponChild();
  EXPECT_EQ(Children(object, true), (Ids{"Bite", "Claw"}));
}

TEST_F(WeaponChildren, RemovedChildrenTakeTheirRecordsAlong) {
  auto* gbHero = new gb::Hero;
  gbHero->TypeItemId = "Prince";
  gbHero->WeaponsList = {"", "Sword"};
  Arm(gbHero, "Fist", {"Sword"});
  RecordingItem* hero = new RecordingItem(&router);
  hero->Init(gbHero, {Solid("Prince")});
  ASSERT_EQ(hero->Children.size(), 2u);
  // The id is kept because the child list is empty after the removal, and the router is asked for
  // it then.
  const std::uint32_t sword = hero->Children[1];
  hero->RemoveChildren(false);
  // The records leave their owners too: the base weapon's slot is empty and the inventory no
  // longer finds the sword.
  EXPECT_EQ(gbHero->BaseWeapon, nullptr);
  EXPECT_EQ(gbHero->Inventory->FindItem("Sword"), nullptr);
  EXPECT_EQ(router.FindItem(sword), nullptr);
  EXPECT_TRUE(hero->Children.empty());
  EXPECT_EQ(hero->GetFirstNode()->Pos[0], 0.0f);
  // The hero's own frame and saving cope without a base weapon.
  hero->Update(1.0);
  Section saved;
  hero->Save(&saved);
}

TEST_F(WeaponChildren, AWeaponTypeTheWorldLacksGivesAChildWithoutEntities) {
  auto* wolf = static_cast<gb::Character*>(gb::CreateBackendItem(gb::ItemClassCreature));
  wolf->TypeItemId = "Wolf";
  // The base weapon the creature came with is kept and given a component for which no type exists.
  // The child is still made and registered, only without nodes.
  wolf->BaseWeapon->TypeItemId = "Ghost";
  wolf->BaseWeapon->Components.insert("Nowhere");
  RecordingItem* object = new RecordingItem(&router);
  object->Init(wolf, {Solid("Wolf")});
  ASSERT_EQ(object->Children.size(), 1u);
  EXPECT_TRUE(router.FindItem(object->Children[0])->Nodes.empty());
  object->Children.push_back(999);  // not registered: skipped everywhere
  // The list now holds a child without nodes and an id nobody has. Each of the three calls walks
  // past both and has only to return.
  object->UpdateWeaponChildren();
  object->SyncCurrentWeaponChild();
  object->HideChildren();
}

TEST_F(WeaponChildren, ACharacterListedAsItsOwnWeaponChildShowsOnce) {
  // Its own type is its current weapon: showing it shows its "child", which
  // is itself, which would show itself again without end.
  auto* wolf = static_cast<gb::Character*>(gb::CreateBackendItem(gb::ItemClassCreature));
  wolf->TypeItemId = "Wolf";
  // Without a base weapon and with nothing carried, Init makes no weapon child, so the list set
  // below holds the wolf alone.
  wolf->BaseWeapon.reset();
  RecordingItem* object = new RecordingItem(&router);
  object->Init(wolf, {Solid("Wolf")});
  wolf->SetCurrentWeaponId("Wolf");
  object->Children = {object->GetId()};
  router.PostMessage(MSG_SHOW_OBJECT, "", 0, "", object->GetId(), "", nullptr, true, 0);
  // Every message is noted before it is handled, so a second round of showing would leave a second
  // code here.
  EXPECT_EQ(object->Codes(), std::vector<std::int32_t>{MSG_SHOW_OBJECT});
  EXPECT_TRUE(wolf->Enabled);
  object->SyncCurrentWeaponChild();
  EXPECT_TRUE(wolf->Enabled);
}

}  // namespace
