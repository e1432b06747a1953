// A whole scene through the layer: textured, lit, fogged, alpha-blended and
// stencil-masked; drawn headless, and once more on a window of a real X
// display.
#include <SDL.h>
#include <unistd.h>
#include <windows.h>

#include <cmath>
#include <string>

#include "d3d_fixture.h"
#include "kxp/window_test.h"
#include "xvfb.h"

namespace {

constexpr DWORD kBackground = 0xFF204060;
constexpr DWORD kTexel = 0xFFC08040;

// Draws the scene on a device whose back buffer is at least 64 x 64 and
// returns the colour expected where the quad shows.
D3DCOLOR DrawScene(IDirect3DDevice8* dev) {
  // Stencil: 1 on the left half of the screen only.
  dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, kBackground, 1.f, 0);
  D3DVIEWPORT8 vp;
  dev->GetViewport(&vp);
  D3DRECT left{0, 0, (LONG)vp.Width / 2, (LONG)vp.Height};
  dev->Clear(1, &left, D3DCLEAR_STENCIL, 0, 1.f, 1);

  IDirect3DTexture8* tex = nullptr;
  dev->CreateTexture(4, 4, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &tex);
  D3DLOCKED_RECT lr;
  tex->LockRect(0, &lr, nullptr, 0);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) reinterpret_cast<DWORD*>(static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch)[x] = kTexel;
  tex->UnlockRect(0);

  // Camera at the origin looking down +z; the quad 5 units away, square to it.
  D3DMATRIX world{}, view{}, proj{};
  world._11 = world._22 = world._33 = world._44 = 1.f;
  world._43 = 5.f;
  view._11 = view._22 = view._33 = view._44 = 1.f;
  float h = 1.f / std::tan(0.5f);
  proj._11 = h;
  proj._22 = h;
  proj._33 = 100.f / 99.f;
  proj._34 = 1.f;
  proj._43 = -100.f / 99.f;
  dev->SetTransform(D3DTS_WORLD, &world);
  dev->SetTransform(D3DTS_VIEW, &view);
  dev->SetTransform(D3DTS_PROJECTION, &proj);

  D3DLIGHT8 light{};
  light.Type = D3DLIGHT_DIRECTIONAL;
  light.Diffuse = {0.5f, 1.f, 1.f, 1.f};
  light.Direction = {0.f, 0.f, 1.f};
  dev->SetLight(0, &light);
  dev->LightEnable(0, TRUE);
  D3DMATERIAL8 mat{};
  mat.Diffuse = {1.f, 1.f, 1.f, 0.5f};
  dev->SetMaterial(&mat);
  dev->SetRenderState(D3DRS_LIGHTING, TRUE);

  dev->SetRenderState(D3DRS_FOGENABLE, TRUE);
  dev->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR);
  dev->SetRenderState(D3DRS_FOGCOLOR, 0xFFFFFFFF);
  dev->SetRenderState(D3DRS_FOGSTART, F2DW(0.f));
  dev->SetRenderState(D3DRS_FOGEND, F2DW(10.f));

  dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);

  dev->SetRenderState(D3DRS_STENCILENABLE, TRUE);
  dev->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
  dev->SetRenderState(D3DRS_STENCILREF, 1);

  dev->SetTexture(0, tex);
  dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  dev->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
  dev->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);

  struct V {
    float x, y, z, nx, ny, nz, u, v;
  } v[4] = {{-2, 2, 0, 0, 0, -1, 0, 0}, {2, 2, 0, 0, 0, -1, 1, 0}, {-2, -2, 0, 0, 0, -1, 0, 1},
            {2, -2, 0, 0, 0, -1, 1, 1}};
  dev->BeginScene();
  dev->SetVertexShader(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1);
  dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(V));
  dev->EndScene();
  dev->SetTexture(0, nullptr);
  tex->Release();

  // Lit texel, half fogged to white, half blended over the background.
  auto ch = [](DWORD c, int s) { return ((c >> s) & 0xff) / 255.f; };
  float lit[3] = {ch(kTexel, 16) * 0.5f, ch(kTexel, 8), ch(kTexel, 0)};
  float out[3];
  int shifts[3] = {16, 8, 0};
  for (int i = 0; i < 3; ++i) {
    float fogged = 0.5f * lit[i] + 0.5f * 1.f;
    out[i] = 0.5f * fogged + 0.5f * ch(kBackground, shifts[i]);
  }
  auto q = [](float f) { return (DWORD)(f * 255.f + 0.5f); };
  return (q(out[0]) << 16) | (q(out[1]) << 8) | q(out[2]);
}

}  // namespace

