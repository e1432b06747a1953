// The pieces of a saved world that the saving tests and the save benchmark
// build alike: object types, stats, and the guardians' sword in a two-by-two
// pack.
#pragma once

#include <cstring>
#include <memory>

#include "Creature.h"
#include "Inventory.h"
#include "OM_ObjectManager.h"
#include "Stat.h"
#include "TW_Engine.h"
#include "Weapon.h"

namespace kxtest {

// A new object type of the level's list, by name.
inline OM_Object* AddObjectType(const char* name) {
  OM_Object* type = OM_AppendObject(&Terrain_Globals.Objects);
  std::strncpy(type->Name, name, sizeof type->Name - 1);
  return type;
}

inline void AddStat(gb::BackendItem* item, const char* name, int value) {
  item->Stats[name] = std::make_unique<gb::Stat>(name);
  item->Stats[name]->BaseValue = item->Stats[name]->CurValue = value;
}

// A two-by-two pack holding a sword of two six-sided dice that reaches 60.
inline void ArmWithSword(gb::Creature* c) {
  c->Inventory = std::make_unique<gb::Inventory>(2, 2, c);
  auto* sword = new gb::Weapon;
  sword->TypeItemId = "Sword";
  sword->WeaponDistance = 60;
  sword->WeaponDicesNum = 2;
  sword->WeaponFacesNum = 6;
  c->AddToInventory(sword);
}

}  // namespace kxtest
