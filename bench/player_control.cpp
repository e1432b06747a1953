// Question: what does the player's controller cost a frame over the moves
// it makes? A hero walks forward while turning a degree a frame over a floor
// among 40 octree panels: each frame its controller reads the held keys,
// picks the behaviour, computes the move and sends "Move object absolute"
// (delivered through the router: the collision move, the nodes placed, the
// box following) and "Rotate object absolute" for the body's turn. The fair
// peer makes the same moves straight: MoveBoxWithCollision on the same box,
// OM_PositionEntity, the box placed, OM_RotateEntityAbs. Both sides run on
// the same world in the same run, in alternating rounds (paired_rounds.h),
// 10,000 frames in all. Printed: ours / peer in time a frame; the aim is at
// most 1.5.
#include <benchmark/benchmark.h>

#include <kxp/clock_test.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "BoundingBox.h"
#include "BridgeItem.h"
#include "CCharacter.h"
#include "CollisionMove.h"
#include "ControlMgr.h"
#include "GameGlobals.h"
#include "Hero.h"
#include "InputMgr.h"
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

constexpr int kPanels = 40;
constexpr float kField = 600.0f;  // panels stand in a square of this side around the start
constexpr float kPanelHalf = 20.0f;
constexpr float kTurn = 1.0f;  // degrees a frame
constexpr int kFramesARound = 250;
constexpr int kRounds = 40;  // 10,000 frames
constexpr float kDegrees = 0.0174532924f;

OM_Object* Type(const char* name) {
  OM_Object* type = OM_AppendObject(&Terrain_Globals.Objects);
  std::strcpy(type->Name, name);
  return type;
}

void AddCollider(OM_Object* type, KX_Object* object) {
  const float zero[3] = {0, 0, 0};
  OM_Entity* e = OM_AddInstance(type, zero);
  e->Entity = KX_CreateEntity(object, "panel");
  KX_PositionEntity(e->Entity, 0, 0, 0);
  KX_TransformEntity(e->Entity);
  e->Flags |= OM_WAS_VISIBLE;
}

// One walker: a hero game object for our side, and the same kind of hero
// moved straight for the peer's.
struct Walker {
  BridgeItem* object = nullptr;
  CCharacter* control = nullptr;
  float heading = 0.0f;
};

struct World {
  Walker ours, peer;

  World() {
    kxp::UseTestClock();
    KX_InitializeMath();
    KX_Camera* camera = KX_AllocCamera();
    KX_InitializeCamera(camera);
    KX_SetActiveCamera(camera);
    OM_Object* panelType = Type("Panel");
    const float h = 4 * kField;
    const float floor[4][3] = {{-h, 0, h}, {h, 0, h}, {-h, 0, -h}, {h, 0, -h}};
    AddCollider(panelType, MakeOctreeQuad(floor));
    std::mt19937 rng(54);
    std::uniform_real_distribution<float> where(-kField / 2, kField / 2);
    std::uniform_real_distribution<float> turn(0.0f, 6.2831853f);
    for (int i = 0; i < kPanels; ++i) {
      const float x = where(rng), z = where(rng), a = turn(rng);
      const float c = std::cos(a) * kPanelHalf, s = std::sin(a) * kPanelHalf;
      const float panel[4][3] = {{x - c, 0, z - s}, {x + c, 0, z + s}, {x - c, 2 * kPanelHalf, z - s},
                                 {x + c, 2 * kPanelHalf, z + s}};
      AddCollider(panelType, MakeOctreeQuad(panel));
    }
    OM_Object* heroType = Type("Prince");
    heroType->LODMeshes[0] = KX_AllocObject();
    ours = MakeWalker(heroType);
    peer = MakeWalker(heroType);
    InputManager.actions[InputMgr::ActForward] = true;
    MovementTimeFactor = PlayMovementTimeFactor;
  }

  static Walker MakeWalker(OM_Object* type) {
    auto* hero = new gb::Hero;
    hero->TypeItemId = "Prince";
    hero->WalkSpeed = 3.0;
    hero->RunSpeed = 6.0;
    hero->UseBBox = true;
    hero->MinX = hero->MinZ = -10;
    hero->MaxX = hero->MaxZ = 10;
    hero->MinY = -20;
    hero->MaxY = 20;
    hero->OffY = 20;
    const float at[3] = {0, 1, 0};
    Walker w;
    w.object = new BridgeItem(&Router);
    w.object->Init(hero, {OM_AddInstance(type, at)});
    w.control = w.object->Control->GetPlayerController();
    return w;
  }
};

World& TheWorld() {
  static World world;
  return world;
}

// The direction the camera would hand the controller: behind the heading.
void Face(Walker& w) {
  w.heading += kTurn;
  w.control->DirectionX = -std::sin(w.heading * kDegrees);
  w.control->DirectionY = 0.0f;
  w.control->DirectionZ = -std::cos(w.heading * kDegrees);
}

void OurFrames(World& world) {
  Walker& w = world.ours;
  for (int f = 0; f < kFramesARound; ++f) {
    Face(w);
    w.object->Update(1.0);
    w.control->UpdateBodyRotation(-w.heading, w.control->StartSpinRotX, 1.0);
  }
}

void PeerFrames(World& world) {
  Walker& w = world.peer;
  OM_Entity* node = w.object->GetFirstNode();
  BoundingBox* box = w.object->BBox;
  std::vector<OM_Entity*> hits;
  const double speed = w.control->GetOwner()->Character->WalkSpeed;
  for (int f = 0; f < kFramesARound; ++f) {
    Face(w);
    float move[3] = {static_cast<float>(-w.control->DirectionX * speed), -PlayMovementTimeFactor,
                     static_cast<float>(-w.control->DirectionZ * speed)};
    hits.clear();
    MoveBoxWithCollision(box, move, true, hits, w.object->Nodes, true);
    OM_PositionEntity(node, node->Pos[0] + move[0], node->Pos[1] + move[1], node->Pos[2] + move[2]);
    PlaceBoxAtEntity(node, box);
    OM_RotateEntityAbs(node, -180.0f - w.control->StartSpinRotX, w.heading, 0.0f);
  }
}

void BM_PlayerControl(benchmark::State& state) {
  World& w = TheWorld();
  paired::RunRounds(
      state, "a walking, turning hero among 40 panels, time a frame", paired::Direction::OursOverPeer,
      [&] { OurFrames(w); }, [&] { PeerFrames(w); });
  state.SetItemsProcessed(state.iterations() * kFramesARound);
}
BENCHMARK(BM_PlayerControl)->Iterations(kxbench::Rounds(kRounds))->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return paired::Main(argc, argv); }
