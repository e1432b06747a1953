// The object manager's tests: the world's lists emptied, the quadtree and a
// terrain record freed after each case, objects built from vertex lists, a
// camera, and a device started only where a case needs one. The engine's
// allocator is started in every case, device or not: outside its window
// KX_free does nothing, and a record freed and then read would go unseen.
#pragma once

#include <array>
#include <cstring>
#include <vector>

#include "../lib/method_fixture.h"
#include "../lib/scene_fixture.h"
#include "KX_Bounds.h"
#include "KX_Camera.h"
#include "KX_Memory.h"
#include "KX_Surface.h"
#include "KX_Terrain.h"
#include "OM_ObjectManagerInternal.h"
#include "SND_Sound.h"
#include "TW_Engine.h"
#include "TW_LevelInfo.h"

class ObjectTest : public MethodTest {
 protected:
  void SetUp() override {
    MethodTest::SetUp();
    KX_InitMemoryTracking();
    KX_InitializeMath();
    KX_MatrixIdentity(KX_Globals.ViewMatrix);
    Terrain_Globals.Objects = nullptr;
    Terrain_Globals.Entities = nullptr;
    Terrain_Globals.Terrain = nullptr;
    Terrain_Globals.QuadBoxMinY = 0.0f;
    Terrain_Globals.QuadBoxMaxY = 60000.0f;
    ObjectQuadTree = nullptr;
    LevelInfo.NoWrap = 0;
  }

  void TearDown() override {
    while (Terrain_Globals.Entities) OM_DeleteEntity(0, &Terrain_Globals.Entities);
    while (Terrain_Globals.Objects) OM_DeleteObject(0, &Terrain_Globals.Objects);
    OM_FreeQuadTree();
    FreeTerrain();
    if (camera_) KX_FreeCamera(camera_);
    if (SND_3DSoundList) SND_Free3DSoundList();
    // A case that started the device ends the window with it.
    if (!started_) KX_EndMemoryTracking();
    MethodTest::TearDown();
  }

  // An object type of that name at the end of the world's list.
  static OM_Object* AddType(const char* name, KX_Object* mesh = nullptr) {
    OM_Object* type = OM_AppendObject(&Terrain_Globals.Objects);
    std::strncpy(type->Name, name, sizeof type->Name - 1);
    type->LODMeshes[0] = mesh;
    return type;
  }

  // A one-triangle mesh spanning -half..half in x and z.
  static KX_Object* Mesh(float half) {
    KX_Object* object = SceneTest::BuildObject({{{{-half, 0, -half}, {half, 0, -half}, {0, half, half}}, {{0, 1, 2}}}});
    KX_ObjectCalcBoundingBox(object);
    return object;
  }

  static OM_Entity* Add(OM_Object* type, float x, float y, float z) {
    const float p[3] = {x, y, z};
    return OM_AddInstance(type, p);
  }

  // A terrain record of width x height cells; heights come only from a
  // heightfield, which needs the device.
  KX_Terrain* MakeTerrain(int32_t width, int32_t height, int32_t cellSize) {
    terrain_ = static_cast<KX_Terrain*>(KX_malloc(sizeof(KX_Terrain)));
    std::memset(terrain_, 0, sizeof *terrain_);
    terrain_->Width = width;
    terrain_->Height = height;
    terrain_->CellSize = cellSize;
    terrain_->HeightScale = 1;
    terrain_->ColumnExtent = float(width) * float(cellSize);
    terrain_->RowExtent = float(height) * float(cellSize);
    Terrain_Globals.Terrain = terrain_;
    return terrain_;
  }

  // Flat ground at that height (height scale 1).
  void FlatGround(uint8_t height) {
    KX_Surface* s = KX_AllocateSurface(terrain_->Width, terrain_->Height, 41);
    ASSERT_NE(s, nullptr);
    int32_t pitch = 0;
    auto* bytes = static_cast<uint8_t*>(KX_LockSurface(s, &pitch));
    ASSERT_NE(bytes, nullptr);
    for (int r = 0; r < terrain_->Height; ++r) std::memset(bytes + r * pitch, height, size_t(terrain_->Width));
    KX_UnlockSurface(s);
    terrain_->Sets[0].Heightfield = s;
  }

  void FreeTerrain() {
    if (!terrain_) return;
    if (terrain_->Sets[0].Heightfield) KX_FreeSurface(terrain_->Sets[0].Heightfield);
    KX_free(terrain_);
    terrain_ = nullptr;
    Terrain_Globals.Terrain = nullptr;
  }

  // The active camera at source looking at target.
  void Look(std::array<float, 3> source, std::array<float, 3> target) {
    if (!camera_) {
      camera_ = KX_AllocCamera();
      KX_InitializeCamera(camera_);
      camera_->Mode = KX_CAMERA_TARGET;
    }
    KX_PositionCameraSource(camera_, source[0], source[1], source[2]);
    KX_PositionCameraTarget(camera_, target[0], target[1], target[2]);
    KX_SetActiveCamera(camera_);
  }

  static int32_t CountEntities() {
    int32_t n = 0;
    for (OM_Entity* e = Terrain_Globals.Entities; e; e = e->Next) ++n;
    return n;
  }

  KX_Terrain* terrain_ = nullptr;
  KX_Camera* camera_ = nullptr;
};
