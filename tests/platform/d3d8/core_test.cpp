// The Direct3D object, device life and the basic drawing path.
#include <SDL.h>
#include <cmath>
#include <windows.h>

#include "d3d_fixture.h"
#include "kxp/window_test.h"

using namespace kxp::d3dtest;

// The fixture of this file, so a filter on its suite selects this file.
class D3DCoreTest : public D3DTest {};

// The tests that make their own Direct3D object (and window): what a test
// left open goes as it ends, even when an assertion stopped it, and the
// window class it registered with it, so the next test (or this one run
// again) can register that class afresh.
class D3DCore : public ::testing::Test {
 protected:
  // The order matters: the device goes before the object that made it and before its window, and
  // the window before its class, since a class can't be unregistered while a window of it exists.
  void TearDown() override {
    if (dev) dev->Release();
    if (d3d) d3d->Release();
    if (hwnd) DestroyWindow(hwnd);
    if (classRegistered) {
      EXPECT_TRUE(UnregisterClassA(kClass, nullptr));
    }
  }
  static constexpr const char* kClass = "KXClass";
  // Set from the result of RegisterClassA, so TearDown does not try to unregister a class that was
  // never registered.
  bool classRegistered = false;
  HWND hwnd = nullptr;
  IDirect3D8* d3d = nullptr;
  // TearDown releases whatever is still held here. A test that releases the device itself must set
  // this back to null, or it would be released twice.
  IDirect3DDevice8* dev = nullptr;
};

TEST_F(D3DCore, ModesCapsAndChecks) {
  SetDisplayModes({{640, 480, 60, D3DFMT_R5G6B5},
                   {640, 480, 75, D3DFMT_R5G6B5},
                   {320, 200, 60, D3DFMT_X8R8G8B8},
                   {800, 600, 60, D3DFMT_X8R8G8B8}});
  d3d = Direct3DCreate8(D3D_SDK_VERSION);
  ASSERT_NE(d3d, nullptr);
  // A version number other than the SDK's gets a null pointer and no object.
  EXPECT_EQ(Direct3DCreate8(120), nullptr);
  EXPECT_EQ(d3d->GetAdapterCount(), 1u);
  ASSERT_EQ(d3d->GetAdapterModeCount(0), 4u);
  D3DDISPLAYMODE m;
  // Modes keep the order they were given in, and two that differ only in refresh rate stay
  // separate entries.
  ASSERT_EQ(d3d->EnumAdapterModes(0, 1, &m), D3D_OK);
  EXPECT_EQ(m.RefreshRate, 75u);
  // With four modes the valid indices are 0 to 3, so 4 is the first one refused.
  EXPECT_EQ(d3d->EnumAdapterModes(0, 4, &m), D3DERR_INVALIDCALL);
  D3DADAPTER_IDENTIFIER8 id;
  EXPECT_EQ(d3d->GetAdapterIdentifier(0, 0, &id), D3D_OK);
  EXPECT_GT(std::strlen(id.Description), 0u);
  EXPECT_EQ(d3d->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, FALSE), D3D_OK);
  EXPECT_EQ(d3d->CheckDeviceType(0, D3DDEVTYPE_REF, D3DFMT_R5G6B5, D3DFMT_R5G6B5, FALSE), D3D_OK);
  EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE,
                                   D3DFMT_D24S8),
            D3D_OK);
  EXPECT_EQ(d3d->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_D24S8), D3D_OK);
  D3DCAPS8 caps;
  ASSERT_EQ(d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3D_OK);
  EXPECT_TRUE(caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT);
  EXPECT_TRUE(caps.Caps2 & D3DCAPS2_CANRENDERWINDOWED);
  EXPECT_EQ(caps.MaxTextureBlendStages, 8u);
}

