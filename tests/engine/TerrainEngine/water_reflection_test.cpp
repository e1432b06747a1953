#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "KX_RenderMethods.h"
#include "environment_fixture.h"

namespace {

// What a drawing callback saw while the reflection pass drew an instance.
struct Seen {
  float mirrorScale, mirrorOffset;
  int cullClockwise;
  float plane[4];
  DWORD planes, zfunc;
  uint8_t depthLock;
  KX_RenderMethod flat, trees, translucent;
  int32_t heightScale;
};
std::vector<Seen> g_seen;

class WaterReflection : public EnvironmentTest {
 protected:
  // A level with reflective water only, its target made. The pass would
  // tint the texture with the wash, so there is none.
  void LoadReflectiveWater() {
    WriteAllPieces();
    std::remove("wash.pcx");
    AskForEverything();
    LevelInfo.BumpWaterWish = 0;
    LevelInfo.Flares.On = 0;
    std::strcpy(LevelInfo.SkyDomeModelName, "");
    std::strcpy(LevelInfo.SkyPlaneModelName, "");
    LevelInfo.WaterScale = 20;
    LevelInfo.WaterHeight = 0;
    TW_LoadEnvironment();
    ASSERT_GE(Terrain_Globals.ReflectionTexture, 0);
  }

  static void Record(OM_Entity*) {
    KX_GlobalsRecord& g = KX_Globals;
    Seen s{};
    s.mirrorScale = g.SceneMatrix[5];
    s.mirrorOffset = g.SceneMatrix[13];
    s.cullClockwise = KX_Settings.CullClockwise;
    g.Device->GetClipPlane(0, s.plane);
    g.Device->GetRenderState(D3DRS_CLIPPLANEENABLE, &s.planes);
    g.Device->GetRenderState(D3DRS_ZFUNC, &s.zfunc);
    s.depthLock = g.DepthFunctionLock;
    s.flat = KX_LightMethod[kFlatMethod];
    s.trees = KX_LightMethod[TW_METHOD_TREES];
    s.translucent = KX_LightMethod[kTranslucentMethod];
    s.heightScale = Terrain_Globals.Terrain ? Terrain_Globals.Terrain->HeightScale : 0;
    g_seen.push_back(s);
  }

  // A crate of half side h at (x, y, z), of the water class given.
  OM_Entity* Crate(float x, float y, float h, uint8_t waterClass, bool tnl, float z = 0) {
    OM_Object* type = OM_AppendObject(&Terrain_Globals.Objects);
    std::snprintf(type->Name, sizeof type->Name, "Crate%d", serial_++);
    type->Flags2 = OM_VISIBLE_OUTDOORS | OM_VISIBLE_INDOORS;
    const int32_t material = Flat(0xC0, 0x90, 0x30);
    KX_Globals.MaterialTable[material].Method = kOpaqueFlatMethod;
    KX_Object* mesh = Square(h, material);
    if (tnl) {
      KX_ConvertObjectToTnL(mesh);
      type->Flags = OM_HARDWARETNL;
    }
    type->LODMeshes[0] = mesh;
    const float p[3] = {x, y, z};
    OM_Entity* e = OM_AddInstance(type, p);
    e->Flags2 = uint8_t(e->Flags2 | waterClass);
    if (tnl) e->Flags |= OM_HARDWARETNL;
    return e;
  }

