// KX_SetMode on capability profiles of the Direct3D stand-in: present
// parameters, depth formats, vertex processing, capabilities and the default
// device state.
#include <cmath>

#include "KXGFX.h"
#include "KXGFX_Internal.h"
#include "device_fixture.h"

namespace {

using DeviceSetMode = DeviceTest;

D3DDISPLAYMODE Mode(UINT w, UINT h, D3DFORMAT f) { return D3DDISPLAYMODE{w, h, 60, f}; }

// The window is 1024 x 700 and the call asks for 640 x 480. The back buffer, screen size, present
// rectangles and viewport must all follow the window.
TEST_F(DeviceSetMode, WindowedTakesTheClientAreaWhateverIsAsked) {
  KX_Settings.Windowed = 1;
  Start(1024, 700);
  ASSERT_EQ(KX_SetMode(640, 480, 60), 1);
  ASSERT_NE(KX_Globals.Device, nullptr);
  ASSERT_NE(KX_Globals.BackBuffer, nullptr);
  // The recording handler lets the engine run on after a fatal error, so a good return value alone
  // would not show that none was raised.
  EXPECT_TRUE(Fatals().empty());

  const D3DPRESENT_PARAMETERS& pp = Present();
  EXPECT_TRUE(pp.Windowed);
  EXPECT_EQ(pp.BackBufferWidth, 1024u);
  EXPECT_EQ(pp.BackBufferHeight, 700u);
  EXPECT_EQ(pp.SwapEffect, D3DSWAPEFFECT_DISCARD);
  EXPECT_EQ(pp.Flags, DWORD(D3DPRESENTFLAG_LOCKABLE_BACKBUFFER));
  EXPECT_EQ(pp.hDeviceWindow, window_);
  EXPECT_TRUE(pp.EnableAutoDepthStencil);
  // A windowed back buffer takes the desktop's format, not one looked up in the mode table.
  EXPECT_EQ(pp.BackBufferFormat, KX_Globals.Adapters[KX_Globals.CurrentAdapter].DesktopMode.Format);
  // Direct3D 8 requires both full-screen fields to be zero for a windowed device, or creation
  // fails.
  EXPECT_EQ(pp.FullScreen_RefreshRateInHz, 0u);
  EXPECT_EQ(pp.FullScreen_PresentationInterval, 0u);

  D3DSURFACE_DESC desc{};
  KX_Globals.BackBuffer->GetDesc(&desc);
  EXPECT_EQ(desc.Width, 1024u);
  EXPECT_EQ(desc.Height, 700u);

  EXPECT_EQ(KX_Globals.ScreenWidth, 1024);
  EXPECT_EQ(KX_Globals.ScreenHeight, 700);
  // The pitch equals the width, so it is counted in pixels and not in bytes.
  EXPECT_EQ(KX_Globals.ScreenPitch, 1024);
  EXPECT_EQ(KX_Globals.ScreenBPP, KX_Settings.Use32BitColour ? 32 : 16);
  EXPECT_EQ(KX_Globals.ScreenBytesPerPixel, 2);
  // The rate asked for is still recorded here, although the present parameters carry 0 in a
  // window.
  EXPECT_EQ(KX_Globals.ScreenRefresh, 60);
  EXPECT_EQ(KX_Globals.ScreenOpen, 1);
  EXPECT_EQ(KX_Globals.FlipParity, 0);
  EXPECT_EQ(KX_Globals.RenderTarget, KX_Globals.BackBuffer);
  const RECT& src = KX_Globals.PresentSourceRect;
  EXPECT_EQ(src.right, 1024);
  EXPECT_EQ(src.bottom, 700);
  EXPECT_EQ(KX_Globals.PresentDestRect.right, 1024);

  const D3DVIEWPORT8& vp = KX_Globals.D3DViewport;
  EXPECT_EQ(vp.X, 0u);
  EXPECT_EQ(vp.Y, 0u);
  EXPECT_EQ(vp.Width, 1024u);
  EXPECT_EQ(vp.Height, 700u);
  EXPECT_EQ(vp.MinZ, 0.0f);
  EXPECT_EQ(vp.MaxZ, 1.0f);
}

// Two modes are 800 x 600, and the 16-bit one comes first in the list. With 32-bit colour wanted
// it must be passed over for the X8R8G8B8 one.
TEST_F(DeviceSetMode, FullScreenTakesTheFirstModeOfSizeAndDepth) {
  kxp::d3dtest::SetDisplayModes({Mode(640, 480, D3DFMT_X8R8G8B8), Mode(800, 600, D3DFMT_R5G6B5),
                                 Mode(800, 600, D3DFMT_X8R8G8B8), Mode(1024, 768, D3DFMT_X8R8G8B8)});
  KX_Settings.Windowed = 0;
  KX_Settings.Use32BitColour = 1;
  Start();
  ASSERT_EQ(KX_SetMode(800, 600, 60), 1);
  EXPECT_TRUE(Fatals().empty());
  const D3DPRESENT_PARAMETERS& pp = Present();
  EXPECT_FALSE(pp.Windowed);
  EXPECT_EQ(pp.BackBufferCount, 1u);
  EXPECT_EQ(pp.SwapEffect, D3DSWAPEFFECT_FLIP);
  EXPECT_EQ(pp.MultiSampleType, D3DMULTISAMPLE_NONE);
  EXPECT_EQ(pp.BackBufferFormat, D3DFMT_X8R8G8B8);
  EXPECT_EQ(pp.BackBufferWidth, 800u);
  EXPECT_EQ(pp.BackBufferHeight, 600u);
  EXPECT_EQ(pp.Flags, DWORD(D3DPRESENTFLAG_LOCKABLE_BACKBUFFER));
  EXPECT_TRUE(pp.EnableAutoDepthStencil);
  EXPECT_EQ(KX_Globals.ScreenBPP, 32);
  EXPECT_EQ(KX_Globals.ScreenFormat, int32_t(D3DFMT_X8R8G8B8));
  // ScreenModeIndex is a slot in the engine's own mode table, so it stays valid only while that
  // table is not sorted or filled again.
  const KX_DisplayMode& mode = KX_Globals.DisplayModes[KX_Globals.ScreenModeIndex];
  EXPECT_EQ(mode.Width, 800);
  EXPECT_EQ(mode.Height, 600);
  EXPECT_EQ(mode.Bits, 32);
}

// Shift is where a channel starts in the pixel, and Loss is how many low bits of an 8-bit value
// are dropped. Full red, 255, becomes 255 >> 3 = 31, and 31 << 11 = 0xF800. Green keeps six bits,
// so its loss is 2 where red and blue lose 3.
TEST_F(DeviceSetMode, SixteenBitFullScreenPacksFiveSixFive) {
  kxp::d3dtest::SetDisplayModes({Mode(800, 600, D3DFMT_R5G6B5), Mode(800, 600, D3DFMT_X8R8G8B8)});
  KX_Settings.Windowed = 0;
  KX_Settings.Use32BitColour = 0;
  KX_Settings.LogEnabled = 1;
  Start();
  ASSERT_EQ(KX_SetMode(800, 600, 60), 1);
  EXPECT_EQ(Present().BackBufferFormat, D3DFMT_R5G6B5);
  EXPECT_EQ(KX_Globals.ScreenBPP, 16);
  EXPECT_EQ(KX_BackBufferFormat.Red.Shift, 11);
  EXPECT_EQ(KX_BackBufferFormat.Red.Loss, 3);
  EXPECT_EQ(KX_BackBufferFormat.Green.Shift, 5);
  EXPECT_EQ(KX_BackBufferFormat.Green.Loss, 2);
  EXPECT_EQ(KX_BackBufferFormat.Blue.Loss, 3);
  EXPECT_TRUE(LogHas("Pixel Format is: 23, 11 red, 5 green, 0 blue"));
  EXPECT_TRUE(LogHas("KX_SetMode: W: 800 H: 600 BPP:16"));
}

// The size is on offer, but only in 32 bits, while the settings ask for 16.
TEST_F(DeviceSetMode, MissingFullScreenModeIsFatal) {
  kxp::d3dtest::SetDisplayModes({Mode(640, 480, D3DFMT_X8R8G8B8), Mode(800, 600, D3DFMT_X8R8G8B8)});
  KX_Settings.Windowed = 0;
  KX_Settings.Use32BitColour = 0;
  Start();
  // A missing mode returns -1 and stops before any device is created, unlike a failed creation,
  // which returns 0.
  EXPECT_EQ(KX_SetMode(800, 600, 60), -1);
  ASSERT_EQ(Fatals().size(), 1u);
  EXPECT_EQ(Fatals()[0].message, "Could not find the video mode you requested.");
  EXPECT_EQ(Fatals()[0].title, "KX_SetMode");
  EXPECT_EQ(KX_Globals.Device, nullptr);
}

// The engine's own order of preference decides, not the order offered: D32 wins although D16 is
// listed first. With stencil wanted only formats with stencil bits count, and D24X4S4 goes before
// D15S1. Without it, a lone D24S8 is refused.
TEST_F(DeviceSetMode, DepthStencilFormatByPreference) {
  struct Case {
    std::vector<D3DFORMAT> offered;
    int32_t stencil;
    D3DFORMAT want;  // D3DFMT_UNKNOWN: none
  };
  const Case cases[] = {
      {{D3DFMT_D24S8, D3DFMT_D16}, 1, D3DFMT_D24S8},
      {{D3DFMT_D24S8, D3DFMT_D16}, 0, D3DFMT_D16},
      {{D3DFMT_D16, D3DFMT_D24X8, D3DFMT_D32}, 0, D3DFMT_D32},
      {{D3DFMT_D16, D3DFMT_D24X4S4, D3DFMT_D15S1}, 1, D3DFMT_D24X4S4},
      {{D3DFMT_D15S1, D3DFMT_D16}, 1, D3DFMT_D15S1},
      {{D3DFMT_D16}, 1, D3DFMT_UNKNOWN},
      {{D3DFMT_D24S8}, 0, D3DFMT_UNKNOWN},
  };
  KX_Settings.Windowed = 1;
  // The search asks the Direct3D object about an adapter and needs no device, so KX_SetMode is not
  // called.
  Start();
  const D3DFORMAT display = KX_Globals.Adapters[0].DesktopMode.Format;
  for (const Case& c : cases) {
    kxp::d3dtest::CapsProfile p = profile_;
    p.depthFormats = c.offered;
    // The profile is replaced while the engine is running, so each search must ask about the
    // formats afresh.
    kxp::d3dtest::SetCapsProfile(p);
    // Reset for each row, so a search that finds nothing must not leave a format here.
    D3DFORMAT got = D3DFMT_UNKNOWN;
    const int32_t found = KX_FindDepthStencilFormat(0, D3DDEVTYPE_HAL, 32, c.stencil, display, &got);
    EXPECT_EQ(found, c.want != D3DFMT_UNKNOWN ? 1 : 0) << c.stencil << " " << c.offered.size();
    EXPECT_EQ(got, c.want);
  }
}

// Neither depth format on offer has stencil bits. The result of KX_SetMode is left unchecked,
// since the handler returns and the call runs on past the error.
TEST_F(DeviceSetMode, StencilWantedWithoutAStencilFormatIsFatal) {
  // The profile is changed before Start, which is what hands it over.
  profile_.depthFormats = {D3DFMT_D16, D3DFMT_D32};
  KX_Settings.Windowed = 1;
  KX_Settings.UseStencil = 1;
  Start();
  KX_SetMode(640, 480, 60);
  EXPECT_TRUE(HasFatal("Could find suitable depth buffer format! Please try running in 32 bit color mode."));
  EXPECT_EQ(Fatals()[0].title, "KX_SetMode");
}

TEST_F(DeviceSetMode, StencilWantedGetsAStencilFormat) {
  profile_.depthFormats = {D3DFMT_D16, D3DFMT_D24S8};
  KX_Settings.Windowed = 1;
  KX_Settings.UseStencil = 1;
  Start();
  ASSERT_EQ(KX_SetMode(640, 480, 60), 1);
  // D16 is offered first, but it has no stencil bits.
  EXPECT_EQ(Present().AutoDepthStencilFormat, D3DFMT_D24S8);
  EXPECT_TRUE(Fatals().empty());
}

TEST_F(DeviceSetMode, VertexProcessingFollowsHardwareTransformAndLight) {
  for (bool hardware : {true, false}) {
    SCOPED_TRACE(hardware);
    profile_.hardwareTnL = hardware;
    KX_Settings.Windowed = 1;
    KX_Settings.LogEnabled = 1;
    Start();
    ASSERT_EQ(KX_SetMode(640, 480, 60), 1);
    EXPECT_EQ(KX_Globals.HardwareTnL, hardware ? 1 : 0);
    D3DDEVICE_CREATION_PARAMETERS created{};
    KX_Globals.Device->GetCreationParameters(&created);
    // The FPU flag keeps Direct3D from lowering the precision of the program's floating-point
    // maths, so it must be there in both cases. Hardware transform and light gives a mixed device,
    // which can switch between both kinds of vertex processing.
    EXPECT_EQ(created.BehaviorFlags,
              DWORD(D3DCREATE_FPU_PRESERVE |
                    (hardware ? D3DCREATE_MIXED_VERTEXPROCESSING : D3DCREATE_SOFTWARE_VERTEXPROCESSING)));
    // On a mixed device this render state picks the path, and FALSE means hardware. A software
    // device stays at TRUE.
    EXPECT_EQ(RenderState(D3DRS_SOFTWAREVERTEXPROCESSING), hardware ? DWORD(FALSE) : DWORD(TRUE));
    EXPECT_TRUE(LogHas(hardware ? "Hardware Vertex Processing" : "Software Vertex Processing"));
    KX_ShutDown();
    // The round has already shut the engine down, so the flag and the window handle are cleared.
    // Otherwise TearDown would shut down and destroy the window a second time. If an assertion
    // leaves the loop early they are still set, and TearDown does the work.
    started_ = false;
    DestroyWindow(window_);
    window_ = nullptr;
    // Each round is judged on its own log lines.
    std::remove("kx.log");
  }
}

TEST_F(DeviceSetMode, DefaultDeviceState) {
  // Linear filtering is offered for magnifying and minifying but not between mip levels, so the
  // stages below expect linear for the first two and point for mips.
  profile_.textureFilterCaps = D3DPTFILTERCAPS_MAGFLINEAR | D3DPTFILTERCAPS_MINFLINEAR;
  KX_Settings.Windowed = 1;
  Start();
  ASSERT_EQ(KX_SetMode(640, 480, 60), 1);

  struct { D3DRENDERSTATETYPE state; DWORD want; } states[] = {
      {D3DRS_CULLMODE, D3DCULL_NONE},
      {D3DRS_CLIPPING, TRUE},
      {D3DRS_LIGHTING, FALSE},
      {D3DRS_ZENABLE, D3DZB_TRUE},
      {D3DRS_ZWRITEENABLE, TRUE},
      {D3DRS_ZFUNC, D3DCMP_LESSEQUAL},
      {D3DRS_AMBIENT, 0xFF000000u},  // the black ambient set after the default state
      {D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_MATERIAL},
      {D3DRS_DITHERENABLE, TRUE},
      {D3DRS_WRAP0, 0}, {D3DRS_WRAP3, 0}, {D3DRS_WRAP7, 0},
  };
  for (const auto& s : states) EXPECT_EQ(RenderState(s.state), s.want) << "render state " << s.state;

  for (DWORD stage = 0; stage < 8; ++stage) {
    SCOPED_TRACE(stage);
    // Each stage reads the texture coordinate set of its own number.
    EXPECT_EQ(StageState(stage, D3DTSS_TEXCOORDINDEX), stage);
    EXPECT_EQ(StageState(stage, D3DTSS_ADDRESSU), DWORD(D3DTADDRESS_WRAP));
    EXPECT_EQ(StageState(stage, D3DTSS_ADDRESSV), DWORD(D3DTADDRESS_WRAP));
    EXPECT_EQ(StageState(stage, D3DTSS_MINFILTER), DWORD(D3DTEXF_LINEAR));
    EXPECT_EQ(StageState(stage, D3DTSS_MAGFILTER), DWORD(D3DTEXF_LINEAR));
    EXPECT_EQ(StageState(stage, D3DTSS_MIPFILTER), DWORD(D3DTEXF_POINT));
  }

  D3DMATRIX m{};
  KX_Globals.Device->GetTransform(D3DTS_PROJECTION, &m);
  // The angle is half the field of view, about 30 degrees, so h is about 1.732 and the vertical
  // scale 1.6 * h is about 2.771. Element 14 is -10 times element 10, which puts depth 0 at a
  // distance of 10. Element 11 copies z into w for the perspective divide.
  const double h = 1.0 / std::tan(0.5235833525657654);
  // The matrix is read as 16 floats in row order, so index i is row i / 4 and column i % 4, and
  // index 14 is _43.
  const float* e = &m._11;
  for (int i = 0; i < 16; ++i) {
    double want = 0;
    if (i == 0) want = h;
    if (i == 5) want = 1.6 * h;
    if (i == 10) want = 1.0000152587890625;
    if (i == 11) want = 1;
    if (i == 14) want = -10.000152587890625;
    // The tolerance is below the 0.000015 by which element 10 exceeds 1, so a plain 1 there would
    // fail.
    EXPECT_NEAR(e[i], want, 1e-5) << "projection element " << i;
  }
  for (D3DTRANSFORMSTATETYPE t : {D3DTS_WORLD, D3DTS_VIEW}) {
    KX_Globals.Device->GetTransform(t, &m);
    // Multiples of five, 0, 5, 10 and 15, are the diagonal, so this expects the identity matrix.
    for (int i = 0; i < 16; ++i) EXPECT_EQ((&m._11)[i], i % 5 == 0 ? 1.0f : 0.0f);
  }

  EXPECT_EQ(KX_Globals.Ambient[0], 0.0f);
  EXPECT_EQ(KX_Globals.ScreenOpen, 1);
}

// Linear mips need both the device's MIPFLINEAR and the trilinear switch. Either of the two linear
// capability bits is enough for linear minifying and magnifying, as the third row shows with
// MIPFLINEAR alone.
TEST_F(DeviceSetMode, FiltersFollowTheDeviceAndTheTrilinearSwitch) {
  struct Case { DWORD caps; bool trilinear; DWORD minMag, mip; };
  const DWORD all = D3DPTFILTERCAPS_MAGFLINEAR | D3DPTFILTERCAPS_MIPFLINEAR;
  const Case cases[] = {
      {all, true, D3DTEXF_LINEAR, D3DTEXF_LINEAR},
      {all, false, D3DTEXF_LINEAR, D3DTEXF_POINT},
      {D3DPTFILTERCAPS_MIPFLINEAR, true, D3DTEXF_LINEAR, D3DTEXF_LINEAR},
      {0, true, D3DTEXF_POINT, D3DTEXF_POINT},
  };
  KX_Settings.Windowed = 1;
  Start();
  ASSERT_EQ(KX_SetMode(640, 480, 60), 1);
  for (const Case& c : cases) {
    // KX_FindD3DCapabilities does not clear the bilinear flag once it is set, so without this
    // reset the last row, with no filter capabilities, would still get linear filtering.
    KX_Globals.CanBilinear = KX_Globals.CanMipLinear = 0;
    KX_Globals.Devices[KX_Globals.CurrentDevice].Caps.TextureFilterCaps = c.caps;
    KX_Settings.TrilinearFilter = c.trilinear;
    // The flags must be worked out before the render state is set, because the filters are chosen
    // from them.
    KX_FindD3DCapabilities();
    KX_D3D_SetDefaultRenderState();
    EXPECT_EQ(StageState(3, D3DTSS_MINFILTER), c.minMag) << c.caps << " " << c.trilinear;
    EXPECT_EQ(StageState(3, D3DTSS_MAGFILTER), c.minMag);
    EXPECT_EQ(StageState(3, D3DTSS_MIPFILTER), c.mip);
  }
}

// Record 1 is the reference device. Its capabilities claim linear filtering, yet both flags must
// stay 0 and every filter checked must be point.
TEST_F(DeviceSetMode, ReferenceDeviceNeverFilters) {
  profile_.textureFilterCaps = D3DPTFILTERCAPS_MAGFLINEAR | D3DPTFILTERCAPS_MIPFLINEAR;
  KX_RegisterDeviceSelectionCallback([](int32_t* adapter, int32_t* second, int32_t* device) -> int32_t {
    *adapter = 0;
    *second = 0;
    *device = 1;
    return 1;
  });
  KX_Settings.Windowed = 1;
  KX_Settings.TrilinearFilter = 1;
  Start();
  ASSERT_EQ(KX_Globals.CurrentDevice, 1);
  // The chooser names record 1 without looking, so this makes sure that the record was filled.
  ASSERT_GE(KX_Globals.NumDevices, 2);
  ASSERT_EQ(KX_SetMode(640, 480, 60), 1);
  EXPECT_EQ(KX_Globals.CanBilinear, 0);
  EXPECT_EQ(KX_Globals.CanMipLinear, 0);
  EXPECT_EQ(StageState(0, D3DTSS_MINFILTER), DWORD(D3DTEXF_POINT));
  EXPECT_EQ(StageState(0, D3DTSS_MIPFILTER), DWORD(D3DTEXF_POINT));
}

TEST_F(DeviceSetMode, CapabilitiesFromTheDeviceCaps) {
  KX_Settings.Windowed = 1;
  Start();
  // A reference into the engine's own record, so values written here are what the next
  // KX_FindD3DCapabilities reads. No device has to be created for that.
  D3DCAPS8& caps = KX_Globals.Devices[KX_Globals.CurrentDevice].Caps;

  caps = D3DCAPS8{};
  caps.RasterCaps = D3DPRASTERCAPS_FOGVERTEX | D3DPRASTERCAPS_FOGTABLE | D3DPRASTERCAPS_WBUFFER;
  caps.ShadeCaps = D3DPSHADECAPS_ALPHAGOURAUDBLEND;
  caps.TextureFilterCaps = D3DPTFILTERCAPS_MAGFLINEAR | D3DPTFILTERCAPS_MIPFPOINT;
  caps.TextureCaps = D3DPTEXTURECAPS_POW2 | D3DPTEXTURECAPS_SQUAREONLY;
  caps.DevCaps = D3DDEVCAPS_SEPARATETEXTUREMEMORIES | D3DDEVCAPS_HWTRANSFORMANDLIGHT;
  // A light limit of 0 is read as 256. Further down, 8 is kept as it is, and 0xFFFFFFFF also
  // becomes 256.
  caps.MaxActiveLights = 0;
  caps.MaxTextureWidth = 2048;
  caps.MaxTextureHeight = 1024;
  // 0x104 is 260, and its low byte gives the 4 expected below.
  caps.MaxTextureBlendStages = 0x104;  // only the low byte counts
  caps.MaxSimultaneousTextures = 1;
  caps.PixelShaderVersion = 0xFFFF0101;
  caps.VertexShaderVersion = 0xFFFE0101;
  caps.StencilCaps = D3DSTENCILCAPS_INCR | D3DSTENCILCAPS_DECRSAT;
  KX_FindD3DCapabilities();
  // Table fog stays off although the capabilities offer it, while vertex fog is taken.
  EXPECT_EQ(KX_Globals.CanFogTable, 0);
  EXPECT_EQ(KX_Globals.CanFogVertex, 1);
  EXPECT_EQ(KX_Globals.CanAlphaBlend, 1);
  EXPECT_EQ(KX_Globals.CanBilinear, 1);
  EXPECT_EQ(KX_Globals.CanMipLinear, 0);
  EXPECT_EQ(KX_Globals.CanMipPoint, 1);
  EXPECT_EQ(KX_Globals.CanWBuffer, 1);
  EXPECT_EQ(KX_Globals.HardwareTnL, 1);
  // The version words are kept whole, with their high marker bits, so as signed values they are
  // negative and must not be compared as plain version numbers.
  EXPECT_EQ(KX_Globals.PixelShaderVersion, int32_t(0xFFFF0101));
  EXPECT_EQ(KX_Globals.VertexShaderVersion, int32_t(0xFFFE0101));
  EXPECT_EQ(KX_Settings.MaxActiveLights, 256);
  EXPECT_EQ(KX_Settings.MaxTextureWidth, 2048);
  EXPECT_EQ(KX_Settings.MaxTextureHeight, 1024);
  EXPECT_EQ(KX_Settings.Pow2TexturesOnly, 1);
  EXPECT_EQ(KX_Settings.SquareTexturesOnly, 1);
  EXPECT_EQ(KX_Settings.ProjectedTextures, 0);
  EXPECT_EQ(KX_Settings.MaxBlendStages, 4);
  EXPECT_EQ(KX_Settings.MaxSimultaneousTextures, 1);
  // Set because the device takes just one texture at a time.
  EXPECT_EQ(KX_Settings.SingleTextureOnly, 1);
  EXPECT_EQ(KX_Settings.SeparateTextureMemory, 1);
  // Stencil increment and decrement operations give level 8. The increment and decrement choices
  // need not match: here one wraps and the other saturates.
  EXPECT_EQ(KX_Settings.StencilLevel, 8);
  EXPECT_EQ(KX_Settings.StencilIncrementOp, int32_t(D3DSTENCILOP_INCR));
  EXPECT_EQ(KX_Settings.StencilDecrementOp, int32_t(D3DSTENCILOP_DECRSAT));

  // Set-when flags are never cleared; the others follow the caps.
  caps = D3DCAPS8{};
  caps.MaxActiveLights = 8;
  caps.MaxSimultaneousTextures = 4;
  caps.TextureCaps = D3DPTEXTURECAPS_PROJECTED;
  caps.StencilCaps = D3DSTENCILCAPS_INCRSAT | D3DSTENCILCAPS_DECR;
  KX_FindD3DCapabilities();
  EXPECT_EQ(KX_Globals.CanFogVertex, 1);
  EXPECT_EQ(KX_Globals.CanAlphaBlend, 1);
  EXPECT_EQ(KX_Globals.CanBilinear, 1);
  // The device now takes four textures at once, but the flag from the first call stays.
  EXPECT_EQ(KX_Settings.SingleTextureOnly, 1);
  EXPECT_EQ(KX_Globals.CanWBuffer, 0);
  EXPECT_EQ(KX_Globals.CanMipPoint, 0);
  EXPECT_EQ(KX_Globals.HardwareTnL, 0);
  EXPECT_EQ(KX_Settings.MaxActiveLights, 8);
  EXPECT_EQ(KX_Settings.Pow2TexturesOnly, 0);
  EXPECT_EQ(KX_Settings.ProjectedTextures, 1);
  EXPECT_EQ(KX_Settings.SeparateTextureMemory, 0);
  EXPECT_EQ(KX_Settings.StencilIncrementOp, int32_t(D3DSTENCILOP_INCRSAT));
  EXPECT_EQ(KX_Settings.StencilDecrementOp, int32_t(D3DSTENCILOP_DECR));

  // Without stencil operations the level is 1 and the operations stay.
  caps.StencilCaps = D3DSTENCILCAPS_KEEP | D3DSTENCILCAPS_ZERO;
  caps.MaxActiveLights = 0xFFFFFFFF;
  KX_FindD3DCapabilities();
  EXPECT_EQ(KX_Settings.MaxActiveLights, 256);
  EXPECT_EQ(KX_Settings.StencilLevel, 1);
  // The level drops to 1, but the increment operation found by the second call is left in place,
  // so the level has to be checked before the operation is used.
  EXPECT_EQ(KX_Settings.StencilIncrementOp, int32_t(D3DSTENCILOP_INCRSAT));
}

TEST_F(DeviceSetMode, CapabilitiesAreLoggedInOrder) {
  KX_Settings.Windowed = 1;
  KX_Settings.LogEnabled = 1;
  Start();
  // Start has already written lines of its own. Removing them makes the first line of the log the
  // first one this call writes.
  std::remove("kx.log");
  KX_FindD3DCapabilities();
  const char* names[] = {"Device Caps:", "FogTable: ", "FogVertex: ", "AlphaBlend: ", "AlphaStippled: ",
                         "BilinearFilter: ", "DDRAWHasAGP: ", "HasAGPTextures: ", "WBuffer: ",
                         "MaxTextureWidth: ", "MaxTextureHeight: ", "SquareTexture: ", "Pow2Textures: ",
                         "MaxBlendStages: ", "MaxSimultaneous: ", "SeparateTextureMemory: "};
  const auto lines = LogLines();
  // The count must match before the loop, which would otherwise read past the end of the names.
  ASSERT_EQ(lines.size(), std::size(names));
  // Searching backwards from position 0 can match only at the start of the line, so this tests the
  // label and leaves the value after it open.
  for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i].rfind(names[i], 0), 0u) << lines[i];
}

TEST_F(DeviceSetMode, FailedCreationIsFatalAndLeavesNoDevice) {
  KX_Settings.Windowed = 1;
  Start();
  // Changed only after Start, so that detection succeeds and the failure comes from creating the
  // device.
  KX_Globals.Devices[KX_Globals.CurrentDevice].DeviceType = 77;  // no such device type
  EXPECT_EQ(KX_SetMode(640, 480, 60), 0);
  bool creation = false;
  // The title is accepted anywhere in the list, as the handler returns and other fatal errors may
  // be recorded around it.
  for (const auto& f : Fatals()) creation |= f.title == "CreateDevice Failed";
  EXPECT_TRUE(creation);
  // After the failure both globals must be null, so code that tests them does not use a device
  // that was never made.
  EXPECT_EQ(KX_Globals.Device, nullptr);
  EXPECT_EQ(KX_Globals.BackBuffer, nullptr);
}

}  // namespace
