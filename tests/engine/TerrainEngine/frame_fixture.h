// World frame tests: the world started on a 64 x 64 window, a camera
// looking straight down from above the origin, crates made of flat squares
// in a material that shows its own colour, and no level fog unless a case
// asks for it.
#pragma once

#include <cmath>
#include <vector>

#include "../lib/scene_fixture.h"
#include "KXBSP.h"
#include "KX_Bounds.h"
#include "KX_Camera.h"
#include "KX_Light.h"
#include "KX_RenderState.h"
#include "KX_Terrain.h"
#include "KX_TnL.h"
#include "OM_Draw.h"
#include "TW_Level.h"
#include "kxp/d3d_test.h"
#include "package_fixture.h"

class FrameTest : public PackageTest {
 protected:
  static constexpr int32_t kFlatMethod = 251;

  // The pixel is the material's own colour.
  static void FlatMethod() {
    IDirect3DDevice8* d = KX_Globals.Device;
    const float* c = KX_Globals.MethodMaterial->Color;
    d->SetRenderState(D3DRS_TEXTUREFACTOR, D3DCOLOR_XRGB(int(c[0]), int(c[1]), int(c[2])));
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TFACTOR);
    d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TFACTOR);
    d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
  }

  void SetUp() override {
    PackageTest::SetUp();
    KX_LightMethod[kFlatMethod] = FlatMethod;
    KX_Settings.LogEnabled = 0;
    std::memset(&LevelInfo, 0, sizeof LevelInfo);
    LevelInfo.Indoor = 1;
    LevelInfo.FogRed = 0x20, LevelInfo.FogGreen = 0x40, LevelInfo.FogBlue = 0x80;
    LevelInfo.FogColor = 0x204080FF;  // as the load packs them
    Terrain_Globals.Outdoors = 1;
    Terrain_Globals.DrawMode = 1;
    Terrain_Globals.HUDFunction = nullptr;
    KX_SetD3DPipeline(0);
    camera_ = KX_AllocCamera();
    KX_InitializeCamera(camera_);
    KX_PositionCameraSource(camera_, 0, 500, 0);
    KX_PositionCameraTarget(camera_, 0, 0, 0.001f);
    camera_->FOV = float(M_PI / 2);
    camera_->Aspect = 1.0f;
    camera_->Near = 1.0f;
    camera_->Far = 100000.0f;
    KX_SetActiveCamera(camera_);
    EngineCamera = camera_;
  }

  void TearDown() override {
    while (Terrain_Globals.Entities) OM_DeleteEntity(0, &Terrain_Globals.Entities);
    OM_FreeQuadTree();
    if (terrain_) KX_FreeTerrain(terrain_);
    Terrain_Globals.Terrain = nullptr;
    EngineCamera = nullptr;
    if (camera_) KX_FreeCamera(camera_);
    PackageTest::TearDown();
  }

  // A flat colour material.
  static int32_t Flat(float r, float g, float b) {
    KX_Material m{};
    static int serial = 0;
    std::snprintf(m.Name, sizeof m.Name, "flat%d", serial++);
    m.Method = kFlatMethod;
    m.Texture = -1;
    m.Color[0] = r, m.Color[1] = g, m.Color[2] = b;
    m.Alpha = 255;
    m.TwoSided = 1;
    return KX_AddMaterial(&m);
  }

  // A square of side 2h on the ground in the material, both windings.
  static KX_Object* Square(float h, int32_t material) {
    KX_Object* o = SceneTest::BuildObject(
        {{{{-h, 0, -h}, {h, 0, -h}, {h, 0, h}, {-h, 0, h}}, {{0, 1, 2}, {0, 2, 3}, {0, 2, 1}, {0, 3, 2}}}});
    for (int f = 0; f < 4; ++f) {
      o->Segments[0].Faces[f].Material = uint16_t(material);
      o->Segments[0].Faces[f].Material2 = uint16_t(material);
    }
    KX_ObjectCalcBoundingBox(o);
    return o;
  }

  // A crate type drawn as a square of side 200.
  OM_Object* CrateType(const char* name = "Crate") {
    OM_Object* type = OM_AppendObject(&Terrain_Globals.Objects);
    std::snprintf(type->Name, sizeof type->Name, "%s", name);
    type->Flags = 0;
    type->Flags2 = OM_VISIBLE_OUTDOORS | OM_VISIBLE_INDOORS;
    type->LODMeshes[0] = Square(100, Flat(0xC0, 0x90, 0x30));
    return type;
  }

  static OM_Entity* Place(OM_Object* type, float x, float z) {
    const float p[3] = {x, 0, z};
    return OM_AddInstance(type, p);
  }

  // A terrain record of no cells: instances then have a view range.
  void RangeTerrain(int32_t viewRange, uint32_t cellSize) {
    LevelInfo.ViewRange = viewRange;
    LevelInfo.CellSize = cellSize;
    terrain_ = KX_AllocateTerrain(viewRange, 1, int32_t(cellSize), 1, 0);
    Terrain_Globals.Terrain = terrain_;
  }

  static uint32_t Pixel(UINT x, UINT y) { return kxp::d3dtest::ReadPixel(KX_Globals.Device, x, y) & 0xFFFFFF; }

  static constexpr uint32_t kFog = 0x204080;
  static constexpr uint32_t kCrate = 0xC09030;

  KX_Camera* camera_ = nullptr;
  KX_Terrain* terrain_ = nullptr;
};
