/*
 * Checks the level environment (water, sky dome and plane, wash, flares) through the state it
 * leaves in global records and on the device, and through pixels of drawn frames. Loading cases
 * write the pieces, fill LevelInfo, call TW_LoadEnvironment, then inspect LevelInfo and
 * Terrain_Globals. Names and wishes must be in place before the load, and a test that loads more
 * than once calls FreeEnvironmentAndTables in between. One case goes through a whole level archive
 * with TW_LoadLevel and TW_FreeLevel instead. The method cases skip loading and call a drawing
 * method directly on a hand-made face placed in KX_Globals.
 */
#include <cstring>
#include <filesystem>

#include "environment_fixture.h"
#include "levelmake/LevelChunks.h"

namespace {

using Environment = EnvironmentTest;

// Each row combines the two wishes, two device abilities and three model names, and the half side
// of the loaded square tells which model won. A wish the device cannot meet stays set; both wishes
// are cleared only where the chosen reflective model turns out to have no "water" material.
TEST_F(Environment, WaterChoiceFollowsTheDeviceTheWishesAndTheModels) {
  WriteAllPieces();
  // Kept because the rows overwrite the global: -1 plays a device without the format, and later
  // rows need the real index again.
  const int32_t v8u8 = KX_Globals.FormatV8U8;
  ASSERT_GE(v8u8, 0) << "the driver offers no V8U8 textures";
  const struct {
    const char* what;
    uint32_t bumpWish, reflectiveWish;
    bool bumpFormat, projected;
    const char *bumpModel, *reflectiveModel, *plainModel;
    float half;  // of the water model that loads, 0 for none
    bool wishesKept;
  } cases[] = {
      {"bump water", 1, 1, true, true, "bumpw.kxo", "reflw.kxo", "plainw.kxo", 10, true},
      {"no V8U8: reflective", 1, 1, false, true, "bumpw.kxo", "reflw.kxo", "plainw.kxo", 20, true},
      {"no V8U8, no projection: plain", 1, 1, false, false, "bumpw.kxo", "reflw.kxo", "plainw.kxo", 30, true},
      {"no bump model: reflective", 1, 1, true, true, "", "reflw.kxo", "plainw.kxo", 20, true},
      {"no wishes, no plain model", 0, 0, true, true, "bumpw.kxo", "reflw.kxo", "", 0, true},
      {"no water material: plain", 0, 1, true, true, "", "dry.kxo", "plainw.kxo", 30, false},
      {"no water material, no plain model", 0, 1, true, true, "", "dry.kxo", "", 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TW_LevelInfoRecord& li = LevelInfo;
    AskForEverything();
    li.BumpWaterWish = c.bumpWish;
    li.ReflectiveWaterWish = c.reflectiveWish;
    std::strcpy(li.BumpWaterModel, c.bumpModel);
    std::strcpy(li.ReflectiveWaterModel, c.reflectiveModel);
    std::strcpy(li.PlainWaterModel, c.plainModel);
    KX_Globals.FormatV8U8 = c.bumpFormat ? v8u8 : -1;
    KX_Settings.ProjectedTextures = c.projected ? 1 : 0;
    KX_SetD3DPipeline(0);
    TW_LoadEnvironment();
    EXPECT_EQ(KX_Globals.D3DPipeline, 0);
    EXPECT_EQ(WaterHalf(), c.half);
    EXPECT_EQ(li.WaterEntity != nullptr, c.half > 0);
    // A reflection target is expected when at least one wish is met by the device, whichever model
    // then loads. With no V8U8 and no projection both terms are false, so there is no target
    // although both wishes stay 1. With "dry.kxo" the term is true, but the cleared wishes take
    // the target away again.
    const bool target = (c.bumpWish && c.bumpFormat) || (c.reflectiveWish && c.projected);
    EXPECT_EQ(Terrain_Globals.ReflectionTexture >= 0, target && c.wishesKept);
    EXPECT_EQ(li.BumpWaterWish, c.wishesKept ? c.bumpWish : 0u);
    EXPECT_EQ(li.ReflectiveWaterWish, c.wishesKept ? c.reflectiveWish : 0u);
    // Only the bump model, half side 10, gets this buffer. A bump wish that ends in reflective
    // water does not.
    EXPECT_EQ(Terrain_Globals.BumpWaterBuffer != nullptr, c.half == 10);
    if (Terrain_Globals.ReflectionTexture >= 0) {
      const KX_Material& water = KX_Globals.MaterialTable[Terrain_Globals.WaterMaterial];
      EXPECT_STREQ(water.Name, "water");
      EXPECT_EQ(water.StageTextures[0], Terrain_Globals.ReflectionTexture);
      // The stage follows the wish and not the model: in the "no V8U8: reflective" row the bump
      // wish is still 1, so stage 1 is expected although the reflective model was loaded.
      EXPECT_EQ(KX_Globals.UserTextures[TW_REFLECTION_SLOT].Stage, c.bumpWish ? 1 : 0);
    }
    // The frame draws whatever was chosen.
    TW_DrawWorld(1.0f);
    // The next row loads into the same global tables, so they are emptied here. The reference li
    // names the global record itself, so the checks below see what the freeing did to it.
    FreeEnvironmentAndTables();
    EXPECT_EQ(li.WaterEntity, nullptr);
    EXPECT_EQ(Terrain_Globals.ReflectionTexture, -1);
  }
}

// Each row takes away one thing, by deleting a file or by running a change, and every check
// compares against that row's name. A check therefore tests both directions: the piece is absent
// in its own row and present in all the others.
TEST_F(Environment, AMissingPieceIsLeftOutAndTheRestStays) {
  const struct {
    const char* what;
    const char* missing;  // a file removed, or a model name changed
    std::function<void()> change;
  } cases[] = {
      {"dome", "dome.kxo", nullptr},
      {"sky plane", "skyplane.kxo", nullptr},
      {"bump water model", "bumpw.kxo", nullptr},
      {"wash picture", "wash.pcx", nullptr},
      {"bump picture", "bump.pcx", nullptr},
      {"second flare picture", "flare1.pcx", nullptr},
      {"the water material", nullptr, [] { std::strcpy(LevelInfo.BumpWaterModel, "dry.kxo"); }},
      {"render targets", nullptr,
       [] {
         // With no render target formats the reflection texture cannot be made, which must lead to
         // plain water.
         kxp::d3dtest::CapsProfile p = kxp::d3dtest::CurrentCapsProfile();
         p.renderTargetFormats.clear();
         kxp::d3dtest::SetCapsProfile(p);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Written again for every row, because the row before may have deleted one of the files.
    WriteAllPieces();
    AskForEverything();
    if (c.missing) std::remove(c.missing);
    if (c.change) c.change();
    // A std::string, so that the comparisons below compare text and not the addresses of literals.
    const std::string gone = c.what;
    TW_LoadEnvironment();
    // Only the load runs under the changed profile; the frames below and the next row get the
    // fixture's own one back.
    kxp::d3dtest::SetCapsProfile(profile_);
    const TW_LevelInfoRecord& li = LevelInfo;
    const TW_GlobalsRecord& g = Terrain_Globals;
    EXPECT_EQ(li.SkyDomeEntity == nullptr, gone == "dome");
    EXPECT_EQ(li.SkyPlaneEntity == nullptr, gone == "sky plane");
    EXPECT_EQ(g.WashEntity == nullptr, gone == "wash picture");
    EXPECT_EQ(g.BumpTexture < 0, gone == "bump picture");
    // Without the bump picture the bump model still loads, with half side 10 and its wish kept,
    // but its buffer is not made.
    EXPECT_EQ(g.BumpWaterBuffer == nullptr, gone == "bump picture");
    // Without the water material (the bump model brings it) or a render
    // target the plain water stands in.
    const bool plain = gone == "the water material" || gone == "render targets" || gone == "bump water model";
    // A bump model that is named but has no file ends in plain water (30). That differs from an
    // empty bump name, which in the test above falls back to the reflective model (20).
    EXPECT_EQ(WaterHalf(), plain ? 30.0f : 10.0f);
    EXPECT_EQ(li.BumpWaterWish == 0, plain);
    EXPECT_EQ(g.ReflectionTexture < 0, plain);
    // The count is not lowered for a missing picture: the second slot stays, with a null entity,
    // and drawing has to cope with that.
    EXPECT_EQ(li.Flares.Count, 2);
    EXPECT_NE(li.Flares.Entities[0], nullptr);
    EXPECT_EQ(li.Flares.Entities[1] == nullptr, gone == "second flare picture");
    // Frames above and below the water draw what is there.
    LevelInfo.WaterHeight = 1000.0f;
    KX_SetD3DPipeline(1);
    TW_DrawWorld(1.0f);
    LevelInfo.WaterHeight = 0;
    TW_DrawWorld(1.0f);
    KX_SetD3DPipeline(0);
    TW_DrawWorld(1.0f);
    FreeEnvironmentAndTables();
  }
}

TEST_F(Environment, PlainWaterSetsTheAlphaOfItsOwnLevelsWaterMaterialOnly) {
  WriteAllPieces();
  AskForEverything();
  LevelInfo.BumpWaterWish = LevelInfo.ReflectiveWaterWish = 0;
  LevelInfo.WaterAlpha = 51;
  // A material an earlier level left where its water material was.
  const int32_t earlier = Flat(1, 2, 3);
  // Simulates a leftover index. The default plain model's material is called "plainwater", so the
  // load finds no "water" and must reset the index to -1; otherwise the frame could write alpha 51
  // into the earlier material.
  Terrain_Globals.WaterMaterial = earlier;
  TW_LoadEnvironment();
  EXPECT_EQ(Terrain_Globals.WaterMaterial, -1);
  TW_DrawWorld(1.0f);
  EXPECT_EQ(KX_Globals.MaterialTable[earlier].Alpha, 255.0f);

  // A plain model that has a "water" material of its own gets the alpha.
  FreeEnvironmentAndTables();
  // The reflective model serves as the plain one here because its material is named "water".
  std::strcpy(LevelInfo.PlainWaterModel, "reflw.kxo");
  TW_LoadEnvironment();
  const int32_t own = KX_FindMaterial("water");
  ASSERT_GE(own, 0);
  EXPECT_EQ(Terrain_Globals.WaterMaterial, own);
  TW_DrawWorld(1.0f);
  EXPECT_EQ(KX_Globals.MaterialTable[own].Alpha, 51.0f);
}

// --- Sky ---

TEST_F(Environment, TheSkyPlaneAddsWithBlendZeroAndMultipliesOtherwise) {
  WriteAllPieces();
  AskForEverything();
  // Water, flares and the plain model are switched off so that the centre pixel holds nothing but
  // dome and plane.
  LevelInfo.BumpWaterWish = LevelInfo.ReflectiveWaterWish = 0;
  LevelInfo.Flares.On = 0;
  std::strcpy(LevelInfo.PlainWaterModel, "");
  // Between the camera, which looks down, and the dome's floor.
  LevelInfo.SkyPlaneHeight = -200;
  auto channel = [](uint32_t c, int shift) { return int(c >> shift & 255); };
  const struct {
    uint8_t blend;
    // Worked for dome 0x402010 and plane 0x204080: adding gives 0x606090, multiplying gives 8 in
    // each channel (64 * 32 / 255, 32 * 64 / 255, 16 * 128 / 255). The tolerance of 6 still tells
    // that 8 from black.
    std::function<int(int, int)> mix;
  } cases[] = {
      {0, [](int dome, int plane) { return std::min(dome + plane, 255); }},
      {1, [](int dome, int plane) { return dome * plane / 255; }},
      {7, [](int dome, int plane) { return dome * plane / 255; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.blend));
    LevelInfo.PlaneBlend = c.blend;
    TW_LoadEnvironment();
    // The same colour is expected with the pipeline off and on.
    for (int32_t pipeline : {0, 1}) {
      SCOPED_TRACE(pipeline);
      KX_SetD3DPipeline(pipeline);
      TW_DrawWorld(1.0f);
      uint32_t want = 0;
      for (int shift = 0; shift < 24; shift += 8)
        want |= uint32_t(c.mix(channel(kDome, shift), channel(kPlaneColour, shift))) << shift;
      EXPECT_PRED3(Near, Pixel(32, 32), want, 6) << std::hex << Pixel(32, 32) << " " << want;
    }
    KX_SetD3DPipeline(0);
    FreeEnvironmentAndTables();
  }
}

// The order matters: 1 * 2 + 0.25 = 2.25 for U and 1 * 2 + 0.5 = 2.5 for V. Moving first would
// give 2.5 and 3. The corner with U = 0 shows the offset alone.
TEST_F(Environment, SkyPlaneCoordinatesAreRepeatedThenMoved) {
  TW_LevelInfoRecord& li = LevelInfo;
  li.SkyTextureRepeat = 2;
  li.SkyOffsetU = 0.25f, li.SkyOffsetV = 0.5f;
  li.SkyPlaneAlpha = 77;
  li.PlaneColor[0] = 10, li.PlaneColor[1] = 20, li.PlaneColor[2] = 30;
  KX_Material m{};
  KX_Face face{};
  KX_TransformedVertex v[3]{};
  for (int i = 0; i < 3; ++i) face.U[i] = face.V[i] = 1.0f;
  face.U[1] = 0.0f;
  KX_GlobalsRecord& g = KX_Globals;
  g.MethodMaterial = &m;
  g.MethodFace = &face;
  for (int i = 0; i < 3; ++i) g.MethodVertices[i] = &v[i];
  // First only the vertices are filled, with no device states; further down the two switches are
  // swapped.
  g.MethodSetStates = 0;
  g.MethodLightVertices = 1;
  TW_SkyPlaneMethod();
  EXPECT_FLOAT_EQ(v[0].ProjU, 2.25f);
  EXPECT_FLOAT_EQ(v[0].ProjV, 2.5f);
  EXPECT_FLOAT_EQ(v[1].ProjU, 0.25f);
  EXPECT_EQ(v[2].LitAlpha, 77.0f);
  EXPECT_EQ(v[2].LitColor[2], 30.0f);

  // With the pipeline the same mapping is the texture matrix.
  g.MethodSetStates = 1;
  g.MethodLightVertices = 0;
  // Forgets the last method, so that its states do not count as already set.
  g.LastMethodState = -1;
  KX_SetD3DPipeline(1);
  TW_SkyPlaneMethod();
  KX_SetD3DPipeline(0);
  D3DMATRIX t{};
  g.Device->GetTransform(D3DTS_TEXTURE0, &t);
  // Direct3D extends a two-component coordinate with a 1, so the offset sits in the third row. The
  // point (1, 1) is multiplied out by hand and must land on the same 2.25 and 2.5 as above.
  const float u = t._11 * 1 + t._21 * 1 + t._31, w = t._12 * 1 + t._22 * 1 + t._32;
  EXPECT_FLOAT_EQ(u, 2.25f);
  EXPECT_FLOAT_EQ(w, 2.5f);
  EXPECT_EQ(StageState(0, D3DTSS_TEXTURETRANSFORMFLAGS), DWORD(D3DTTFF_COUNT2));
}

TEST_F(Environment, MirroredTheDomeStandsAsFarBelowTheWaterAsTheCameraIsAbove) {
  WriteAllPieces();
  AskForEverything();
  LevelInfo.WaterHeight = 100;
  TW_LoadEnvironment();
  KX_PositionCameraSource(camera_, 0, 130, 0);
  KX_SetActiveCamera(camera_);
  // A negative y scale in the scene matrix marks the mirrored pass. The camera at 130 over water
  // at 100 then puts the dome at 2 * 100 - 130 = 70. The plane is also at 70, without its height
  // of 100, which is added only in the normal pass: 130 + 100 = 230.
  KX_Globals.SceneMatrix[5] = -1;
  TW_DrawSky();
  KX_Globals.SceneMatrix[5] = 1;
  EXPECT_FLOAT_EQ(LevelInfo.SkyDomeEntity->Transform.Position[1], 70);
  EXPECT_FLOAT_EQ(LevelInfo.SkyPlaneEntity->Transform.Position[1], 70);
  TW_DrawSky();
  EXPECT_FLOAT_EQ(LevelInfo.SkyDomeEntity->Transform.Position[1], 130);
  EXPECT_FLOAT_EQ(LevelInfo.SkyPlaneEntity->Transform.Position[1], 230);
  // What the sky changes is back.
  EXPECT_EQ(RenderState(D3DRS_ZFUNC), DWORD(D3DCMP_LESSEQUAL));
  EXPECT_EQ(RenderState(D3DRS_ZWRITEENABLE), DWORD(TRUE));
  EXPECT_EQ(RenderState(D3DRS_ZENABLE), DWORD(D3DZB_TRUE));
}

TEST_F(Environment, TheWashTintsTheViewWithItsColour) {
  WriteAllPieces();
  AskForEverything();
  LevelInfo.WashRed = 0x30, LevelInfo.WashGreen = 0x90, LevelInfo.WashBlue = 0xF0;
  TW_LoadEnvironment();
  ASSERT_NE(Terrain_Globals.WashEntity, nullptr);
  EXPECT_EQ(KX_Globals.MaterialTable[Terrain_Globals.WashMaterial].Method, 70);
  KX_OpenScreen(1);
  KX_NewFrame();
  // On a white background the tinted result is the wash colour itself. The centre and a pixel near
  // the lower left corner are read to show that the wash covers the view.
  KXGFX_SetColor(KXGFX_MakeColor(255, 255, 255));
  KX_ClearViewport(&KX_Globals.Viewport);
  KX_SetD3DPipeline(1);
  TW_DrawWash();
  // The wash has to leave the pipeline switch as it found it.
  EXPECT_EQ(KX_Globals.D3DPipeline, 1);
  KX_SetD3DPipeline(0);
  KX_RenderFrame();
  EXPECT_PRED3(Near, Pixel(32, 32), 0x3090F0u, 6) << std::hex << Pixel(32, 32);
  EXPECT_PRED3(Near, Pixel(1, 62), 0x3090F0u, 6) << std::hex << Pixel(1, 62);
}

}  // namespace

namespace {

using Environment = EnvironmentTest;
namespace fs = std::filesystem;

// A level archive written by the level writer, its environment chunks
// naming the pieces it carries as members.
TEST_F(Environment, TheWritersPiecesLoadWithTheirLevelAndGoWithIt) {
  using namespace levelmake;
  fs::create_directories("levels");
  Water water;
  water.BumpWish = 1;
  water.Height = 10, water.Scale = 5, water.Alpha = 128;
  water.BumpModel = "bumpw.kxo";
  water.PlainModel = "plainw.kxo";
  Sky sky;
  sky.PlaneHeight = 300, sky.PlaneScale = 2, sky.DomeScale = 3, sky.PlaneAlpha = 200;
  sky.DomeModel = "dome.kxo";
  sky.PlaneModel = "skyplane.kxo";
  // Eight slots of which two are named, so a count of 2 is expected after loading.
  std::array<Flare, 8> flares{};
  flares[0] = {"flare0.pcx", 1.0f, 1.0f};
  flares[1] = {"flare1.pcx", -0.5f, 2.0f};
  Level level;
  level.Chunks = {Indoor(1, "pool"),
                  FogChunk(Fog{1, 100, 2000, 10, 20, 30, {0, 0}}),
                  WaterChunk(water),
                  ReflectiveWater(1, "reflw.kxo"),
                  SkyChunk(sky),
                  SkyColours({1, 2, 3}, {4, 5, 6}, 1),
                  Wash(7, 8, 9),
                  Float(kSkyRepeat, 2.0f),
                  Flares({0, 1000, 0}, flares, 1)};
  // WriteAllPieces is not called in this test: the pieces exist only as members of the archive.
  ASSERT_TRUE(WriteLevelArchive("levels/pool.twl", level, AllPieces()));
  KX_InitPath(nullptr);
  std::snprintf(Terrain_Globals.LevelFolder, sizeof Terrain_Globals.LevelFolder, "%s",
                fs::absolute("levels").c_str());
  std::snprintf(Terrain_Globals.PackageFolder, sizeof Terrain_Globals.PackageFolder, "%s",
                fs::absolute("levels").c_str());
  // The second round shows that TW_FreeLevel left nothing behind that keeps the same level from
  // loading again.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    TW_LoadLevel("pool.twl");
    const TW_LevelInfoRecord& li = LevelInfo;
    const TW_GlobalsRecord& g = Terrain_Globals;
    EXPECT_EQ(WaterHalf(), 10.0f);
    EXPECT_NE(g.BumpWaterBuffer, nullptr);
    EXPECT_GE(g.BumpTexture, 0);
    EXPECT_GE(g.ReflectionTexture, 0);
    EXPECT_EQ(li.BumpWaterWish, 1u);
    EXPECT_EQ(li.ReflectiveWaterWish, 1u);
    ASSERT_NE(li.SkyDomeEntity, nullptr);
    EXPECT_EQ(li.SkyDomeEntity->Transform.Scale[0], 3.0f);
    ASSERT_NE(li.SkyPlaneEntity, nullptr);
    EXPECT_EQ(li.WaterEntity->Transform.Scale[0], 5.0f);
    // The water's scale of 5 widens it but leaves its height axis at 1.
    EXPECT_EQ(li.WaterEntity->Transform.Scale[1], 1.0f);
    EXPECT_NE(g.WashEntity, nullptr);
    EXPECT_EQ(li.Flares.Count, 2);
    EXPECT_NE(li.Flares.Entities[1], nullptr);
    // Half of the 8 pixel width of flare1.pcx.
    EXPECT_EQ(li.Flares.HalfWidths[1], 4);
    KX_SetD3DPipeline(1);
    TW_DrawWorld(1.0f);
    KX_SetD3DPipeline(0);
    TW_DrawWorld(1.0f);
    TW_FreeLevel();
    EXPECT_EQ(li.WaterEntity, nullptr);
    EXPECT_EQ(li.SkyDomeEntity, nullptr);
    EXPECT_EQ(li.SkyPlaneEntity, nullptr);
    EXPECT_EQ(g.WashEntity, nullptr);
    EXPECT_EQ(g.BumpWaterBuffer, nullptr);
    EXPECT_EQ(g.ReflectionTexture, -1);
    EXPECT_EQ(li.Flares.Entities[0], nullptr);
    EXPECT_EQ(KX_FindVertexShader("VSBumpWater"), nullptr);
  }
}

}  // namespace

namespace {

using EnvironmentMethods = EnvironmentTest;

// Direct3D takes float stage states as the raw bits in a DWORD, so 2.0f is expected as 0x40000000
// and not as 2.
DWORD F2DW(float f) {
  DWORD d;
  std::memcpy(&d, &f, sizeof d);
  return d;
}

// The method context of one face of a material, its three vertices fresh.
struct OneFace {
  KX_Material material{};
  KX_Face face{};
  KX_TransformedVertex v[3]{};
  OneFace() {
    for (int i = 0; i < 3; ++i) {
      face.U[i] = 0.5f;
      face.V[i] = 0.25f;
      // The corners get 0x302010, 0x604020 and 0x906030. No channel carries into the next, and all
      // three differ, so a swapped corner or channel shows.
      face.Shade[i].Color = 0x302010u * uint32_t(i + 1);  // low byte red
    }
    material.Alpha = 100;
  }
  // Leaves pointers to this object's members in KX_Globals, so the object must still exist when
  // the method is called.
  void Point(bool setStates, bool lightVertices) {
    KX_GlobalsRecord& g = KX_Globals;
    g.MethodMaterial = &material;
    g.MethodFace = &face;
    for (int i = 0; i < 3; ++i) g.MethodVertices[i] = &v[i];
    g.MethodSetStates = setStates ? 1 : 0;
    g.MethodLightVertices = lightVertices ? 1 : 0;
  }
};

// Both variants take the same face and offsets. Projected, U becomes 0.5 + 0.125 = 0.625 and V
// 0.25 + 0.5 = 0.75; the plain one leaves 0.5 and 0.25.
TEST_F(EnvironmentMethods, WaterBTakesCornerColoursAndMovesOnlyProjectedCoordinates) {
  LevelInfo.WaterOffsetU = 0.125f, LevelInfo.WaterOffsetV = 0.5f;
  for (bool projected : {true, false}) {
    SCOPED_TRACE(projected);
    OneFace f;
    f.Point(false, true);
    (projected ? TW_WaterMethodBProjected : TW_WaterMethodBPlain)();
    for (int i = 0; i < 3; ++i) {
      const uint32_t c = f.face.Shade[i].Color;
      EXPECT_EQ(f.v[i].LitColor[0], float(c & 255));
      EXPECT_EQ(f.v[i].LitColor[1], float(c >> 8 & 255));
      EXPECT_EQ(f.v[i].LitColor[2], float(c >> 16 & 255));
      EXPECT_EQ(f.v[i].LitAlpha, 100.0f);
      EXPECT_FLOAT_EQ(f.v[i].ProjU, projected ? 0.625f : 0.5f);
      EXPECT_FLOAT_EQ(f.v[i].ProjV, projected ? 0.75f : 0.25f);
    }
  }
}

TEST_F(EnvironmentMethods, WaterAStatesComeFromTheMaterialAndTheOffsets) {
  LevelInfo.WaterOffsetU = 0.125f, LevelInfo.WaterOffsetV = 0.5f;
  const struct {
    float alpha;
    DWORD blend;
  } cases[] = {{255, FALSE}, {200, TRUE}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.alpha);
    OneFace f;
    f.material.Alpha = c.alpha;
    f.material.Texture = -1;
    for (int32_t& t : f.material.StageTextures) t = -1;
    const float bump[4] = {0.5f, -0.25f, 0.75f, 1.5f};
    std::memcpy(f.material.BumpMatrix, bump, sizeof bump);
    f.material.BumpScale = 2;
    KX_SetD3DPipeline(1);
    // The next case's face may lie at the same stack address, so the remembered material is
    // cleared to keep it from passing for the one already set.
    KX_Globals.LastMethodMaterial = nullptr;
    f.Point(true, true);
    TW_WaterMethodA();
    EXPECT_EQ(KX_Globals.LastMethodState, TW_METHOD_WATER_A);
    // The material starts with this at 0: the method itself makes it two-sided, which is why
    // culling is expected to be off below.
    EXPECT_EQ(f.material.TwoSided, 1);
    EXPECT_EQ(StageState(0, D3DTSS_COLOROP), DWORD(D3DTOP_BUMPENVMAP));
    const D3DTEXTURESTAGESTATETYPE entries[] = {D3DTSS_BUMPENVMAT00, D3DTSS_BUMPENVMAT01, D3DTSS_BUMPENVMAT10,
                                                D3DTSS_BUMPENVMAT11};
    for (int k = 0; k < 4; ++k) EXPECT_EQ(StageState(0, entries[k]), F2DW(bump[k])) << k;
    EXPECT_EQ(StageState(0, D3DTSS_BUMPENVLSCALE), F2DW(2.0f));
    EXPECT_EQ(StageState(0, D3DTSS_BUMPENVLOFFSET), F2DW(0.0f));
    EXPECT_EQ(StageState(0, D3DTSS_TEXTURETRANSFORMFLAGS), DWORD(D3DTTFF_COUNT2));
    D3DMATRIX m{};
    KX_Globals.Device->GetTransform(D3DTS_TEXTURE0, &m);
    EXPECT_EQ(m._31, 0.125f);
    EXPECT_EQ(m._32, 0.5f);
    // Stage 1 takes its coordinates from the camera space position; the transform flags checked
    // next divide the first two by the third, which projects the texture onto the water.
    EXPECT_EQ(StageState(1, D3DTSS_TEXCOORDINDEX), DWORD(D3DTSS_TCI_CAMERASPACEPOSITION | 1));
    EXPECT_EQ(StageState(1, D3DTSS_TEXTURETRANSFORMFLAGS), DWORD(D3DTTFF_COUNT3 | D3DTTFF_PROJECTED));
    EXPECT_EQ(RenderState(D3DRS_ALPHABLENDENABLE), c.blend);
    if (c.blend) {
      // With alpha 200 the water, weighted by its alpha, is added to what is behind it; at 255
      // blending is off and the factors are not checked.
      EXPECT_EQ(RenderState(D3DRS_SRCBLEND), DWORD(D3DBLEND_SRCALPHA));
      EXPECT_EQ(RenderState(D3DRS_DESTBLEND), DWORD(D3DBLEND_ONE));
    }
    EXPECT_EQ(RenderState(D3DRS_CULLMODE), DWORD(D3DCULL_NONE));
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(f.v[i].LitAlpha, c.alpha);
      // Unlike method B, this one ignores the corner colours: green is 255 at each corner and not
      // 32, 64 or 96.
      EXPECT_EQ(f.v[i].LitColor[1], 255.0f);
      EXPECT_FLOAT_EQ(f.v[i].ProjU, 0.625f);
    }
    KX_SetD3DPipeline(0);
  }
}

}  // namespace
