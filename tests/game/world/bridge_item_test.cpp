// Game objects answering real messages through the global router, on
// entities that the object manager really places and turns, in a world with
// an octree wall; saving them and loading them into a reloaded world.
#include <kxp/sound_test.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "AudioMgr.h"
#include "CCharacter.h"
#include "ControlMgr.h"
#include "Hero.h"
#include "KXLIB.h"
#include "KX_Init.h"
#include "KX_Material.h"
#include "KX_Particle.h"
#include "MotionMgr.h"
#include "Patterns.h"
#include "SND_Sound.h"
#include "Section.h"
#include "SpellMgr.h"
#include "Stat.h"
#include "character_fixture.h"
#include "collision_world.h"
#include "sound_measure.h"

namespace {

// The objects keep raw pointers to world entities in Nodes, so this fixture ties their lifetime to
// that of the collision world.
class GameObjects : public CollisionWorld {
 protected:
  void TearDown() override {
    // The router is emptied before the base class takes the world down, so that the objects go
    // while the entities they point to still exist.
    Router.Clear();
    CollisionWorld::TearDown();
  }

  // A registered object of the class over the nodes, with a 20-unit box
  // when asked and 100 hit points.
  RecordingItem* Object(std::int32_t itemClass, const std::string& type, std::vector<OM_Entity*> nodes,
                        bool box = false) {
    gb::BackendItem* item = Item(itemClass, type);
    item->Stats["HITPOINTS"] = std::make_unique<gb::Stat>("HITPOINTS");
    // Base and current value both start at 100: damage lowers the current one, and a restore
    // brings it back to the base.
    item->Stats["HITPOINTS"]->BaseValue = item->Stats["HITPOINTS"]->CurValue = 100;
    if (box) {
      item->UseBBox = true;
      // The box reaches 10 units to either side of the object, which gives the stopping points
      // below: at a wall on x = 50 the node rests at 40, on a floor at y = -50 it rests at -40.
      item->MinX = item->MinY = item->MinZ = -10;
      item->MaxX = item->MaxY = item->MaxZ = 10;
    }
    auto* object = new RecordingItem(&Router);
    object->Init(item, nodes);
    return object;
  }
  // Addresses the receiver by id alone, with the type and group names left empty. The tests check
  // results right after this call, so they depend on the message being handled before PostMessage
  // returns. Callers pass a record from new and do not touch or delete it afterwards.
  static void Tell(BridgeItem* to, std::int32_t code, BaseMsgData* data = nullptr, std::uint32_t sender = 0) {
    Router.PostMessage(code, "", sender, "", to->GetId(), "", data, true, 0);
  }
  static int HitPoints(const BridgeItem* object) { return object->Item->GetStatValue("HITPOINTS"); }
  static Vec At(const OM_Entity* e) { return {e->Pos[0], e->Pos[1], e->Pos[2]}; }
};

TEST_F(GameObjects, DamagesReachOnlyAShownMortalObjectButTheTriggersOfEveryShownOne) {
  // Immortality blocks the loss of points but not the triggers, while a hidden object gets
  // neither: 100 - 30 leaves 70 in the first case, and the other two stay at 100.
  struct Case {
    const char* name;
    bool hidden;
    bool immortal;
    int hitPoints;
    bool triggered;
  } cases[] = {
      {"shown", false, false, 70, true},
      {"immortal", false, true, 100, true},
      {"hidden", true, false, 100, false},
  };
  for (const Case& c : cases) {
    RecordingItem* wolf = Object(gb::ItemClassCreature, "Wolf", {Solid("Wolf")});
    // A trigger that ends the level when the wolf is damaged.
    auto trigger = std::make_unique<gb::Trigger>("hurt", wolf->Item);
    trigger->ActivationCondition.MessageCode = MSG_DAMAGES;
    trigger->Repeating = true;
    // The output is filled in through this reference before the trigger is moved into the item;
    // moving the unique_ptr changes the owner, not the trigger's address.
    gb::Event& out = trigger->Outputs.emplace_back();
    out.MessageCode = MSG_END_LEVEL;
    out.GroupName = "MANAGER";
    wolf->Item->Triggers["hurt"] = std::move(trigger);
    if (c.hidden) Tell(wolf, MSG_HIDE_OBJECT);
    if (c.immortal) Tell(wolf, MSG_IMMORTALITY, new IntMsgData(1));
    // Reset after the hide and immortality messages and after the previous case, so that only the
    // damage message can account for the flag.
    Router.LevelEnded = false;
    Tell(wolf, MSG_DAMAGES, new IntMsgData(30));
    EXPECT_EQ(HitPoints(wolf), c.hitPoints) << c.name;
    EXPECT_EQ(Router.LevelEnded, c.triggered) << c.name;
    // Takes this round's wolf out, so that the next case starts without an earlier wolf and its
    // trigger.
    Router.RemoveItem(wolf->GetId(), true);
  }
}

TEST_F(GameObjects, ShowAndHideSetFlagsBoxesAndReenable) {
  OM_Entity* a = Solid("Gate");
  OM_Entity* b = Solid("Gate");
  // Only the first node starts with a static shadow. Both must end up with a dynamic one, which
  // shows that showing sets the shadow mode and does not bring back the earlier one.
  a->Flags |= OM_SHADOW_STATIC;
  RecordingItem* gate = Object(gb::ItemClassAddon, "Gate", {a, b}, true);
  Tell(gate, MSG_HIDE_OBJECT);
  EXPECT_FALSE(gate->Item->Enabled);
  EXPECT_EQ(gate->BBox, nullptr);
  // Comparing after the mask demands an exact match: hidden and no shadow must be the only flags
  // left among the masked bits.
  for (OM_Entity* n : {a, b}) EXPECT_EQ(n->Flags & 0xE1, OM_HIDDEN | OM_SHADOW_NONE);
  Tell(gate, MSG_MOVE_RELATIVE, new VectorMsgData(5, 0, 0));
  EXPECT_EQ(a->Pos[0], 0) << "a hidden object does not move";
  Tell(gate, MSG_SHOW_OBJECT);
  EXPECT_TRUE(gate->Item->Enabled);
  // Hiding dropped the box, so showing has to build a new one; without it the gate would come back
  // with nothing to collide with.
  ASSERT_NE(gate->BBox, nullptr);
  for (OM_Entity* n : {a, b}) EXPECT_EQ(n->Flags & 0xE1, OM_SHADOW_DYNAMIC);
}

TEST_F(GameObjects, ACreatureBoundToAHiddenEntityStartsHidden) {
  // The same three entities are bound to both classes. One hidden node is enough to disable a
  // creature and hide its shown node too, while an addon stays enabled and leaves the shown node
  // alone.
  for (std::int32_t itemClass : {gb::ItemClassCreature, gb::ItemClassAddon}) {
    OM_Entity* shown = Solid("Thing");
    OM_Entity* hidden = Solid("Thing");
    // The hardware flag is set by hand so that the check below proves that binding clears it,
    // whatever the class.
    hidden->Flags |= OM_HIDDEN | OM_HARDWARETNL;
    RecordingItem* thing = Object(itemClass, "Thing", {shown, nullptr, hidden});
    EXPECT_EQ(thing->Nodes, (std::vector<OM_Entity*>{shown, hidden})) << "a null entity is no node";
    EXPECT_EQ(hidden->Flags & OM_HARDWARETNL, 0);
    EXPECT_EQ(thing->Item->Enabled, itemClass != gb::ItemClassCreature) << itemClass;
    EXPECT_EQ((shown->Flags & OM_HIDDEN) != 0, itemClass == gb::ItemClassCreature) << itemClass;
  }
}

TEST_F(GameObjects, TurnsAndMovesReachEveryNodeAndTheEnabledChildren) {
  OM_Entity* a = Solid("Cart", 0, 0, 0);
  OM_Entity* b = Solid("Cart", 10, 0, 0);
  // Starting at 350 makes the relative turn cross the full circle upwards; the third axis crosses
  // it downwards, where 0 - 20 becomes 340.
  a->Rot[1] = 350;
  RecordingItem* cart = Object(gb::ItemClassAddon, "Cart", {a, b}, true);
  RecordingItem* wheel = Object(gb::ItemClassAddon, "Wheel", {Solid("Wheel")});
  RecordingItem* spare = Object(gb::ItemClassAddon, "Wheel", {Solid("Wheel")});
  Tell(spare, MSG_HIDE_OBJECT);
  // Children are held as ids, not pointers, so an entry may name no object at all. 999 stands for
  // such an entry and must be passed over without stopping the others.
  cart->Children = {wheel->GetId(), spare->GetId(), 999};

  std::vector<VectorMsgData> seen;
  // Copies the vector out of the message, so that the values can be compared after the message is
  // gone.
  wheel->onMessage = [&](RecordingItem*, Message* m) {
    if (auto* v = m->Data<VectorMsgData>()) seen.push_back(*v);
  };
  Tell(cart, MSG_ROTATE_RELATIVE, new VectorMsgData(10, 30, -20));
  EXPECT_FLOAT_EQ(a->Rot[1], 20) << "350 + 30 wraps to 20";
  EXPECT_FLOAT_EQ(a->Rot[0], 10);
  EXPECT_FLOAT_EQ(a->Rot[2], 340);
  Tell(cart, MSG_ROTATE_ABSOLUTE, new VectorMsgData(0, 90, 0));
  EXPECT_FLOAT_EQ(b->Rot[1], 90);
  Tell(cart, MSG_MOVE_RELATIVE, new VectorMsgData(1, 2, 3));
  // A relative move keeps the spacing between nodes: the second one goes from 10 to 11 on x.
  EXPECT_EQ(At(b), (Vec{11, 2, 3}));
  ExpectNear(cart->BBox->Centre, {1, 2, 3}, 0, "the box follows the first node");
  Tell(cart, MSG_TELEPORT, new VectorMsgData(-50, 0, 7));
  EXPECT_EQ(At(a), (Vec{-50, 0, 7}));
  // A teleport gives the same position to both nodes, so the 10 units between them are lost,
  // unlike in the relative move above.
  EXPECT_EQ(At(b), (Vec{-50, 0, 7}));

  // Two turns, one move and one teleport make four vectors. The first still carries 30, the amount
  // of the turn and not the resulting angle, so the child applies it to its own rotation.
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0].Y, 30);
  EXPECT_EQ(seen[3].X, -50);
  EXPECT_EQ(At(wheel->GetFirstNode()), (Vec{-50, 0, 7})) << "the child moved with its parent";
  for (const Heard& h : wheel->heard) EXPECT_EQ(h.sender, wheel->GetId()) << "a child tells itself";
  // The one code on record is the hide message sent to it directly, before it became a child of
  // the cart.
  EXPECT_EQ(spare->Codes(), (std::vector<std::int32_t>{MSG_HIDE_OBJECT})) << "a hidden child hears none of it";

  // Hiding passes on to the enabled children.
  Tell(cart, MSG_HIDE_OBJECT);
  // The wheel was enabled up to here, so its state can only have changed through the cart.
  EXPECT_FALSE(wheel->Item->Enabled);
}

