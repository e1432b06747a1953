// Seeds for the saved router target: the router of a small world (a hero
// that is the player, a crate on two nodes with a box, a creature with a
// child, a modificator and stats, a hidden weapon, a bag with an inventory)
// with three queued messages, saved by the router itself into a text
// archive; a creature mid-fight and the arrow it shot, each saved by its
// own controller; damaged children lists; a chest of one tall column with
// an item to place; and an empty router.
#include <cstring>
#include <memory>
#include <vector>

#include "BackendItem.h"
#include "BridgeItem.h"
#include "FSM.h"
#include "Hero.h"
#include "Inventory.h"
#include "Stat.h"
#include "IOArchive.h"
#include "ItemManager.h"
#include "OM_ObjectManager.h"
#include "TW_Engine.h"
#include "router_world.h"

namespace {

OM_Entity* Place(const char* name, float x) {
  OM_Object* type = OM_FindObjectName(name, Terrain_Globals.Objects);
  if (!type) {
    type = OM_AppendObject(&Terrain_Globals.Objects);
    std::strcpy(type->Name, name);
  }
  const float at[3] = {x, 0, 0};
  return OM_AddInstance(type, at);
}

using routerworld::AddObject;

void Write(const char* name, ItemManager& router) {
  std::unique_ptr<TextFileIOArchive> archive(CreateTextFileIOArchive(name));
  router.Save(archive->root.get());
  archive->Write();
}

}  // namespace

void KxFuzzMakeSeeds() {
  kxfuzz::StartEngineOnce();
  kxp::UseTestClock();
  ItemManager router("");
  Write("empty.txt", router);
  OM_Entity* heroNode = Place("Prince", 0);
  AddObject(router, gb::ItemClassHero, "Prince", {heroNode});
  router.SetPlayerByObject(heroNode);
  BridgeItem* crate = AddObject(router, gb::ItemClassPowerUp, "Crate", {Place("Crate", 5), Place("Crate", 6)});
  crate->Item->UseBBox = true;
  crate->Item->MaxX = crate->Item->MaxY = crate->Item->MaxZ = 2;
  crate->CreateBoundingBox();
  BridgeItem* wolf = AddObject(router, gb::ItemClassCreature, "Wolf", {Place("Wolf", 9)});
  // Beside its weapon's child, which holds the wolf's own base weapon.
  wolf->Children.insert(wolf->Children.end(), {crate->GetId(), 77});
  wolf->MultiplyAttack = 2;
  wolf->TicksRemain = 40;
  wolf->EffectName = "Spark";
  wolf->Item->Stats["HITPOINTS"] = std::make_unique<gb::Stat>("HITPOINTS");
  wolf->Item->Stats["HITPOINTS"]->BaseValue = wolf->Item->Stats["HITPOINTS"]->CurValue = 50;
  BridgeItem* sword = AddObject(router, gb::ItemClassWeapon, "Sword", {Place("Sword", 3)});
  sword->Item->Enabled = false;
  sword->OnFloor = true;
  BridgeItem* bag = AddObject(router, gb::ItemClassCreature, "Bag", {Place("Crate", 12)});
  bag->Item->Inventory = std::make_unique<gb::Inventory>(1, 1, bag->Item);
  router.PostMessage(MSG_TIMEOUT, "", 0, "", wolf->GetId(), "", nullptr, true, 300);
  router.PostMessage(MSG_DAMAGES, "Wolf", 0, "", 0, "", new IntMsgData(4), true, 100);
  router.PostMessage(MSG_MOVE_ABSOLUTE, "SELF", crate->GetId(), "Crate1", 0, "", new VectorMsgData(1, 2, 3), true,
                     200);
  router.IsWater = true;
  Write("world.txt", router);

  // The fight: nodes of the target's own object type, so that they come back.
  ItemManager fight("");
  OM_Entity* heroAt = Place("Crate", 40);
  AddObject(fight, gb::ItemClassHero, "Prince", {heroAt});
  fight.SetPlayerByObject(heroAt);
  BridgeItem* archer = AddObject(fight, gb::ItemClassCreature, "Archer", {Place("Crate", 30)});
  routerworld::ArmWithSword(archer, FSM::StateDefend, FSM::FightDefend, 25);
  if (FSM* ai = archer->Control ? archer->Control->GetAIController() : nullptr) ai->CurrentTarget[0] = 40;
  routerworld::ShootArrow(fight, archer, 31, 10, "Spark", "Orb");
  Write("fight.txt", fight);

  // A wolf listed twice as its own child (after its weapon's) and holding
  // its own type as its weapon; crates each listing the next one twice, the
  // last the first.
  ItemManager looped("");
  BridgeItem* self = AddObject(looped, gb::ItemClassCreature, "Wolf", {Place("Wolf", 60)});
  self->Children.insert(self->Children.end(), {self->GetId(), self->GetId()});
  self->Character->SetCurrentWeaponId("Wolf");
  std::vector<BridgeItem*> chain;
  for (int i = 0; i < 6; ++i) chain.push_back(AddObject(looped, gb::ItemClassPowerUp, "Crate", {Place("Crate", 70)}));
  for (std::size_t i = 0; i + 1 < chain.size(); ++i)
    chain[i]->Children = {chain[i + 1]->GetId(), chain[i + 1]->GetId()};
  chain.back()->Children = {chain.front()->GetId()};
  Write("looped.txt", looped);

  // A chest of one column of 2^18 cells, its first and middle cells taken,
  // and an item of half its height without a place: every place for it
  // holds the middle cell.
  ItemManager stored("");
  constexpr std::int32_t kColumn = 1 << 18;
  BridgeItem* chest = AddObject(stored, gb::ItemClassAddon, "Chest", {Place("Crate", 80)});
  chest->Item->Inventory = std::make_unique<gb::Inventory>(1, kColumn, chest->Item);
  for (std::int32_t y : {0, kColumn / 2})
    chest->Item->Inventory->AddItem(gb::CreateBackendItem(gb::ItemClassAddon), 0, y);
  gb::BackendItem* tall = gb::CreateBackendItem(gb::ItemClassAddon);
  tall->HeightInInventory = kColumn / 2;
  tall->SlotX = tall->SlotY = -1;
  chest->Item->Inventory->Stuff.push_back(tall);
  Write("column.txt", stored);
}