// The fixture of this file, so a filter on its suite selects this file.
class D3DSceneTest : public D3DTest {};

TEST_F(D3DSceneTest, TexturedLitFoggedBlendedStencilledScene) {
  D3DCOLOR want = DrawScene(dev);
  EXPECT_RGB(Pixel(16, 32), want);
  EXPECT_RGB(Pixel(48, 32), kBackground & 0xFFFFFF);  // stencil keeps the right half
  EXPECT_RGB(Pixel(1, 1), kBackground & 0xFFFFFF);    // outside the quad
  EXPECT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
}

class D3DSceneOnRealDisplay : public kxtest::RealDisplayTest {
 protected:
  void SetUp() override {
    kxtest::RealDisplayTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "KXClass";
    classRegistered = RegisterClassA(&wc) != 0;
    ASSERT_TRUE(classRegistered);
  }
  // The class goes with the window, so a test run again in this process can
  // register it afresh.
  void TearDown() override {
    if (dev) dev->Release();
    if (d3d) d3d->Release();
    if (hwnd) DestroyWindow(hwnd);
    if (classRegistered) {
      EXPECT_TRUE(UnregisterClassA("KXClass", nullptr));
    }
    kxtest::RealDisplayTest::TearDown();
  }
  bool classRegistered = false;
  HWND hwnd = nullptr;
  IDirect3D8* d3d = nullptr;
  IDirect3DDevice8* dev = nullptr;
};

TEST_F(D3DSceneOnRealDisplay, WindowedDeviceDrawsAndPresents) {
  hwnd = CreateWindowExA(0, "KXClass", "Varn", WS_POPUP | WS_VISIBLE, 0, 0, 128, 96, nullptr, nullptr, nullptr,
                         nullptr);
  ASSERT_NE(hwnd, nullptr);
  ASSERT_NE(kxp::SdlWindowOf(hwnd), nullptr);
  d3d = Direct3DCreate8(D3D_SDK_VERSION);
  D3DPRESENT_PARAMETERS pp{};
  pp.Windowed = TRUE;
  pp.BackBufferFormat = D3DFMT_X8R8G8B8;
  pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
  pp.hDeviceWindow = hwnd;
  pp.EnableAutoDepthStencil = TRUE;
  pp.AutoDepthStencilFormat = D3DFMT_D24S8;
  ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, hwnd, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &dev), D3D_OK);
  // A windowed device without a size takes the window's client area.
  EXPECT_EQ(pp.BackBufferWidth, 128u);
  EXPECT_EQ(pp.BackBufferHeight, 96u);
  D3DCOLOR want = DrawScene(dev);
  EXPECT_RGB(kxp::d3dtest::ReadPixel(dev, 32, 48), want);
  EXPECT_RGB(kxp::d3dtest::ReadPixel(dev, 100, 48), kBackground & 0xFFFFFF);
  RECT src{0, 0, 128, 96};
  EXPECT_EQ(dev->Present(&src, &src, nullptr, nullptr), D3D_OK);
  EXPECT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
}

TEST_F(D3DSceneOnRealDisplay, FullScreenDeviceShowsItsWindowFullScreen) {
  hwnd = CreateWindowExA(0, "KXClass", "Varn", WS_POPUP, 0, 0, 640, 480, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(hwnd, nullptr);
  kxp::d3dtest::SetDisplayModes({{640, 480, 60, D3DFMT_X8R8G8B8}});
  d3d = Direct3DCreate8(D3D_SDK_VERSION);
  D3DPRESENT_PARAMETERS pp = kxtest::FullScreenPresent(640, 480, D3DFMT_X8R8G8B8, D3DFMT_D24S8);
  pp.hDeviceWindow = hwnd;
  pp.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
  ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, hwnd, D3DCREATE_MIXED_VERTEXPROCESSING | D3DCREATE_FPU_PRESERVE,
                              &pp, &dev),
            D3D_OK);
  Uint32 flags = SDL_GetWindowFlags(kxp::SdlWindowOf(hwnd));
  EXPECT_TRUE(flags & SDL_WINDOW_FULLSCREEN);
  EXPECT_TRUE(flags & SDL_WINDOW_SHOWN);
  D3DCOLOR want = DrawScene(dev);
  EXPECT_RGB(kxp::d3dtest::ReadPixel(dev, 200, 240), want);
  EXPECT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
}
