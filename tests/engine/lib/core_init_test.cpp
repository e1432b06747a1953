// Engine start-up and shut-down on the platform layer's stand-in components.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <kxp/debug_test.h>
#include <kxp/modules.h>
#include <kxp/modules_test.h>
#include <kxp/paths.h>
#include <kxp/window_test.h>

#include "KX_Globals.h"
#include "KX_Init.h"
#include "KX_InitInternal.h"
#include "KX_Log.h"
#include "KX_Memory.h"
#include "core_fixture.h"
#include "long_folder.h"

using InitTest = CoreTest;

namespace {
// The static object gives the same address on each call, so tests can set the window with one call
// and compare against another. It is an address to compare, with no real window behind it.
HWND FakeWindow() {
  static HWND__ w;
  return &w;
}
}  // namespace

using CoreInit = InitTest;

// Nothing in this case starts the engine, so the module handle has to be recorded before
// KX_Initialize is called.
TEST_F(CoreInit, LibraryLoadRecordsTheModule) { EXPECT_NE(KX_Globals.Module, nullptr); }

TEST_F(CoreInit, SetWindowIgnoresItsSecondArgument) {
  KX_SetWindow(FakeWindow(), 12345);
  EXPECT_EQ(KX_Globals.GameWindow, FakeWindow());
}

// The fields are first given values that differ from the expected ones, so a pass shows a real
// reset: FrameNumber goes from 99 to 0 and PolygonSortMode from 9 to 1. The window, AppActive and
// Use32BitColour are set the same way but must come through unchanged.
TEST_F(CoreInit, InitializeResetsTheGlobalsButKeepsWindowAndActivity) {
  HMODULE module = KX_Globals.Module;
  KX_SetWindow(FakeWindow(), 0);
  KX_Globals.AppActive = 1;
  KX_Globals.FrameNumber = 99;
  KX_Globals.DebugFlags = 6;
  KX_Settings.Windowed = 0;
  KX_Settings.Use32BitColour = 1;
  KX_Settings.FatalMissingTexture = 1;
  KX_Settings.PolygonSortMode = 9;

  // The argument is the vertex limit, which sizes the element buffer and the sort arrays checked
  // below.
  KX_Initialize(5000);
  EXPECT_EQ(KX_Globals.GameWindow, FakeWindow());
  EXPECT_EQ(KX_Globals.AppActive, 1);
  EXPECT_EQ(KX_Globals.Module, module);
  EXPECT_EQ(KX_Globals.FrameNumber, 0);
  EXPECT_EQ(KX_Globals.DebugFlags, 0);
  EXPECT_EQ(KX_Globals.LastMethodState, -1);
  EXPECT_EQ(KX_Globals.ConstantInvZ, 1.0f);
  EXPECT_EQ(KX_Globals.Version, 4.5f);
  EXPECT_EQ(KX_Globals.LODLevel, 1.0f);
  EXPECT_EQ(KX_Globals.ProgressiveMeshEnabled, 1);
  // Indices 0, 5, 10 and 15 are the diagonal of a 4 x 4 matrix, so this expects the identity.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(KX_Globals.SceneMatrix[i], (i % 5 == 0) ? 1.0f : 0.0f) << i;
  EXPECT_EQ(KX_Globals.ElementBufferSize, 5000);
  ASSERT_NE(KX_Globals.ElementBuffer, nullptr);
  // ASSERT rather than EXPECT, because the writes below go through these pointers and must not run
  // on a null one.
  for (auto* a : KX_Globals.SortArrays) ASSERT_NE(a, nullptr);
  // Index 4999 is the last element for a limit of 5000, so a buffer even one element short would
  // be overrun here.
  KX_Globals.SortArrays[3][4999] = 1;  // each holds the vertex limit
  KX_Globals.ElementBuffer[4999] = 1;
  EXPECT_EQ(KX_Settings.PolygonSortMode, 1);
  EXPECT_EQ(KX_Settings.LoadTexturePalette, 1);
  EXPECT_EQ(KX_Settings.FatalMissingTexture, 0);
  EXPECT_EQ(KX_Settings.Use32BitColour, 1);  // the caller's choice stays
  EXPECT_NE(KX_Globals.D3D, nullptr);
  EXPECT_GE(KX_Globals.NumAdapters, 1);
  EXPECT_GE(KX_Globals.NumDevices, 1);

  // A second start resets again, but for the rendering methods' tables: the
  // methods are registered once a run, and a translucent method left with no
  // pass after a restart would draw nothing.
  KX_Globals.AppActive = 0;
  KX_Globals.LastMethodState = 5;
  KX_Globals.ConstantInvZ = 3.0f;
  // The copy is taken before the marks are made and put back at the end, so that the marked
  // entries do not leak into later cases in this process.
  const KX_MethodTables methods = KX_Globals.MethodTables;
  KX_Globals.MethodTables.Translucent[69] = 1;
  KX_Globals.MethodTables.PassCount[69] = 1;
  KX_Globals.MethodTables.PassFlag[120] = 2;
  KX_ShutDown();
  KX_Initialize(100);
  EXPECT_EQ(KX_Globals.GameWindow, FakeWindow());
  // AppActive was 1 across the first start and is 0 across this one, which tells a kept value from
  // one that the start always sets.
  EXPECT_EQ(KX_Globals.AppActive, 0);
  EXPECT_EQ(KX_Globals.LastMethodState, -1);
  EXPECT_EQ(KX_Globals.ConstantInvZ, 1.0f);
  EXPECT_EQ(KX_Globals.MethodTables.Translucent[69], 1);
  EXPECT_EQ(KX_Globals.MethodTables.PassCount[69], 1);
  EXPECT_EQ(KX_Globals.MethodTables.PassFlag[120], 2);
  KX_Globals.MethodTables = methods;
  KX_ShutDown();
}