TEST_F(D3DCore, ProfileReachesFallbacks) {
  // Starting from the current profile means that only the fields changed below differ from it.
  CapsProfile p = CurrentCapsProfile();
  p.halAvailable = false;
  p.hardwareTnL = false;
  p.maxSimultaneousTextures = 1;
  p.depthFormats = {D3DFMT_D16};
  p.textureFormats = {D3DFMT_A8R8G8B8};
  // The saturating increment is left out on purpose: the INCRSAT bit must then be missing from the
  // reported caps.
  p.stencilCaps = D3DSTENCILCAPS_KEEP | D3DSTENCILCAPS_INCR | D3DSTENCILCAPS_DECR;
  p.only16BitBackBuffer = true;
  SetCapsProfile(p);
  d3d = Direct3DCreate8(D3D_SDK_VERSION);
  D3DCAPS8 caps;
  // With no HAL device the caller has to fall back to the reference device, which still answers
  // but reports the reduced caps.
  EXPECT_EQ(d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3DERR_NOTAVAILABLE);
  ASSERT_EQ(d3d->GetDeviceCaps(0, D3DDEVTYPE_REF, &caps), D3D_OK);
  EXPECT_FALSE(caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT);
  EXPECT_EQ(caps.MaxSimultaneousTextures, 1u);
  EXPECT_EQ(caps.StencilCaps & D3DSTENCILCAPS_INCRSAT, 0u);
  // D16 is the one depth format in the profile, so D24S8 is refused. V8U8 fails below in the same
  // way, as A8R8G8B8 is the one texture format.
  EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_REF, D3DFMT_R5G6B5, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE,
                                   D3DFMT_D24S8),
            D3DERR_NOTAVAILABLE);
  EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_REF, D3DFMT_R5G6B5, 0, D3DRTYPE_TEXTURE, D3DFMT_V8U8),
            D3DERR_NOTAVAILABLE);
  // The limit to 16-bit back buffers applies to the reference device too.
  EXPECT_EQ(d3d->CheckDeviceType(0, D3DDEVTYPE_REF, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, FALSE), D3DERR_NOTAVAILABLE);
}

TEST_F(D3DCoreTest, DefaultStatesReadBack) {
  DWORD v = 0;
  dev->GetRenderState(D3DRS_ZFUNC, &v);
  EXPECT_EQ(v, (DWORD)D3DCMP_LESSEQUAL);
  dev->GetRenderState(D3DRS_TEXTUREFACTOR, &v);
  EXPECT_EQ(v, 0xFFFFFFFFu);
  dev->GetTextureStageState(0, D3DTSS_COLOROP, &v);
  EXPECT_EQ(v, (DWORD)D3DTOP_MODULATE);
  // By default each stage reads the coordinate set of its own number, so stage 3 reads set 3.
  dev->GetTextureStageState(3, D3DTSS_TEXCOORDINDEX, &v);
  EXPECT_EQ(v, 3u);
  // Float states travel as their bit pattern in a DWORD. The value must come back bit for bit, not
  // converted to an integer.
  dev->SetRenderState(D3DRS_FOGSTART, F2DW(12.5f));
  dev->GetRenderState(D3DRS_FOGSTART, &v);
  EXPECT_EQ(v, F2DW(12.5f));
  // Stages run from 0 to 7, so 8 is out of range.
  EXPECT_EQ(dev->SetTextureStageState(8, D3DTSS_COLOROP, D3DTOP_ADD), D3DERR_INVALIDCALL);
  D3DVIEWPORT8 vp;
  dev->GetViewport(&vp);
  EXPECT_EQ(vp.Width, 64u);
  EXPECT_EQ(vp.Height, 64u);
}

