// Question: what does a game object's "Move object absolute" cost over the
// collision move it makes? 100 game objects with boxes, each told every
// frame to move 12 units along its own heading and back (the router's
// delivery, the message table, the collision move against 50 octree panels
// drawn last frame and the other 99 boxes, the collision messages, the nodes
// placed and the box following), against the fair peer: the same moves made
// by calling MoveBoxWithCollision directly on the same boxes, then placing
// the node and the box. Both sides run on the same world in the same run, in
// alternating rounds (paired_rounds.h). Printed: peer / ours in time a
// round, that is our moves a second over the peer's; the aim is at least 0.8.
#include <benchmark/benchmark.h>

#include <kxp/clock_test.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "BackendItem.h"
#include "BoundingBox.h"
#include "BridgeItem.h"
#include "CollisionMove.h"
#include "ItemManager.h"
#include "KXOCT_Octree.h"
#include "KX_Camera.h"
#include "KX_Entity.h"
#include "KX_Math.h"
#include "KX_Memory.h"
#include "KX_Object.h"
#include "KX_Transform.h"
#include "OM_ObjectManager.h"
#include "TW_Engine.h"
#include "octree_quad.h"
#include "paired_rounds.h"
#include "short_round.h"

namespace {

constexpr int kObjects = 100;
constexpr int kPanels = 50;
constexpr float kStep = 12.0f;
constexpr float kField = 1000.0f;  // objects and panels lie in a square of this side
constexpr float kPanelHalf = 20.0f;

// A vertical square panel with octree data, turned about y.
KX_Object* Panel(float x, float z, float angle) {
  const float c = std::cos(angle) * kPanelHalf, s = std::sin(angle) * kPanelHalf;
  const float corners[4][3] = {
      {x - c, -kPanelHalf, z - s}, {x + c, -kPanelHalf, z + s}, {x - c, kPanelHalf, z - s}, {x + c, kPanelHalf, z + s}};
  return MakeOctreeQuad(corners);
}

OM_Object* Type(const char* name) {
  OM_Object* type = OM_AppendObject(&Terrain_Globals.Objects);
  std::strcpy(type->Name, name);
  return type;
}

struct World {
  std::vector<BridgeItem*> objects;
  std::vector<float> steps;  // x and z of each object's move

  World() {
    kxp::UseTestClock();
    KX_InitializeMath();
    KX_Camera* camera = KX_AllocCamera();
    KX_InitializeCamera(camera);
    KX_SetActiveCamera(camera);
    std::mt19937 rng(53);
    std::uniform_real_distribution<float> where(0.0f, kField);
    std::uniform_real_distribution<float> turn(0.0f, 6.2831853f);
    OM_Object* panelType = Type("Panel");
    for (int i = 0; i < kPanels; ++i) {
      const float zero[3] = {0, 0, 0};
      OM_Entity* e = OM_AddInstance(panelType, zero);
      const float x = where(rng), z = where(rng);
      e->Entity = KX_CreateEntity(Panel(x, z, turn(rng)), "panel");
      KX_PositionEntity(e->Entity, 0, 0, 0);
      KX_TransformEntity(e->Entity);
      e->Flags |= OM_WAS_VISIBLE;
    }
    OM_Object* crateType = Type("Crate");
    crateType->LODMeshes[0] = KX_AllocObject();
    for (int i = 0; i < kObjects; ++i) {
      const float at[3] = {where(rng), 0.0f, where(rng)};
      gb::BackendItem* item = gb::CreateBackendItem(gb::ItemClassPowerUp);
      item->TypeItemId = "Crate";
      item->UseBBox = true;
      item->MinX = item->MinY = item->MinZ = -10;
      item->MaxX = item->MaxY = item->MaxZ = 10;
      auto* object = new BridgeItem(&Router);
      object->Init(item, {OM_AddInstance(crateType, at)});
      objects.push_back(object);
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

// Each object there and back by messages through the router.
void OurMoves(World& w) {
  for (size_t i = 0; i < w.objects.size(); ++i) {
    BridgeItem* object = w.objects[i];
    const float* p = object->GetFirstNode()->Pos;
    for (float sign : {1.0f, -1.0f}) {
      Router.PostMessage(MSG_MOVE_ABSOLUTE, "", 0, "", object->GetId(), "",
                         new VectorMsgData(p[0] + sign * w.steps[2 * i], p[1], p[2] + sign * w.steps[2 * i + 1]),
                         true, 0);
    }
  }
}

// The same moves with the collision move called directly.
void PeerMoves(World& w) {
  std::vector<OM_Entity*> hits;
  for (size_t i = 0; i < w.objects.size(); ++i) {
    BridgeItem* object = w.objects[i];
    OM_Entity* node = object->GetFirstNode();
    for (float sign : {1.0f, -1.0f}) {
      float move[3] = {sign * w.steps[2 * i], 0.0f, sign * w.steps[2 * i + 1]};
      MoveBoxWithCollision(object->BBox, move, true, hits, object->Nodes, true);
      OM_PositionEntity(node, node->Pos[0] + move[0], node->Pos[1] + move[1], node->Pos[2] + move[2]);
      PlaceBoxAtEntity(node, object->BBox);
    }
  }
}

void BM_MoveObjects(benchmark::State& state) {
  World& w = TheWorld();
  constexpr int kFramesARound = 5;
  paired::RunRounds(
      state, "100 game objects among 50 octree panels, moves a second", paired::Direction::PeerOverOurs,
      [&] {
        for (int k = 0; k < kFramesARound; ++k) OurMoves(w);
      },
      [&] {
        for (int k = 0; k < kFramesARound; ++k) PeerMoves(w);
      });
  state.SetItemsProcessed(state.iterations() * kFramesARound * kObjects * 2);
}
BENCHMARK(BM_MoveObjects)->Iterations(kxbench::Rounds(31))->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return paired::Main(argc, argv); }
