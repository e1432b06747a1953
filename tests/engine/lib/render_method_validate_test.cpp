// Start-up validation of rendering methods against device profiles: the
// test's own members in a free slot, refused or accepted by the device.
#include <string>

#include "KX_Material.h"
#include "KX_RenderMethodsInternal.h"
#include "method_fixture.h"

namespace {

// A method is a plain function that sets Direct3D 8 texture stage states, and these tests put
// small ones of their own into a table slot. Each test then lets KX_ValidateRenderMethod or
// KX_CopyRenderMethod work on that slot and reads the method, pass count, pass flag and
// translucency back through Expect. Which candidate wins depends on the device profile, so a test
// edits profile_ before it starts the device. The logged result lines show how many tries were
// made on the way.
constexpr int32_t kSlot = 200;

// Disabling colour on stage 1 ends the texture cascade, so the outcome depends on the one
// operation in stage 0 and not on states an earlier method left behind.
void Stage0(DWORD op, DWORD arg) {
  IDirect3DDevice8* d = KX_Globals.Device;
  d->SetTextureStageState(0, D3DTSS_COLOROP, op);
  d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  d->SetTextureStageState(0, D3DTSS_COLORARG2, arg);
  d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
  d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
}
void Modulate() { Stage0(D3DTOP_MODULATE, D3DTA_DIFFUSE); }
void Select() { Stage0(D3DTOP_SELECTARG1, D3DTA_DIFFUSE); }
// Same operation as Select but a separate function, so the pointer left in the slot tells which of
// the two candidates was taken.
void SelectToo() { Stage0(D3DTOP_SELECTARG1, D3DTA_CURRENT); }
void TwoPass() { Stage0(D3DTOP_SELECTARG2, D3DTA_DIFFUSE); }

class RenderMethodValidate : public MethodTest {
 protected:
  // Compares whole lines, so a result with another pass count is not counted.
  static int CountLog(const std::string& line) {
    int n = 0;
    for (const auto& l : LogLines()) n += l == line;
    return n;
  }
  // A device that cannot modulate.
  void StartWithoutModulate() {
    // A texture operation's capability bit is its number less one: D3DTOP_MODULATE is 4, so bit 3
    // (value 8) is cleared.
    profile_.textureOpCaps &= ~(1u << (D3DTOP_MODULATE - 1));
    ASSERT_NO_FATAL_FAILURE(StartWithMode());
    // Turned on only after the start, which validates the built-in methods too; their result lines
    // would otherwise spoil the exact counts.
    KX_Settings.LogEnabled = 1;
  }
  // Translucency is expected to be 0 in every case, even where the slot was registered with 1.
  void Expect(KX_RenderMethod method, int32_t passes, int32_t skip) {
    EXPECT_EQ(KX_LightMethod[kSlot], method);
    EXPECT_EQ(KX_Globals.MethodTables.PassCount[kSlot], passes);
    EXPECT_EQ(KX_Globals.MethodTables.PassFlag[kSlot], skip);
    EXPECT_EQ(KX_Globals.MethodTables.Translucent[kSlot], 0);
  }
  KX_Material material_{};
};

TEST_F(RenderMethodValidate, AcceptedMethodKeepsItsSlotWithOnePass) {
  ASSERT_NO_FATAL_FAILURE(StartWithMode());
  KX_RegisterRenderMethod(kSlot, Modulate, 0);
  // Pass count, flag and cached state get values that differ from the expected ones, so the test
  // sees validation reset them to 1, 0 and 0.
  KX_Globals.MethodTables.PassCount[kSlot] = 2;
  KX_Globals.MethodTables.PassFlag[kSlot] = 1;
  KX_Globals.LastMethodState = 7;
  KX_ValidateRenderMethod(&material_, kSlot, Select, SelectToo, TwoPass, 1, 1, 2, 1, 1, 1);
  Expect(Modulate, 1, 0);
  EXPECT_EQ(KX_Globals.LastMethodState, 0);
}

TEST_F(RenderMethodValidate, RefusedMethodGivesWayToTheFirstAcceptedCandidate) {
  ASSERT_NO_FATAL_FAILURE(StartWithoutModulate());
  KX_RegisterRenderMethod(kSlot, Modulate, 1);
  // After the three candidates come their pass counts and then their pass flags, in the same
  // order. Select is first, so it brings count 1 and flag 1.
  KX_ValidateRenderMethod(&material_, kSlot, Select, SelectToo, TwoPass, 1, 1, 2, 1, 0, 0);
  Expect(Select, 1, 1);
  EXPECT_EQ(CountLog("res = Unsupported color op, passes = 0"), 1);
  EXPECT_EQ(CountLog("res = D3D_OK, passes = 1"), 1);
}

TEST_F(RenderMethodValidate, NullCandidateEndsTheSearchWithTheRefusedMethod) {
  ASSERT_NO_FATAL_FAILURE(StartWithoutModulate());
  KX_RegisterRenderMethod(kSlot, Modulate, 0);
  // Select and TwoPass stand behind the null and are not reached; the slot keeps the refused
  // Modulate with one pass and flag 0.
  KX_ValidateRenderMethod(&material_, kSlot, nullptr, Select, TwoPass, 1, 1, 2, 1, 1, 1);
  Expect(Modulate, 1, 0);
}

TEST_F(RenderMethodValidate, SingleTextureDeviceRefusesEverySinglePassCandidate) {
  profile_ = kxp::d3dtest::SingleTextureCapsProfile();
  ASSERT_NO_FATAL_FAILURE(StartWithMode());
  KX_Settings.LogEnabled = 1;
  KX_RegisterRenderMethod(kSlot, Select, 0);
  KX_ValidateRenderMethod(&material_, kSlot, Select, SelectToo, TwoPass, 1, 1, 2, 0, 0, 1);
  Expect(TwoPass, 2, 1);
  // The slot's own method and the first two candidates each log one refusal, which makes three;
  // TwoPass then brings its own count of 2 and flag 1.
  EXPECT_EQ(CountLog("res = Unknown Error Code, passes = 1"), 3);

  // A two-pass candidate is tested like any other and may be taken.
  KX_ValidateRenderMethod(&material_, kSlot, TwoPass, Select, Select, 2, 1, 1, 1, 0, 0);
  // An accepted slot method would end with one pass and flag 0, so 2 and 1 show that the first
  // candidate's numbers were taken.
  Expect(TwoPass, 2, 1);
}

TEST_F(RenderMethodValidate, EmptySlotIsFatal) {
  ASSERT_NO_FATAL_FAILURE(StartWithMode());
  // The fatal error is recorded and the call still goes on to the candidates, so the slot ends up
  // holding Select.
  KX_ValidateRenderMethod(&material_, kSlot, Select, nullptr, nullptr, 1, 1, 1, 0, 0, 0);
  ASSERT_EQ(Fatals().size(), 1u);
  EXPECT_EQ(Fatals()[0].message, "Rendering Method function not set");
  EXPECT_EQ(Fatals()[0].title, " ");
  Expect(Select, 1, 0);
}

TEST_F(RenderMethodValidate, CopyTakesFunctionPassesAndSkipButNotTranslucency) {
  KX_RegisterRenderMethod(kSlot + 1, TwoPass, 1);
  KX_Globals.MethodTables.PassCount[kSlot + 1] = 2;
  KX_Globals.MethodTables.PassFlag[kSlot + 1] = 1;
  // Both slots are registered translucent, yet Expect wants 0 afterwards: the copy clears the flag
  // and neither keeps nor carries it over.
  KX_RegisterRenderMethod(kSlot, Select, 1);
  KX_CopyRenderMethod(kSlot, kSlot + 1);
  Expect(TwoPass, 2, 1);
}

TEST_F(RenderMethodValidate, ResultNamesFollowTheTable) {
  const struct {
    HRESULT Result;
    const char* Text;
  } cases[] = {
      {D3D_OK, "D3D_OK"},
      {D3DERR_UNSUPPORTEDCOLOROPERATION, "Unsupported color op"},
      {D3DERR_UNSUPPORTEDCOLORARG, "Unsupported color arg"},
      {D3DERR_UNSUPPORTEDALPHAOPERATION, "Unsupported alpha op"},
      {D3DERR_UNSUPPORTEDALPHAARG, "Unsupported alpha arg"},
      {D3DERR_TOOMANYOPERATIONS, "Too many texture ops"},
      {D3DERR_WRONGTEXTUREFORMAT, "Incompatible texture formats"},
      {D3DERR_CONFLICTINGRENDERSTATE, "Conflicting render state"},
      {D3DERR_UNSUPPORTEDTEXTUREFILTER, "Unknown Error Code"},
      {1, "Unknown Error Code"},
  };
  for (const auto& c : cases) EXPECT_STREQ(KX_ValidationResultName(c.Result), c.Text);
}

}  // namespace