TEST_F(GameObjects, ChildrenThatLoopBackHearAMessageOnce) {
  RecordingItem* a = Object(gb::ItemClassAddon, "Link", {Solid("Link")});
  RecordingItem* b = Object(gb::ItemClassAddon, "Link", {Solid("Link")});
  // The first object lists itself as well as the second, and the second points back. Without a
  // guard the message would circle for ever, or move an object by more than the 1 unit expected
  // below.
  a->Children = {a->GetId(), b->GetId()};
  b->Children = {a->GetId()};
  Tell(a, MSG_MOVE_RELATIVE, new VectorMsgData(1, 0, 0));
  EXPECT_EQ(a->Codes().size(), 1u);
  EXPECT_EQ(b->Codes().size(), 1u);
  EXPECT_EQ(a->GetFirstNode()->Pos[0], 1);
  EXPECT_EQ(b->GetFirstNode()->Pos[0], 1);
}

TEST_F(GameObjects, UnusableNumbersMoveNothing) {
  RecordingItem* rock = Object(gb::ItemClassAddon, "Rock", {Solid("Rock", 1, 2, 3)}, true);
  // NAN and the infinities have to be refused before they reach a position, since later arithmetic
  // on such a value would not bring back a usable number.
  const double inf = INFINITY;
  for (std::int32_t code : {MSG_MOVE_RELATIVE, MSG_MOVE_ABSOLUTE, MSG_TELEPORT, MSG_ROTATE_ABSOLUTE,
                            MSG_ROTATE_RELATIVE}) {
    Tell(rock, code, new VectorMsgData(NAN, 0, 0));
    // 1e300 is finite as a double but far above the largest float, about 3.4e38, so testing the
    // double for finiteness would let it through and the stored float could not hold it.
    Tell(rock, code, new VectorMsgData(0, 1e300, 0));  // beyond a float
    Tell(rock, code, new VectorMsgData(0, 0, -inf));
    Tell(rock, code);  // no record
  }
  // After five codes with four bad forms each, position and turn are still the starting ones. A
  // partly applied vector would show here, because the valid components are 0 and the rock stands
  // at 1, 2, 3.
  EXPECT_EQ(At(rock->GetFirstNode()), (Vec{1, 2, 3}));
  EXPECT_EQ(rock->GetFirstNode()->Rot[1], 0);
  // A huge but finite move is made in bounded steps.
  Wall(50, false);
  // 3e38 still fits in a float, so this goal is accepted. The check asks only for a finite result,
  // not for a certain end point; the wall gives the move something to be tested against.
  Tell(rock, MSG_MOVE_ABSOLUTE, new VectorMsgData(3e38, 2, 3));
  EXPECT_TRUE(std::isfinite(rock->GetFirstNode()->Pos[0]));
}

