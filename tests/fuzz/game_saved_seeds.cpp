// Seeds for the saved-game target, written by the game's own save into a
// slot and renamed, over the target's level: a game of the prince (the
// player) beside the level's guardian mid-fight with a sword, its crate, an
// arrow in flight and two messages waiting; the same game played by the
// shape-shifter in its beast form, bound to the level's beast; and a game
// with an empty router.
#include <filesystem>
#include <string>

#include "BackendItem.h"
#include "BridgeItem.h"
#include "FSM.h"
#include "GameGlobals.h"
#include "GameMgr.h"
#include "GameSave.h"
#include "Message.h"
#include "Stat.h"
#include "router_world.h"
#include "saved_game_world.h"

namespace {

OM_Entity* Place(const char* type, float x) {
  const float at[3] = {x, 0, 0};
  return OM_AddInstance(OM_FindObjectName(type, Terrain_Globals.Objects), at);
}

// The level's entity of the name ("Guardian1"), else a new one of the type.
OM_Entity* LevelEntity(const char* name, const char* type, float x) {
  OM_Entity* entity = OM_FindEntityName(name, Terrain_Globals.Entities);
  return entity ? entity : Place(type, x);
}

// The player of the form, and the world around it.
void MakeGame(const char* form) {
  Router.Clear();
  routerworld::DeleteEntities();
  savedgame::LoadLevel("terrain.lvl");
  OM_Entity* heroNode = LevelEntity((std::string(form) + "1").c_str(), form, 0);
  BridgeItem* hero = routerworld::AddObject(Router, gb::ItemClassHero, form, {heroNode});
  Router.SetPlayerByObject(heroNode);
  hero->Item->Stats["HITPOINTS"] = std::make_unique<gb::Stat>("HITPOINTS");
  hero->Item->Stats["HITPOINTS"]->BaseValue = hero->Item->Stats["HITPOINTS"]->CurValue = 80;

  BridgeItem* guardian = routerworld::AddObject(Router, gb::ItemClassCreature, "Guardian",
                                                {LevelEntity("Guardian1", "Guardian", 60)});
  routerworld::ArmWithSword(guardian, FSM::StateAttack, FSM::FightAttack, 12);
  routerworld::AddObject(Router, gb::ItemClassPowerUp, "Crate", {LevelEntity("Crate1", "Crate", 30)});
  routerworld::ShootArrow(Router, guardian, 55, -10);

  Router.PostMessage(MSG_DAMAGES, "", guardian->GetId(), "", hero->GetId(), "", new IntMsgData(3), true, 500);
  Router.PostMessage(MSG_CHANGE_SOUNDTRACK, "", 0, "", 0, "MANAGER", new IntMsgData(1), true, 900);
}

void Save(GameMgr& game, const std::string& seed) {
  game.SaveGame(0);
  std::filesystem::rename(std::filesystem::path(SavedGamesFolder) / "Slot00.gam", seed);
}

}  // namespace

void KxFuzzMakeSeeds() {
  routerworld::StartOnce();
  savedgame::MakeTypes();
  savedgame::WriteHeroes("Heroes.desc");
  levelmake::WriteLevel("terrain.lvl", savedgame::MakeLevel());
  std::filesystem::create_directory(SavedGamesFolder);

  GameMgr game;
  game.heroes.Load("Heroes.desc", false);
  game.currentLevel = 0;
  game.heroes.EnableHero("Prince", true);
  MakeGame("Prince");
  Save(game, "prince.gam");

  game.heroes.ResetHeroes();
  game.heroes.EnableHero("Shifter", true);
  game.currentLevel = 2;
  MakeGame("Beast");
  if (HeroDesc* shifter = game.heroes.FindHero("Shifter")) shifter->CurForm = "Beast";
  Save(game, "beast.gam");

  Router.Clear();
  game.heroes.ResetHeroes();
  game.currentLevel = 0;
  Save(game, "empty.gam");
  std::filesystem::remove_all(SavedGamesFolder);
  std::filesystem::remove("Heroes.desc");
  std::filesystem::remove("terrain.lvl");
  routerworld::DeleteEntities();
}