  // The render texture's pixels, 0xRRGGBB, rows top first.
  static std::vector<uint32_t> ReflectionPixels() {
    KX_GlobalsRecord& g = KX_Globals;
    auto* texture = static_cast<IDirect3DTexture8*>(g.Textures[Terrain_Globals.ReflectionTexture].DeviceTexture);
    IDirect3DSurface8* surface = nullptr;
    IDirect3DSurface8* back = nullptr;
    IDirect3DSurface8* depth = nullptr;
    texture->GetSurfaceLevel(0, &surface);
    g.Device->GetRenderTarget(&back);
    g.Device->GetDepthStencilSurface(&depth);
    EXPECT_EQ(g.Device->SetRenderTarget(surface, g.UserTextures[TW_REFLECTION_SLOT].DepthSurface), D3D_OK);
    std::vector<uint32_t> argb;
    UINT w = 0, h = 0;
    kxp::d3dtest::ReadPixels(g.Device, argb, w, h);
    g.Device->SetRenderTarget(back, depth);
    for (IDirect3DSurface8* s : {surface, back, depth})
      if (s) s->Release();
    for (uint32_t& p : argb) p &= 0xFFFFFF;
    EXPECT_EQ(w, UINT(TW_REFLECTION_SIZE));
    return argb;
  }
  static uint32_t At(const std::vector<uint32_t>& pixels, int x, int y) {
    return pixels[size_t(y) * TW_REFLECTION_SIZE + size_t(x)];
  }