// Goes through the start in order: KX_Initialize, then device detection, then KX_InitializeD3D.
// The last step changes settings that the first one made: PolygonSortMode is 1 after KX_Initialize
// and 3 here.
TEST_F(CoreInit, StartAndStopWithoutLoggingWriteNoLog) {
  KX_SetWindow(FakeWindow(), 0);
  KX_Initialize(5000);
  ASSERT_EQ(KX_DetectD3D(), 6);
  KX_InitializeD3D();
  EXPECT_EQ(KX_Settings.PolygonSortMode, 3);
  EXPECT_EQ(KX_Settings.ConvertKXOColours, 1);
  EXPECT_EQ(KX_Settings.ScaledLightStrength, 1);
  EXPECT_FLOAT_EQ(KX_Settings.TexCoordMin, 0.01f);
  EXPECT_FLOAT_EQ(KX_Settings.TexCoordMax, 0.99f);
  EXPECT_NE(KX_Globals.TransformedVertices, nullptr);
  // The shut-down has to cope with a null Device while still releasing the Direct3D object and the
  // buffers. It also nulls their pointers, which is what lets the second call below find nothing
  // left to free.
  KX_ShutDown();  // no device was ever made
  EXPECT_EQ(KX_Globals.D3D, nullptr);
  EXPECT_EQ(KX_Globals.Device, nullptr);
  EXPECT_EQ(KX_Globals.TransformedVertices, nullptr);
  EXPECT_EQ(KX_Globals.ElementBuffer, nullptr);
  EXPECT_FALSE(Exists("kx.log"));
  // Shutting down twice is harmless.
  KX_ShutDown();
}

// LogEnabled is set before the start and has to survive the reset of the settings in
// KX_Initialize, because the shut-down lines are expected as well. The 801 in the version line is
// the hexadecimal 0x801 that GetDXVersion returns.
TEST_F(CoreInit, LoggedStartAndStop) {
  KX_Settings.LogEnabled = 1;
  KX_Initialize(10);
  KX_DetectD3D();
  KX_ShutDown();
  EXPECT_TRUE(LogHas("DirectX version 801"));
  EXPECT_TRUE(LogHas("D3D Device OK 0"));
  EXPECT_TRUE(LogHas("  Device Name: HAL"));
  EXPECT_TRUE(LogHas("suitable device(s) found"));
  EXPECT_TRUE(LogHas("Shutting down D3D"));
  EXPECT_TRUE(LogHas("Done shutdown  D3D"));
}

