/*
 * Exercises the Windows calls the platform layer stands in for: loading modules and looking up
 * their entry points, file names, tick counts, debug output and message boxes. A Windows call is
 * made first, then its result is checked directly or through the layer's own test hooks. Much of
 * the state is process-wide, such as registered modules, the current clock and environment
 * variables, so tests that switch the clock or set a variable switch back before they end.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <string>

#include "kxp/clock_test.h"
#include "kxp/debug_test.h"
#include "kxp/modules.h"
#include "kxp/modules_test.h"
#include "kxp/program.h"
#include "kxp/window_test.h"

HMODULE g_attachedModule = nullptr;
// Starts at a value that is none of the DLL_ reasons (0 to 3), so an entry point that never ran
// cannot pass for DLL_PROCESS_ATTACH.
DWORD g_attachReason = 99;

// Only records its arguments, for the first module test to compare; returning TRUE reports a
// successful attach.
BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
  g_attachedModule = module;
  g_attachReason = reason;
  return TRUE;
}

KXP_DLL_ENTRY("KxTestLib.dll")

namespace {

int Answer() { return 42; }

TEST(Modules, LibraryEntryPointRunsAtLoad) {
  // Nothing in this test loads the library, so the entry point must have run before the test body
  // starts.
  EXPECT_EQ(g_attachReason, DWORD(DLL_PROCESS_ATTACH));
  ASSERT_NE(g_attachedModule, nullptr);
  EXPECT_EQ(g_attachedModule, GetModuleHandleA("kxtestlib.dll"));
  char buf[MAX_PATH];
  ASSERT_GT(GetModuleFileNameA(g_attachedModule, buf, sizeof(buf)), 0u);
  EXPECT_NE(std::string(buf).find("\\KxTestLib.dll"), std::string::npos);
}

TEST(Modules, NamesMatchWithoutRegardToCase) {
  kxp::RegisterModule("kxtest.dll", {{"Answer", reinterpret_cast<FARPROC>(&Answer)}});
  for (const char* name : {"kxtest.dll", "KXTEST.DLL", "KxTest", "C:\\Windows\\System32\\kxtest.dll"}) {
    HMODULE m = LoadLibraryA(name);
    ASSERT_NE(m, nullptr) << name;
    FARPROC p = GetProcAddress(m, "Answer");
    ASSERT_NE(p, nullptr);
    // The pointer is cast back to Answer's real type before the call, as calling it through
    // FARPROC's signature would be undefined.
    EXPECT_EQ(reinterpret_cast<int (*)()>(p)(), 42);
    EXPECT_EQ(GetProcAddress(m, "answer"), nullptr);  // entry points keep their case
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PROC_NOT_FOUND));
    EXPECT_TRUE(FreeLibrary(m));
  }
  EXPECT_EQ(LoadLibraryA("nosuch.dll"), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_MOD_NOT_FOUND));
}

TEST(Modules, ProbeComponentsArePresent) {
  for (const char* name : {"DDRAW.DLL", "DINPUT.DLL", "dpnhpast.dll"}) {
    HMODULE m = LoadLibraryA(name);
    EXPECT_NE(m, nullptr) << name;
    if (m) FreeLibrary(m);
  }
  HMODULE dd = LoadLibraryA("DDRAW.DLL");
  ASSERT_NE(dd, nullptr);
  EXPECT_NE(GetProcAddress(dd, "DirectDrawCreate"), nullptr);
  EXPECT_NE(GetProcAddress(dd, "DirectDrawCreateEx"), nullptr);
  HMODULE di = LoadLibraryA("DINPUT.DLL");
  ASSERT_NE(di, nullptr);
  EXPECT_NE(GetProcAddress(di, "DirectInputCreateA"), nullptr);
}

TEST(Modules, TestCanMakeAComponentMissing) {
  kxp::RegisterModule("kxtest.dll", {{"Answer", reinterpret_cast<FARPROC>(&Answer)}});
  // The switch ignores case too: the name is hidden in capitals, then probed without its extension
  // and restored in lower case.
  kxp::SetModuleMissing("KXTEST.DLL", true);
  EXPECT_EQ(LoadLibraryA("kxtest.dll"), nullptr);
  EXPECT_FALSE(kxp::ModuleAvailable("kxtest"));
  kxp::SetModuleMissing("kxtest.dll", false);
  EXPECT_NE(LoadLibraryA("kxtest.dll"), nullptr);
  // The variable holds a list parted by semicolons, with a space and other capitals here to show
  // that neither matters. It is set while the process runs, so it must take effect on the next
  // load.
  setenv("KXP_MISSING_MODULES", "other.dll; KxTest.dll", 1);
  EXPECT_EQ(LoadLibraryA("kxtest.dll"), nullptr);
  unsetenv("KXP_MISSING_MODULES");
}

TEST(Modules, FileNamesAreWindowsShaped) {
  char buf[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, buf, sizeof(buf));
  // More than three characters are required before the drive prefix is cut from the buffer below.
  ASSERT_GT(n, 3u);
  EXPECT_EQ(std::string(buf, 3), "C:\\");
  EXPECT_EQ(std::string(buf).find('/'), std::string::npos);
  // Cut at the last backslash, the program's folder resolves to the real one.
  std::string folder(buf, std::string(buf).rfind('\\'));
  std::string native = kxp::ResolvePath(folder.c_str());
  std::string self = kxp::ProgramPath();
  EXPECT_EQ(native, self.substr(0, self.rfind('/')));
  // A small buffer is filled and terminated, never overrun.
  char small[8];
  // A cut name returns the buffer's size, not the length needed: 8 here, for 7 characters and the
  // terminator.
  EXPECT_EQ(GetModuleFileNameA(nullptr, small, sizeof(small)), DWORD(sizeof(small)));
  EXPECT_EQ(small[7], 0);
  HMODULE engine = kxp::LibraryModule("Kexel.dll");
  n = GetModuleFileNameA(engine, buf, sizeof(buf));
  EXPECT_EQ(std::string(buf), folder + "\\Kexel.dll");
}

TEST(Clock, TestClockStandsStillAndSleepAdvancesIt) {
  kxp::UseTestClock(1000);
  EXPECT_EQ(GetTickCount(), 1000u);
  EXPECT_EQ(timeGetTime(), 1000u);
  Sleep(250);
  EXPECT_EQ(GetTickCount(), 1250u);
  kxp::AdvanceTestClock(50);
  LARGE_INTEGER f, c;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&c);
  // Dividing the frequency by 1000 gives counts per millisecond, so the counter reads 1000 + 250 +
  // 50 = 1300 ms, in step with the tick count.
  EXPECT_EQ(c.QuadPart / (f.QuadPart / 1000), 1300);
  Sleep(100000);  // returns at once
  EXPECT_EQ(GetTickCount(), 101300u);
  // Back on the system clock, time goes on from there.
  kxp::UseSystemClock();
  EXPECT_GE(GetTickCount(), 101300u);
}

// Tick counts start as Windows' do some time after boot, so "now" minus a
// short delay never wraps; a fresh process shows where the count starts.
TEST(Clock, TicksStartAtABootLikeOffset) {
  // This style runs the test binary again for the child, which therefore starts with an untouched
  // clock; a plain fork would inherit whatever earlier tests did to it.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::exit(GetTickCount() >= kxp::kBootTickOffsetMs ? 0 : 1), ::testing::ExitedWithCode(0), "");
  // Without an argument the test clock starts at the same offset.
  kxp::UseTestClock();
  EXPECT_EQ(GetTickCount(), kxp::kBootTickOffsetMs);
  kxp::UseSystemClock();
}

// Only the tests' switch puts the layer in test mode; CI alone does not.
TEST(Program, UnderTestFollowsTheTestSwitchAlone) {
  // The values are copied because setenv may invalidate what getenv returned; savedCi is
  // afterwards only tested for null.
  const std::string saved = std::getenv("KXP_TEST") ? std::getenv("KXP_TEST") : "";
  const char* savedCi = std::getenv("CI");
  const std::string ci = savedCi ? savedCi : "";
  struct Case {
    const char *test, *ci;
    bool under;
  } cases[] = {{"1", nullptr, true}, {"0", "1", false}, {nullptr, "true", false}, {"", "1", false}};
  for (const Case& c : cases) {
    // A null entry removes the variable, while an empty string leaves it set but empty; both must
    // count as not under test.
    c.test ? setenv("KXP_TEST", c.test, 1) : unsetenv("KXP_TEST");
    c.ci ? setenv("CI", c.ci, 1) : unsetenv("CI");
    EXPECT_EQ(kxp::UnderTest(), c.under) << (c.test ? c.test : "unset") << " / " << (c.ci ? c.ci : "unset");
  }
  saved.empty() ? unsetenv("KXP_TEST") : setenv("KXP_TEST", saved.c_str(), 1);
  savedCi ? setenv("CI", ci.c_str(), 1) : unsetenv("CI");
}

TEST(Clock, SystemClockAdvances) {
  DWORD a = GetTickCount();
  Sleep(20);
  // Unsigned subtraction stays right even if the count wraps between the readings, and 15 of the
  // 20 ms leaves room for coarse ticks.
  EXPECT_GE(GetTickCount() - a, 15u);
}

TEST(DebugChannel, OutputDebugStringIsReadableAndApart) {
  kxp::ClearDebugOutput();
  OutputDebugStringA("Couldn't LoadLibrary DDraw\r\n");
  OutputDebugStringA(nullptr);
  OutputDebugStringA("second");
  // The pieces are joined with nothing between them, and the null call adds nothing.
  EXPECT_EQ(kxp::DebugOutput(), "Couldn't LoadLibrary DDraw\r\nsecond");
}

TEST(MessageBoxes, HeadlessWritesToStderrAndReturnsTheDefaultButton) {
  struct Case {
    UINT type;
    int want;
  } cases[] = {
      {MB_OK | MB_ICONSTOP | MB_SYSTEMMODAL, IDOK},
      {MB_YESNO, IDYES},
      {MB_YESNO | MB_DEFBUTTON2, IDNO},
      {MB_OKCANCEL | MB_DEFBUTTON3, IDOK},  // no third button: the first
      {MB_RETRYCANCEL | MB_DEFBUTTON2, IDCANCEL},
  };
  for (const Case& c : cases) {
    // Captured anew for each case, so the text of one box cannot satisfy the checks of the next.
    testing::internal::CaptureStderr();
    int r = MessageBoxA(nullptr, "Tale of Varn", "Game initialization failed", c.type);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(r, c.want);
    EXPECT_NE(err.find("Game initialization failed"), std::string::npos);
    EXPECT_NE(err.find("Tale of Varn"), std::string::npos);
  }
  ASSERT_EQ(kxp::MessageBoxes().size(), 5u);
  EXPECT_EQ(kxp::MessageBoxes()[0].caption, "Game initialization failed");
  EXPECT_EQ(kxp::MessageBoxes()[0].type, UINT(MB_OK | MB_ICONSTOP | MB_SYSTEMMODAL));
  testing::internal::CaptureStderr();
  EXPECT_EQ(MessageBoxA(nullptr, nullptr, nullptr, MB_OK), IDOK);  // Windows' caption "Error"
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Error"), std::string::npos);
}

}  // namespace
