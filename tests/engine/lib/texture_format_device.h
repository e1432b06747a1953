// A device on no window for the texture and surface tests, installed in
// KX_Globals as the engine's device, with a capability profile chosen first.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "KX_Globals.h"
#include "KX_Log.h"
#include "d3d8.h"
#include "engine_device.h"
#include "kxp/d3d_test.h"
#include "present.h"
#include "screen_quad.h"

class EngineDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal error must fail the test, not end the process.
    KX_RegisterErrorHandler([](const char* message, const char* title) -> int32_t {
      ADD_FAILURE() << "fatal error: " << message << " / " << title;
      return 0;
    });
  }
  void TearDown() override {
    Close();
    kxp::d3dtest::ResetCapsProfile();
  }

  // Opens the device with the texture formats given (empty: the driver's).
  void Open(const std::vector<D3DFORMAT>& textureFormats = {}, UINT w = 32, UINT h = 32) {
    auto profile = kxp::d3dtest::DefaultCapsProfile();
    if (!textureFormats.empty()) profile.textureFormats = textureFormats;
    kxp::d3dtest::SetCapsProfile(profile);
    ASSERT_NO_FATAL_FAILURE(InstallEngineDevice(kxtest::WindowedPresent(w, h), &d3d, &dev));
  }
  void Close() { RemoveEngineDevice(d3d, dev); }

  // Draws the texture over the whole target, texels one to one, unlit and
  // unblended, and returns the pixel at (x, y).
  D3DCOLOR DrawAndRead(IDirect3DBaseTexture8* texture, UINT width, UINT height, UINT x, UINT y) {
    const float w = (float)width, h = (float)height;
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF123456, 1.0f, 0);
    dev->BeginScene();
    dev->SetRenderState(D3DRS_LIGHTING, FALSE);
    dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    dev->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_POINT);
    dev->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);
    dev->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_NONE);
    dev->SetTexture(0, texture);
    EXPECT_EQ(kxtest::DrawScreenQuad(dev, -0.5f, -0.5f, w - 0.5f, h - 0.5f), D3D_OK);
    dev->EndScene();
    dev->SetTexture(0, nullptr);
    return kxp::d3dtest::ReadPixel(dev, x, y) & 0xFFFFFF;
  }

  IDirect3D8* d3d = nullptr;
  IDirect3DDevice8* dev = nullptr;
};

// The formats a device of the default candidates offers, all of them.
inline std::vector<D3DFORMAT> AllCandidateFormats() {
  return {D3DFMT_R5G6B5, D3DFMT_A1R5G5B5, D3DFMT_R3G3B2,   D3DFMT_A8R3G3B2, D3DFMT_A4R4G4B4,
          D3DFMT_L8,     D3DFMT_A8,       D3DFMT_A4L4,     D3DFMT_A8L8,     D3DFMT_P8,
          D3DFMT_A8P8,   D3DFMT_L6V5U5,   D3DFMT_X8L8V8U8, D3DFMT_V8U8,     D3DFMT_A8R8G8B8};
}