// Tracking is switched on before the start, and the block is deliberately never freed. The report
// counts 41 bytes for a request of 33, so the total includes 8 more bytes per block, while the
// block's own line shows the 33 asked for. A count of exactly one leak also means that the engine
// released its own tracked blocks before reporting.
TEST_F(CoreInit, LeakReportAtShutDownWithMemoryTracking) {
  DebugMemory = 1;
  KX_Initialize(10);
  void* kept = _KX_malloc(33, "game.cpp", 12);
  ASSERT_NE(kept, nullptr);
  KX_ShutDown();
  EXPECT_TRUE(LogHas("Memory Log file initialized....."));
  EXPECT_TRUE(LogHas("1 memory leak(s) detected using 41 bytes"));
  EXPECT_TRUE(LogHas("Size:33 Owner:game.cpp (L12)"));
  EXPECT_FALSE(LogHas("Shutting down D3D"));  // LogEnabled is still 0
}

// Each row takes away at most one module and expects the version reached before the probe failed
// on it, with one line of debug output naming the failure. Without dmusic.dll, for example, the
// result stays at 0x600, and with nothing taken away it reaches 0x801 and prints nothing.
TEST_F(CoreInit, VersionProbe) {
  struct Case {
    const char* missing;
    int32_t version;
    const char* text;
  } cases[] = {
      {nullptr, 0x801, ""},
      {"DDRAW.DLL", 0, "Couldn't LoadLibrary DDraw\r\n"},
      {"DINPUT.DLL", 0x200, "Couldn't LoadLibrary DInput\r\n"},
      {"dmusic.dll", 0x600, "Couldn't create CLSID_DirectMusic\r\n"},
      {"D3D8.DLL", 0x700, "Couldn't LoadLibrary D3D8.DLL\r\n"},
      {"dpnhpast.dll", 0x800, "Couldn't LoadLibrary dpnhpast.dll\r\n"},
  };
  for (const auto& c : cases) {
    // Both records are cleared on each turn; otherwise the module removed by the previous row
    // would end the probe early, and its message would be compared again.
    kxp::ClearMissingModules();
    kxp::ClearDebugOutput();
    if (c.missing) kxp::SetModuleMissing(c.missing, true);
    EXPECT_EQ(GetDXVersion(), c.version) << (c.missing ? c.missing : "none");
    EXPECT_EQ(kxp::DebugOutput(), c.text);
  }
  // The last row leaves a module marked as absent, which would affect later cases.
  kxp::ClearMissingModules();
}

// Run at the exit of a death test's child: the boxes it showed, one line
// each, with "web address" added when a text points the user to one.
static void PrintBoxesAtExit() {
  for (const auto& box : kxp::MessageBoxes()) {
    bool address = box.text.find("http") != std::string::npos || box.text.find("www.") != std::string::npos;
    // The output goes to stderr because that is the stream a death test matches its pattern
    // against.
    std::fprintf(stderr, "box [%s] [%s] %s type %x\n", box.caption.c_str(), box.text.c_str(),
                 address ? "web address" : "no address", box.type);
  }
}

// Without dpnhpast.dll the probe gives 0x800, below the 0x801 of a full set. The exit status keeps
// just the low eight bits, so an exit with -1 is seen here as 255.
TEST_F(CoreInit, OldDirectXShowsTheNeutralBoxAndEndsWithMinusOne) {
  kxp::SetModuleMissing("dpnhpast.dll", true);
  const UINT type = MB_OK | MB_ICONSTOP | MB_SYSTEMMODAL | MB_SETFOREGROUND;
  char expected[160];
  // This is a regular expression, so the literal brackets and dots are escaped. Each [^]]* accepts
  // other words around the required phrase but cannot run past the closing bracket of the box
  // text. The type is printed with %x to match the format used by PrintBoxesAtExit.
  std::snprintf(expected, sizeof expected,
                "box \\[DirectX 8\\.1 not installed\\] \\[[^]]*multimedia components, version 8\\.1 or "
                "later[^]]*\\] no address type %x",
                type);
  // The exit function is registered inside the statement, so it belongs to the child process, and
  // before KX_Initialize, which does not return there.
  EXPECT_EXIT(
      {
        std::atexit(PrintBoxesAtExit);
        KX_Initialize(5000);
      },
      ::testing::ExitedWithCode(255), expected);
}

