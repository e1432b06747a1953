#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "environment_fixture.h"

namespace {

class BumpWater : public EnvironmentTest {
 protected:
  // A level with bump water, its target made.
  void LoadBumpWater() {
    WriteAllPieces();
    std::remove("wash.pcx");
    AskForEverything();
    LevelInfo.Flares.On = 0;
    std::strcpy(LevelInfo.SkyDomeModelName, "");
    std::strcpy(LevelInfo.SkyPlaneModelName, "");
    LevelInfo.WaterScale = 10;
    LevelInfo.WaterHeight = 0;
    TW_LoadEnvironment();
    ASSERT_NE(Terrain_Globals.BumpWaterBuffer, nullptr);
    ASSERT_GE(Terrain_Globals.ReflectionTexture, 0);
  }

  // Bump water over a reflection that is red left of texture column 384
  // (u = 0.75) and green right of it, with the bump map given, drawn into the
  // 64 x 64 screen.
  // With a slope, every texel of every level of the loaded bump texture
  // holds (slope, 0) instead of what the map gave.
  static void DrawOverSplitReflection(const levelmake::Bytes& bumpMap, int slope = 0) {
    KX_GlobalsRecord& g = KX_Globals;
    auto* texture = static_cast<IDirect3DTexture8*>(g.Textures[Terrain_Globals.ReflectionTexture].DeviceTexture);
    IDirect3DSurface8 *surface = nullptr, *back = nullptr, *depth = nullptr;
    texture->GetSurfaceLevel(0, &surface);
    g.Device->GetRenderTarget(&back);
    g.Device->GetDepthStencilSurface(&depth);
    g.Device->SetRenderTarget(surface, g.UserTextures[TW_REFLECTION_SLOT].DepthSurface);
    const D3DRECT left = {0, 0, 384, 512}, right = {384, 0, 512, 512};
    g.Device->Clear(1, &left, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0);
    g.Device->Clear(1, &right, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0);
    g.Device->SetRenderTarget(back, depth);
    for (IDirect3DSurface8* s : {surface, back, depth}) s->Release();
    Write("bump.pcx", bumpMap);
    KX_DeleteTexture("bump.pcx");
    KX_SetTextureFormat(15);
    Terrain_Globals.BumpTexture = KX_LoadTexture("bump.pcx");
    KX_SetTextureFormat(0);
    ASSERT_GE(Terrain_Globals.BumpTexture, 0);
    if (slope) {
      auto* bump = static_cast<IDirect3DTexture8*>(g.Textures[Terrain_Globals.BumpTexture].DeviceTexture);
      for (DWORD level = 0; level < bump->GetLevelCount(); ++level) {
        D3DSURFACE_DESC desc{};
        bump->GetLevelDesc(level, &desc);
        ASSERT_EQ(desc.Format, D3DFMT_V8U8);
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(bump->LockRect(level, &locked, nullptr, 0), D3D_OK);
        for (UINT y = 0; y < desc.Height; ++y)
          for (UINT x = 0; x < desc.Width; ++x) {
            auto* texel = static_cast<uint8_t*>(locked.pBits) + y * UINT(locked.Pitch) + 2 * x;
            texel[0] = uint8_t(slope);
            texel[1] = 0;
          }
        bump->UnlockRect(level);
      }
    }

    KX_OpenScreen(1);
    KX_NewFrame();
    KXGFX_SetColor(KXGFX_MakeColor(0, 0, 0));
    KX_ClearViewport(&g.Viewport);
    TW_DrawBumpWater();
    KX_RenderFrame();
    KX_SetD3DPipeline(0);
  }