TEST_F(D3DCoreTest, ClearWithRectanglesAndViewport) {
  dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.f, 0);
  // The right and bottom edges are exclusive: 10 to 19 are cleared, and pixel (20,20) keeps the
  // blue.
  D3DRECT r{10, 10, 20, 20};
  dev->Clear(1, &r, D3DCLEAR_TARGET, 0xFF00FF00, 1.f, 0);
  EXPECT_RGB(Pixel(15, 15), 0x00FF00);
  EXPECT_RGB(Pixel(5, 5), 0x0000FF);
  EXPECT_RGB(Pixel(20, 20), 0x0000FF);
  D3DVIEWPORT8 vp{32, 0, 32, 64, 0, 1};
  dev->SetViewport(&vp);
  // A clear without rectangles is still limited to the viewport, which starts at column 32. Column
  // 31 therefore stays blue.
  dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF0000, 1.f, 0);
  EXPECT_RGB(Pixel(40, 5), 0xFF0000);
  EXPECT_RGB(Pixel(31, 5), 0x0000FF);
}

TEST_F(D3DCoreTest, PretransformedQuadLandsOnPixelCentres) {
  dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.f, 0);
  dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  dev->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  // Covers pixel centres 10..19 x 20..29 exactly.
  Quad(9.5f, 19.5f, 19.5f, 29.5f, 0xFFFFFFFF);
  // Two opposite corner pixels must be filled and the neighbours just beyond each of the four
  // edges must not, so a shift of one pixel in any direction fails.
  EXPECT_RGB(Pixel(10, 20), 0xFFFFFF);
  EXPECT_RGB(Pixel(19, 29), 0xFFFFFF);
  EXPECT_RGB(Pixel(9, 20), 0x000000);
  EXPECT_RGB(Pixel(20, 20), 0x000000);
  EXPECT_RGB(Pixel(10, 19), 0x000000);
  EXPECT_RGB(Pixel(10, 30), 0x000000);
  auto c = GetCounters(dev);
  // The quad is one call of two triangles, and the clear before it is not counted as a draw.
  EXPECT_EQ(c.drawCalls, 1u);
  EXPECT_EQ(c.primitives, 2u);
}

TEST_F(D3DCoreTest, TexturedQuadMapsTexelsOneToOne) {
  IDirect3DTexture8* t = nullptr;
  ASSERT_EQ(dev->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t), D3D_OK);
  D3DLOCKED_RECT lr;
  ASSERT_EQ(t->LockRect(0, &lr, nullptr, 0), D3D_OK);
  // Four texels of four bytes each. The loop still steps rows by the pitch and does not assume
  // this width.
  EXPECT_EQ(lr.Pitch, 16);
  // Each texel gets its own colour, red from x and green from y, so swapped axes or an offset
  // would show. Texel (3,1), for example, is 0xB43C00.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      reinterpret_cast<DWORD*>(static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch)[x] =
          0xFF000000 | ((x * 60) << 16) | ((y * 60) << 8);
  t->UnlockRect(0);
  dev->SetTexture(0, t);
  dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.f, 0);
  dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  // 4x4 texels onto 4x4 pixels at (8,8): Direct3D's half-pixel offset.
  Quad(7.5f, 7.5f, 11.5f, 11.5f, 0xFFFFFFFF);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_RGB(Pixel(8 + x, 8 + y), (DWORD)((x * 60) << 16) | ((y * 60) << 8));
  t->Release();
}

TEST_F(D3DCoreTest, TransformedTriangleAndCulling) {
  struct V {
    float x, y, z;
    DWORD c;
  };
  // Clockwise on screen (y up in view space becomes y down on screen).
  V cw[3] = {{-1, 1, 0.5f, 0xFFFF0000}, {1, 1, 0.5f, 0xFFFF0000}, {-1, -1, 0.5f, 0xFFFF0000}};
  dev->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE);
  dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  dev->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  struct Case {
    // The state names the winding that is removed: the clockwise triangle survives CCW and
    // disappears with CW.
    DWORD cull;
    bool drawn;
  } cases[] = {{D3DCULL_NONE, true}, {D3DCULL_CCW, true}, {D3DCULL_CW, false}};
  for (const auto& c : cases) {
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.f, 0);
    dev->SetRenderState(D3DRS_CULLMODE, c.cull);
    dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, cw, sizeof(V));
    EXPECT_RGB(Pixel(4, 4), c.drawn ? 0xFF0000 : 0) << "cull " << c.cull;
    // This corner lies beyond the long edge, so it stays black whether or not the triangle is
    // drawn.
    EXPECT_RGB(Pixel(60, 60), 0);
  }
}

