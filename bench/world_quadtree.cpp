// How much does the visibility quadtree save the world frame's view test of
// its instances? Ours: OM_CullQuadTree over a 256 x 256 terrain, then each
// of 10,000 instances asks whether its node was seen. The fair peer tests
// every instance's own box against the view (KX_TransformBoundingBox of its
// eight corners, each box first brought next to the camera like the nodes).
// Both run on the same instances from the same camera in the same run.
// Printed: instances tested per second, ours / peer (the aim is 5 or more),
// from alternating rounds of 20 view tests a side (paired_rounds.h).
#include <benchmark/benchmark.h>

#include "flat_world.h"
#include "paired_rounds.h"

#include <cstdio>
#include <cstring>
#include <random>

#include "KX_Camera.h"
#include "KX_Globals.h"
#include "KX_Math.h"
#include "KX_Memory.h"
#include "KX_Object.h"
#include "KX_Terrain.h"
#include "KX_Transform.h"
#include "OM_ObjectManagerInternal.h"
#include "TW_Engine.h"
#include "TW_LevelInfo.h"
#include "short_round.h"

namespace {

constexpr int32_t kCells = 256;
constexpr int32_t kCellSize = 64;
constexpr int kInstances = 10000;
constexpr float kHalfSize = 20.0f;  // each instance's mesh spans 40 units

struct World {
  KX_Terrain terrain{};
  KX_Object* mesh = nullptr;
  OM_Object* type = nullptr;
  KX_Camera* camera = nullptr;

  World() {
    mesh = BuildFlatWorld(terrain, kCells, kCellSize, kHalfSize);
    type = OM_AppendObject(&Terrain_Globals.Objects);
    std::strcpy(type->Name, "Rock");
    type->LODMeshes[0] = mesh;
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> where(0.0f, float(kCells * kCellSize));
    for (int i = 0; i < kInstances; ++i) {
      const float p[3] = {where(rng), 0.0f, where(rng)};
      OM_AddInstance(type, p);
    }
    // Near the middle, a little above the ground, looking along the terrain.
    camera = KX_AllocCamera();
    KX_InitializeCamera(camera);
    camera->Mode = KX_CAMERA_TARGET;
    camera->Far = 65535.0f;
    KX_PositionCameraSource(camera, 8000, 300, 8000);
    KX_PositionCameraTarget(camera, 9000, 250, 9500);
    KX_SetActiveCamera(camera);
  }
};

World& TheWorld() {
  static World world;
  return world;
}

// The peer's view test of every instance's box; gives the instances seen.
size_t PeerViewTest() {
  size_t seen = 0;
  for (const OM_Entity* e = Terrain_Globals.Entities; e; e = e->Next) {
    float centre[3] = {e->Pos[0], e->Pos[1], e->Pos[2]};
    OM_PointCoordinateFix(centre);
    float corners[8][3], view[8][3];
    int32_t codes[8];
    for (int k = 0; k < 8; ++k) {
      corners[k][0] = centre[0] + ((k & 1) ? kHalfSize : -kHalfSize);
      corners[k][1] = centre[1] + ((k & 2) ? kHalfSize : -kHalfSize);
      corners[k][2] = centre[2] + ((k & 4) ? kHalfSize : -kHalfSize);
    }
    KX_TransformBoundingBox(&corners[0][0], &view[0][0], codes, 8, KX_Globals.ViewMatrix);
    int32_t common = codes[0];
    for (int k = 1; k < 8; ++k) common &= codes[k];
    seen += common == 0;
  }
  benchmark::DoNotOptimize(seen);
  return seen;
}

// Ours: the tree culled, then each instance asks after its node.
size_t OurViewTest() {
  OM_CullQuadTree(ObjectQuadTree);
  size_t seen = 0;
  for (const OM_Entity* e = Terrain_Globals.Entities; e; e = e->Next) seen += e->VisNode && e->VisNode->Visible;
  benchmark::DoNotOptimize(seen);
  return seen;
}

void BM_ViewTest(benchmark::State& state) {
  TheWorld();
  constexpr int kTestsARound = 20;
  size_t oursSeen = 0, peerSeen = 0;
  paired::RunRounds(
      state, "10,000 instances on 256 x 256 cells, instances tested a second", paired::Direction::PeerOverOurs,
      [&] {
        for (int k = 0; k < kTestsARound; ++k) oursSeen = OurViewTest();
      },
      [&] {
        for (int k = 0; k < kTestsARound; ++k) peerSeen = PeerViewTest();
      });
  state.counters["seen ours"] = double(oursSeen);
  state.counters["seen peer"] = double(peerSeen);
}
BENCHMARK(BM_ViewTest)->Iterations(kxbench::Rounds(31))->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return paired::Main(argc, argv); }
