// Question: what do the creatures' state machines cost over the bare work
// they make? 300 creatures on a navigation mesh of 40 x 40 squares for 1,000
// frames: a third wait, a third guard (sweeping their heading) and a third
// chase the hero, who walks a circle through them. Ours: each creature's
// FSM::Update, which moves it by messages to its game object (the collision
// move of its box) and turns it. The fair peer, in the same run on its own
// 300 creatures: the same perception arithmetic (squared distance, ranges,
// bearing), the same walker updates and the same MoveBoxWithCollision moves,
// called directly. Printed: ours / peer in time (1.0 = as fast; the aim is
// at most 1.5), from alternating rounds of 50 frames a side
// (paired_rounds.h).
#include <benchmark/benchmark.h>

#include <kxp/clock_test.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../tools/demodata/NaviMeshWriter.h"
#include "BoundingBox.h"
#include "BridgeItem.h"
#include "CollisionMove.h"
#include "ControlMgr.h"
#include "Creature.h"
#include "FSM.h"
#include "GameMath.h"
#include "Hero.h"
#include "ItemManager.h"
#include "NaviMesh.h"
#include "OM_ObjectManager.h"
#include "TW_Engine.h"
#include "paired_rounds.h"
#include "short_round.h"

namespace {

constexpr int kCreatures = 300;
constexpr int kSquares = 40;
constexpr float kSquare = 10.0f;
constexpr int kFramesARound = 50;
constexpr int kRounds = 20;  // 1,000 frames a side
constexpr double kFrameTime = 1.0;
constexpr double kViewRange = 100, kHearRange = 50, kAngleOfView = 30;

OM_Object* Type(const char* name) {
  OM_Object* type = OM_AppendObject(&Terrain_Globals.Objects);
  std::strncpy(type->Name, name, sizeof type->Name - 1);
  return type;
}

gb::Creature* MakeCreature(int i) {
  auto* c = new gb::Creature;
  c->TypeItemId = "Wolf";
  c->AIData.ViewRange = kViewRange;
  c->AIData.HearRange = kHearRange;
  c->AIData.AngleOfView = kAngleOfView;
  c->AIData.GuardianMode = i % 3 == 1;
  c->AIData.AngleRange = 40;
  c->AIData.AngleSpeed = 2;
  c->WalkSpeed = 2;
  c->SetSpeed(2);
  c->UseBBox = true;
  c->MinX = c->MinZ = -1;
  c->MaxX = c->MaxZ = 1;
  c->MaxY = 4;
  return c;
}

// Where creature i stands at the start: the chasers near the hero's circle,
// the others spread over the mesh.
void StartPlace(int i, float* at) {
  const float t = float(i) * 0.618f;
  const float r = i % 3 == 2 ? 70.0f + float(i % 7) * 5.0f : 20.0f + float(i % 17) * 10.0f;
  at[0] = 200.0f + r * std::cos(t * 6.2831853f);
  at[1] = 0.0f;
  at[2] = 200.0f + r * std::sin(t * 6.2831853f);
}

struct PeerCreature {
  OM_Entity* node = nullptr;
  std::unique_ptr<gb::Creature> walker;
  BoundingBox box;
  NaviCell* chaseCell = nullptr;
  double pivot = 0, speed = 2;
};

struct World {
  NaviMesh mesh;
  OM_Entity* hero = nullptr;
  std::vector<FSM*> ours;
  std::vector<PeerCreature> peers;
  double heroAngle = 0;