  static constexpr int32_t kTranslucentMethod = 7;
  int serial_ = 0;
};

TEST_F(WaterReflection, MirrorsClipsAndSwapsMethodsThenPutsEverythingBack) {
  LoadReflectiveWater();
  RangeTerrain(8, 100);
  const int32_t heightScale = terrain_->HeightScale = 3;
  OM_Entity* e = Crate(0, 50, 100, OM_CROSSING_WATER, false);
  e->Object->Draw = Record;
  e->Object->CallbackMask = OM_CALLBACK_DRAW;
  LevelInfo.WaterHeight = 100;
  const struct {
    float cameraY;
    float scale, offset;
    int cull;
    float plane[4];
  } cases[] = {
      {110, -1, 200, 1, {0, -1, 0, 106}},
      {90, 1, 0, 0, {0, 1, 0, 94}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cameraY);
    KX_PositionCameraSource(camera_, 0, c.cameraY, 0);
    KX_PositionCameraTarget(camera_, 0, c.cameraY - 500, 0.001f);
    KX_SetActiveCamera(camera_);
    KX_GlobalsRecord& g = KX_Globals;
    std::vector<KX_RenderMethod> methods(KX_LightMethod, KX_LightMethod + 256);
    std::vector<int32_t> translucent(g.MethodTables.Translucent, g.MethodTables.Translucent + 256);
    const KX_Viewport viewport = g.Viewport;
    IDirect3DSurface8* back = nullptr;
    IDirect3DSurface8* depth = nullptr;
    g.Device->GetRenderTarget(&back);
    g.Device->GetDepthStencilSurface(&depth);
    g_seen.clear();

    TW_RenderReflection(1.0f);

    ASSERT_EQ(g_seen.size(), 2u);
    for (int pass = 0; pass < 2; ++pass) {
      SCOPED_TRACE(pass);
      const Seen& s = g_seen[size_t(pass)];
      EXPECT_EQ(s.mirrorScale, c.scale);
      EXPECT_EQ(s.mirrorOffset, c.offset);
      EXPECT_EQ(s.cullClockwise, c.cull);
      EXPECT_EQ(s.heightScale, c.cameraY > 100 ? -heightScale : heightScale);
      EXPECT_EQ(s.trees, methods[TW_METHOD_TREES]);
      EXPECT_EQ(s.translucent, methods[kTranslucentMethod]);
    }
    // First pass: untextured, clipped at the water; second: the real
    // methods where the depth is equal.
    for (int k = 0; k < 4; ++k) EXPECT_EQ(g_seen[0].plane[k], c.plane[k]) << k;
    EXPECT_EQ(g_seen[0].planes, DWORD(D3DCLIPPLANE0));
    EXPECT_EQ(g_seen[0].flat, TW_ReflectionMethod);
    EXPECT_EQ(g_seen[1].planes, 0u);
    EXPECT_EQ(g_seen[1].flat, methods[kFlatMethod]);
    EXPECT_EQ(g_seen[1].zfunc, DWORD(D3DCMP_EQUAL));
    EXPECT_EQ(g_seen[1].depthLock, 1);

    // Everything is back.
    for (int id = 0; id < 256; ++id) {
      EXPECT_EQ(KX_LightMethod[id], methods[size_t(id)]) << id;
      EXPECT_EQ(g.MethodTables.Translucent[id], translucent[size_t(id)]) << id;
    }
    EXPECT_EQ(g.SceneMatrix[5], 1.0f);
    EXPECT_EQ(g.SceneMatrix[13], 0.0f);
    EXPECT_EQ(KX_Settings.CullClockwise, 0);
    EXPECT_EQ(terrain_->HeightScale, heightScale);
    EXPECT_EQ(std::memcmp(&g.Viewport, &viewport, sizeof viewport), 0);
    EXPECT_EQ(RenderState(D3DRS_ZFUNC), DWORD(D3DCMP_LESSEQUAL));
    EXPECT_EQ(RenderState(D3DRS_CLIPPLANEENABLE), 0u);
    EXPECT_EQ(g.DepthFunctionLock, 0);
    EXPECT_EQ(camera_->Aspect, 1.0f);
    EXPECT_EQ(g.ActiveCamera, camera_);
    IDirect3DSurface8* nowBack = nullptr;
    IDirect3DSurface8* nowDepth = nullptr;
    g.Device->GetRenderTarget(&nowBack);
    g.Device->GetDepthStencilSurface(&nowDepth);
    EXPECT_EQ(nowBack, back);
    EXPECT_EQ(nowDepth, depth);
    EXPECT_EQ(Terrain_Globals.SavedDepthStencil, nullptr);
    for (IDirect3DSurface8* s : {back, depth, nowBack, nowDepth})
      if (s) s->Release();
  }
}

// Seen from 500 above the water, a crate at 100 above it lies 600 away in
// the mirror: on the 512 target with a right-angle view its half side of
// 100 covers 100 / 600 x 256 = 42.7 pixels (unmirrored it would be 64).
TEST_F(WaterReflection, ACrateAboveTheWaterShowsMirroredInTheTexture) {
  LoadReflectiveWater();
  for (bool tnl : {false, true}) {
    SCOPED_TRACE(tnl);
    OM_Entity* e = Crate(0, 100, 100, OM_ABOVE_WATER, tnl);
    TW_RenderReflection(0.0f);
    const std::vector<uint32_t> p = ReflectionPixels();
    EXPECT_EQ(At(p, 256, 256), kCrate);
    EXPECT_EQ(At(p, 256 + 38, 256), kCrate);
    EXPECT_EQ(At(p, 256 - 38, 256 + 38), kCrate);
    EXPECT_EQ(At(p, 256 + 48, 256), kFog);
    EXPECT_EQ(At(p, 256, 256 - 48), kFog);
    OM_RemoveEntity(e);
  }
}

// Mirrored, a crate 50 under the water comes up to 50 above it, past the
// clip plane at 6: nothing of it is left, whether the device transforms it
// or the software path does (which cuts it at the same plane itself).
TEST_F(WaterReflection, ASunkenCrateIsCutAtTheWater) {
  LoadReflectiveWater();
  for (bool tnl : {true, false}) {
    SCOPED_TRACE(tnl ? "transform and light" : "software");
    OM_Entity* e = Crate(0, -50, 100, OM_CROSSING_WATER, tnl);
    TW_RenderReflection(0.0f);
    const std::vector<uint32_t> p = ReflectionPixels();
    EXPECT_EQ(At(p, 256, 256), kFog);
    EXPECT_EQ(At(p, 300, 300), kFog);
    OM_RemoveEntity(e);
  }
}

// A crate tilted 45 degrees about x through the water line: one half lies
// above the water and shows in the mirror, the other is cut along the water
// line, which runs through the middle of the texture. The software path cuts
// where the device does. (What shows of the kept half is the first pass's
// dark lit colour and, where the second pass meets its depth, the crate's:
// the first pass's cut triangles are not the second pass's, so only the
// outline is compared.)
TEST_F(WaterReflection, ACrateThroughTheWaterIsCutAlongTheWaterLine) {
  LoadReflectiveWater();
  std::vector<uint32_t> seen[2];
  for (bool tnl : {true, false}) {
    SCOPED_TRACE(tnl ? "transform and light" : "software");
    OM_Entity* e = Crate(0, 0, 100, OM_CROSSING_WATER, tnl);
    KX_RotateEntityAbs(e->Entity, 45, 0, 0);
    e->Rot[0] = 45;
    TW_RenderReflection(0.0f);
    const std::vector<uint32_t> p = ReflectionPixels();
    // 20 rows either side of the middle: the crate on one side only.
    EXPECT_TRUE((At(p, 256, 236) == kFog) != (At(p, 256, 276) == kFog))
        << std::hex << At(p, 256, 236) << " " << At(p, 256, 276);
    seen[tnl ? 0 : 1] = p;
    OM_RemoveEntity(e);
  }
  // The same outline from both, to a pixel along its edges.
  int differ = 0, covered = 0;
  for (int y = 128; y < 384; ++y)
    for (int x = 128; x < 384; ++x) {
      const bool a = At(seen[0], x, y) != kFog, b = At(seen[1], x, y) != kFog;
      differ += a != b;
      covered += a;
    }
  EXPECT_GT(covered, 2000);
  EXPECT_LE(differ, covered / 20);
}

// The crate at x 150 and height 100 is mirrored to 600 below the camera,
// where texture column 256 + 150 / 600 x 256 = 320 +- 21 shows it. The
// water at 500 below the camera gets column 256 + 256 x X / 500 for a point
// at camera-space X: screen column 38 (X = 6.5 / 32 x 500) reads column 308,
// inside; column 36 (X = 4.5 / 32 x 500) reads 292, outside. The water adds
// what it reads, times its colour, to the sky behind it.
TEST_F(WaterReflection, ReflectiveWaterShowsTheCrateWhereTheProjectionPutsIt) {
  LoadReflectiveWater();
  KX_Settings.ProjectedTextures = 1;
  Crate(150, 100, 50, OM_ABOVE_WATER, true);
  KX_SetD3DPipeline(1);
  TW_DrawWorld(0.0f);
  TW_DrawWorld(0.0f);
  KX_SetD3DPipeline(0);
  auto seen = [](uint32_t reflected) {
    uint32_t out = 0;
    for (int s = 0; s < 24; s += 8) {
      const int c = int(kFog >> s & 255) + int(reflected >> s & 255) * int(kWater >> s & 255) / 255;
      out |= uint32_t(std::min(c, 255)) << s;
    }
    return out;
  };
  EXPECT_PRED3(Near, Pixel(38, 32), seen(kCrate), 6) << std::hex << Pixel(38, 32);
  EXPECT_PRED3(Near, Pixel(36, 32), seen(kFog), 6) << std::hex << Pixel(36, 32);
  EXPECT_PRED3(Near, Pixel(44, 32), kCrate, 0) << std::hex << Pixel(44, 32);
}

// The tests' flat level (the build's KX_LEVEL_DATA) has its ground at height
// 0. With the water at -50 the mirror takes the ground to -100; a crate lying
// 20 above the ground goes to -120, under the mirrored ground, which hides
// it from the camera above; a crate sunk 20 into the ground comes up to -80
// and shows. The terrain mirrors by its own height scale and the scene
// matrix's offset, the crate by the scene matrix alone: both must agree, in
// either pipeline.
TEST_F(WaterReflection, MirroredTerrainMeetsMirroredEntities) {
  const char* data = std::getenv("KX_LEVEL_DATA");
  ASSERT_NE(data, nullptr) << "KX_LEVEL_DATA is not set";
  KX_InitializeRenderMethods();
  std::snprintf(Terrain_Globals.LevelFolder, sizeof Terrain_Globals.LevelFolder, "%s", data);
  std::snprintf(Terrain_Globals.PackageFolder, sizeof Terrain_Globals.PackageFolder, "%s", data);
  TW_LoadLevel("flat.twl");
  ASSERT_NE(Terrain_Globals.Terrain, nullptr);
  // The load leaves the level's folder current, as the game has it: the
  // environment pieces below are the case's own and go into its folder,
  // never into the data the other tests read.
  std::filesystem::current_path(dir_);
  while (Terrain_Globals.Entities) OM_DeleteEntity(0, &Terrain_Globals.Entities);
  TW_FreeEnvironment();
  LoadReflectiveWater();
  LevelInfo.WaterHeight = -50;
  KX_PositionCameraSource(camera_, 2048, 300, 2048);
  KX_PositionCameraTarget(camera_, 2048, 0, 2048.001f);
  KX_SetActiveCamera(camera_);
  KX_SetD3DPipeline(1);
  KX_UpdateTerrain(Terrain_Globals.Terrain);
  // Seen from above, the flat ground's mirror image turns its back to the
  // camera and is culled, as it should be; drawn from both sides it shows, so
  // that where it lies can be compared with where the crates lie.
  for (int32_t i = 0; i < KX_Globals.MaterialCount; ++i) KX_Globals.MaterialTable[i].TwoSided = 1;
  const struct {
    float y;
    bool tnl, shows;
  } cases[] = {{20, false, false}, {-20, false, true}, {20, true, false}, {-20, true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "y " << c.y << (c.tnl ? ", transform and light" : ", software"));
    OM_Entity* e = Crate(2048, c.y, 50, OM_CROSSING_WATER, c.tnl, 2048);
    // The world frame culls the quadtree, then renders the reflection.
    TW_DrawWorld(0.0f);
    const std::vector<uint32_t> p = ReflectionPixels();
    EXPECT_EQ(At(p, 256, 256) == kCrate, c.shows) << std::hex << At(p, 256, 256);
    // The mirrored ground fills the rest of the view.
    EXPECT_NE(At(p, 20, 20), kFog);
    EXPECT_NE(At(p, 20, 20), kCrate);
    OM_RemoveEntity(e);
  }
  KX_SetD3DPipeline(0);
  TW_FreeLevel();
}

TEST_F(WaterReflection, TheTextureMatrixGoesToStageZeroOrOneOnly) {
  KX_GlobalsRecord& g = KX_Globals;
  const D3DMATRIX marker = {{{7, 0, 0, 0, 0, 7, 0, 0, 0, 0, 7, 0, 0, 0, 0, 7}}};
  for (DWORD stage = 0; stage < 3; ++stage) g.Device->SetTransform(D3DTRANSFORMSTATETYPE(D3DTS_TEXTURE0 + stage), &marker);
  // A camera-space point at depth 2, half way to the right edge of a
  // right-angle view, lands three quarters across the texture.
  float p[16] = {};
  KX_MakeProjection(p, float(M_PI / 2), 1.0f, 1.0f, 100.0f);
  std::memcpy(g.D3DProjection, p, sizeof p);
  for (int32_t stage : {0, 1, 2}) TW_SetReflectionTextureMatrix(stage);
  for (DWORD stage = 0; stage < 3; ++stage) {
    SCOPED_TRACE(stage);
    D3DMATRIX m{};
    g.Device->GetTransform(D3DTRANSFORMSTATETYPE(D3DTS_TEXTURE0 + stage), &m);
    if (stage == 2) {
      EXPECT_EQ(m._11, 7.0f);
      continue;
    }
    const float x = 1, y = 0, z = 2;
    const float u = x * m._11 + y * m._21 + z * m._31 + m._41;
    const float v = x * m._12 + y * m._22 + z * m._32 + m._42;
    const float w = x * m._13 + y * m._23 + z * m._33 + m._43;
    EXPECT_FLOAT_EQ(u / w, 0.75f);
    EXPECT_FLOAT_EQ(v / w, 0.5f);
  }
}

}  // namespace
