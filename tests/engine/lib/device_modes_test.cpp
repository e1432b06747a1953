// The display-mode table and adapter choice, on the table itself.
#include "KX_D3D.h"
#include "KX_D3DInternal.h"
#include "KX_Globals.h"
#include "core_fixture.h"
#include "present.h"

using DeviceModes = CoreTest;

// Formats outside the listed ones must give 0 bits rather than fail. The last row tries values
// beside the accepted ones, such as 19, 31 and 66, as well as a negative and a very large one.
TEST_F(DeviceModes, FormatDepths) {
  struct Case {
    int32_t format, bits;
  } cases[] = {{20, 24}, {21, 32}, {22, 32}, {62, 32}, {65, 32}, {23, 16}, {26, 16}, {29, 16}, {30, 16},
               {40, 16}, {51, 16}, {60, 16}, {61, 16}, {27, 8},  {28, 8},  {41, 8},  {50, 8},  {52, 8},
               {0, 0},   {19, 0},  {31, 0},  {66, 0},  {-1, 0}, {827611204, 0}};
  for (const auto& c : cases) EXPECT_EQ(KX_FormatBits(c.format), c.bits) << c.format;
}

// Slots 0 to 254 take modes and slot 255 is kept for the end marker. Of the 300 modes offered, the
// first 255 stay and the last 45 are dropped without a log line.
TEST_F(DeviceModes, TableHoldsAtMost255ModesAndAlwaysEnds) {
  // An Index of -1 ends the table, so writing it to slot 0 empties the table whatever it held
  // before. Without it the adds would not be sure to start at slot 0.
  KX_Globals.DisplayModes[0].Index = -1;
  for (int i = 0; i < 300; ++i) KX_AddVideoMode(i, 640 + i, 480, 16, 23);
  EXPECT_EQ(KX_Globals.DisplayModes[254].Index, 254);
  EXPECT_EQ(KX_Globals.DisplayModes[254].Width, 640 + 254);
  EXPECT_EQ(KX_Globals.DisplayModes[255].Index, -1);
  EXPECT_FALSE(Exists("kx.log"));
}

TEST_F(DeviceModes, AddedModeIsLoggedWithLoggingOn) {
  KX_Settings.LogEnabled = 1;
  KX_Globals.DisplayModes[0].Index = -1;
  KX_AddVideoMode(3, 800, 600, 32, 22);
  EXPECT_EQ(KX_Globals.DisplayModes[0].Bits, 0x20);
  // Each add moves the end marker one slot on, so the table can be walked after any number of
  // adds.
  EXPECT_EQ(KX_Globals.DisplayModes[1].Index, -1);
  EXPECT_TRUE(LogHas("Add Mode Width: 800  Height 600  Bits: 32  Format: 22"));
}

// The areas are 480000, 307200, 414720, 480000 and 307200. The first pass swaps mode 1 with mode
// 0, and the second swaps mode 4 with mode 0, giving 1, 4, 2, 3, 0. The last two have equal areas,
// so they are not swapped back.
TEST_F(DeviceModes, SelectionSortByArea) {
  KX_Globals.DisplayModes[0].Index = -1;
  KX_AddVideoMode(0, 800, 600, 16, 23);
  KX_AddVideoMode(1, 640, 480, 16, 23);
  KX_AddVideoMode(2, 720, 576, 16, 23);
  KX_AddVideoMode(3, 600, 800, 16, 23);  // same area as 800 x 600
  KX_AddVideoMode(4, 640, 480, 32, 22);
  KX_SortDisplayModes();
  // A selection sort: the swap moved 800 x 600 behind 600 x 800.
  const int want[] = {1, 4, 2, 3, 0};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(KX_Globals.DisplayModes[i].Index, want[i]) << i;
  EXPECT_EQ(KX_Globals.DisplayModes[5].Index, -1);
}

// The upper limit is the adapter count itself, not the count less one: with one adapter, 5 becomes
// 1 and selects SecondAdapter, while 0 selects PrimaryAdapter.
TEST_F(DeviceModes, SetMonitorLimitsItsArgumentToTheAdapterCount) {
  KX_Globals.NumAdapters = 1;
  KX_Globals.PrimaryAdapter = 0;
  KX_Globals.SecondAdapter = 1;
  KX_SetMonitor(5);
  EXPECT_EQ(KX_Globals.CurrentAdapter, 1);
  KX_SetMonitor(0);
  EXPECT_EQ(KX_Globals.CurrentAdapter, 0);
  KX_Globals.NumAdapters = 0;
  KX_SetMonitor(5);  // limited to 0: the primary adapter
  EXPECT_EQ(KX_Globals.CurrentAdapter, 0);
}

