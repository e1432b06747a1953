// The control manager: the controller decided once from the game object as
// it stands when made, and the saved "ControlType" section.
#include <gtest/gtest.h>

#include "BackendItem.h"
#include "CCharacter.h"
#include "Character.h"
#include "ControlMgr.h"
#include "FSM.h"
#include "MissileCtrl.h"
#include "Section.h"
#include "world_fixture.h"

namespace {

class ControlManager : public WorldTest {};

TEST_F(ControlManager, TheObjectDecidesItsController) {
  // Heroes default to the player and creatures to the AI; ai 0 or 1 overrides that, and both need
  // a node to be steered at all. A missile gets its controller with or without nodes, while the
  // power-up and the weapon get none.
  const struct Case {
    const char* what;
    std::int32_t itemClass;
    int ai;  // -1: the class's own setting
    bool node;
    int type;
  } cases[] = {
      {"the hero", gb::ItemClassHero, -1, true, ControlMgr::ControlPlayer},
      {"a creature", gb::ItemClassCreature, -1, true, ControlMgr::ControlAI},
      {"a creature the player steers", gb::ItemClassCreature, 0, true, ControlMgr::ControlPlayer},
      {"a hero the AI steers", gb::ItemClassHero, 1, true, ControlMgr::ControlAI},
      {"a missile without nodes", gb::ItemClassMissile, -1, false, ControlMgr::ControlMissile},
      {"a missile with a node", gb::ItemClassMissile, -1, true, ControlMgr::ControlMissile},
      {"a hero without nodes", gb::ItemClassHero, -1, false, ControlMgr::ControlNone},
      {"a creature without nodes", gb::ItemClassCreature, -1, false, ControlMgr::ControlNone},
      {"a power-up", gb::ItemClassPowerUp, -1, true, ControlMgr::ControlNone},
      {"a weapon", gb::ItemClassWeapon, -1, true, ControlMgr::ControlNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gb::BackendItem* item = Item(c.itemClass, "Thing");
    // Only character items carry this flag, hence the cast. It has to be set before Init binds the
    // item, because the controller is decided once and later changes are not looked at.
    if (auto* character = dynamic_cast<gb::Character*>(item); character && c.ai >= 0) character->ControledByAI = c.ai;
    auto* object = new RecordingItem(&router);
    std::vector<OM_Entity*> nodes;
    if (c.node) nodes.push_back(Place("Thing"));
    object->Init(item, nodes);
    const ControlMgr* control = object->Control;
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->ControlType, c.type);
    // Only the getter that matches the type may return a controller. For ControlNone all three
    // return null, although the manager itself exists.
    EXPECT_EQ(control->GetPlayerController() != nullptr, c.type == ControlMgr::ControlPlayer);
    EXPECT_EQ(control->GetAIController() != nullptr, c.type == ControlMgr::ControlAI);
    EXPECT_EQ(control->GetMissileController() != nullptr, c.type == ControlMgr::ControlMissile);
    if (CCharacter* player = control->GetPlayerController()) {
      EXPECT_EQ(player->GetOwner(), object);
    }
  }
}

TEST_F(ControlManager, WithoutAnOwnerOrItemNothingSteers) {
  ControlMgr orphan(nullptr);
  EXPECT_EQ(orphan.ControlType, ControlMgr::ControlNone);
  orphan.Update(1.0);  // ignored
  orphan.HandleMessage(nullptr);
  // Constructed without a call to Init, so it has no item whose class could decide a controller.
  BridgeItem unbound(&router);
  ControlMgr bare(&unbound);
  EXPECT_EQ(bare.ControlType, ControlMgr::ControlNone);
}

TEST_F(ControlManager, TheTypeIsNeverSavedNorChangedLater) {
  RecordingItem* creature = Add(gb::ItemClassCreature, "Wolf", {Place("Wolf")});
  // Both inputs of the decision change after it was made. Decided anew, the flag alone would give
  // ControlPlayer and the class ControlMissile, so a type still at ControlAI shows that nothing is
  // worked out again.
  creature->Character->ControledByAI = false;
  creature->Item->ItemClass = gb::ItemClassMissile;
  Section saved;
  creature->Control->Save(&saved);
  EXPECT_EQ(creature->Control->ControlType, ControlMgr::ControlAI);
  ASSERT_NE(creature->Control->GetAIController(), nullptr);
  Section* type = saved.GetSection("ControlType");
  ASSERT_NE(type, nullptr);
  Section::KeyList keys;
  type->GetKeyNames(keys);
  EXPECT_FALSE(type->HasKey("ControlType")) << "the type is not a key";
  keys.clear();
  saved.GetKeyNames(keys);
  // A subsection counts among its parent's key names, so this list holds the section and nothing
  // beside it.
  EXPECT_EQ(keys, Section::KeyList{"ControlType"});
}

TEST_F(ControlManager, AnObjectWithoutControllerSavesAndLoadsAnEmptySection) {
  RecordingItem* crate = Add(gb::ItemClassPowerUp, "Crate", {Place("Crate")});
  Section saved;
  // Without a controller the section is still written, only with no keys, and loading it back
  // changes nothing. Load and Save must also accept a null section.
  crate->Control->Save(&saved);
  Section* type = saved.GetSection("ControlType");
  ASSERT_NE(type, nullptr);
  Section::KeyList keys;
  type->GetKeyNames(keys);
  EXPECT_TRUE(keys.empty());
  crate->Control->Load(&saved);
  crate->Control->Load(nullptr);
  crate->Control->Save(nullptr);
  EXPECT_EQ(crate->Control->ControlType, ControlMgr::ControlNone);
}

}  // namespace
