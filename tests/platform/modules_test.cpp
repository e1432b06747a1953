// The registry of stand-in components behind LoadLibraryA and GetProcAddress,
// and a library's DllMain.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <string>

#include "kxp/modules.h"
#include "kxp/modules_test.h"
#include "kxp/program.h"

// DllMain leaves its arguments in these two globals for the first test to read. The reason starts
// at 99, outside the values 0 to 3 that Windows passes, so a call that never came cannot be
// mistaken for DLL_PROCESS_DETACH, which is 0.
HMODULE g_attachedModule = nullptr;
DWORD g_attachReason = 99;

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
  g_attachedModule = module;
  g_attachReason = reason;
  return TRUE;
}

KXP_DLL_ENTRY("KxTestLib.dll")

namespace {

int Answer() { return 42; }

// Nothing here loads KxTestLib.dll, so DllMain must have run before the test body. The lookup uses
// lower case, while the file name must keep the spelling given to KXP_DLL_ENTRY.
TEST(Modules, LibraryEntryPointRunsAtLoad) {
  EXPECT_EQ(g_attachReason, DWORD(DLL_PROCESS_ATTACH));
  ASSERT_NE(g_attachedModule, nullptr);
  EXPECT_EQ(g_attachedModule, GetModuleHandleA("kxtestlib.dll"));
  char buf[MAX_PATH];
  ASSERT_GT(GetModuleFileNameA(g_attachedModule, buf, sizeof(buf)), 0u);
  EXPECT_NE(std::string(buf).find("\\KxTestLib.dll"), std::string::npos);
}

TEST(Modules, NamesMatchWithoutRegardToCase) {
  kxp::RegisterModule("kxtest.dll", {{"Answer", reinterpret_cast<FARPROC>(&Answer)}});
  // One module must answer to lower case, upper case, a name without its extension and a full path
  // whose folder plays no part.
  for (const char* name : {"kxtest.dll", "KXTEST.DLL", "KxTest", "C:\\Windows\\System32\\kxtest.dll"}) {
    HMODULE m = LoadLibraryA(name);
    ASSERT_NE(m, nullptr) << name;
    FARPROC p = GetProcAddress(m, "Answer");
    ASSERT_NE(p, nullptr);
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
  // The mark is set under one spelling and cleared under another. It only hides the module: the
  // load after clearing succeeds without registering it again.
  kxp::SetModuleMissing("KXTEST.DLL", true);
  EXPECT_EQ(LoadLibraryA("kxtest.dll"), nullptr);
  EXPECT_FALSE(kxp::ModuleAvailable("kxtest"));
  kxp::SetModuleMissing("kxtest.dll", false);
  EXPECT_NE(LoadLibraryA("kxtest.dll"), nullptr);
  // The module has already been loaded by now, so the variable must take effect on a later load.
  // The entry also has a blank before it and different letter case.
  setenv("KXP_MISSING_MODULES", "other.dll; KxTest.dll", 1);
  EXPECT_EQ(LoadLibraryA("kxtest.dll"), nullptr);
  unsetenv("KXP_MISSING_MODULES");
}

TEST(Modules, FileNamesAreWindowsShaped) {
  char buf[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, buf, sizeof(buf));
  // The prefix check below reads three characters, so the length is checked first.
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
  // A path that does not fit returns the whole buffer size: 8 here, for seven characters and the
  // zero at small[7].
  EXPECT_EQ(GetModuleFileNameA(nullptr, small, sizeof(small)), DWORD(sizeof(small)));
  EXPECT_EQ(small[7], 0);
  HMODULE engine = kxp::LibraryModule("Kexel.dll");
  n = GetModuleFileNameA(engine, buf, sizeof(buf));
  // A library is reported as lying in the program's own folder.
  EXPECT_EQ(std::string(buf), folder + "\\Kexel.dll");
}

}  // namespace