TEST_F(D3DCoreTest, ForcedLossAndReset) {
  IDirect3DTexture8 *managed = nullptr, *target = nullptr;
  ASSERT_EQ(dev->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &managed), D3D_OK);
  ASSERT_EQ(dev->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target), D3D_OK);
  EXPECT_EQ(dev->TestCooperativeLevel(), D3D_OK);
  // The loss has two phases. While it lasts the device reports DEVICELOST; once it ends the device
  // reports DEVICENOTRESET, and it takes a successful Reset to return to D3D_OK.
  ForceDeviceLoss(dev);
  EXPECT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
  EXPECT_EQ(dev->TestCooperativeLevel(), D3DERR_DEVICELOST);
  EndDeviceLoss(dev);
  EXPECT_EQ(dev->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  D3DPRESENT_PARAMETERS pp = present;
  // The device's own hold on a target left set does not block the reset;
  // the caller's reference does.
  IDirect3DSurface8* level = nullptr;
  target->GetSurfaceLevel(0, &level);
  dev->SetRenderTarget(level, nullptr);
  // GetSurfaceLevel added a reference. Giving it back leaves the surface held by the device alone.
  level->Release();
  dev->SetTexture(0, target);
  EXPECT_EQ(dev->Reset(&pp), D3DERR_INVALIDCALL);  // default-pool texture still alive
  // Now just the device's own uses remain, as render target and at stage 0, and the next Reset
  // must let go of them by itself.
  target->Release();
  // The parameters are copied afresh because Reset takes a writable structure and may change it.
  pp = present;
  pp.BackBufferWidth = 32;
  pp.BackBufferHeight = 16;
  EXPECT_EQ(dev->Reset(&pp), D3D_OK);
  EXPECT_EQ(dev->TestCooperativeLevel(), D3D_OK);
  IDirect3DSurface8* bb = nullptr;
  ASSERT_EQ(dev->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &bb), D3D_OK);
  D3DSURFACE_DESC d;
  bb->GetDesc(&d);
  EXPECT_EQ(d.Width, 32u);
  EXPECT_EQ(d.Height, 16u);
  // A back buffer reference still held by the caller would make the next Reset fail.
  bb->Release();
  // The managed texture survived with its texels.
  D3DLOCKED_RECT lr;
  ASSERT_EQ(managed->LockRect(0, &lr, nullptr, 0), D3D_OK);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) reinterpret_cast<DWORD*>(static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch)[x] = 0xFF336699;
  managed->UnlockRect(0);
  // The second loss comes after the texels were written, so the colour drawn below shows that the
  // managed texture kept them through a reset.
  ForceDeviceLoss(dev);
  EndDeviceLoss(dev);
  EXPECT_EQ(dev->Reset(&pp), D3D_OK);
  // Reset puts the device states back to their defaults, so the texture and stage setup have to be
  // made again before drawing.
  dev->SetRenderState(D3DRS_LIGHTING, FALSE);
  dev->SetTexture(0, managed);
  dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.f, 0);
  Quad(0, 0, 32, 16, 0xFFFFFFFF);
  EXPECT_RGB(Pixel(5, 5), 0x336699);
  dev->SetTexture(0, nullptr);
  managed->Release();
  EXPECT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
}

