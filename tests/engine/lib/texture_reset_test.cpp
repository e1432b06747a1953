// The user textures through the engine's own lost-device recovery: the
// device is lost while a render texture exists, KX_Flip resets it, and the
// texture is back under its name, drawn into and drawn with.
#include <cstring>

#include "KX_Screen.h"
#include "KX_Texture.h"
#include "device_fixture.h"
#include "screen_quad.h"

namespace {

class TextureReset : public DeviceTest {
 protected:
  void TearDown() override {
    KX_FreeAllUserSurfaces();
    KX_DeleteAllTextures();
    DeviceTest::TearDown();
  }
};

TEST_F(TextureReset, RenderTextureSurvivesALostDeviceThroughFlip) {
  kxp::d3dtest::SetDisplayModes({D3DDISPLAYMODE{640, 480, 60, D3DFMT_X8R8G8B8}});
  KX_Settings.Windowed = 0;
  KX_Settings.Use32BitColour = 1;
  Start(640, 480);
  ASSERT_EQ(KX_SetMode(640, 480, 60), 1);
  IDirect3DDevice8* device = KX_Globals.Device;

  KX_AllocTextures(4);
  KX_SetTextureStage(1);
  const int32_t rt = KX_CreateRenderTexture(3, 64, 32, "Mirror");
  ASSERT_EQ(rt, 0);
  KX_SelectTexture(rt);  // bound when the device is lost

  kxp::d3dtest::ForceDeviceLoss(device);
  kxp::d3dtest::EndDeviceLoss(device);
  KX_Flip(0);
  ASSERT_TRUE(Fatals().empty()) << Fatals()[0].message;
  EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);

  const KX_UserTexture& slot = KX_Globals.UserTextures[3];
  EXPECT_EQ(KX_FindTexture("mirror"), rt);
  EXPECT_EQ(slot.TextureIndex, rt);
  EXPECT_EQ(slot.Width, 64);
  EXPECT_EQ(slot.Height, 32);
  EXPECT_EQ(KX_Globals.Textures[rt].Stage, 1);
  ASSERT_NE(slot.DepthSurface, nullptr);

  // Draw green into the texture, then the texture onto the back buffer.
  IDirect3DSurface8* target = nullptr;
  ASSERT_EQ(static_cast<IDirect3DTexture8*>(KX_Globals.Textures[rt].DeviceTexture)->GetSurfaceLevel(0, &target),
            D3D_OK);
  IDirect3DSurface8* depth = nullptr;
  device->GetDepthStencilSurface(&depth);
  KX_UserRenderTarget(target, slot.DepthSurface);
  device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, D3DCOLOR_XRGB(0, 255, 0), 1.0f, 0);
  KX_UserRenderTarget(KX_Globals.BackBuffer, depth);
  target->Release();
  if (depth) depth->Release();

  device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, D3DCOLOR_XRGB(0, 0, 0), 1.0f, 0);
  device->SetRenderState(D3DRS_LIGHTING, FALSE);
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  device->SetRenderState(D3DRS_ZENABLE, FALSE);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
  KX_Settings.SingleTextureOnly = 1;
  KX_SelectTexture(rt);
  device->BeginScene();
  ASSERT_EQ(kxtest::DrawScreenQuad(device, 10, 10, 90, 90), D3D_OK);
  device->EndScene();
  EXPECT_EQ(kxp::d3dtest::ReadPixel(device, 50, 50) & 0xFFFFFF, 0x00FF00u);
  EXPECT_EQ(kxp::d3dtest::ReadPixel(device, 200, 200) & 0xFFFFFF, 0u);
  EXPECT_TRUE(Fatals().empty());
}

}  // namespace
