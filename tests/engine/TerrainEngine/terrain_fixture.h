// The terrain tests: the transform-and-light device with a terrain made from
// a heightfield and tile map the tests write, a camera looking straight down
// and a method that shows each material's own colour.
#pragma once

#include <cmath>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "../lib/tnl_fixture.h"
#include "KX_Camera.h"
#include "KX_Image.h"
#include "KX_TerrainInternal.h"
#include "levelmake/TileMap.h"

class TerrainTest : public TnLTest {
 protected:
  // A method id no engine method uses: the pixel is the material's colour.
  static constexpr int32_t kFlatMethod = 251;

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
    TnLTest::SetUp();
    saved_ = KX_TerrainGlobals;
    ASSERT_NO_FATAL_FAILURE(StartTnL());
    KX_LightMethod[kFlatMethod] = FlatMethod;
    KX_Globals.Device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    KX_Globals.Device->SetRenderState(D3DRS_ZENABLE, TRUE);
  }

  void TearDown() override {
    if (terrain_ || KX_TerrainGlobals.QuadRoot) KX_FreeTerrain(terrain_);
    terrain_ = nullptr;
    if (camera_) KX_FreeCamera(camera_);
    camera_ = nullptr;
    KX_TerrainGlobals = saved_;
    TnLTest::TearDown();
  }

  using Cells = std::function<int(int row, int column)>;

  // An 8-bit PCX heightfield of width x height.
  static void WriteField(const std::string& name, int width, int height, const Cells& byte) {
    KX_Surface* s = KX_AllocateSurface(width, height, 41);
    ASSERT_NE(s, nullptr);
    int32_t pitch = 0;
    auto* bits = static_cast<uint8_t*>(KX_LockSurface(s, &pitch));
    ASSERT_NE(bits, nullptr);
    for (int r = 0; r < height; ++r)
      for (int c = 0; c < width; ++c) bits[r * pitch + c] = uint8_t(byte(r, c));
    KX_UnlockSurface(s);
    uint8_t palette[768] = {};
    EXPECT_EQ(KX_SavePCX(name.c_str(), s, palette), 0);
    KX_FreeSurface(s);
  }

  // A tile map of first x second entries.
  static void WriteMap(const std::string& name, int first, int second, const Cells& entry) {
    const levelmake::Bytes b = levelmake::TileMapBytes(first, second, entry);
    std::ofstream(name, std::ios::binary).write((const char*)b.data(), std::streamsize(b.size()));
  }

  // Allocates and loads a terrain from the files the test wrote.
  KX_Terrain* Make(int viewRange, int cellSize, int heightScale, const char* field, const char* map) {
    terrain_ = KX_AllocateTerrain(viewRange, 1, cellSize, heightScale, 0);
    KX_LoadTerrain(terrain_, 1, field, map, nullptr, 32.0f);
    return terrain_;
  }

  // The active camera at (x, height, z) looking straight down with a 90
  // degree view over the square window.
  void LookDown(float x, float height, float z) {
    if (!camera_) {
      camera_ = KX_AllocCamera();
      KX_InitializeCamera(camera_);
    }
    KX_PositionCameraSource(camera_, x, height, z);
    KX_PositionCameraTarget(camera_, x, 0, z);
    camera_->FOV = float(M_PI / 2);
    camera_->Aspect = 1.0f;
    camera_->Near = 1.0f;
    camera_->Far = 100000.0f;
    KX_SetActiveCamera(camera_);
  }

  // Follows the camera and draws one frame on black.
  void Frame() {
    KX_Globals.Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    KX_UpdateTerrain(terrain_);
    KX_TransformTerrain(terrain_);
  }

  static KX_TerrainTile& Tile(int32_t i) { return KX_TerrainState().Tiles[i]; }

  KX_Terrain* terrain_ = nullptr;
  KX_Camera* camera_ = nullptr;
  KX_TerrainGlobalsRecord saved_{};
};
