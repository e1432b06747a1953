// How much does searching the mover's quadtree nodes save a move with
// collision? Ours: OM_MoveEntity with collision for 100 movers among 1,000
// solid cylinder instances on a 256 x 256 terrain, each mover testing only
// the instances listed in its collision node and that node's parents. The
// fair peer makes the same moves, testing each mover's cylinder against
// every instance of the world (KXCL_RayCheckCylinder, the same slide), then
// moving its entity. Both run on the same instances in the same run.
// Printed: moves a second, ours / peer (the aim is 5 or more), from
// alternating rounds of 20 moves of every mover a side (paired_rounds.h).
#include <benchmark/benchmark.h>

#include "flat_world.h"
#include "paired_rounds.h"

#include <cstring>
#include <random>
#include <vector>

#include "KXCL.h"
#include "KX_Entity.h"
#include "KX_Math.h"
#include "KX_Object.h"
#include "KX_Terrain.h"
#include "OM_ObjectManagerInternal.h"
#include "TW_Engine.h"
#include "TW_LevelInfo.h"
#include "short_round.h"

namespace {

constexpr int32_t kCells = 256;
constexpr int32_t kCellSize = 64;
constexpr int kPosts = 1000;
constexpr int kMovers = 100;
constexpr float kRadius = 20.0f;
constexpr float kStep = 12.0f;  // each move, there and back again

struct World {
  KX_Terrain terrain{};
  KX_Object* mesh = nullptr;
  std::vector<OM_Entity*> movers;
  std::vector<float> steps;  // x and z of each mover's move

  OM_Object* Type(const char* name, uint16_t flags) {
    OM_Object* type = OM_AppendObject(&Terrain_Globals.Objects);
    std::strcpy(type->Name, name);
    type->LODMeshes[0] = mesh;
    type->Flags = flags;
    type->CollisionRadius = kRadius;
    type->CollisionTop = 100.0f;
    return type;
  }

  World() {
    LevelInfo.NoWrap = 1;
    mesh = BuildFlatWorld(terrain, kCells, kCellSize, kRadius);
    OM_Object* post = Type("Post", OM_COLLISION_SOLID);
    OM_Object* walker = Type("Walker", OM_SLIDE);
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> where(100.0f, float(kCells * kCellSize) - 100.0f);
    std::uniform_real_distribution<float> turn(0.0f, 6.2831853f);
    for (int i = 0; i < kPosts; ++i) {
      const float p[3] = {where(rng), 0.0f, where(rng)};
      OM_AddInstance(post, p);
    }
    for (int i = 0; i < kMovers; ++i) {
      const float p[3] = {where(rng), 0.0f, where(rng)};
      movers.push_back(OM_AddInstance(walker, p));
      const float a = turn(rng);
      steps.push_back(kStep * std::cos(a));
      steps.push_back(kStep * std::sin(a));
    }
  }
};

World& TheWorld() {
  static World world;
  return world;
}

// The peer's move: every instance of the world is a candidate.
void PeerMove(OM_Entity* mover, float* v) {
  const float s[3] = {mover->Pos[0], mover->Pos[1], mover->Pos[2]};
  const KXCL_Cylinder moving = {{s[0], s[1], s[2]}, mover->CollisionBottom, mover->CollisionTop,
                                mover->CollisionRadius};
  for (OM_Entity* c = Terrain_Globals.Entities; c; c = c->Next) {
    if (c == mover || (c->Flags & OM_NO_COLLISION)) continue;
    const KXCL_Cylinder fixed = {{c->Pos[0], c->Pos[1], c->Pos[2]}, c->CollisionBottom, c->CollisionTop,
                                 c->CollisionRadius};
    float e[3] = {s[0] + v[0], s[1] + v[1], s[2] + v[2]}, n[3], t = 1;
    if (!KXCL_RayCheckCylinder(s, e, &fixed, &moving, n, &t) || !(c->Flags & OM_COLLISION_SOLID)) continue;
    const float along = t * (v[0] * n[0] + v[1] * n[1] + v[2] * n[2]);
    for (int a = 0; a < 3; ++a) v[a] = (e[a] - s[a]) - n[a] * along;
  }
  KX_MoveEntity(mover->Entity, v[0], v[1], v[2]);
  for (int a = 0; a < 3; ++a) mover->Pos[a] = mover->Entity->Transform.Position[a];
}

size_t OurMoves(World& w) {
  size_t stopped = 0;
  for (size_t i = 0; i < w.movers.size(); ++i) {
    const float dx = w.steps[2 * i], dz = w.steps[2 * i + 1];
    OM_MoveEntity(w.movers[i], dx, 0, dz, 1);
    stopped += OM_MoveEntity(w.movers[i], -dx, 0, -dz, 1) == 0;
  }
  return stopped;
}

size_t PeerMoves(World& w) {
  size_t moved = 0;
  for (size_t i = 0; i < w.movers.size(); ++i) {
    float there[3] = {w.steps[2 * i], 0, w.steps[2 * i + 1]};
    PeerMove(w.movers[i], there);
    float back[3] = {-w.steps[2 * i], 0, -w.steps[2 * i + 1]};
    PeerMove(w.movers[i], back);
    moved += back[0] != 0;
  }
  return moved;
}

void BM_MoveWithCollision(benchmark::State& state) {
  World& w = TheWorld();
  constexpr int kMovesARound = 20;
  size_t ours = 0, peer = 0;
  paired::RunRounds(
      state, "100 movers among 1,000 solid cylinders, moves a second", paired::Direction::PeerOverOurs,
      [&] {
        for (int k = 0; k < kMovesARound; ++k) ours += OurMoves(w);
      },
      [&] {
        for (int k = 0; k < kMovesARound; ++k) peer += PeerMoves(w);
      });
  benchmark::DoNotOptimize(ours);
  benchmark::DoNotOptimize(peer);
}
BENCHMARK(BM_MoveWithCollision)->Iterations(kxbench::Rounds(31))->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return paired::Main(argc, argv); }