// With the library itself absent, KX_InitD3D ends the process. When the library loads but creates
// no interface, it returns 0 instead, as NoDirect3DStopsTheStartWithAMessage shows.
TEST_F(CoreInit, MissingDirect3DLibraryEndsWithOne) {
  kxp::SetModuleMissing("d3d8.dll", true);
  EXPECT_EXIT(KX_InitD3D(), ::testing::ExitedWithCode(1), "");
}

// Drives are numbered from 1 for A, so C gives 67 - 64 = 3 and a lower-case d also gives 4. The
// stored folder loses its drive, the file name and the separator before it, and keeps the slashes
// as they were written.
TEST_F(CoreInit, InitPathWithDriveAndFolder) {
  KX_InitPath("C:\\games\\demo\\varn.exe");
  EXPECT_EQ(KX_GetStartDrive(), 3);
  EXPECT_STREQ(origpath, "\\games\\demo");
  KX_InitPath("d:/games/demo/varn.exe");
  EXPECT_EQ(KX_GetStartDrive(), 4);
  EXPECT_STREQ(origpath, "/games/demo");
  // The user folder is the current one.
  char cwd[MAX_PATH];
  GetCurrentDirectoryA(MAX_PATH, cwd);
  // Unlike origpath above, userpath keeps its drive letter, so it is compared with the whole
  // current folder.
  EXPECT_STREQ(userpath, cwd);
  EXPECT_EQ(KX_GetUserDrive(), toupper(cwd[0]) - 64);
}

// A name without a folder gives nothing to cut, so origpath takes the current folder whole, drive
// letter included.
TEST_F(CoreInit, InitPathWithABareNameTakesTheCurrentFolder) {
  char cwd[MAX_PATH];
  GetCurrentDirectoryA(MAX_PATH, cwd);
  KX_InitPath("varn.exe");
  EXPECT_STREQ(origpath, cwd);
  EXPECT_EQ(KX_GetStartDrive(), toupper(cwd[0]) - 64);
}

// The start folder comes from the program's path, and the user folder is whatever is current when
// KX_InitPath runs. The test then moves to a third folder, so that each switch has to change the
// current folder to pass.
TEST_F(CoreInit, GoStartAndUserPaths) {
  std::filesystem::create_directories(dir_ / "Game" / "Bin");
  std::filesystem::create_directories(dir_ / "User");
  std::string exe = kxp::ToWindowsPath((dir_ / "Game" / "Bin").string()) + "\\Varn.exe";
  std::filesystem::current_path(dir_ / "User");
  // The name is absolute because the current folder changes several times before the file is read.
  KX_SetDebugFile((dir_ / "debug.txt").string().c_str(), 2);
  KX_InitPath(exe.c_str());
  std::filesystem::current_path(dir_);
  KX_GoStartPath();
  EXPECT_EQ(std::filesystem::current_path(), dir_ / "Game" / "Bin");
  KX_GoUserPath();
  EXPECT_EQ(std::filesystem::current_path(), dir_ / "User");
  std::string log = ReadFile((dir_ / "debug.txt").string());
  EXPECT_NE(log.find("Start Path ("), std::string::npos);
  EXPECT_NE(log.find("User Path ("), std::string::npos);
  EXPECT_NE(log.find("Start Switched path ("), std::string::npos);
  EXPECT_NE(log.find("User Switched path ("), std::string::npos);
}

