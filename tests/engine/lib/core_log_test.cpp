/*
 * Checks how the engine reports things: the log, the debug file, names for result codes and the
 * fatal-error path, along with a file probe and float rounding. Messages take two separate routes:
 * kx.log gets stamped lines, while the file chosen with KX_SetDebugFile gets bare ones.
 * KX_FatalError logs when LogEnabled is set, then either returns the registered handler's result
 * or shuts the engine down and exits.
 */
#include <regex>
#include <string>

#include "KX_Globals.h"
#include "KX_GlobalsInternal.h"
#include "KX_Log.h"
#include "core_fixture.h"

using CoreLog = CoreTest;

TEST_F(CoreLog, EachEntryIsOneStampedLineAndTheFileIsClosed) {
  EXPECT_EQ(KX_LogMessage("value %d and %s", 7, "text"), 0);
  EXPECT_EQ(KX_LogMessage("100%% sure"), 0);
  std::string log = ReadFile("kx.log");
  // The match covers the whole file, so an extra line or a lost newline fails too. The doubled
  // percent sign in the second message is a printf escape and comes out as one.
  EXPECT_TRUE(std::regex_match(log, std::regex("\\d\\d:\\d\\d:\\d\\d value 7 and text\n"
                                               "\\d\\d:\\d\\d:\\d\\d 100% sure\n")))
      << log;
}

// The casts are needed because these codes have the top bit set and HRESULT is signed. The last
// row shows that a positive code is not treated as success: 1 has no name, and only 0 gives DD_OK.
TEST_F(CoreLog, ResultNames) {
  struct Case {
    HRESULT code;
    const char* name;
  } cases[] = {
      {0, "DD_OK"},
      {HRESULT(0x88760818u), "D3DERR_WRONGTEXTUREFORMAT"},
      {HRESULT(0x88760821u), "D3DERR_CONFLICTINGRENDERSTATE"},
      {HRESULT(0x88760826u), "D3DERR_CONFLICTINGTEXTUREPALETTE"},
      {HRESULT(0x88760827u), "D3DERR_DRIVERINTERNALERROR"},
      {HRESULT(0x88760868u), "D3DERR_DEVICELOST"},
      {HRESULT(0x88760869u), "D3DERR_DEVICENOTRESET"},
      {HRESULT(0x8876017Cu), "D3DERR_OUTOFVIDEOMEMORY"},
      {HRESULT(0x8876086Cu), "D3DERR_INVALIDCALL"},
      {HRESULT(0x8876086Du), "D3DERR_DRIVERINVALIDCALL"},
      {E_FAIL, "Unknown Error Code"},
      {1, "Unknown Error Code"},
  };
  for (const auto& c : cases) EXPECT_STREQ(KX_getErrorString(c.code), c.name) << std::hex << c.code;
}

TEST_F(CoreLog, DebugFileGetsMessagesAndStatusTexts) {
  KX_SetDebugFile("debug.txt", 2);
  EXPECT_EQ(KX_Globals.DebugFlags, 2);
  EXPECT_TRUE(Exists("debug.txt"));
  KX_DebugMessage("alpha", nullptr);
  KX_DebugMessage("beta", "detail");
  // Six codes go in but three lines come out, so a code without a text adds nothing to the file.
  for (int code : {-12, -8, -4, 0, 1, -13}) KX_ReportError(code, "x");
  EXPECT_EQ(ReadFile("debug.txt"),
            "alpha\nbeta (detail)\n"
            "Error loading the shadetable (x)\n"
            "Texture map not found in array (x)\n"
            "Generic Success message (x)\n");
  // Setting it again empties it.
  KX_SetDebugFile("debug.txt", 0);
  EXPECT_EQ(ReadFile("debug.txt"), "");
  // A null name changes nothing, not even the flags.
  KX_SetDebugFile(nullptr, 5);
  EXPECT_EQ(KX_Globals.DebugFlags, 0);
  EXPECT_STREQ(KX_Globals.DebugFile, "debug.txt");
}