TEST_F(GameObjects, AbsoluteMovesStopAtWallsAndStandOnFloors) {
  Wall(50, false);          // x = 50
  Wall(-100, false, 1000);  // far away, for the floor below
  RecordingItem* crate = Object(gb::ItemClassPowerUp, "Crate", {Solid("Crate")}, true);
  OM_Entity* node = crate->GetFirstNode();
  // The goal lies behind the wall. The node stops where the box's leading side meets it: 50 - 10 =
  // 40, with a small tolerance for the gap left by the collision test.
  Tell(crate, MSG_MOVE_ABSOLUTE, new VectorMsgData(100, 0, 0));
  EXPECT_NEAR(node->Pos[0], 40, 0.05f) << "the box stops at the wall";
  EXPECT_FALSE(crate->OnFloor);
  EXPECT_NEAR(crate->BBox->Centre[0], 40, 0.05f);

  // Standing on something, a straight fall keeps the height without a test;
  // a sideways move is tested again and clears the mark.
  crate->OnFloor = true;
  Tell(crate, MSG_MOVE_ABSOLUTE, new VectorMsgData(node->Pos[0], -5, 0));
  EXPECT_EQ(node->Pos[1], 0);
  EXPECT_TRUE(crate->OnFloor);
  // Going from x = 40 back to 0 makes the move a sideways one, so the drop to -5 is now carried
  // out, and with nothing underneath the mark is cleared.
  Tell(crate, MSG_MOVE_ABSOLUTE, new VectorMsgData(0, -5, 0));
  EXPECT_NEAR(node->Pos[0], 0, 0.05f);
  EXPECT_EQ(node->Pos[1], -5);
  EXPECT_FALSE(crate->OnFloor);

  // Without a box nothing is tested.
  crate->DeleteBoundingBox();
  // The same goal that stopped at 40 before is now reached in full, straight through the wall,
  // because the box is what the collision test works with.
  Tell(crate, MSG_MOVE_ABSOLUTE, new VectorMsgData(100, 0, 0));
  EXPECT_EQ(node->Pos[0], 100);
}

TEST_F(GameObjects, AFallStoppedAboveItsGoalStandsOnTheFloor) {
  Floor(-50);
  RecordingItem* crate = Object(gb::ItemClassPowerUp, "Crate", {Solid("Crate")}, true);
  OM_Entity* node = crate->GetFirstNode();
  // The fall aims at -100 but the box's underside meets the floor at -50, so the node ends 10
  // above it. Being stopped short on the way down is what sets OnFloor.
  Tell(crate, MSG_MOVE_ABSOLUTE, new VectorMsgData(0, -100, 0));
  EXPECT_NEAR(node->Pos[1], -40, 0.05f) << "the box rests on the floor";
  EXPECT_TRUE(crate->OnFloor);
  Tell(crate, MSG_MOVE_ABSOLUTE, new VectorMsgData(0, -200, 0));
  EXPECT_NEAR(node->Pos[1], -40, 0.05f) << "standing, it does not sink";
  // The mark set by the fall must not hold the crate down: a goal above the present height is
  // carried out and clears it.
  Tell(crate, MSG_MOVE_ABSOLUTE, new VectorMsgData(0, 0, 0));
  EXPECT_NEAR(node->Pos[1], 0, 0.05f) << "a move up is tested";
  EXPECT_FALSE(crate->OnFloor);
}

