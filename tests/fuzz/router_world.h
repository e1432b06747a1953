// Shared by the saved-game and saved-router targets and their seed makers:
// the world a router runs in (the maths and an active camera, which placing
// an entity needs), a saved archive read from the input, the frames a loaded
// router is stepped through, and the game objects the seeds save (an object
// on its nodes, a fighter with a sword mid-fight, an arrow in flight).
#pragma once

#include <kxp/clock_test.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "BackendItem.h"
#include "BridgeItem.h"
#include "ControlMgr.h"
#include "Exception.h"
#include "FSM.h"
#include "IOArchive.h"
#include "Inventory.h"
#include "ItemManager.h"
#include "KX_Camera.h"
#include "KX_Math.h"
#include "Missile.h"
#include "OM_ObjectManager.h"
#include "TW_Engine.h"
#include "Weapon.h"
#include "fuzz_input.h"

namespace routerworld {

// The engine and the test clock, then the maths and a camera, made once.
inline void StartOnce() {
  kxfuzz::StartEngineOnce();
  kxp::UseTestClock();
  static const bool ready = [] {
    KX_InitializeMath();
    KX_Camera* camera = KX_AllocCamera();
    KX_InitializeCamera(camera);
    KX_SetActiveCamera(camera);
    return true;
  }();
  (void)ready;
}

// The input read as a text archive named `name`; null when it cannot be read.
inline std::unique_ptr<TextFileIOArchive> ReadInput(const uint8_t* data, size_t size, const char* name) {
  std::unique_ptr<TextFileIOArchive> archive(CreateTextFileIOArchive(kxfuzz::InputFile(data, size, name)));
  try {
    archive->Read();
  } catch (const Exception&) {
    return nullptr;
  }
  return archive;
}

// Three frames a second apart: the controllers run and the loaded messages
// come due.
inline void StepFrames(ItemManager& router) {
  for (int frame = 0; frame < 3; ++frame) {
    router.Update(1.0);
    kxp::AdvanceTestClock(1000);
  }
}

inline void DeleteEntities() {
  while (Terrain_Globals.Entities) OM_DeleteEntity(0, &Terrain_Globals.Entities);
}

// --- For the seed makers ---

// A game object of the item class and type, bound to the nodes.
inline BridgeItem* AddObject(ItemManager& router, int itemClass, const char* typeName,
                             const std::vector<OM_Entity*>& nodes) {
  gb::BackendItem* item = gb::CreateBackendItem(itemClass);
  item->TypeItemId = typeName;
  auto* object = new BridgeItem(&router);
  object->Init(item, nodes);
  return object;
}

// A sword (reach 50) in a two-by-two pack, the fighter's AI in the state
// with that long left of it, fighting with the sword.
inline gb::Weapon* ArmWithSword(BridgeItem* fighter, std::int32_t state, std::int32_t fight, double duration) {
  auto* sword = new gb::Weapon;
  sword->TypeItemId = "Sword";
  sword->WeaponDistance = 50;
  fighter->Item->Inventory = std::make_unique<gb::Inventory>(2, 2, fighter->Item);
  fighter->Item->AddToInventory(sword);
  if (FSM* ai = fighter->Control ? fighter->Control->GetAIController() : nullptr) {
    ai->CurrentState = state;
    ai->CurrentStateDuration = duration;
    ai->FightState = fight;
    ai->CurrentWeapon = sword;
  }
  return sword;
}

// An arrow the owner shot, in flight from x along the x axis.
inline BridgeItem* ShootArrow(ItemManager& router, const BridgeItem* owner, float x, float speedX,
                              const char* flyEffect = "", const char* burstEffect = "") {
  auto* arrow = new gb::Missile;
  arrow->TypeItemId = "Arrow";
  arrow->MissileSizeX = arrow->MissileSizeY = arrow->MissileSizeZ = 2;
  arrow->MissileMaxDistance = 300;
  arrow->MissileSpeed = 10;
  arrow->MissileDicesNum = 1;
  arrow->MissileFacesNum = 6;
  arrow->MissileFlyEffect = flyEffect;
  arrow->MissileBurstEffect = burstEffect;
  arrow->MissileStartLocationX = x;
  arrow->MissileCurSpeedVecX = speedX;
  auto* flying = new BridgeItem(&router);
  flying->Init(arrow, {});
  flying->OwnerId = static_cast<std::int32_t>(owner->GetId());
  return flying;
}

}  // namespace routerworld
