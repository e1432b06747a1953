// A small world for collision tests: wall entities with octree collision
// data built in memory, solid entities backed by an engine entity so that
// the object manager can place and turn them, game objects with boxes in the
// global router, and the engine's globals put back afterwards.
#pragma once

#include <array>
#include <cmath>
#include <vector>

#include "BoundingBox.h"
#include "InputMgr.h"
#include "KXOCT_Octree.h"
#include "KX_Camera.h"
#include "KX_Entity.h"
#include "KX_Globals.h"
#include "KX_Math.h"
#include "KX_Memory.h"
#include "KX_Object.h"
#include "octree_quad.h"
#include "world_fixture.h"

namespace {

using Vec = std::array<float, 3>;

class CollisionWorld : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    globals_ = new KX_GlobalsRecord(KX_Globals);
    octree_ = new KXOCT_GlobalsRecord(KXOCT_Globals);
    input_ = InputManager;
    terrain_ = Terrain_Globals.Terrain;
    outdoors_ = Terrain_Globals.Outdoors;
    Terrain_Globals.Terrain = nullptr;
    KX_InitializeMath();
    // Placing an entity rebuilds its world matrix, which needs a camera.
    scene_ = KX_AllocCamera();
    KX_InitializeCamera(scene_);
    scene_->Mode = KX_CAMERA_TARGET;
    KX_PositionCameraSource(scene_, 0, 50, -300);
    KX_PositionCameraTarget(scene_, 0, 0, 0);
    KX_SetActiveCamera(scene_);
  }

  void TearDown() override {
    Router.Clear();
    for (OM_Entity* e = Terrain_Globals.Entities; e; e = e->Next) e->Character = nullptr;
    WorldTest::TearDown();
    for (KX_Object* o : objects_) KX_FreeObject(o);
    KXOCT_ClearColliders();
    KX_FreeCamera(scene_);
    KXOCT_Globals = *octree_;
    delete octree_;
    KX_Globals = *globals_;
    delete globals_;
    InputManager = input_;
    Terrain_Globals.Terrain = terrain_;
    Terrain_Globals.Outdoors = outdoors_;
  }

  // An instance whose engine entity is a square wall of side 2 * half with
  // octree data; `alongX` puts it in the plane z = at facing +z, else in the
  // plane x = at facing -x. Drawn last frame unless told otherwise.
  OM_Entity* Wall(float at, bool alongX, float half = 200, bool drawn = true) {
    if (alongX) return Panel({{{-half, -half, at}, {half, -half, at}, {-half, half, at}, {half, half, at}}}, drawn);
    return Panel({{{at, -half, -half}, {at, -half, half}, {at, half, -half}, {at, half, half}}}, drawn);
  }
  // A square floor in the plane y = at, facing up.
  OM_Entity* Floor(float at, float half = 200) {
    return Panel({{{-half, at, half}, {half, at, half}, {-half, at, -half}, {half, at, -half}}}, true);
  }
  // An instance whose engine entity is the quad of the four corners (two
  // triangles 0-1-3 and 0-3-2) with octree data.
  OM_Entity* Panel(const std::array<Vec, 4>& corners, bool drawn) {
    float at[4][3];
    for (int v = 0; v < 4; ++v)
      for (int c = 0; c < 3; ++c) at[v][c] = corners[v][c];
    KX_Object* object = MakeOctreeQuad(at);
    objects_.push_back(object);
    OM_Entity* e = Place("Wall");
    e->Entity = KX_CreateEntity(object, "wall");
    KX_PositionEntity(e->Entity, 0, 0, 0);
    KX_TransformEntity(e->Entity);
    if (drawn) e->Flags |= OM_WAS_VISIBLE;
    return e;
  }

  // An instance of the type at (x, y, z) backed by an engine entity of the
  // type's empty model, so that placing and turning it reach the engine and
  // come back into the instance; the type frees the model.
  OM_Entity* Solid(const std::string& type, float x = 0, float y = 0, float z = 0) {
    SolidType(type);
    return Place(type, x, y, z);
  }
  OM_Object* SolidType(const std::string& name) {
    OM_Object* type = Type(name);
    if (!type->LODMeshes[0]) type->LODMeshes[0] = KX_AllocObject();
    return type;
  }

  static constexpr float kBox[6] = {-10, -10, -10, 10, 10, 10};

  KX_Camera* scene_ = nullptr;
  std::vector<KX_Object*> objects_;

 private:
  KX_GlobalsRecord* globals_ = nullptr;
  KXOCT_GlobalsRecord* octree_ = nullptr;
  InputMgr input_;
  KX_Terrain* terrain_ = nullptr;
  int32_t outdoors_ = 0;
};

void ExpectNear(const float* got, Vec want, float tolerance, const char* what) {
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], tolerance) << what << " axis " << i;
}


}  // namespace