// An empty DebugFile means that there is no debug file, and KX_DebugMessage must then do nothing.
TEST_F(CoreLog, UnusableDebugFileNamesLeaveDebugMessagesOff) {
  KX_SetDebugFile("no/such/folder/debug.txt", 0);
  EXPECT_EQ(KX_Globals.DebugFile[0], 0);
  KX_DebugMessage("lost", nullptr);

  std::string longName(300, 'd');
  KX_SetDebugFile(longName.c_str(), 0);
  EXPECT_EQ(KX_Globals.DebugFile[0], 0);
  // A name that is too long is refused, not cut to the 255 characters that would fit beside the
  // terminating zero. A name of exactly 255 is accepted below.
  EXPECT_FALSE(Exists(longName.substr(0, 255)));
  std::string fits(255, 'e');
  KX_SetDebugFile(fits.c_str(), 0);
  EXPECT_EQ(std::string(KX_Globals.DebugFile), fits);
}

TEST_F(CoreLog, FileExists) {
  { std::ofstream("here.bin") << "x"; }
  // The braces above close the stream, so the file is complete before it is probed.
  EXPECT_EQ(KX_FileExists("here.bin"), 1);
  EXPECT_EQ(KX_FileExists("missing.bin"), 0);
}

namespace {
std::string g_msg, g_title;
int32_t Handler(const char* m, const char* t) {
  g_msg = m;
  g_title = t;
  // An unusual value, so the test can tell that KX_FatalError passes on the handler's own result.
  return 77;
}
}  // namespace

TEST_F(CoreLog, FatalErrorWithAHandlerReturnsItsResult) {
  EXPECT_EQ(KX_RegisterErrorHandler(Handler), &Handler);
  EXPECT_EQ(KX_ErrorHandler, &Handler);
  KX_Settings.LogEnabled = 1;
  EXPECT_EQ(KX_FatalError("Bad thing", "Title"), 77);
  EXPECT_EQ(g_msg, "Bad thing");
  EXPECT_EQ(g_title, "Title");
  auto lines = LogLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "Bad thing Title");
}

// The child process runs in the same folder, so the parent can read the log that it left behind.
TEST_F(CoreLog, FatalErrorWithoutAHandlerEndsWithCodeOne) {
  KX_Settings.LogEnabled = 1;
  EXPECT_EXIT(KX_FatalError("Broken", "Oops"), ::testing::ExitedWithCode(1), "");
  // Logged, then the engine shut down, then the engine's farewell.
  auto lines = LogLines();
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines.front(), "Broken Oops");
  EXPECT_EQ(lines.back(), "Shutting down Kexel");
  EXPECT_TRUE(LogHas("Shutting down D3D"));
}

TEST_F(CoreLog, FatalErrorWithoutLoggingWritesNoLog) {
  // The handler keeps the fatal error from ending the test process.
  KX_RegisterErrorHandler(Handler);
  KX_FatalError("a", "b");
  EXPECT_FALSE(Exists("kx.log"));
}

// Ties go to the even neighbour, so 2.5 gives 2 but 3.5 gives 4. Adding a half and truncating
// would turn 2.5 into 3, and plain truncation would turn 1.51 into 1.
TEST(CoreLogRounding, RoundingIsToNearestEven) {
  struct Case {
    float in;
    int32_t out;
  } cases[] = {{2.5f, 2}, {3.5f, 4}, {-1.5f, -2}, {-2.5f, -2}, {0.49f, 0}, {1.51f, 2}, {-0.7f, -1}};
  for (const auto& c : cases) {
    EXPECT_EQ(KX_RoundFloat(c.in), c.out) << c.in;
    // The call also leaves its result and its input in two globals, which the next call
    // overwrites.
    EXPECT_EQ(KX_ICNV, c.out);
    EXPECT_EQ(KX_FCNV, c.in);
  }
}