TEST_F(D3DCoreTest, FullScreenDeviceLostWhileInactive) {
  // The windowed device of the fixture is closed first; the test then puts its own object and
  // full-screen device in the same members.
  Close();
  SetDisplayModes({{640, 480, 60, D3DFMT_X8R8G8B8}});
  d3d = Direct3DCreate8(D3D_SDK_VERSION);
  D3DPRESENT_PARAMETERS pp = kxtest::FullScreenPresent(640, 480, D3DFMT_X8R8G8B8, D3DFMT_D16);
  D3DPRESENT_PARAMETERS bad = pp;
  // A full-screen back buffer must match a listed mode. The one mode is 640x480, so a width of 800
  // is refused.
  bad.BackBufferWidth = 800;
  EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &bad, &dev),
            D3DERR_INVALIDCALL);
  ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &dev), D3D_OK);
  // Creating the device with software vertex processing must also show in the render state.
  DWORD v = 0;
  dev->GetRenderState(D3DRS_SOFTWAREVERTEXPROCESSING, &v);
  EXPECT_EQ(v, (DWORD)TRUE);
  // Losing the window's activity is enough to lose a full-screen device, with no Present in
  // between. Becoming active again does not restore it; the caller still has to call Reset.
  SetWindowActive(dev, false);
  EXPECT_EQ(dev->TestCooperativeLevel(), D3DERR_DEVICELOST);
  SetWindowActive(dev, true);
  EXPECT_EQ(dev->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  EXPECT_EQ(dev->Reset(&pp), D3D_OK);
  EXPECT_EQ(dev->TestCooperativeLevel(), D3D_OK);
}

TEST_F(D3DCoreTest, ShadersAreRefusedClearly) {
  // Starts at a value other than zero, so the later check shows that the failed call cleared the
  // handle.
  DWORD h = 1;
  DWORD decl[] = {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT3), D3DVSD_END()};
  EXPECT_TRUE(FAILED(dev->CreateVertexShader(decl, nullptr, &h, 0)));
  EXPECT_EQ(h, 0u);
  EXPECT_TRUE(FAILED(dev->CreatePixelShader(nullptr, &h)));
}

TEST_F(D3DCore, LongModeListsPassThrough) {
  std::vector<D3DDISPLAYMODE> modes;
  // Widths run from 640 to 640 + 299 * 8 = 3032. With the two modes added below the list holds 302
  // entries.
  for (UINT i = 0; i < 300; ++i) modes.push_back({640 + i * 8, 480, 60, D3DFMT_X8R8G8B8});
  modes.push_back({639, 480, 60, D3DFMT_R5G6B5});
  modes.push_back({800, 399, 60, D3DFMT_R5G6B5});
  SetDisplayModes(modes);
  d3d = Direct3DCreate8(D3D_SDK_VERSION);
  // The adapter lists everything; choosing among them is the caller's part.
  ASSERT_EQ(d3d->GetAdapterModeCount(0), 302u);
  D3DDISPLAYMODE m;
  // 301 is the last index. A height of 399 shows that the final entry was neither dropped nor
  // moved.
  ASSERT_EQ(d3d->EnumAdapterModes(0, 301, &m), D3D_OK);
  EXPECT_EQ(m.Height, 399u);
}

