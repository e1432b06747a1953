/*
 * Runs KXSE_ValidateStencilBuffer against a table of simulated displays. Each row sets the depth
 * formats and modes, starts the engine, switches the settings to the case in question and compares
 * the answer, then takes everything down so that the next row starts afresh.
 */
#include "kxp/d3d_test.h"
#include "shadow_fixture.h"

namespace {

using StencilCheck = ShadowTest;

// 60 is the refresh rate; the rows differ only in size and format.
D3DDISPLAYMODE Mode(UINT w, UINT h, D3DFORMAT f) { return D3DDISPLAYMODE{w, h, 60, f}; }

// Windowed the desktop's format is asked about, full screen the first
// 640 x 480 mode of the colour depth; only an 8-bit stencil format answers yes.
TEST_F(StencilCheck, OnlyAnEightBitStencilInTheModeToBeUsedAnswersYes) {
  struct Case {
    const char* what;
    bool windowed, colour32;
    std::vector<D3DDISPLAYMODE> modes;
    std::vector<D3DFORMAT> depth;
    int32_t expected;
  } cases[] = {
      {"windowed, D24S8", true, true, {}, {D3DFMT_D24S8}, 1},
      {"windowed, D24X4S4", true, true, {}, {D3DFMT_D24X4S4}, 1},
      {"windowed, one stencil bit", true, true, {}, {D3DFMT_D15S1, D3DFMT_D16}, 0},
      {"windowed, no stencil", true, true, {}, {D3DFMT_D24X8, D3DFMT_D16}, 0},
      {"full screen 16-bit, 640 x 480 x 16 offered", false, false,
       {Mode(800, 600, D3DFMT_R5G6B5), Mode(640, 480, D3DFMT_X8R8G8B8), Mode(640, 480, D3DFMT_R5G6B5)},
       {D3DFMT_D24S8}, 1},
      {"full screen 16-bit, only 640 x 480 x 32", false, false,
       {Mode(800, 600, D3DFMT_R5G6B5), Mode(640, 480, D3DFMT_X8R8G8B8)}, {D3DFMT_D24S8}, 0},
      {"full screen 32-bit, no 640 x 480", false, true, {Mode(800, 600, D3DFMT_X8R8G8B8)}, {D3DFMT_D24S8}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    profile_.depthFormats = c.depth;
    if (!c.modes.empty()) kxp::d3dtest::SetDisplayModes(c.modes);
    kxp::d3dtest::SetDesktopMode(Mode(1024, 768, D3DFMT_X8R8G8B8));
    // Every row starts windowed; the row's own settings are put in afterwards, so the answer
    // depends on KX_Settings at the time of the call.
    KX_Settings.Windowed = 1;
    ASSERT_NO_FATAL_FAILURE(Start(64, 64));
    KX_Settings.Windowed = c.windowed ? 1 : 0;
    KX_Settings.Use32BitColour = c.colour32 ? 1 : 0;
    EXPECT_EQ(KXSE_ValidateStencilBuffer(), c.expected);
    KX_ShutDown();
    started_ = false;
    DestroyWindow(window_);
    window_ = nullptr;
    // Rows with an empty list set no modes and would otherwise inherit those of an earlier row.
    kxp::d3dtest::ResetDisplayModes();
  }
}

}  // namespace