TEST_F(DeviceModes, RegisteredChooserReplacesTheDefault) {
  // This holds only while no other chooser is registered, so the check comes before the
  // registration below.
  EXPECT_EQ(KX_DeviceSelectionCallback, &KX_DefaultDeviceSelection);
  auto chooser = [](int32_t* a, int32_t* b, int32_t* d) -> int32_t {
    *a = 0;
    *b = 0;
    *d = 0;
    return 0;
  };
  KX_DeviceSelectionProc proc = chooser;
  // The call returns the chooser just registered, not the one it replaced, so a caller who wants
  // the old one back must save it first.
  EXPECT_EQ(KX_RegisterDeviceSelectionCallback(proc), proc);
  EXPECT_EQ(KX_DeviceSelectionCallback, proc);
}

// --- On the Direct3D stand-in, with a known mode list ---------------------

#include <windows.h>

#include <kxp/d3d_test.h>
#include <kxp/window_test.h>

#include <string>

#include "KX_Init.h"
#include "KX_Log.h"

namespace {

D3DDISPLAYMODE Mode(UINT w, UINT h, UINT hz, D3DFORMAT f) { return D3DDISPLAYMODE{w, h, hz, f}; }

std::string g_modeFatal;
std::string g_modeTitle;
// The handler is a plain function pointer with no user data, so it leaves its strings in globals.
// It returns instead of ending the process, so the engine carries on after a fatal error and the
// test can look at the result.
int32_t RecordModeFatal(const char* message, const char* title) {
  g_modeFatal = message;
  g_modeTitle = title;
  return 0;
}

}  // namespace

using DeviceModesAdapters = CoreTest;

// A mode needs at least 640 x 400, and one with the size and format of an earlier mode is dropped
// whatever its refresh rate. Of the ten, modes 2 to 5 go and six stay. Index keeps the adapter's
// own mode number through the sort, so 7 comes first with the smallest area.
TEST_F(DeviceModesAdapters, ModesAreFilteredDeduplicatedAndSortedByArea) {
  kxp::d3dtest::SetDisplayModes({
      Mode(800, 600, 60, D3DFMT_R5G6B5),     // 0
      Mode(640, 480, 60, D3DFMT_R5G6B5),     // 1
      Mode(640, 480, 75, D3DFMT_R5G6B5),     // 2: refresh duplicate
      Mode(640, 480, 85, D3DFMT_R5G6B5),     // 3: refresh duplicate
      Mode(639, 480, 60, D3DFMT_R5G6B5),     // 4: too narrow
      Mode(800, 399, 60, D3DFMT_R5G6B5),     // 5: too low
      Mode(720, 576, 60, D3DFMT_R5G6B5),     // 6
      Mode(640, 400, 60, D3DFMT_R5G6B5),     // 7: just wide and high enough
      Mode(640, 480, 60, D3DFMT_X8R8G8B8),   // 8: another format, kept
      Mode(1024, 768, 60, D3DFMT_X8R8G8B8),  // 9
  });
  KX_Initialize(5000);
  ASSERT_EQ(KX_DetectD3D(), 6);
  EXPECT_EQ(KX_Globals.DetectOK, 6);
  struct Want {
    int32_t index, width, height, bits, format;
  } want[] = {
      {7, 640, 400, 16, D3DFMT_R5G6B5}, {1, 640, 480, 16, D3DFMT_R5G6B5},   {8, 640, 480, 32, D3DFMT_X8R8G8B8},
      {6, 720, 576, 16, D3DFMT_R5G6B5}, {0, 800, 600, 16, D3DFMT_R5G6B5}, {9, 1024, 768, 32, D3DFMT_X8R8G8B8},
  };
  int i = 0;
  for (const Want& w : want) {
    // The counter moves on before the checks, so a failure message counts rows from one, and after
    // the loop it points at the end marker in slot 6.
    const KX_DisplayMode& m = KX_Globals.DisplayModes[i++];
    EXPECT_EQ(m.Index, w.index) << i;
    EXPECT_EQ(m.Width, w.width) << i;
    EXPECT_EQ(m.Height, w.height) << i;
    EXPECT_EQ(m.Bits, w.bits) << i;
    EXPECT_EQ(m.Format, w.format) << i;
  }
  EXPECT_EQ(KX_Globals.DisplayModes[i].Index, -1);
  KX_ShutDown();
}