TEST_F(D3DCore, FullScreenDeviceOnAWindowOfTheLayer) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = kClass;
  classRegistered = RegisterClassA(&wc) != 0;
  ASSERT_TRUE(classRegistered);
  hwnd = CreateWindowExA(0, kClass, "Varn", WS_POPUP, 0, 0, 800, 600, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(hwnd, nullptr);
  SetDisplayModes({{800, 600, 60, D3DFMT_R5G6B5}});
  d3d = Direct3DCreate8(D3D_SDK_VERSION);
  D3DPRESENT_PARAMETERS pp = kxtest::FullScreenPresent(800, 600, D3DFMT_R5G6B5, D3DFMT_D16);
  // The device is to take over this existing window, which is why its full-screen flag is checked
  // afterwards.
  pp.hDeviceWindow = hwnd;
  ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, hwnd, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &dev), D3D_OK);
  EXPECT_TRUE(SDL_GetWindowFlags(kxp::SdlWindowOf(hwnd)) & SDL_WINDOW_FULLSCREEN);
  D3DDISPLAYMODE m;
  dev->GetDisplayMode(&m);
  EXPECT_EQ(m.Width, 800u);
  EXPECT_EQ(m.Format, D3DFMT_R5G6B5);
  // A 16-bit back buffer keeps 5-6-5 precision: each channel is rounded to
  // its bits and read back at eight, v -> round(round(v * max / 255) * 255 / max).
  dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0F0F0F, 1.f, 0);
  auto quantised = [](int v, int bits) {
    const double most = (1 << bits) - 1;
    // For v = 15, five bits give 15 * 31 / 255 = 1.8, rounded to 2, and back 2 * 255 / 31 = 16.5,
    // rounded to 16. Six bits give 3.7, so 4, and back 16 as well. The pixel expected is therefore
    // 0x101010.
    return (DWORD)std::lround(std::lround(v * most / 255.0) * 255.0 / most);
  };
  const DWORD want = quantised(0x0F, 5) << 16 | quantised(0x0F, 6) << 8 | quantised(0x0F, 5);
  EXPECT_EQ(ReadPixel(dev, 10, 10) & 0xFFFFFF, want);
  EXPECT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  // Released here and not in TearDown, because the window must still exist when the check below
  // sees it leave full screen. The null keeps TearDown from releasing the device again.
  dev->Release();
  dev = nullptr;
  EXPECT_FALSE(SDL_GetWindowFlags(kxp::SdlWindowOf(hwnd)) & SDL_WINDOW_FULLSCREEN);
}

TEST_F(D3DCoreTest, TextureLevelsAndDescriptions) {
  IDirect3DTexture8* t = nullptr;
  // A level count of 0 asks for the full chain: 16x4, 8x2, 4x1, 2x1 and 1x1. A side that reaches 1
  // stays there while the other goes on halving.
  ASSERT_EQ(dev->CreateTexture(16, 4, 0, 0, D3DFMT_R5G6B5, D3DPOOL_MANAGED, &t), D3D_OK);
  EXPECT_EQ(t->GetLevelCount(), 5u);
  D3DSURFACE_DESC d;
  ASSERT_EQ(t->GetLevelDesc(4, &d), D3D_OK);
  EXPECT_EQ(d.Width, 1u);
  EXPECT_EQ(d.Height, 1u);
  // One texel of a 16-bit format takes two bytes.
  EXPECT_EQ(d.Size, 2u);
  EXPECT_EQ(t->GetLevelDesc(5, &d), D3DERR_INVALIDCALL);
  t->Release();
  // Nine levels are more than a 4x4 texture can have, so the count is cut to 3: 4x4, 2x2 and 1x1.
  ASSERT_EQ(dev->CreateTexture(4, 4, 9, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t), D3D_OK);
  EXPECT_EQ(t->GetLevelCount(), 3u);
  IDirect3DSurface8* s = nullptr;
  ASSERT_EQ(t->GetSurfaceLevel(1, &s), D3D_OK);
  s->GetDesc(&d);
  EXPECT_EQ(d.Width, 2u);
  IDirect3DTexture8* back = nullptr;
  // The container must be the very same interface pointer. The call adds a reference, which is why
  // it is released separately from t.
  ASSERT_EQ(s->GetContainer(IID_IDirect3DTexture8, reinterpret_cast<void**>(&back)), D3D_OK);
  EXPECT_EQ(back, t);
  back->Release();
  s->Release();
  t->Release();
  EXPECT_EQ(dev->CreateTexture(0, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t), D3DERR_INVALIDCALL);
  // The pointer still held the released texture before the call, so null shows that a failed
  // creation clears it.
  EXPECT_EQ(t, nullptr);
  EXPECT_EQ(dev->CreateTexture(4, 4, 1, 0, D3DFMT_D24S8, D3DPOOL_MANAGED, &t), D3DERR_INVALIDCALL);
}