// Folders longer than the records' 256 characters: the records hold what
// fits them, and the engine goes back to the whole folders; a record a
// caller writes itself is still obeyed.
TEST_F(CoreInit, StartAndUserFoldersOfAnyLengthAreGoneBackToWhole) {
  namespace fs = std::filesystem;
  for (std::size_t length : {300u, 1000u, 4000u}) {
    SCOPED_TRACE(length);
    const fs::path game = kxtest::MakeLongFolder(dir_ / "game", length);
    const fs::path user = kxtest::MakeLongFolder(dir_ / "user", length);
    fs::current_path(user);
    const std::string folder = kxp::ToWindowsPath(game.string());
    KX_InitPath((folder + "\\Varn.exe").c_str());
    // Skipping two characters drops the drive and its colon. The length leaves room for the
    // terminating zero, so a record of 256 characters holds the first 255 of the folder.
    EXPECT_EQ(std::string(origpath), folder.substr(2, sizeof origpath - 1));  // after the drive
    EXPECT_EQ(KX_GetStartDrive(), 3);
    fs::current_path(dir_);
    KX_GoStartPath();
    EXPECT_EQ(fs::current_path(), game);
    KX_GoUserPath();
    EXPECT_EQ(fs::current_path(), user);
  }
  // The engine still remembers the whole game folder from the last turn of the loop. Writing the
  // record directly must override that, so KX_GoStartPath has to end in dir_ and not in the long
  // folder.
  std::snprintf(origpath, sizeof origpath, "%s", kxp::ToWindowsPath(dir_.string()).substr(2).c_str());
  KX_GoStartPath();
  EXPECT_EQ(fs::current_path(), dir_);
}

// --- Direct3D entry points a test puts in place of the stand-in's ---------

#include <d3d8.h>

namespace {

// Stands for a library that loads and exports its entry point but cannot create the interface.
IDirect3D8* WINAPI CreateNothing(UINT) { return nullptr; }

// Reports twelve adapters, each the stand-in's one adapter.
struct ManyAdapters final : IDirect3D8 {
  // Takes over the caller's reference to the real object and gives it up in Release, so the caller
  // must not release it separately.
  explicit ManyAdapters(IDirect3D8* real) : real(real) {}
  IDirect3D8* real;
  ULONG refs = 1;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  // The wrapped object is released before the wrapper deletes itself, because real is a member and
  // is gone afterwards. The final return uses a literal 0 for the same reason, since refs no
  // longer exists.
  ULONG STDMETHODCALLTYPE Release() override {
    if (--refs) return refs;
    real->Release();
    delete this;
    return 0;
  }
  HRESULT STDMETHODCALLTYPE RegisterSoftwareDevice(void* f) override { return real->RegisterSoftwareDevice(f); }
  UINT STDMETHODCALLTYPE GetAdapterCount() override { return 12; }
  // Here and in the methods below, the adapter index is dropped and 0 is passed on, so indices 1
  // to 11 get answers although the wrapped object has one adapter.
  HRESULT STDMETHODCALLTYPE GetAdapterIdentifier(UINT, DWORD f, D3DADAPTER_IDENTIFIER8* id) override {
    return real->GetAdapterIdentifier(0, f, id);
  }
  UINT STDMETHODCALLTYPE GetAdapterModeCount(UINT) override { return real->GetAdapterModeCount(0); }
  HRESULT STDMETHODCALLTYPE EnumAdapterModes(UINT, UINT m, D3DDISPLAYMODE* p) override {
    return real->EnumAdapterModes(0, m, p);
  }
  HRESULT STDMETHODCALLTYPE GetAdapterDisplayMode(UINT, D3DDISPLAYMODE* p) override {
    return real->GetAdapterDisplayMode(0, p);
  }
  HRESULT STDMETHODCALLTYPE CheckDeviceType(UINT, D3DDEVTYPE t, D3DFORMAT d, D3DFORMAT b, BOOL w) override {
    return real->CheckDeviceType(0, t, d, b, w);
  }
  HRESULT STDMETHODCALLTYPE CheckDeviceFormat(UINT, D3DDEVTYPE t, D3DFORMAT a, DWORD u, D3DRESOURCETYPE r,
                                              D3DFORMAT c) override {
    return real->CheckDeviceFormat(0, t, a, u, r, c);
  }
  HRESULT STDMETHODCALLTYPE CheckDeviceMultiSampleType(UINT, D3DDEVTYPE t, D3DFORMAT s, BOOL w,
                                                       D3DMULTISAMPLE_TYPE m) override {
    return real->CheckDeviceMultiSampleType(0, t, s, w, m);
  }
  HRESULT STDMETHODCALLTYPE CheckDepthStencilMatch(UINT, D3DDEVTYPE t, D3DFORMAT a, D3DFORMAT r,
                                                   D3DFORMAT d) override {
    return real->CheckDepthStencilMatch(0, t, a, r, d);
  }
  HRESULT STDMETHODCALLTYPE GetDeviceCaps(UINT, D3DDEVTYPE t, D3DCAPS8* c) override {
    return real->GetDeviceCaps(0, t, c);
  }
  HMONITOR STDMETHODCALLTYPE GetAdapterMonitor(UINT) override { return real->GetAdapterMonitor(0); }
  HRESULT STDMETHODCALLTYPE CreateDevice(UINT, D3DDEVTYPE t, HWND w, DWORD f, D3DPRESENT_PARAMETERS* p,
                                         IDirect3DDevice8** d) override {
    return real->CreateDevice(0, t, w, f, p, d);
  }
};

// Must be set before CreateMany is first called, since that function calls through it without a
// check.
FARPROC g_realCreate;
IDirect3D8* WINAPI CreateMany(UINT sdk) {
  auto create = reinterpret_cast<IDirect3D8*(WINAPI*)(UINT)>(g_realCreate);
  IDirect3D8* real = create(sdk);
  // A failed creation is passed on as null rather than wrapped, so callers still see the failure.
  return real ? new ManyAdapters(real) : nullptr;
}

// The handler is a plain function pointer and cannot capture anything, so it leaves the message in
// a global for the test to read.
std::string g_fatalText;
int32_t KeepFatal(const char* message, const char*) {
  g_fatalText = message;
  return 0;
}

}  // namespace