TEST_F(DeviceModesAdapters, DeviceRecordsAndCapabilities) {
  KX_Settings.LogEnabled = 1;
  KX_Initialize(10);
  ASSERT_EQ(KX_DetectD3D(), 6);
  ASSERT_EQ(KX_Globals.NumDevices, 2);
  EXPECT_STREQ(KX_Globals.Devices[0].Name, "HAL");
  EXPECT_EQ(KX_Globals.Devices[0].DeviceType, int32_t(D3DDEVTYPE_HAL));
  EXPECT_STREQ(KX_Globals.Devices[0].About, " ");
  EXPECT_EQ(KX_Globals.Devices[0].IsHardware, 1);
  EXPECT_EQ(KX_Globals.Devices[0].UsesZBuffer, 1);
  EXPECT_STREQ(KX_Globals.Devices[1].Name, "REF");
  EXPECT_EQ(KX_Globals.Devices[1].DeviceType, int32_t(D3DDEVTYPE_REF));
  EXPECT_EQ(KX_Globals.CanWindow, 1);
  EXPECT_NE(KX_Globals.Devices[0].Caps.MaxTextureWidth, 0u);  // the chosen device's caps
  EXPECT_TRUE(LogHas("File: KXHRDWRE"));
  EXPECT_TRUE(LogHas("Error: DD_OK"));
  EXPECT_TRUE(LogHas("Device can render to a window"));
  EXPECT_TRUE(LogHas("2 suitable device(s) found"));
  EXPECT_TRUE(LogHas("D3D Device OK 1"));
  EXPECT_TRUE(LogHas("  Device About: "));
  EXPECT_TRUE(LogHas("  Device Is Hardware: 1"));
  EXPECT_TRUE(LogHas("  Device uses Zbuffer: 1"));
  KX_ShutDown();
}

TEST_F(DeviceModesAdapters, ReferenceDeviceOnly) {
  // Starting from the current profile changes just these two capabilities. The changed profile
  // must be set before the engine starts and queries it.
  auto caps = kxp::d3dtest::CurrentCapsProfile();
  caps.halAvailable = false;
  caps.canRenderWindowed = false;
  kxp::d3dtest::SetCapsProfile(caps);
  KX_Initialize(10);
  // With no HAL device the reference device takes record 0, so the current device must be 0 to
  // point at a filled record.
  KX_Globals.CurrentDevice = 0;
  ASSERT_EQ(KX_DetectD3D(), 6);
  ASSERT_EQ(KX_Globals.NumDevices, 1);
  EXPECT_STREQ(KX_Globals.Devices[0].Name, "REF");
  EXPECT_EQ(KX_Globals.CanWindow, 0);
  KX_ShutDown();
}

// An adapter with an empty mode list simply yields no suitable device. Shutting down must still
// work after this failed detection.
TEST_F(DeviceModesAdapters, NoModeAtAllMeansNoUsableDevice) {
  kxp::d3dtest::SetDisplayModes({});
  KX_Settings.LogEnabled = 1;
  KX_Initialize(10);
  EXPECT_EQ(KX_DetectD3D(), 0);
  EXPECT_EQ(KX_Globals.DetectOK, 0);
  EXPECT_TRUE(LogHas("0 suitable device(s) found"));
  KX_ShutDown();
}

// Here modes exist but all fall below 640 x 400, which goes to the error handler.
TEST_F(DeviceModesAdapters, NoModeLargeEnoughIsFatal) {
  kxp::d3dtest::SetDisplayModes({Mode(320, 200, 60, D3DFMT_R5G6B5), Mode(512, 384, 60, D3DFMT_R5G6B5)});
  KX_RegisterErrorHandler(RecordModeFatal);
  KX_Initialize(10);
  EXPECT_EQ(KX_DetectD3D(), 0);  // the handler returned: still nothing to run on
  EXPECT_EQ(g_modeFatal, "No video modes found!  Try a different bit depth or device.");
  EXPECT_EQ(g_modeTitle, "EnumDisplaymodes");
  EXPECT_EQ(KX_Globals.DetectOK, 0);
  KX_ShutDown();
}

