// A device on a hidden window for the drawing tests, and small helpers.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "d3d8.h"
#include "kxp/d3d_test.h"
#include "present.h"
#include "screen_quad.h"

using kxtest::kTLFvf;
using kxtest::TLVertex;

inline DWORD F2DW(float f) {
  DWORD d;
  std::memcpy(&d, &f, 4);
  return d;
}

class D3DTest : public ::testing::Test {
 protected:
  void SetUp() override { Open(64, 64); }
  // Tests may narrow the driver's capabilities or modes: the next starts
  // from the driver's own again.
  void TearDown() override {
    Close();
    kxp::d3dtest::ResetCapsProfile();
    kxp::d3dtest::ResetDisplayModes();
  }

  void Open(UINT w, UINT h, D3DFORMAT depth = D3DFMT_D24S8, D3DFORMAT back = D3DFMT_X8R8G8B8) {
    d3d = Direct3DCreate8(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    D3DPRESENT_PARAMETERS pp = kxtest::WindowedPresent(w, h, depth, back);
    pp.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
    present = pp;
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr,
                                D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_FPU_PRESERVE, &pp, &dev),
              D3D_OK);
    dev->SetRenderState(D3DRS_LIGHTING, FALSE);
    dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  }
  void Close() {
    if (dev) dev->Release();
    if (d3d) d3d->Release();
    dev = nullptr;
    d3d = nullptr;
  }

  // A screen rectangle of pre-transformed vertices (two triangles, strip).
  void Quad(float x0, float y0, float x1, float y1, DWORD colour, float z = 0.5f, float u0 = 0, float v0 = 0,
            float u1 = 1, float v1 = 1) {
    ASSERT_EQ(kxtest::DrawScreenQuad(dev, x0, y0, x1, y1, colour, z, u0, v0, u1, v1), D3D_OK);
  }

  D3DCOLOR Pixel(UINT x, UINT y) { return kxp::d3dtest::ReadPixel(dev, x, y); }

  // An untransformed vertex with a diffuse colour.
  struct DiffuseVertex {
    float x, y, z;
    DWORD c;
  };
  // White corners of the square that fills the screen at depth 0.5, in strip
  // order; stage 0 set to pass the diffuse colour alone.
  std::array<DiffuseVertex, 4> WhiteSquare() {
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    dev->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    return {{{-1, 1, .5f, 0xFFFFFFFF}, {1, 1, .5f, 0xFFFFFFFF}, {-1, -1, .5f, 0xFFFFFFFF}, {1, -1, .5f, 0xFFFFFFFF}}};
  }
  void DrawStrip(const std::array<DiffuseVertex, 4>& v) {
    dev->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v.data(), sizeof(DiffuseVertex));
  }

  // Every source and destination blend factor over the current target
  // (stages_test.cpp).
  void CheckEveryBlendFactor(bool targetHasAlpha);

  // A managed X8R8G8B8 texture one texel high, with the given texels across u.
  IDirect3DTexture8* RowTexture(const std::vector<DWORD>& texels) {
    IDirect3DTexture8* t = nullptr;
    EXPECT_EQ(dev->CreateTexture((UINT)texels.size(), 1, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &t), D3D_OK);
    if (!t) return nullptr;
    D3DLOCKED_RECT lr;
    t->LockRect(0, &lr, nullptr, 0);
    std::memcpy(lr.pBits, texels.data(), texels.size() * sizeof(DWORD));
    t->UnlockRect(0);
    return t;
  }

  IDirect3DTexture8* SolidTexture(D3DFORMAT fmt, UINT w, UINT h, const std::vector<uint8_t>& texel) {
    IDirect3DTexture8* t = nullptr;
    EXPECT_EQ(dev->CreateTexture(w, h, 1, 0, fmt, D3DPOOL_MANAGED, &t), D3D_OK);
    if (!t) return nullptr;
    D3DLOCKED_RECT lr;
    EXPECT_EQ(t->LockRect(0, &lr, nullptr, 0), D3D_OK);
    for (UINT y = 0; y < h; ++y)
      for (UINT x = 0; x < w; ++x)
        std::memcpy(static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch + x * texel.size(), texel.data(),
                    texel.size());
    t->UnlockRect(0);
    return t;
  }

  IDirect3D8* d3d = nullptr;
  IDirect3DDevice8* dev = nullptr;
  D3DPRESENT_PARAMETERS present{};
};

// Channel-wise comparison within a tolerance.
inline ::testing::AssertionResult ColourNear(D3DCOLOR got, D3DCOLOR want, int tol = 3) {
  for (int s = 0; s < 32; s += 8) {
    int a = (int)((got >> s) & 0xff), b = (int)((want >> s) & 0xff);
    if (std::abs(a - b) > tol) {
      char buf[64];
      std::snprintf(buf, sizeof(buf), "got %08X, want %08X", (unsigned)got, (unsigned)want);
      return ::testing::AssertionFailure() << buf;
    }
  }
  return ::testing::AssertionSuccess();
}
#define EXPECT_RGB(got, want) EXPECT_TRUE(ColourNear((got) | 0xFF000000u, (want) | 0xFF000000u))