// The exit is tested first, while no handler is registered. Once KeepFatal is in place the fatal
// error returns, so KX_Initialize comes back with a null D3D, and detection and shut-down both
// have to cope with that.
TEST_F(CoreInit, NoDirect3DStopsTheStartWithAMessage) {
  kxp::RegisterModule("d3d8.dll", {{"Direct3DCreate8", reinterpret_cast<FARPROC>(&CreateNothing)}});
  EXPECT_EQ(KX_InitD3D(), 0);
  EXPECT_EXIT(KX_Initialize(10), ::testing::ExitedWithCode(1), "");
  // A registered handler hears of it and decides for itself.
  KX_RegisterErrorHandler(KeepFatal);
  KX_Initialize(10);
  EXPECT_FALSE(g_fatalText.empty());
  EXPECT_EQ(KX_Globals.D3D, nullptr);
  EXPECT_EQ(KX_DetectD3D(), 0);
  KX_ShutDown();
}

TEST_F(CoreInit, MoreThanTenAdaptersFillTheTableOnly) {
  HMODULE lib = LoadLibraryA("d3d8.dll");
  // The real entry point is looked up before the module is registered again. Afterwards the lookup
  // would find CreateMany, which would then call itself without end.
  g_realCreate = GetProcAddress(lib, "Direct3DCreate8");
  ASSERT_NE(g_realCreate, nullptr);
  kxp::RegisterModule("d3d8.dll", {{"Direct3DCreate8", reinterpret_cast<FARPROC>(&CreateMany)}});
  KX_Initialize(10);
  // Twelve adapters are reported and ten are kept. Index 9 is the last of those, and its non-zero
  // desktop width shows that it was really filled in.
  EXPECT_EQ(KX_Globals.NumAdapters, 10);
  EXPECT_NE(KX_Globals.Adapters[9].DesktopMode.Width, 0u);
  EXPECT_EQ(KX_DetectD3D(), 6);
  KX_ShutDown();
}