TEST_F(DeviceModesAdapters, WindowedChooserTakesTheDesktopDepth) {
  KX_RegisterErrorHandler(RecordModeFatal);
  KX_Settings.Windowed = 1;
  struct Case {
    int depth;
    int use32;
    bool fatal;
  } cases[] = {{16, 0, false}, {32, 1, false}, {24, 1, true}, {8, 1, true}};
  for (const Case& c : cases) {
    g_modeFatal.clear();
    kxp::SetDesktopDepth(c.depth);
    // Set to 1 in each round, so depth 16 must visibly turn it to 0, while the refused depths 24
    // and 8 must leave it as it was.
    KX_Settings.Use32BitColour = 1;
    KX_Initialize(10);
    EXPECT_EQ(KX_Settings.Use32BitColour, c.use32) << c.depth;
    EXPECT_EQ(g_modeFatal, c.fatal ? "Please set your desktop bit depth to 16 or 32 bit." : "") << c.depth;
    // The title is not cleared between rounds, so it is checked only where this round has written
    // it.
    if (c.fatal) {
      EXPECT_EQ(g_modeTitle, " ");
    }
    KX_ShutDown();
  }
  // Full screen leaves the caller's choice alone.
  KX_Settings.Windowed = 0;
  // Windowed mode would turn this 0 into 1 on a 32-bit desktop, so a 0 afterwards shows that the
  // depth was not taken over.
  KX_Settings.Use32BitColour = 0;
  kxp::SetDesktopDepth(32);
  KX_Initialize(10);
  EXPECT_EQ(KX_Settings.Use32BitColour, 0);
  KX_ShutDown();
}

TEST_F(DeviceModesAdapters, RegisteredChooserIsAskedAfterTheAdapterList) {
  // Static, because a lambda that captures nothing, as a function pointer needs, can still write
  // to it.
  static int32_t seenAdapters;
  KX_RegisterDeviceSelectionCallback([](int32_t* a, int32_t* b, int32_t* d) -> int32_t {
    seenAdapters = KX_Globals.NumAdapters;
    *a = 0;
    *b = 0;
    *d = 0;
    return 0;
  });
  KX_Initialize(10);
  EXPECT_EQ(seenAdapters, 1);
  EXPECT_EQ(KX_Globals.NumDevices, 0);  // the default chooser's scan did not run
  EXPECT_EQ(KX_Globals.CurrentAdapter, 0);
  EXPECT_EQ(KX_DetectD3D(), 6);
  KX_ShutDown();
}

TEST_F(DeviceModesAdapters, MonitorChoiceLoadsTheDeviceAndShutDownReleasesIt) {
  KX_Initialize(10);
  ASSERT_NE(KX_Globals.D3D, nullptr);
  D3DPRESENT_PARAMETERS pp = kxtest::WindowedPresent(64, 64, D3DFMT_UNKNOWN);
  IDirect3DDevice8* device = nullptr;
  ASSERT_EQ(KX_Globals.D3D->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp,
                                         &device),
            D3D_OK);
  // The device is put into the adapter record by hand, without KX_SetMode. The record now holds
  // the test's only reference, which is why the test never releases the device itself.
  KX_Globals.Adapters[0].Device = device;
  KX_Globals.Adapters[0].Viewport.Width = 64;
  // Choosing the monitor copies the device and viewport from its adapter record to the globals and
  // fetches the back buffer.
  KX_SetMonitor(0);
  EXPECT_EQ(KX_Globals.Device, device);
  EXPECT_EQ(KX_Globals.D3DViewport.Width, 64u);
  ASSERT_NE(KX_Globals.BackBuffer, nullptr);
  D3DSURFACE_DESC desc{};
  EXPECT_EQ(KX_D3D_GetSurfDesc(&desc, KX_Globals.BackBuffer), D3D_OK);
  EXPECT_EQ(desc.Width, 64u);
  KX_SetMonitor(0);  // the old back buffer is let go before the new one is fetched
  IDirect3DTexture8* texture = nullptr;
  ASSERT_EQ(device->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
  // Binding makes the device hold the texture as well. Stage 7 is the last of the eight, so
  // shut-down has to reach them all.
  device->SetTexture(7, texture);
  KX_ShutDown();
  EXPECT_EQ(KX_Globals.Device, nullptr);
  EXPECT_EQ(KX_Globals.BackBuffer, nullptr);
  EXPECT_EQ(KX_Globals.D3D, nullptr);
  EXPECT_EQ(KX_Globals.Adapters[0].Device, nullptr);
  EXPECT_EQ(texture->Release(), 0u);  // the device let go of it at shut-down
}