  World() {
    kxp::UseTestClock();
    demodata::NaviMeshDesc desc;
    for (int i = 0; i < kSquares; ++i)
      for (int j = 0; j < kSquares; ++j) desc.AddSquare(float(i) * kSquare, float(j) * kSquare, kSquare);
    desc.Link();
    const std::string path = "/tmp/bench_creatures_" + std::to_string(getpid()) + ".nmd";
    demodata::WriteNaviMesh(path, desc);
    mesh.Load(path.c_str());
    std::remove(path.c_str());

    OM_Object* heroType = Type("Prince");
    OM_Object* wolfType = Type("Wolf");
    const float start[3] = {200, 0, 150};
    hero = OM_AddInstance(heroType, start);
    auto* heroItem = new gb::Hero;
    heroItem->TypeItemId = "Prince";
    (new BridgeItem(&Router))->Init(heroItem, {hero});
    Router.SetPlayerByObject(hero);
    for (int i = 0; i < kCreatures; ++i) {
      float at[3];
      StartPlace(i, at);
      auto* object = new BridgeItem(&Router);
      object->Init(MakeCreature(i), {OM_AddInstance(wolfType, at)});
      object->SetNaviMesh(&mesh);
      ours.push_back(object->Control->GetAIController());

      PeerCreature p;
      p.node = OM_AddInstance(wolfType, at);
      p.walker.reset(MakeCreature(i));
      p.walker->SetMesh(&mesh, NaviVector3{at[0], at[1], at[2]}, nullptr);
      p.box.Set(-1, 0, -1, 1, 4, 1);
      for (int k = 0; k < 3; ++k) p.box.Centre[k] = at[k];
      p.box.UpdateFromCentre();
      peers.push_back(std::move(p));
    }
  }

  // The hero walks a circle of radius 50 about the middle.
  void MoveHero() {
    heroAngle += 0.01;
    hero->Pos[0] = float(200 + 50 * std::cos(heroAngle));
    hero->Pos[2] = float(200 + 50 * std::sin(heroAngle));
  }

  void OurFrame() {
    MoveHero();
    for (FSM* ai : ours) ai->Update(kFrameTime);
  }

  void PeerFrame() {
    MoveHero();
    const float* target = hero->Pos;
    for (PeerCreature& p : peers) {
      const float* own = p.node->Pos;
      const double d = SquaredDistance(own, target);
      bool perceived = false;
      if (d <= kViewRange * kViewRange)
        perceived = d <= kHearRange * kHearRange ||
                    std::fabs(AngleToTarget(own, target, NormalizeAngle(p.node->Rot[1]))) < kAngleOfView;
      if (p.walker->AIData.GuardianMode && !perceived) {
        p.pivot += kFrameTime * p.speed;
        if (p.pivot > 40 || p.pivot < -40) {
          p.pivot = p.pivot > 0 ? 40 : -40;
          p.speed = -p.speed;
        }
        p.node->Rot[1] = float(NormalizeAngle(p.pivot));
        continue;
      }
      if (!perceived) continue;
      NaviCell* cell = mesh.FindCell(NaviVector3{target[0], target[1], target[2]});
      if (cell != p.chaseCell || p.walker->GetCell() == cell) {
        p.chaseCell = cell;
        p.walker->MoveToXYZ(target[0], target[1], target[2], nullptr);
      }
      p.walker->Update(float(kFrameTime));
      const NaviVector3& to = p.walker->GetPosition();
      float move[3] = {to.x - own[0], to.y - own[1], to.z - own[2]};
      std::vector<OM_Entity*> hits;
      MoveBoxWithCollision(&p.box, move, true, hits, {p.node}, true);
      for (int k = 0; k < 3; ++k) {
        p.node->Pos[k] += move[k];
        p.box.Centre[k] = p.node->Pos[k];
      }
      p.box.UpdateFromCentre();
      p.walker->SetPosition(NaviVector3{p.node->Pos[0], p.node->Pos[1], p.node->Pos[2]});
      p.node->Rot[1] = float(NormalizeAngle(p.node->Rot[1] + AngleToTarget(own, target, p.node->Rot[1])));
    }
  }
};

void BM_CreatureFrames(benchmark::State& state) {
  World world;
  paired::RunRounds(
      state, "300 creatures, frames a second", paired::Direction::OursOverPeer,
      [&] {
        for (int k = 0; k < kFramesARound; ++k) world.OurFrame();
      },
      [&] {
        for (int k = 0; k < kFramesARound; ++k) world.PeerFrame();
      });
  state.SetItemsProcessed(state.iterations() * kFramesARound);
  Router.Clear();
  while (Terrain_Globals.Entities) OM_DeleteEntity(0, &Terrain_Globals.Entities);
  while (Terrain_Globals.Objects) OM_DeleteObject(0, &Terrain_Globals.Objects);
}
BENCHMARK(BM_CreatureFrames)->Iterations(kxbench::Rounds(kRounds))->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return paired::Main(argc, argv); }