TEST_F(GameObjects, RunningIntoAnotherObjectTellsBothAndThePlayer) {
  OM_Entity* heroNode = Solid("Prince");
  // Built without the Object helper because the item has to be a gb::Hero; the box has the same 20
  // units.
  auto* gbHero = new gb::Hero;
  gbHero->TypeItemId = "Prince";
  gbHero->UseBBox = true;
  gbHero->MinX = gbHero->MinY = gbHero->MinZ = -10;
  gbHero->MaxX = gbHero->MaxY = gbHero->MaxZ = 10;
  auto* hero = new RecordingItem(&Router);
  hero->Init(gbHero, {heroNode});
  // From here on the router treats this object as the player, which the MSG_PLAYER_COLLIDED checks
  // below depend on.
  Router.SetPlayerByObject(heroNode);
  // The crate stands in the middle of the hero's way from x = 0 to 100. The barrel's box covers z
  // from 40 to 60 and the hero's only -10 to 10, so the first move misses it.
  RecordingItem* crate = Object(gb::ItemClassPowerUp, "Crate", {Solid("Crate", 50, 0, 0)}, true);
  RecordingItem* barrel = Object(gb::ItemClassPowerUp, "Barrel", {Solid("Barrel", 100, 0, 50)}, true);

  Tell(hero, MSG_MOVE_ABSOLUTE, new VectorMsgData(100, 0, 0));
  EXPECT_EQ(heroNode->Pos[0], 100) << "another object's box never shortens the move";
  // The object that was run into hears MSG_COLLIDED from the mover, and as the mover is the player
  // it hears MSG_PLAYER_COLLIDED as well.
  EXPECT_EQ(crate->Codes(), (std::vector<std::int32_t>{MSG_COLLIDED, MSG_PLAYER_COLLIDED}));
  EXPECT_EQ(crate->heard[0].sender, hero->GetId());
  EXPECT_EQ(hero->Codes(), (std::vector<std::int32_t>{MSG_MOVE_ABSOLUTE}));

  // The barrel, beside the hero's path, now runs into the hero.
  Tell(barrel, MSG_MOVE_ABSOLUTE, new VectorMsgData(100, 0, 0));
  // With the roles swapped, MSG_COLLIDED goes to the hero as the one that was hit, while
  // MSG_PLAYER_COLLIDED still goes to the other party, here the mover.
  EXPECT_EQ(hero->Codes(), (std::vector<std::int32_t>{MSG_MOVE_ABSOLUTE, MSG_COLLIDED}));
  EXPECT_EQ(hero->heard[1].sender, barrel->GetId());
  EXPECT_EQ(barrel->Codes(), (std::vector<std::int32_t>{MSG_MOVE_ABSOLUTE, MSG_PLAYER_COLLIDED}));
}

TEST_F(GameObjects, TeleportingThePlayerStartsItsFallAnew) {
  OM_Entity* heroNode = Solid("Prince");
  auto* gbHero = new gb::Hero;
  gbHero->TypeItemId = "Prince";
  // The test needs an object with a player controller, so the hero is taken off AI control before
  // Init; the assertion below stops the test if there is none.
  gbHero->ControledByAI = false;
  auto* hero = new RecordingItem(&Router);
  hero->Init(gbHero, {heroNode});
  CCharacter* player = hero->Control->GetPlayerController();
  ASSERT_NE(player, nullptr);
  // 500 is a mark that the teleport cannot produce by itself: it stays while the object is not the
  // player, and becomes the target height of 20 once it is. A stale height would make the next
  // fall count from the wrong place.
  player->FallStartHeight = 500;
  Tell(hero, MSG_TELEPORT, new VectorMsgData(1, 20, 3));
  EXPECT_EQ(player->FallStartHeight, 500) << "not the player yet";
  Router.SetPlayerByObject(heroNode);
  Tell(hero, MSG_TELEPORT, new VectorMsgData(1, 20, 3));
  EXPECT_EQ(player->FallStartHeight, 20);
}

TEST_F(GameObjects, StatsChangeAndRestore) {
  RecordingItem* wolf = Object(gb::ItemClassCreature, "Wolf", {Solid("Wolf")});
  auto* change = new StatMsgData;
  change->StatId = "HITPOINTS";
  // 100 - 40 gives 60, and the restore below goes back to the base value of 100 without being told
  // the amount.
  change->ChangeValue = -40;
  Tell(wolf, MSG_CHANGE_STAT, change);
  EXPECT_EQ(HitPoints(wolf), 60);
  Tell(wolf, MSG_RESTORE_STAT, new TextMsgData("HITPOINTS"));
  EXPECT_EQ(HitPoints(wolf), 100);
  // INT32_MIN has no positive counterpart in 32 bits, so plainly negating it would overflow. The
  // points are full already and must stay at 100, not run past it.
  Tell(wolf, MSG_DAMAGES, new IntMsgData(INT32_MIN));
  EXPECT_EQ(HitPoints(wolf), 100) << "the most negative damage heals, without overflow";
  Tell(wolf, MSG_DAMAGES, new TextMsgData("30"));
  EXPECT_EQ(HitPoints(wolf), 100) << "a record of another type is no record";
}

TEST_F(GameObjects, AFullInventoryGrowsBeforeThePickedUpCopyGoesIn) {
  RecordingItem* bag = Object(gb::ItemClassCreature, "Bag", {Solid("Bag")});
  bag->Item->Inventory = std::make_unique<gb::Inventory>(2, 2, bag->Item);
  // Four stones fill the 2 by 2 grid completely, so the bottle can only fit if the inventory
  // grows.
  for (int x = 0; x < 2; ++x)
    for (int y = 0; y < 2; ++y) ASSERT_TRUE(bag->Item->Inventory->AddItem(Item(gb::ItemClassPowerUp, "Stone"), x, y));
  RecordingItem* bottle = Object(gb::ItemClassPowerUp, "Bottle", {Solid("Bottle")});
  // The thing to pick up is the sender of the message; the record stays empty.
  Tell(bag, MSG_ADD_TO_INVENTORY, nullptr, bottle->GetId());
  // Growth goes into the width, from 2 to 7, and leaves the height alone, so the stones keep their
  // cells.
  EXPECT_EQ(bag->Item->Inventory->Width, 7);
  EXPECT_EQ(bag->Item->Inventory->Height, 2);
  ASSERT_NE(bag->Item->Inventory->FindItem("Bottle"), nullptr);
  EXPECT_NE(bag->Item->Inventory->FindItem("Bottle"), bottle->Item) << "a copy goes in";
  EXPECT_FALSE(bottle->Item->Enabled) << "the picked-up object hides";

  // An unknown sender gives nothing.
  Tell(bag, MSG_ADD_TO_INVENTORY, nullptr, 999);
  // Four stones and one bottle; a sender that the router cannot find adds nothing and does no
  // harm.
  EXPECT_EQ(bag->Item->Inventory->Stuff.size(), 5u);
}

