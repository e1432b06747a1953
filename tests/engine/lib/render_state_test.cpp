// The render-state setters read back from the device.
#include <bit>
#include <functional>

#include "KX_RenderState.h"
#include "method_fixture.h"

namespace {

// Calls the engine's render-state setters on a started device and compares what the device then
// holds. SetUp starts the device for each test, since the setters write through KX_Globals.Device.
// Most simple setters go through one table that first plants a known value, so an ignored call can
// be told from a write. The fog, filter and depth-lock tests set the capability or lock fields in
// KX_Globals by hand and check that a setter the device can't honour leaves its states alone.
class RenderStateSetters : public MethodTest {
 protected:
  void SetUp() override {
    MethodTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(StartWithMode());
  }
};

// One call and the single device state it should affect.
struct SetterCase {
  const char* name;
  std::function<void()> call;
  D3DRENDERSTATETYPE state;
  DWORD before;  // set on the device first, to see whether the call changes it
  DWORD expected;
};

TEST_F(RenderStateSetters, EachSetterWritesItsState) {
  // In the ignored cases before and expected are equal; elsewhere they differ, so a setter that
  // does nothing fails. Comparisons are one below Direct3D's numbers: 1 gives D3DCMP_LESS, which
  // is 2. Stencil operations use the same numbers, 7 being D3DSTENCILOP_INCR. Out-of-range input
  // is treated in three ways: the depth setters ignore it, the stencil function becomes ALWAYS and
  // the stencil operations become KEEP.
  const SetterCase cases[] = {
      {"fill wireframe", [] { KX_SetFillMode(2); }, D3DRS_FILLMODE, D3DFILL_SOLID, D3DFILL_WIREFRAME},
      {"depth off", [] { KX_DepthBufferMode(0); }, D3DRS_ZENABLE, D3DZB_TRUE, D3DZB_FALSE},
      {"depth mode 2 is on", [] { KX_DepthBufferMode(2); }, D3DRS_ZENABLE, D3DZB_FALSE, D3DZB_TRUE},
      {"depth mode 3 ignored", [] { KX_DepthBufferMode(3); }, D3DRS_ZENABLE, D3DZB_FALSE, D3DZB_FALSE},
      {"depth writes", [] { KX_DepthMask(0); }, D3DRS_ZWRITEENABLE, TRUE, FALSE},
      {"depth less", [] { KX_DepthBufferFunction(1); }, D3DRS_ZFUNC, D3DCMP_ALWAYS, D3DCMP_LESS},
      {"depth always", [] { KX_DepthBufferFunction(7); }, D3DRS_ZFUNC, D3DCMP_LESS, D3DCMP_ALWAYS},
      {"depth 8 ignored", [] { KX_DepthBufferFunction(8); }, D3DRS_ZFUNC, D3DCMP_EQUAL, D3DCMP_EQUAL},
      {"depth -1 ignored", [] { KX_DepthBufferFunction(-1); }, D3DRS_ZFUNC, D3DCMP_EQUAL, D3DCMP_EQUAL},
      {"stencil on", [] { KX_StencilBufferState(1); }, D3DRS_STENCILENABLE, FALSE, TRUE},
      {"stencil never", [] { KX_StencilBufferFunc(0); }, D3DRS_STENCILFUNC, D3DCMP_ALWAYS, D3DCMP_NEVER},
      {"stencil 8 always", [] { KX_StencilBufferFunc(8); }, D3DRS_STENCILFUNC, D3DCMP_NEVER, D3DCMP_ALWAYS},
      {"stencil -3 always", [] { KX_StencilBufferFunc(-3); }, D3DRS_STENCILFUNC, D3DCMP_NEVER, D3DCMP_ALWAYS},
      {"stencil ref", [] { KX_StencilBufferReference(5); }, D3DRS_STENCILREF, 0, 5},
      {"stencil mask", [] { KX_StencilBufferMask(0x0F); }, D3DRS_STENCILMASK, 0xFF, 0x0F},
      {"stencil write mask", [] { KX_StencilBufferWriteMask(0xF0); }, D3DRS_STENCILWRITEMASK, 0xFF, 0xF0},
      {"fail decrement", [] { KX_StencilBufferFail(8); }, D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP, D3DSTENCILOP_DECR},
      {"fail 0 keeps", [] { KX_StencilBufferFail(0); }, D3DRS_STENCILFAIL, D3DSTENCILOP_ZERO, D3DSTENCILOP_KEEP},
      {"zfail 9 keeps", [] { KX_StencilBufferZFail(9); }, D3DRS_STENCILZFAIL, D3DSTENCILOP_ZERO, D3DSTENCILOP_KEEP},
      {"zfail incr", [] { KX_StencilBufferZFail(7); }, D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP, D3DSTENCILOP_INCR},
      {"pass replace", [] { KX_StencilBufferPass(3); }, D3DRS_STENCILPASS, D3DSTENCILOP_KEEP, D3DSTENCILOP_REPLACE},
  };
  for (const SetterCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Written directly to the device, past the setters, so the starting value does not depend on
    // the code under test.
    KX_Globals.Device->SetRenderState(c.state, c.before);
    c.call();
    EXPECT_EQ(RenderState(c.state), c.expected);
  }
}

TEST_F(RenderStateSetters, DepthFunctionLockKeepsTheComparison) {
  KX_Globals.Device->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
  KX_Globals.DepthFunctionLock = 1;
  // The same call is made with and without the lock, so the lock alone explains the different
  // outcome.
  KX_DepthBufferFunction(7);
  EXPECT_EQ(RenderState(D3DRS_ZFUNC), DWORD(D3DCMP_LESSEQUAL));
  KX_Globals.DepthFunctionLock = 0;
  KX_DepthBufferFunction(7);
  EXPECT_EQ(RenderState(D3DRS_ZFUNC), DWORD(D3DCMP_ALWAYS));
}

TEST_F(RenderStateSetters, FogReachesTheDeviceOnlyWhenItFogs) {
  // Set by hand so that the path through vertex fog does not depend on the device profile.
  KX_Globals.CanFogTable = 0;
  KX_Globals.CanFogVertex = 1;
  // The argument has red in its top byte and its lowest byte is dropped. The device wants alpha on
  // top, so 0x80402000 turns into 0xFF804020.
  KX_SetFogColor(0x80402000);
  EXPECT_EQ(KX_Globals.FogColorR, 128);
  EXPECT_EQ(KX_Globals.FogColorG, 64);
  EXPECT_EQ(KX_Globals.FogColorB, 32);
  EXPECT_EQ(RenderState(D3DRS_FOGCOLOR), 0xFF804020u);
  KX_SetFogState(1);
  EXPECT_EQ(RenderState(D3DRS_FOGENABLE), DWORD(TRUE));
  KX_SetFogRange(100, 300);
  // The scale is one over the length of the range: 1 / (300 - 100) = 0.005.
  EXPECT_FLOAT_EQ(KX_Settings.FogScale, 0.005f);
  EXPECT_EQ(RenderState(D3DRS_FOGVERTEXMODE), DWORD(D3DFOG_LINEAR));
  EXPECT_EQ(RenderState(D3DRS_FOGTABLEMODE), DWORD(D3DFOG_NONE));
  EXPECT_EQ(RenderState(D3DRS_RANGEFOGENABLE), DWORD(FALSE));
  // Direct3D takes these distances as the bit pattern of a float in a DWORD; a numeric conversion
  // would give 100, which is a different value.
  EXPECT_EQ(RenderState(D3DRS_FOGSTART), std::bit_cast<DWORD>(100.0f));
  EXPECT_EQ(RenderState(D3DRS_FOGEND), std::bit_cast<DWORD>(300.0f));

  // Vertex fog stays available, so this shows that table fog is preferred when both are, and that
  // the vertex mode is switched off.
  KX_Globals.CanFogTable = 1;
  KX_SetFogRange(10, 20);
  EXPECT_EQ(RenderState(D3DRS_FOGTABLEMODE), DWORD(D3DFOG_LINEAR));
  EXPECT_EQ(RenderState(D3DRS_FOGVERTEXMODE), DWORD(D3DFOG_NONE));
  EXPECT_EQ(RenderState(D3DRS_FOGEND), std::bit_cast<DWORD>(20.0f));

  // Without fog on the device only the kept values change.
  KX_Globals.CanFogTable = 0;
  KX_Globals.CanFogVertex = 0;
  KX_SetFogColor(0x10203040);
  KX_SetFogState(0);
  KX_SetFogRange(0, 50);
  EXPECT_EQ(KX_Globals.FogColorR, 0x10);
  EXPECT_EQ(KX_Settings.FogEnabled, 0);
  // The scale follows the new range, 1 / 50 = 0.02, although the device keeps the end of 20 set
  // before.
  EXPECT_FLOAT_EQ(KX_Settings.FogScale, 0.02f);
  EXPECT_EQ(RenderState(D3DRS_FOGCOLOR), 0xFF804020u);
  EXPECT_EQ(RenderState(D3DRS_FOGENABLE), DWORD(TRUE));
  EXPECT_EQ(RenderState(D3DRS_FOGEND), std::bit_cast<DWORD>(20.0f));
}

TEST_F(RenderStateSetters, TextureFiltersFollowTheCapabilitiesAndMipSwitch) {
  struct Case {
    int32_t mipLinear;
    uint8_t trilinear;
    DWORD mip;
  };
  // Linear mip filtering needs both the device capability and the user's setting; with either
  // missing the filter is D3DTEXF_POINT.
  for (const Case c : {Case{1, 1, D3DTEXF_LINEAR}, Case{1, 0, D3DTEXF_POINT}, Case{0, 1, D3DTEXF_POINT}}) {
    KX_Globals.CanBilinear = 1;
    KX_Globals.CanMipLinear = c.mipLinear;
    KX_Settings.TrilinearFilter = c.trilinear;
    // The first argument is the minifying filter and the second the magnifying one, and the call
    // sets all eight stages.
    KX_TexFilterMode(1, 0);
    for (DWORD s = 0; s < 8; ++s) {
      EXPECT_EQ(StageState(s, D3DTSS_MINFILTER), DWORD(D3DTEXF_LINEAR));
      EXPECT_EQ(StageState(s, D3DTSS_MAGFILTER), DWORD(D3DTEXF_POINT));
      EXPECT_EQ(StageState(s, D3DTSS_MIPFILTER), c.mip);
    }
  }
  KX_Globals.CanBilinear = 0;
  KX_TexFilterMode(0, 1);
  // An applied call would have made this D3DTEXF_POINT, so LINEAR shows that nothing is written
  // without bilinear support.
  EXPECT_EQ(StageState(3, D3DTSS_MINFILTER), DWORD(D3DTEXF_LINEAR));
}

}  // namespace
