// The device paths the level's water and sky lean on: a scrolling texture
// matrix of two coordinates, camera-space positions projected through a
// texture matrix, a bump map shifting such a projected stage, and a
// world-space clip plane under a mirroring world matrix.
#include "d3d_fixture.h"

namespace {

class D3DWaterPaths : public D3DTest {
 protected:
  // Identity world and view, a right-angle perspective projection (near
  // 0.1, far 10); the square over the whole screen at depth z in camera
  // space, u and v across it from 0 to 1.
  struct TexVertex {
    float x, y, z, u, v;
  };
  void DrawSquare(float z) {
    const D3DMATRIX identity = {{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}};
    const float q = 10.0f / 9.9f;
    const D3DMATRIX perspective = {{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, q, 1, 0, 0, -0.1f * q, 0}}};
    dev->SetTransform(D3DTS_WORLD, &identity);
    dev->SetTransform(D3DTS_VIEW, &identity);
    dev->SetTransform(D3DTS_PROJECTION, &perspective);
    const TexVertex v[4] = {{-z, z, z, 0, 0}, {z, z, z, 1, 0}, {-z, -z, z, 0, 1}, {z, -z, z, 1, 1}};
    dev->SetVertexShader(D3DFVF_XYZ | D3DFVF_TEX1);
    dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(TexVertex));
  }
  void Select(DWORD stage) {
    dev->SetTextureStageState(stage, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    dev->SetTextureStageState(stage, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  }
};

// A pair of coordinates is padded to (u, v, 1, 0), so the third row moves it.
TEST_F(D3DWaterPaths, TheThirdRowOfATwoCoordinateMatrixMovesTheTexture) {
  IDirect3DTexture8* t = RowTexture({0xFFFF0000, 0xFF00FF00});
  ASSERT_NE(t, nullptr);
  dev->SetTexture(0, t);
  Select(0);
  const D3DMATRIX scroll = {{{1, 0, 0, 0, 0, 1, 0, 0, 0.5f, 0, 1, 0, 0, 0, 0, 1}}};
  dev->SetTransform(D3DTS_TEXTURE0, &scroll);
  dev->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
  dev->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);
  dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.f, 0);
  DrawSquare(2.0f);
  EXPECT_RGB(Pixel(8, 32), 0x00FF00);
  EXPECT_RGB(Pixel(56, 32), 0xFF0000);
  dev->SetTexture(0, nullptr);
  t->Release();
}

// Camera-space positions through a matrix that maps x / z from -1..1 to
// 0..1 (the third coordinate, the depth, divides): at any depth each quarter
// of the screen reads its own texel.
TEST_F(D3DWaterPaths, CameraSpacePositionsProjectThroughTheTextureMatrix) {
  IDirect3DTexture8* strip = RowTexture({0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF});
  ASSERT_NE(strip, nullptr);
  const D3DMATRIX project = {{{0.5f, 0, 0, 0, 0, -0.5f, 0, 0, 0.5f, 0.5f, 1, 0, 0, 0, 0, 1}}};
  dev->SetTransform(D3DTS_TEXTURE0, &project);
  dev->SetTexture(0, strip);
  Select(0);
  dev->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);
  dev->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEPOSITION);
  dev->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT3 | D3DTTFF_PROJECTED);
  for (float z : {0.5f, 4.0f}) {
    SCOPED_TRACE(z);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.f, 0);
    DrawSquare(z);
    // Screen column 8 of 64 is x = -0.75 z in camera space: u = 0.125.
    EXPECT_RGB(Pixel(8, 32), 0xFF0000);
    EXPECT_RGB(Pixel(24, 32), 0x00FF00);
    EXPECT_RGB(Pixel(40, 32), 0x0000FF);
    EXPECT_RGB(Pixel(56, 32), 0xFFFFFF);
  }
  // A bump map before it shifts the projected lookup by a quarter.
  IDirect3DTexture8* bump = SolidTexture(D3DFMT_V8U8, 2, 2, {0x7F, 0x00});
  ASSERT_NE(bump, nullptr);
  dev->SetTexture(0, bump);
  dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_BUMPENVMAP);
  dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  dev->SetTextureStageState(0, D3DTSS_BUMPENVMAT00, F2DW(0.25f));
  dev->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
  dev->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
  dev->SetTexture(1, strip);
  Select(1);
  dev->SetTextureStageState(1, D3DTSS_MAGFILTER, D3DTEXF_POINT);
  dev->SetTransform(D3DTS_TEXTURE1, &project);
  dev->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEPOSITION | 1);
  dev->SetTextureStageState(1, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT3 | D3DTTFF_PROJECTED);
  dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.f, 0);
  DrawSquare(2.0f);
  EXPECT_RGB(Pixel(8, 32), 0x00FF00);
  EXPECT_RGB(Pixel(40, 32), 0xFFFFFF);
  for (DWORD s : {0u, 1u}) dev->SetTexture(s, nullptr);
  bump->Release();
  strip->Release();
}

// The world matrix mirrors y (y' = 0.5 - y): the square from model y -1 to 1
// covers world y' 1.5 down to -0.5. The plane keeps world y' <= 0, so only
// world -0.5..0 (screen rows 32-48) is left: the plane cuts the mirrored
// coordinates, not the model's.
TEST_F(D3DWaterPaths, AClipPlaneCutsTheMirroredWorldPositions) {
  auto square = WhiteSquare();
  const D3DMATRIX mirror = {{{1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0.5f, 0, 1}}};
  const D3DMATRIX identity = {{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}};
  dev->SetTransform(D3DTS_VIEW, &identity);
  dev->SetTransform(D3DTS_PROJECTION, &identity);
  dev->SetTransform(D3DTS_WORLD, &mirror);
  // Keep world y <= 0: -y + 0 >= 0.
  const float plane[4] = {0, -1, 0, 0};
  dev->SetClipPlane(0, plane);
  dev->SetRenderState(D3DRS_CLIPPLANEENABLE, D3DCLIPPLANE0);
  dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.f, 0);
  DrawStrip(square);
  dev->SetRenderState(D3DRS_CLIPPLANEENABLE, 0);
  EXPECT_RGB(Pixel(32, 40), 0xFFFFFF);
  EXPECT_RGB(Pixel(32, 20), 0x000000);
  EXPECT_RGB(Pixel(32, 4), 0x000000);
  EXPECT_RGB(Pixel(32, 56), 0x000000);
}

}  // namespace