TEST_F(GameObjects, AHeroTakesItsNextWeaponFromThePatterns) {
  Section library;
  library.AddString("Format", "ITEMS_P");
  // The smallest library that can supply a weapon: one pattern, found by the name that also stands
  // in the hero's list.
  library.AddSection("ItemsPatterns")->AddSection("Sword")->AddInt("ItemClass", gb::ItemClassWeapon);
  gb::Patterns patterns;
  patterns.Load(&library);
  Router.SetItemPatterns(&patterns);

  auto* gbHero = new gb::Hero;
  gbHero->TypeItemId = "Prince";
  // The index starts at 1, so the empty first entry is skipped and Sword comes next. Axe is listed
  // on purpose without a pattern.
  gbHero->WeaponsList = {"", "Sword", "Axe"};
  gbHero->NextWeaponIndex = 1;
  gbHero->Inventory = std::make_unique<gb::Inventory>(4, 4, gbHero);
  auto* hero = new RecordingItem(&Router);
  hero->Init(gbHero, {Solid("Prince")});
  RecordingItem* chest = Object(gb::ItemClassAddon, "Chest", {Solid("Chest")});

  // The sender is the object that offers the weapon, and it hides once the hero has taken it.
  Tell(hero, MSG_ADD_NEXT_WEAPON, nullptr, chest->GetId());
  EXPECT_FALSE(chest->Item->Enabled);
  EXPECT_EQ(gbHero->NextWeaponIndex, 2);
  EXPECT_EQ(gbHero->CurrentWeaponId, "Sword");
  EXPECT_NE(gbHero->Inventory->FindItem("Sword"), nullptr);
  Tell(hero, MSG_ADD_NEXT_WEAPON);  // "Axe" has no pattern
  // The index moves on even though no weapon could be made, so one missing pattern does not block
  // the rest of the list; the weapon in hand stays.
  EXPECT_EQ(gbHero->NextWeaponIndex, 3);
  EXPECT_EQ(gbHero->CurrentWeaponId, "Sword");
  Tell(hero, MSG_ADD_NEXT_WEAPON);  // the list is used up
  // 3 equals the length of the list, so there is no entry left and the index must not run past the
  // end.
  EXPECT_EQ(gbHero->NextWeaponIndex, 3);
  // Only a hero takes weapons.
  Tell(chest, MSG_SHOW_OBJECT);
  RecordingItem* wolf = Object(gb::ItemClassCreature, "Wolf", {Solid("Wolf")});
  Tell(wolf, MSG_ADD_NEXT_WEAPON, nullptr, chest->GetId());
  EXPECT_TRUE(chest->Item->Enabled);
}

TEST_F(GameObjects, ANewBackendItemKeepsTheObjectsNameNodesAndManagers) {
  OM_Entity* node = Solid("Prince");
  // 400 degrees lies outside one turn, so the pivot angle checked below must come out as 400 - 360
  // = 40.
  node->Rot[1] = 400;
  RecordingItem* hero = Object(gb::ItemClassHero, "Prince", {node});
  const std::uint32_t id = hero->GetId();
  MotionMgr* motions = hero->Motions;
  gb::BackendItem* wolf = Item(gb::ItemClassCreature, "Wolf");
  wolf->UseBBox = true;
  wolf->MaxX = wolf->MaxY = wolf->MaxZ = 5;
  hero->SetBackendItem(wolf);
  EXPECT_EQ(hero->Item, wolf);
  EXPECT_EQ(hero->Character, dynamic_cast<gb::Character*>(wolf));
  // The link runs both ways: the new item has to point back to the object, and the object's
  // Character must follow the new item too.
  EXPECT_EQ(wolf->GameObject, hero);
  EXPECT_EQ(hero->TypeName, "Prince") << "receiver groups still match the old name";
  EXPECT_EQ(hero->GetId(), id);
  EXPECT_EQ(hero->Motions, motions);
  ASSERT_NE(hero->BBox, nullptr) << "the new item asks for a box";
  EXPECT_FLOAT_EQ(hero->Character->AIData.AnglePivot, 40);
  hero->SetBackendItem(nullptr);
  // A null item is refused before this call, and setting the same item again must not tear down
  // what the object already uses.
  hero->SetBackendItem(wolf);
  EXPECT_EQ(hero->Item, wolf) << "neither none nor the same item changes anything";
}

// --- Animations ---------------------------------------------------------------

class AnimatedObjects : public CharacterTest {};

TEST_F(AnimatedObjects, AnimationsPlayOneOfTheListAndReachEveryChildWhole) {
  RecordingItem* figure = AddStandardFigure();
  RecordingItem* hidden = Add(gb::ItemClassAddon, "Cape", {Place("Cape")});
  // The child is disabled on purpose: moves and turns pass over such children, but animations do
  // not.
  hidden->Item->Enabled = false;
  figure->Children = {hidden->GetId()};
  std::vector<AnimationMsgData> seen;
  hidden->onMessage = [&](RecordingItem*, Message* m) {
    if (auto* a = m->Data<AnimationMsgData>()) seen.push_back(*a);
  };
  auto* start = new AnimationMsgData;
  // The name is a list divided by semicolons, with blanks around the entries. One entry is played,
  // and the test accepts either because it does not fix the choice.
  start->AnimationName = "WAVE ; NOD";
  start->AnimationMode = 2;
  router.PostMessage(MSG_START_ANIMATION, "", 0, "", figure->GetId(), "", start, true, 0);
  ASSERT_NE(figure->Motions->CurrentMotion, nullptr);
  const std::string playing = figure->Motions->CurrentMotion->MotionName;
  EXPECT_TRUE(playing == "WAVE" || playing == "NOD") << playing;
  // Mode 2 has to yield a motion that both loops and may be replaced by another.
  EXPECT_TRUE(figure->Motions->CurrentMotion->IsLooped);
  EXPECT_TRUE(figure->Motions->CurrentMotion->Overridable);
  ASSERT_EQ(seen.size(), 1u) << "a disabled child gets it too";
  // The child receives the list as it was sent, not the entry its parent picked, so it makes its
  // own choice.
  EXPECT_EQ(seen[0].AnimationName, "WAVE ; NOD");

  // Stopping names the motion exactly; the children hear it either way.
  auto* stop = new AnimationMsgData;
  // Lower case does not match the playing motion, whichever of the two it is, so nothing stops;
  // the child is told all the same, which brings its count to 2.
  stop->AnimationName = "wave";
  router.PostMessage(MSG_STOP_ANIMATION, "", 0, "", figure->GetId(), "", stop, true, 0);
  EXPECT_EQ(figure->Motions->CurrentMotion->MotionName, playing);
  EXPECT_EQ(seen.size(), 2u);
  stop = new AnimationMsgData;
  stop->AnimationName = playing;
  router.PostMessage(MSG_STOP_ANIMATION, "", 0, "", figure->GetId(), "", stop, true, 0);
  // Stopping leaves a current motion in place, only a different one; that is why it can be read
  // here without a null check.
  EXPECT_NE(figure->Motions->CurrentMotion->MotionName, playing);
}

