// Question: what does saving and loading a game cost over the archive layer
// that holds its file? A level of 500 creatures (each with its stats, a
// sword in a two-by-two pack and its state machine mid-fight) and the hero
// who plays it. Ours: GameMgr::SaveGame writes the slot (the router and the
// heroes saved into a section tree, written as a text archive), then the
// slot is loaded as a load does it: the file read, the router emptied and
// every game object made again from the tree, bound to its entity, with its
// controller. The fair peer, in the same run: the archive layer alone
// writing the same section tree to a file and reading it back. Printed:
// ours / peer in time (1.0 = as fast; the aim is at most 1.5), from
// alternating rounds (paired_rounds.h).
#include <benchmark/benchmark.h>

#include <kxp/clock_test.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "BridgeItem.h"
#include "ControlMgr.h"
#include "Creature.h"
#include "FSM.h"
#include "GameGlobals.h"
#include "GameMgr.h"
#include "GameSave.h"
#include "Hero.h"
#include "IOArchive.h"
#include "Inventory.h"
#include "ItemManager.h"
#include "KX_Camera.h"
#include "KX_Math.h"
#include "KX_Memory.h"
#include "OM_ObjectManager.h"
#include "Stat.h"
#include "TW_Engine.h"
#include "Weapon.h"
#include "paired_rounds.h"
#include "saved_world.h"
#include "short_round.h"

namespace {

namespace fs = std::filesystem;

constexpr int kCreatures = 500;

using kxtest::AddStat;
using kxtest::AddObjectType;

gb::Creature* MakeCreature(int i) {
  auto* c = new gb::Creature;
  c->TypeItemId = "Guardian";
  c->AIData.ViewRange = 400;
  c->AIData.HearRange = 120;
  c->AIData.AngleOfView = 60;
  c->AIData.GuardianMode = i % 2;
  c->WalkSpeed = 2;
  c->UseBBox = true;
  c->MinX = c->MinZ = -8;
  c->MaxX = c->MaxZ = 8;
  c->MaxY = 40;
  AddStat(c, "HITPOINTS", 30);
  AddStat(c, "MANA", 10);
  kxtest::ArmWithSword(c);
  return c;
}

struct Game {
  fs::path folder;
  fs::path start;
  GameMgr game;
  std::unique_ptr<TextFileIOArchive> tree;  // the peer's: the slot's tree

  Game() {
    kxp::UseTestClock();
    KX_InitMemoryTracking();
    KX_InitializeMath();
    KX_Camera* camera = KX_AllocCamera();
    KX_InitializeCamera(camera);
    KX_SetActiveCamera(camera);
    start = fs::current_path();
    folder = fs::temp_directory_path() / ("bench_save_load_" + std::to_string(getpid()));
    fs::create_directories(folder / SavedGamesFolder);
    fs::current_path(folder);

    OM_Object* heroType = AddObjectType("Prince");
    OM_Object* guardianType = AddObjectType("Guardian");
    const float heroAt[3] = {0, 0, 0};
    OM_Entity* hero = OM_AddInstance(heroType, heroAt);
    auto* heroItem = new gb::Hero;
    heroItem->TypeItemId = "Prince";
    AddStat(heroItem, "HITPOINTS", 100);
    (new BridgeItem(&Router))->Init(heroItem, {hero});
    Router.SetPlayerByObject(hero);
    for (int i = 0; i < kCreatures; ++i) {
      const float at[3] = {float(i % 25) * 80.0f, 0.0f, float(i / 25) * 80.0f};
      auto* object = new BridgeItem(&Router);
      object->Init(MakeCreature(i), {OM_AddInstance(guardianType, at)});
      if (FSM* ai = object->Control->GetAIController()) {
        ai->CurrentState = i % 3 ? FSM::StateGuard : FSM::StateAttack;
        ai->CurrentStateDuration = double(i % 40);
      }
    }
    game.currentLevel = 0;
    // The tree the save writes, as the peer's archive holds it.
    game.SaveGame(0);
    tree.reset(CreateTextFileIOArchive("peer.gam"));
    std::unique_ptr<TextFileIOArchive> slot(CreateTextFileIOArchive(SlotFileName(0)));
    slot->Read();
    tree->root = std::move(slot->root);
  }
  ~Game() {
    Router.Clear();
    while (Terrain_Globals.Entities) OM_DeleteEntity(0, &Terrain_Globals.Entities);
    fs::current_path(start);
    fs::remove_all(folder);
    kxp::UseSystemClock();
  }

  void Ours() {
    game.SaveGame(0);
    std::unique_ptr<TextFileIOArchive> slot(CreateTextFileIOArchive(SlotFileName(0)));
    slot->Read();
    Router.Clear();
    Router.Load(slot->root->GetSection("ItemManager"));
    game.heroes.LoadState(slot->root->GetSection("HeroManager"));
  }
  void Peer() {
    tree->Write();
    std::unique_ptr<TextFileIOArchive> back(CreateTextFileIOArchive("peer.gam"));
    back->Read();
    benchmark::DoNotOptimize(back->root->Values().size());
  }
};

void BM_SaveAndLoad(benchmark::State& state) {
  Game level;
  paired::RunRounds(state, "save and load, 500 creatures", paired::Direction::OursOverPeer, [&] { level.Ours(); },
                    [&] { level.Peer(); });
  state.SetItemsProcessed(state.iterations() * kCreatures);
}
BENCHMARK(BM_SaveAndLoad)->Unit(benchmark::kMillisecond)->MinTime(kxbench::Seconds(2.0));

}  // namespace

int main(int argc, char** argv) {
  paired::KeepHeapAsTheDevice();  // the game saves and loads while its device exists
  return paired::Main(argc, argv);
}