  static void Constant(int reg, float out[4]) { KX_Globals.Device->GetVertexShaderConstant(DWORD(reg), out, 1); }
};

TEST_F(BumpWater, TheGridIsWrittenRowByRow) {
  std::vector<float> grid(size_t(TW_BUMP_GRID_VERTICES) * 5);
  TW_WriteBumpWaterGrid(grid.data());
  EXPECT_EQ(TW_BUMP_GRID_VERTICES, 13254);
  EXPECT_EQ(TW_BUMP_GRID_TRIANGLES, 4418);
  auto vertex = [&](int n) { return &grid[size_t(n) * 5]; };
  // Cell (0, 0): (0, 0), (0, 1), (1, 1); (0, 0), (1, 1), (1, 0).
  const float step = 200.0f / 47, uv = 4.0f / 47;
  const float cell[6][2] = {{0, 0}, {0, 1}, {1, 1}, {0, 0}, {1, 1}, {1, 0}};
  for (int k = 0; k < 6; ++k) {
    SCOPED_TRACE(k);
    const float* v = vertex(k);
    EXPECT_FLOAT_EQ(v[0], cell[k][0] * step - 100);
    EXPECT_EQ(v[1], 0.0f);
    EXPECT_FLOAT_EQ(v[2], cell[k][1] * step - 100);
    EXPECT_FLOAT_EQ(v[3], cell[k][0] * uv);
    EXPECT_FLOAT_EQ(v[4], cell[k][1] * uv);
  }
  EXPECT_NEAR(vertex(2)[0], -95.745f, 1e-3);
  EXPECT_NEAR(vertex(2)[3], 0.0851f, 1e-4);
  // The next cell is the next column; the row ends at x 100.
  EXPECT_FLOAT_EQ(vertex(6)[0], step - 100);
  EXPECT_FLOAT_EQ(vertex(6)[2], -100);
  EXPECT_FLOAT_EQ(vertex(47 * 6 - 1)[0], 100);
  EXPECT_FLOAT_EQ(vertex(47 * 6)[2], step - 100);
  // The last cell's second triangle ends at (47, 46).
  EXPECT_FLOAT_EQ(vertex(TW_BUMP_GRID_VERTICES - 2)[2], 100);
  EXPECT_FLOAT_EQ(vertex(TW_BUMP_GRID_VERTICES - 1)[0], 100);
  EXPECT_FLOAT_EQ(vertex(TW_BUMP_GRID_VERTICES - 1)[2], 46 * step - 100);
}

TEST_F(BumpWater, LoadMakesTheBufferAndOneShaderOfItsTexts) {
  LoadBumpWater();
  const TW_GlobalsRecord& g = Terrain_Globals;
  D3DVERTEXBUFFER_DESC desc{};
  ASSERT_EQ(g.BumpWaterBuffer->GetDesc(&desc), D3D_OK);
  EXPECT_EQ(desc.Size, 13254u * 20u);
  EXPECT_EQ(desc.FVF, DWORD(D3DFVF_XYZ | D3DFVF_TEX1));
  EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
  EXPECT_EQ(g.BumpTriangleCount, 4418);
  EXPECT_EQ(g.BumpShader, 1);
  KX_VertexShader* shader = KX_FindVertexShader("VSBumpWater");
  ASSERT_NE(shader, nullptr);
  EXPECT_NE(shader->DeviceShader, 0u);
  EXPECT_EQ(shader->Kind, 1);
  const std::string source = shader->Source;
  EXPECT_EQ(source.rfind("vs.1.1\r\nm4x4 oPos, v0, c3\r\n", 0), 0u);
  const std::string end = "mov oT0.xy, r4\r\nmov oD0.w, c8.w\r\n";
  EXPECT_EQ(source.rfind(end), source.size() - end.size());
  size_t lines = 0;
  for (size_t at = source.find("\r\n"); at != std::string::npos; at = source.find("\r\n", at + 2)) ++lines;
  EXPECT_EQ(lines, 18u);
  EXPECT_STREQ(shader->FormatText, "D3DFVF_XYZ\r\nD3DFVF_TEX1\r\n");
  EXPECT_STREQ(shader->DeclarationText, "STREAM 0\r\nREG 0 FLOAT3\r\nREG 1 FLOAT2\r\nEND\r\n");

  // The next level's load keeps the one record.
  TW_FreeEnvironment();
  EXPECT_EQ(Terrain_Globals.BumpWaterBuffer, nullptr);
  LevelInfo.BumpWaterWish = LevelInfo.ReflectiveWaterWish = 1;
  TW_LoadEnvironment();
  int records = 0;
  for (KX_VertexShader* s = KX_Globals.VertexShaderList; s; s = s->Next) records += std::strcmp(s->Name, "VSBumpWater") == 0;
  EXPECT_EQ(records, 1);
}

TEST_F(BumpWater, EveryDrawSendsItsConstantsAndDrawsOnce) {
  LoadBumpWater();
  TW_LevelInfoRecord& li = LevelInfo;
  li.WaterOffsetU = 0.25f, li.WaterOffsetV = 0.75f;
  KX_PositionCameraSource(camera_, 30, 500, 40);
  KX_PositionCameraTarget(camera_, 30, 0, 40.001f);
  KX_SetActiveCamera(camera_);
  IDirect3DDevice8* d = KX_Globals.Device;
  const float marker[4] = {9, 9, 9, 9};
  d->SetVertexShaderConstant(7, marker, 1);
  for (float alpha : {255.0f, 51.0f}) {
    SCOPED_TRACE(alpha);
    li.WaterAlpha = alpha;
    kxp::d3dtest::ResetCounters(d);
    TW_DrawBumpWater();
    const kxp::d3dtest::Counters n = kxp::d3dtest::GetCounters(d);
    EXPECT_EQ(n.drawCalls, 1u);
    EXPECT_EQ(n.primitives, 4418u);
    float c[4];
    Constant(8, c);
    EXPECT_FLOAT_EQ(c[0], 0.5f);
    EXPECT_FLOAT_EQ(c[2], 1.0f);
    EXPECT_FLOAT_EQ(c[3], alpha / 255.0f);
    Constant(9, c);
    EXPECT_FLOAT_EQ(c[0], camera_->Near);
    Constant(10, c);
    EXPECT_FLOAT_EQ(c[0], 0.25f);
    EXPECT_FLOAT_EQ(c[1], 0.75f);
    Constant(7, c);
    EXPECT_EQ(c[0], 9.0f);
    // c0 is the camera-space x of a grid point, times 0.8: the grid's
    // origin is under the camera, scaled by 10.
    Constant(0, c);
    D3DMATRIX view{};
    d->GetTransform(D3DTS_VIEW, &view);
    const float gx = 2, gz = 3;  // grid point (2, 0, 3) lies at world (50, 0, 70)
    const float cameraX = 50 * view._11 + 0 * view._21 + 70 * view._31 + view._41;
    EXPECT_NEAR(c[0] * gx + c[2] * gz + c[3], 0.8f * cameraX, 1e-3);
  }
  EXPECT_EQ(StageState(0, D3DTSS_COLOROP), DWORD(D3DTOP_BUMPENVMAP));
  EXPECT_EQ(KX_Globals.D3DPipeline, 1);
  KX_SetD3DPipeline(0);
}

// The reflection texture is red left of three quarters of its width and
// green from there. With a flat bump map the water shows the texel at
// 0.8 x X / Z + 0.5 (the shader's lines 3-12) for a point at camera space
// (X, Z): the boundary lies at X / Z = 0.3125, screen column 32 + 32 x 0.3125
// = 42 (without the 0.8 it would be 40). Past 1.0 the shader clamps, where
// filtering meets the texture's wrapped first column, so the checks stay
// short of the edge.
TEST_F(BumpWater, FlatBumpsShowTheReflectionWhereTheShaderProjectsIt) {
  LoadBumpWater();
  // A flat ripple map: every height the same, so no shift.
  DrawOverSplitReflection(levelmake::FlatPicturePCX(16, 16, 0x808080));
  EXPECT_EQ(Pixel(32, 32), 0xFF0000u);
  EXPECT_EQ(Pixel(41, 20), 0xFF0000u);
  EXPECT_EQ(Pixel(43, 20), 0x00FF00u);
  EXPECT_EQ(Pixel(50, 40), 0x00FF00u);
}

// A bump texture whose every texel holds the slope (du, 0) shifts the
// lookup by du / 127 of the texture under the identity bump matrix (the
// signed byte as the device reads it), so the boundary moves left: a column
// whose centre projects to u shows green when u + du / 127 passes 0.75.
TEST_F(BumpWater, AConstantBumpShiftsTheReflectionByItsSlope) {
  LoadBumpWater();
  for (int du : {8, 16, 32}) {
    SCOPED_TRACE(du);
    DrawOverSplitReflection(levelmake::FlatPicturePCX(4, 4, 0x808080), du);
    const float shift = float(du) / 127.0f;
    int red = 0, green = 0;
    for (int column = 16; column < 52; ++column) {
      const float u = 0.8f * (float(column) + 0.5f - 32.0f) / 32.0f + 0.5f + shift;
      if (std::fabs(u - 0.75f) < 0.006f || u > 0.97f) continue;  // filtering or the wrap
      const uint32_t want = u < 0.75f ? 0xFF0000u : 0x00FF00u;
      (want == 0xFF0000u ? red : green)++;
      for (int row : {20, 40}) EXPECT_EQ(Pixel(column, row), want) << column << ", " << row << ", u " << u;
    }
    EXPECT_GE(red, 1);
    EXPECT_GE(green, 2);
    // The flat map's last red column is green now.
    EXPECT_EQ(Pixel(41, 20), 0x00FF00u);
  }
}

}  // namespace