TEST_F(AnimatedObjects, ASoundStartsAtTheObjectAndAnEmptyNameStartsNone) {
  // The test needs real sound data and fails, not skips, when the variable is not set.
  const char* demo = std::getenv("KX_DEMO_DATA");
  ASSERT_NE(demo, nullptr);
  std::filesystem::copy(std::filesystem::path(demo) / "Audio", dir_ / "Audio",
                        std::filesystem::copy_options::recursive);
  KX_InitPath(nullptr);
  ASSERT_EQ(SND_InitializeSound(), 1);
  AudioManager.Init(16, 16, 8);
  AudioManager.LoadSounds("Audio");
  // Placed 300 units to the side, so that a sound played at the object is clearly louder in one
  // channel than in the other.
  RecordingItem* bell = Add(gb::ItemClassAddon, "Bell", {Place("Bell", 300, 0, 0)});
  router.PostMessage(MSG_START_SOUND, "", 0, "", bell->GetId(), "", new TextMsgData(""), true, 0);
  SND_Update3DSounds();
  EXPECT_EQ(kxtest::ChannelRms(kxp::soundtest::Render(4096), 1), 0.0) << "no name, no sound";
  // The blanks must be trimmed for the file to be found, and the empty entry after the semicolon
  // must not be taken as a choice, or the test would sometimes hear silence.
  router.PostMessage(MSG_START_SOUND, "", 0, "", bell->GetId(), "", new TextMsgData(" Swish.wav ; "), true, 0);
  SND_Update3DSounds();
  const std::vector<float> heard = kxp::soundtest::Render(8192);
  EXPECT_GT(kxtest::ChannelRms(heard, 1), 2 * kxtest::ChannelRms(heard, 0)) << "on the right, at the object";
  // The manager goes first, while the sound system it works on is still open.
  AudioManager.Shutdown();
  SND_CloseSound();
}

// --- Modificator spells -----------------------------------------------------

class Modificators : public GameObjects {
 protected:
  void SetUp() override {
    GameObjects::SetUp();
    KXLIB_Initialize();
    KX_InitPath(nullptr);
    SpellManager.InitParticles();
    // The effect is put together in memory, so the test does not depend on an effect file.
    Section spark;
    spark.AddSection("Material")->AddString("Texture", "spark.png");
    spark.AddSection("Particles")->AddInt("Movement", 1);
    Section* emitter = spark.AddSection("Emitter");
    emitter->AddInt("EmitDelay", 4);
    emitter->AddInt("TimeLimit", 1000);
    // Stored as "Spark" while Spell asks for "spark" by default, so these tests also rely on
    // effect names being matched without regard to case.
    ASSERT_TRUE(SpellManager.LoadEffect("Spark", &spark));
  }
  void TearDown() override {
    // Objects give their emitters back when they are removed, so the router is emptied before the
    // effects, emitters and materials are freed. The base class clears it again, by then with
    // nothing in it.
    Router.Clear();
    SpellManager.FreeEffects();
    KX_FreeParticles();
    KX_FreeEmitters();
    KX_DeleteAllMaterials();
    KXLIB_CloseLibrary();
    GameObjects::TearDown();
  }
  static ModificatorMsgData* Spell(double multiply, double ticks, const std::string& name = "spark") {
    auto* m = new ModificatorMsgData;
    m->AttackMultiply = multiply;
    m->TicksDuration = ticks;
    m->SpellName = name;
    return m;
  }
};

TEST_F(Modificators, TheEffectFollowsItsOwnerUntilTheTicksRunOut) {
  RecordingItem* wolf = Object(gb::ItemClassCreature, "Wolf", {Solid("Wolf", 5, 0, 0)}, true);
  // The ten ticks are used up by three updates of 4: 6 are left after the first, 2 after the
  // second, and the third passes the end.
  Tell(wolf, MSG_START_MODIFICATOR_SPELL, Spell(2.5, 10));
  EXPECT_EQ(wolf->GetAttackMultiplier(), 2.5);
  const KX_Emitter* first = SpellManager.Follow(wolf->Effect);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->Position[0], 5) << "at the box's centre";
  EXPECT_EQ(KX_Globals.EmittersInUse, 1);

  wolf->Update(4);
  EXPECT_EQ(SpellManager.Follow(wolf->Effect), first) << "not moved: the same emitter";
  // A moved owner gets a new emitter at its new place, and the count of 1 below proves that the
  // old one was given back at the same time.
  Tell(wolf, MSG_TELEPORT, new VectorMsgData(30, 0, 0));
  wolf->Update(4);
  const KX_Emitter* moved = SpellManager.Follow(wolf->Effect);
  ASSERT_NE(moved, nullptr);
  EXPECT_EQ(moved->Position[0], 30) << "made again where the owner now is";
  EXPECT_EQ(KX_Globals.EmittersInUse, 1);
  EXPECT_EQ(wolf->TicksRemain, 2);

  // 4 ticks against the 2 remaining: running past the end must finish the spell just as hitting it
  // exactly would, with the multiplier back at 1.
  wolf->Update(4);
  EXPECT_EQ(wolf->GetAttackMultiplier(), 1.0);
  EXPECT_EQ(wolf->EffectName, "");
  EXPECT_EQ(KX_Globals.EmittersInUse, 0) << "the effect given back";

  // A new spell replaces the running one and gives its emitter back.
  Tell(wolf, MSG_START_MODIFICATOR_SPELL, Spell(2, 100));
  // An unknown effect name does not cancel the spell. The multiplier of 3 applies without anything
  // to see, and the first spell's emitter is released.
  Tell(wolf, MSG_START_MODIFICATOR_SPELL, Spell(3, 100, "Unknown"));
  EXPECT_EQ(wolf->GetAttackMultiplier(), 3);
  EXPECT_EQ(KX_Globals.EmittersInUse, 0);
}

