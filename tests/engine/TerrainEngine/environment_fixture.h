// Level environment tests: the world frame's fixture with the environment's
// pieces written by the level writer into the case's folder (water models,
// sky dome and plane, wash, ripple bump map, flare pictures), a level record
// that asks for all of them, and the environment freed again afterwards.
#pragma once

#include <string>
#include <vector>

#include "KXGFX.h"
#include "KX_Frame.h"
#include "KX_VertexShader.h"
#include "TW_EnvironmentInternal.h"
#include "TW_LensFlare.h"
#include "datawriters/DataFile.h"
#include "frame_fixture.h"
#include "levelmake/EnvironmentPieces.h"

class EnvironmentTest : public FrameTest {
 protected:
  static constexpr uint32_t kDome = 0x402010;
  static constexpr uint32_t kPlaneColour = 0x204080;
  static constexpr uint32_t kWater = 0x3060C0;
  static constexpr int32_t kOpaqueFlatMethod = 252;

  // The material's own colour, never blended with what is behind it.
  static void OpaqueFlatMethod() {
    FlatMethod();
    KX_Globals.Device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  }

  void SetUp() override {
    FrameTest::SetUp();
    KX_LightMethod[kOpaqueFlatMethod] = OpaqueFlatMethod;
    // The reflection makes the camera active again: aimed at its target, it
    // keeps looking where it looked.
    camera_->Mode |= KX_CAMERA_TARGET;
    KX_PositionCameraTarget(camera_, 0, 0, 0.001f);
    KX_SetActiveCamera(camera_);
  }

  void TearDown() override {
    TW_FreeEnvironment();
    KX_FreeAllVertexShaders();
    FrameTest::TearDown();
  }

  static void Write(const std::string& name, const levelmake::Bytes& bytes) {
    ASSERT_FALSE(bytes.empty()) << name;
    ASSERT_TRUE(kxdata::WriteBytes(name, bytes)) << name;
  }

  static levelmake::ModelMaterial Material(const std::string& name, int32_t method, uint32_t rgb,
                                           const std::string& texture = "") {
    levelmake::ModelMaterial m;
    m.SecondSet = name == "water";
    m.Name = name;
    m.Method = method;
    m.Rgb = rgb;
    m.Texture = texture;
    return m;
  }

  // Every piece a level can have, each water model of its own size so a
  // case can tell which one loaded: bump 10, reflective 20, plain 30, and a
  // reflective model without a "water" material 40.
  static std::vector<levelmake::Member> AllPieces() {
    using namespace levelmake;
    return {
        {"white.pcx", FlatPicturePCX(8, 8, 0xFFFFFF)},
        {"bump.pcx", RipplePCX(16)},
        {"wash.pcx", FlatPicturePCX(8, 8, 0xFFFFFF)},
        {"flare0.pcx", FlatPicturePCX(16, 8, 0xFFFFFF)},
        {"flare1.pcx", FlatPicturePCX(8, 4, 0xFFFFFF)},
        {"bumpw.kxo", SquareModel(10, 0, Material("water", TW_METHOD_WATER_A, kWater, "white.pcx"), false)},
        {"reflw.kxo", SquareModel(20, 0, Material("water", TW_METHOD_WATER_B, kWater, "white.pcx"), false)},
        {"plainw.kxo", SquareModel(30, 0, Material("plainwater", TW_METHOD_WATER_B, kWater, "white.pcx"), false)},
        {"dry.kxo", SquareModel(40, 0, Material("dry", TW_METHOD_WATER_B, kWater, "white.pcx"), false)},
        {"dome.kxo", SkyBoxModel(1000, Material("dome", kOpaqueFlatMethod, kDome))},
        {"skyplane.kxo",
         SquareModel(1000, 0, Material("skyplane", TW_METHOD_SKY_PLANE, 0xFFFFFF, "white.pcx"), false)},
    };
  }
  static void WriteAllPieces() {
    for (const levelmake::Member& m : AllPieces()) Write(m.Name, m.Data);
  }

  // A level that asks for every piece.
  static void AskForEverything() {
    TW_LevelInfoRecord& li = LevelInfo;
    li.BumpWaterWish = 1;
    li.ReflectiveWaterWish = 1;
    std::strcpy(li.BumpWaterModel, "bumpw.kxo");
    std::strcpy(li.ReflectiveWaterModel, "reflw.kxo");
    std::strcpy(li.PlainWaterModel, "plainw.kxo");
    li.WaterScale = 1.0f;
    li.WaterAlpha = 255;
    std::strcpy(li.SkyDomeModelName, "dome.kxo");
    std::strcpy(li.SkyPlaneModelName, "skyplane.kxo");
    li.SkyDomeScale = li.SkyPlaneScale = 1.0f;
    li.SkyTextureRepeat = 1.0f;
    for (int c = 0; c < 3; ++c) {
      li.DomeColor[c] = uint8_t(kDome >> (16 - 8 * c));
      li.PlaneColor[c] = uint8_t(kPlaneColour >> (16 - 8 * c));
    }
    li.SkyPlaneAlpha = 255;
    li.SkyPlaneHeight = 100;
    std::strcpy(li.Flares.TextureNames[0], "flare0.pcx");
    std::strcpy(li.Flares.TextureNames[1], "flare1.pcx");
    li.Flares.Sizes[0] = li.Flares.Sizes[1] = 1.0f;
    li.Flares.LinePositions[0] = 1.0f;
    li.Flares.LinePositions[1] = -1.0f;
    li.Flares.Count = 2;
    li.Flares.On = 1;
  }

  // What TW_FreeLevel does around the environment, so the next load starts
  // on empty tables.
  static void FreeEnvironmentAndTables() {
    TW_FreeEnvironment();
    KX_FreeAllVertexShaders();
    KX_DeleteAllTextures();
    KX_DeleteAllMaterials();
    KX_AllocMaterials(kTables);
    KX_AllocTextures(kTables);
  }

  // The half side of the loaded water model (0 without one).
  static float WaterHalf() {
    const KX_Object* o = LevelInfo.WaterModel;
    if (!o || !o->Segments || !o->Segments[0].Vertices) return 0;
    float most = 0;
    for (int32_t v = 0; v < o->Segments[0].NumVertices; ++v)
      most = std::max(most, o->Segments[0].Vertices[v].Position[0]);
    return most;
  }

  // The pixel of the current render target, 0xRRGGBB.
  static uint32_t TargetPixel(UINT x, UINT y) { return kxp::d3dtest::ReadPixel(KX_Globals.Device, x, y) & 0xFFFFFF; }

  // Each channel within tolerance of the expected one.
  static bool Near(uint32_t got, uint32_t want, int tolerance = 4) {
    for (int shift = 0; shift < 24; shift += 8) {
      const int a = int(got >> shift & 255), b = int(want >> shift & 255);
      if (std::abs(a - b) > tolerance) return false;
    }
    return true;
  }
};