TEST_F(Modificators, AnObjectGivesBackOnlyItsOwnEmitter) {
  RecordingItem* wolf = Object(gb::ItemClassCreature, "Wolf", {Solid("Wolf")});
  Tell(wolf, MSG_START_MODIFICATOR_SPELL, Spell(2, 100));
  KX_Emitter* held = SpellManager.Follow(wolf->Effect);
  ASSERT_NE(held, nullptr);
  // The engine ends it and hands the record to someone else's effect.
  KX_RemoveEmitter(held->PoolIndex);
  const float at[3] = {0, 0, 0}, still[3] = {0, 0, 0};
  EffectHandle other = SpellManager.CreateEffect("Spark", at, still);
  // The test only means something if the pool really hands out the same record again. The two
  // handles then share a pointer, so the pointer alone cannot tell whose emitter it is.
  ASSERT_EQ(other.Emitter, held);
  // Removing the wolf releases what it holds; if it went by the pointer alone, it would end the
  // other effect here.
  Router.RemoveItem(wolf->GetId(), true);
  EXPECT_EQ(SpellManager.Follow(other), held) << "the other effect keeps running";
  EXPECT_EQ(KX_Globals.EmittersInUse, 1);
  SpellManager.RemoveEffectEmitter(other);
}

// --- Saving -------------------------------------------------------------------

class SavedObjects : public Modificators {
 protected:
  // Saves the router, empties it and frees the level, loads a level of the
  // object types with one entity of each of the first ones, and loads the
  // router again.
  void Reload(const std::vector<std::string>& placed, const std::vector<std::string>& types) {
    Section saved;
    Router.Save(&saved);
    // The objects leave the router before their entities are deleted, so none is left holding a
    // pointer to a freed entity.
    Router.Clear();
    while (Terrain_Globals.Entities) OM_DeleteEntity(0, &Terrain_Globals.Entities);
    while (Terrain_Globals.Objects) OM_DeleteObject(0, &Terrain_Globals.Objects);
    // Placed entities come first and get their numbers afresh, which lets a saved name such as
    // Gate1 match again. The other types get no entity, so loading has to make one.
    for (const std::string& type : placed) Solid(type);
    for (const std::string& type : types) SolidType(type);
    // Loading comes last because it looks up both the entities and the object types set up above.
    Router.Load(&saved);
  }
};

TEST_F(SavedObjects, ALoadedWorldReusesItsEntitiesAndMakesTheOthersAgain) {
  OM_Entity* gateNode = Solid("Gate");  // Gate1, a level entity
  RecordingItem* gate = Object(gb::ItemClassAddon, "Gate", {gateNode}, true);
  Tell(gate, MSG_TELEPORT, new VectorMsgData(4, 5, 6));
  Tell(gate, MSG_ROTATE_ABSOLUTE, new VectorMsgData(0, 45, 0));
  RecordingItem* sword = Object(gb::ItemClassWeapon, "Sword", {Solid("Sword")});  // made at run time
  Tell(sword, MSG_TELEPORT, new VectorMsgData(7, 8, 9));
  RecordingItem* wolf = Object(gb::ItemClassCreature, "Wolf", {Solid("Wolf")}, true);
  Tell(wolf, MSG_START_MODIFICATOR_SPELL, Spell(2, 100));
  Tell(wolf, MSG_HIDE_OBJECT);
  // The ids are kept because the pointers are of no use after the reload; the loaded objects are
  // new ones under the old ids.
  const std::uint32_t gateId = gate->GetId(), swordId = sword->GetId(), wolfId = wolf->GetId();

  Reload({"Gate"}, {"Sword", "Wolf"});
  BridgeItem* g = Router.FindItem(gateId);
  BridgeItem* s = Router.FindItem(swordId);
  BridgeItem* w = Router.FindItem(wolfId);
  ASSERT_TRUE(g && s && w);
  ASSERT_EQ(g->Nodes.size(), 1u);
  EXPECT_EQ(g->Nodes[0], Terrain_Globals.Entities) << "the level's Gate1 is taken over";
  EXPECT_EQ(At(g->Nodes[0]), (Vec{4, 5, 6}));
  EXPECT_FLOAT_EQ(g->Nodes[0]->Rot[1], 45);
  ASSERT_NE(g->BBox, nullptr);
  ASSERT_EQ(s->Nodes.size(), 1u);
  EXPECT_STREQ(s->Nodes[0]->ObjectName, "Sword") << "made again from its object name";
  EXPECT_EQ(At(s->Nodes[0]), (Vec{7, 8, 9}));
  ASSERT_EQ(w->Nodes.size(), 1u);
  // The hidden state is saved as well: the wolf comes back hidden and, as after a hide message,
  // without a box.
  EXPECT_EQ(w->Nodes[0]->Flags & (OM_HIDDEN | OM_SHADOW_NONE), OM_HIDDEN | OM_SHADOW_NONE);
  EXPECT_EQ(w->BBox, nullptr);
  EXPECT_EQ(w->GetAttackMultiplier(), 2);
  EXPECT_NE(SpellManager.Follow(w->Effect), nullptr) << "the saved spell's effect is made again";

  // The reloaded objects answer messages.
  Tell(s, MSG_MOVE_RELATIVE, new VectorMsgData(1, 0, 0));
  EXPECT_EQ(s->Nodes[0]->Pos[0], 8);
}

// Run-time entities (weapon children's) are made again in the router's key
// order ("10" before "2"): each takes the number it was saved with, so the
// one loaded later still finds its own node.
TEST_F(SavedObjects, TheFlagsAndTheModificatorKeepTheirNames) {
  RecordingItem* wolf = Object(gb::ItemClassCreature, "Wolf", {Solid("Wolf")});
  wolf->DeleteFlag = true;
  wolf->OnFloor = true;
  Tell(wolf, MSG_START_MODIFICATOR_SPELL, Spell(2, 100));
  Section saved;
  wolf->Save(&saved);
  Section::KeyList names;
  saved.GetKeyNames(names);
  // The complete list is compared, so a key that is renamed, added or dropped in the saved form
  // fails here; existing saves depend on these names.
  EXPECT_EQ(names, (Section::KeyList{"BackendItem", "Childrens", "ControlMgr", "DeleteFlag", "ItemClass",
                                     "Modificator", "MotionMgr", "MsgItem", "NodesList", "OnFloor"}));
  const Section* modificator = saved.GetSection("Modificator");
  ASSERT_NE(modificator, nullptr);
  EXPECT_EQ(modificator->GetString("EffectName"), "spark");
  EXPECT_EQ(modificator->GetDouble("MultiplyAttack"), 2.0);
  EXPECT_EQ(modificator->GetDouble("TicksRemain"), 100.0);

  // Loaded straight from the section, without the router's own Load, to check that the object
  // reads back the names it writes.
  BridgeItem copy(&Router);
  copy.Load(&saved);
  EXPECT_TRUE(copy.DeleteFlag);
  EXPECT_TRUE(copy.OnFloor);
  EXPECT_EQ(copy.GetAttackMultiplier(), 2.0);
}

TEST_F(SavedObjects, NodesMadeAgainKeepTheirSavedNames) {
  SolidType("Sword");
  // Builds the least that a saved weapon needs: its class and one node, whose section name is the
  // entity's name while ObjectName gives the type to make it from.
  const auto saved = [](const char* node) {
    auto s = std::make_unique<Section>();
    s->AddInt("ItemClass", gb::ItemClassWeapon);
    Section* placement = s->AddSection("NodesList")->AddSection(node);
    placement->AddString("ObjectName", "Sword");
    placement->AddFloat("NodeLocX", 3);
    return s;
  };
  BridgeItem later(&Router), earlier(&Router);
  // The higher number is loaded first on purpose. If a remade entity simply took the next free
  // number, this one would become Sword1 and the object loaded next would find its node already in
  // use.
  later.Load(saved("Sword2").get());
  earlier.Load(saved("Sword1").get());
  ASSERT_EQ(later.Nodes.size(), 1u);
  ASSERT_EQ(earlier.Nodes.size(), 1u) << "its node was not taken by the first";
  EXPECT_EQ(later.Nodes[0]->Number, 2);
  EXPECT_EQ(earlier.Nodes[0]->Number, 1);
  EXPECT_EQ(At(later.Nodes[0])[0], 3);
  // A name that is not the type's name and a number keeps the next free one.
  BridgeItem odd(&Router);
  odd.Load(saved("Sword1x").get());
  ASSERT_EQ(odd.Nodes.size(), 1u);
  // Numbers 1 and 2 are taken by the two nodes above, so the next free one is 3.
  EXPECT_EQ(odd.Nodes[0]->Number, 3);
}

TEST_F(SavedObjects, NodesOfOneSavedNameAreWrittenOnce) {
  // "Box" number 11 and "Box1" number 1 both spell "Box11".
  OM_Entity* first = Solid("Box");
  // Each new entity of the type gets a higher number even after the last one was removed, so
  // making and removing them counts up to 11.
  while (first->Number < 11) {
    OM_RemoveEntity(first);
    first = Solid("Box");
  }
  OM_Entity* second = Solid("Box1");
  ASSERT_EQ(first->Number, 11);
  ASSERT_EQ(second->Number, 1);
  RecordingItem* pair = Object(gb::ItemClassAddon, "Pair", {first, second});
  Section saved;
  pair->Save(&saved);
  Section::KeyList names;
  saved.GetSection("NodesList")->GetKeyNames(names);
  // Both nodes would be saved under the same key. The first one keeps it, as the type name below
  // shows, and the second is left out so that it cannot overwrite or mix with it.
  EXPECT_EQ(names, Section::KeyList{"Box11"});
  EXPECT_EQ(saved.GetSection("NodesList")->GetSection("Box11")->GetString("ObjectName"), "Box");
}

TEST_F(SavedObjects, BadSavedObjectsLoadWhatTheyCan) {
  Solid("Gate");
  // This object already holds Gate1, so the saved object below must not take the entity over.
  RecordingItem* owner = Object(gb::ItemClassAddon, "Gate", {Terrain_Globals.Entities});
  Section s;
  s.AddSection("MsgItem")->AddInt("Id", 50);
  s.AddInt("ItemClass", gb::ItemClassAddon);
  Section* nodes = s.AddSection("NodesList");
  nodes->AddSection("Gate1")->AddString("ObjectName", "Gate");      // another object's
  nodes->AddSection("Ghost1")->AddString("ObjectName", "NoSuchType");  // no such type
  nodes->AddString("Loose", "x");                                    // not a node
  Section* children = s.AddSection("Childrens");
  children->AddInt("0", 7);
  children->AddString("1", "eight");
  // Of the three children only the integer 7 is usable; text and a fraction are dropped, not
  // converted into some id that might belong to another object.
  children->AddDouble("2", 9.5);
  s.AddSection("Modificator")->AddString("EffectName", "NoSuchSpell");
  BridgeItem loaded(&Router);
  loaded.Load(&s);
  EXPECT_TRUE(loaded.Nodes.empty());
  EXPECT_EQ(loaded.Children, std::vector<std::uint32_t>{7});
  EXPECT_EQ(SpellManager.Follow(loaded.Effect), nullptr);
  // The rejected claim must leave the first owner registered for the entity.
  EXPECT_EQ(Router.FindItemByObject(Terrain_Globals.Entities), owner);

  Section noClass;
  // 99 is no known item class, so no item can be made and the object stays without one.
  noClass.AddInt("ItemClass", 99);
  BridgeItem none(&Router);
  none.Load(&noClass);
  EXPECT_EQ(none.Item, nullptr);
  Tell(&none, MSG_DAMAGES, new IntMsgData(1));  // not registered: nothing
}

}  // namespace
