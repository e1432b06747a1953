// The rendering-method table: registration, the start-up registration of
// the built-in ids, and the property query.
#include <map>
#include <set>
#include <utility>
#include <string>

#include "KX_MethodBump.h"
#include "KX_MethodFog.h"
#include "KX_MethodModulate.h"
#include "KX_MethodPixelShader.h"
#include "KX_MethodPlain.h"
#include "KX_MethodHighlight.h"
#include "method_fixture.h"

namespace {

using RenderMethods = MethodTest;

// Does nothing, because the tests only compare its address with what the table holds.
void Member() {}

TEST_F(RenderMethods, RegisteringOutsideTheTableChangesNothing) {
  KX_Globals.MethodTables.PassCount[0] = 3;
  // 256 is the first id past the end and -1 the last one before the start. The id comes back even
  // when it is refused, so a caller can't detect the failure from the return value.
  for (int32_t id : {256, -1, 1000}) {
    EXPECT_EQ(KX_RegisterRenderMethod(id, Member, 1), id);
    // ASSERT stops at the first changed slot rather than reporting up to 256 failures for one bad
    // write.
    for (int slot = 0; slot < 256; ++slot) ASSERT_EQ(KX_LightMethod[slot], nullptr) << slot;
  }
  EXPECT_EQ(KX_RegisterRenderMethod(0, Member, 1), 0);
  EXPECT_EQ(KX_LightMethod[0], Member);
  EXPECT_EQ(KX_Globals.MethodTables.Translucent[0], 1);
  EXPECT_EQ(KX_Globals.MethodTables.PassCount[0], 3);  // registration leaves the pass count
}

// What start-up leaves in the two-texture and bump ids on each device
// class, and the validation lines it logs.
struct DeviceClass {
  // Serves as the test's name suffix, so it must be unique and made of letters, digits or
  // underscores. The test body also compares it to pick its expectations, so renaming a class here
  // without changing those comparisons selects the wrong ones.
  const char* Name;
  // A plain function pointer, which a lambda without captures converts to; that is how the last
  // entry alters a stock profile in place.
  kxp::d3dtest::CapsProfile (*Profile)();
  // An empty string means that the class expects no refusals.
  const char* Refusal;  // how the log line of a refused test starts
  // Counts of result lines, not of ids: an id whose method is refused logs a further line for each
  // candidate tried.
  int Refused, Accepted;
};

// The counts can be checked against the tables in the test. The bump fallbacks cover 17 ids, which
// is NoBumpOperation's refusals, and 104 and 105 raise that to 19 on the last class. NoBumpFormat
// copies those 17 ids instead, and 30 - 17 leaves its 13 accepted lines.
const DeviceClass kClasses[] = {
    {"Default", kxp::d3dtest::DefaultCapsProfile, "", 0, 30},
    {"SingleTexture", kxp::d3dtest::SingleTextureCapsProfile, "res = Unknown Error Code, passes = ", 82, 8},
    {"ThreeStage", kxp::d3dtest::ThreeStageCapsProfile, "", 0, 21},
    {"NoBumpFormat", kxp::d3dtest::NoBumpFormatCapsProfile, "", 0, 13},
    {"NoBumpOperation", kxp::d3dtest::NoBumpOperationCapsProfile, "res = Unsupported color op, passes = 0", 17, 30},
    // Three stages without the bump operation: the three-stage bump list's
    // fallbacks.
    {"ThreeStageNoBumpOperation",
     [] {
       kxp::d3dtest::CapsProfile p = kxp::d3dtest::ThreeStageCapsProfile();
       // Only this one operation is taken away, so the device still differs from ThreeStage in
       // nothing else.
       p.textureOpCaps &= ~DWORD(D3DTEXOPCAPS_BUMPENVMAP);
       return p;
     },
     "res = Unsupported color op, passes = 0", 19, 21},
};

// Start-up on each device class the methods tell apart.
class RenderMethodsStartUp : public MethodTest, public ::testing::WithParamInterface<DeviceClass> {};

TEST_P(RenderMethodsStartUp, RegistersTheBuiltInIdsOnce) {
  const DeviceClass& device = GetParam();
  // The profile has to be in place before Start, and logging has to be on before KX_SetMode,
  // because the result lines counted at the end are written during that call.
  profile_ = device.Profile();
  KX_Settings.Windowed = 1;
  ASSERT_NO_FATAL_FAILURE(Start(kSize, kSize));
  KX_Settings.LogEnabled = 1;
  ASSERT_EQ(KX_SetMode(kSize, kSize, 60), 1);
  EXPECT_TRUE(Fatals().empty());
  ASSERT_EQ(KX_MethodsInitialized, 1);
  EXPECT_EQ(KX_PixelShaderMethod, KX_RenderMethodPixelShader);
  // Validation leaves the state cache empty of any material of its own.
  EXPECT_EQ(KX_Globals.LastMethodState, 0);
  EXPECT_EQ(KX_Globals.LastMethodMaterial, nullptr);

  // The members by id, and the ids registered translucent, from the method
  // table.
  const struct {
    // These are the ids whose method is the same on each device class unless a fallback replaces
    // it. 107 to 112 and 124 to 129 are left out because their method always depends on the
    // device; they come from the chosen map below.
    KX_RenderMethod Member;
    std::set<int> Ids;
  } members[] = {
      {KX_LightFunc_WIRE, {1}},
      {KX_LightFunc_CFLAT, {2}},
      {KX_LightFunc_FLAT, {3, 68}},
      {KX_LightFunc_CGOURAUD, {4, 42}},
      {KX_LightFunc_GOURAUD, {5, 43}},
      {KX_LightFunc_DECAL, {6, 8, 9, 44, 45}},
      {KX_LightFunc_XDECAL, {7, 10, 11, 46, 47}},
      {KX_LightFunc_CFLATTEXT, {12, 14, 15, 48, 49}},
      {KX_LightFunc_XCFLATTEXT, {13, 16, 17, 50, 51}},
      {KX_LightFunc_FLATTEXT, {18, 19, 22, 52, 53}},
      {KX_LightFunc_XFLATTEXT, {20, 21, 23, 54, 55}},
      {KX_LightFunc_CGOURAUDTEXT, {24, 26, 27, 56, 57}},
      {KX_LightFunc_XCGOURAUDTEXT, {25, 28, 29, 58, 59}},
      {KX_LightFunc_GOURAUDTEXT, {30, 32, 33, 60, 61}},
      {KX_LightFunc_XGOURAUDTEXT, {31, 34, 35, 62, 63}},
      {KX_LightFunc_TRANSTEXT, {36, 38, 39, 64, 65}},
      {KX_LightFunc_XTRANSTEXT, {37, 40, 41, 66, 67}},
      {KX_LightFunc_LIGHTMAPA, {69}},
      {KX_LightFunc_LIGHTMAPM, {70}},
      {KX_LightFunc_TRANSGOUR, {71}},
      {KX_LightFunc_TRANSGOURTEX, {72}},
      {KX_LightFunc_RGBGOUR, {73}},
      {KX_LightFunc_RGBTEX, {74}},
      {KX_LightFunc_RGBGOUR_DYN, {75}},
      {KX_LightFunc_RGBTEX_DYN, {76}},
      {KX_LightFunc_FOG_GOURAUD, {77}},
      {KX_LightFunc_FOG_DECAL, {78}},
      {KX_LightFunc_FOG_XDECAL, {79}},
      {KX_LightFunc_FOG_FLAT_TEXTURED, {80}},
      {KX_LightFunc_FOG_XFLAT_TEXTURED, {81}},
      {KX_LightFunc_FOG_GOURAUD_TEXTURED, {82}},
      {KX_LightFunc_FOG_XGOURAUD_TEXTURED, {83}},
      {KX_LightFunc_FOG_TRANSLUCENT_TEXTURED, {84}},
      {KX_LightFunc_FOG_XTRANSLUCENT_TEXTURED, {85}},
      {KX_LightFunc_FOG_LIGHTMAPA, {86}},
      {KX_LightFunc_FOG_TRANSLUCENT_GOURAUD, {87}},
      {KX_LightFunc_FOG_TRANSGOURTEX, {88}},
      {KX_LightFunc_FOG_RGB_GOURAUD, {89}},
      {KX_LightFunc_FOG_RGB_TEXTURED, {90}},
      {KX_LightFunc_FOG_RGB_GOURAUD_DYN, {91}},
      {KX_LightFunc_FOG_RGB_TEXTURED_DYN, {92}},
      {KX_LightFunc_WATER_SPECIAL, {93}},
      {KX_LightFunc_FOG_WATER_SPECIAL, {94}},
      {KX_LightFunc_FOG_LIGHTMAPM, {95}},
      {KX_LightFunc_GOURTEX_BUMP_ADD, {96}},
      {KX_LightFunc_GOURTEX_BUMP_MOD, {97}},
      {KX_LightFunc_GOURTEX_BUMP_MOD2X, {98}},
      {KX_LightFunc_GOURTEX_BUMP_MOD4X, {99}},
      {KX_LightFunc_RGBTEX_BUMP_ADD, {100}},
      {KX_LightFunc_RGBTEX_BUMP_MOD, {101}},
      {KX_LightFunc_RGBTEX_BUMP_MOD2X, {102}},
      {KX_LightFunc_RGBTEX_BUMP_MOD4X, {103}},
      {KX_LightFunc_TRANSTEX_BUMP_ADD, {104}},
      {KX_LightFunc_LIGHTMAP_ADD_BUMP_ADD, {105}},
      {KX_LightFunc_RIPPLE_BUMP, {106}},
      {KX_LightFunc_FOG_GOURTEX_BUMP_ADD, {113}},
      {KX_LightFunc_FOG_GOURTEX_BUMP_MOD, {114}},
      {KX_LightFunc_FOG_GOURTEX_BUMP_MOD2X, {115}},
      {KX_LightFunc_FOG_GOURTEX_BUMP_MOD4X, {116}},
      {KX_LightFunc_FOG_RGBTEX_BUMP_ADD, {117}},
      {KX_LightFunc_FOG_RGBTEX_BUMP_MOD, {118}},
      {KX_LightFunc_FOG_RGBTEX_BUMP_MOD2X, {119}},
      {KX_LightFunc_FOG_RGBTEX_BUMP_MOD4X, {120}},
      {KX_LightFunc_FOG_TRANSTEX_BUMP_ADD, {121}},
      {KX_LightFunc_FOG_LIGHTMAP_ADD_BUMP_ADD, {122}},
      {KX_LightFunc_FOG_RIPPLE_BUMP, {123}},
      {KX_LightFunc_TEX_BUMP_MOD, {130}},
      {KX_LightFunc_TEX_BUMP_DOT3_MOD, {131}},
      {KX_LightFunc_TREES, {132}},
      {KX_LightFunc_TEX_BLEND, {133}},
  };
  // One set serves all device classes, because a fallback does not change an id's translucency. On
  // ThreeStageNoBumpOperation id 104 gets the same method as id 36, yet only 36 is in the set.
  const std::set<int> translucent = {7,  10, 11, 13, 16, 17, 20, 21, 23, 25, 28, 29, 31, 34, 35, 36, 37, 38, 39,
                                     40, 41, 46, 47, 50, 51, 54, 55, 58, 59, 62, 63, 64, 65, 66, 67, 68, 69, 70,
                                     71, 72, 79, 81, 83, 85, 86, 87, 88, 93, 94, 95};
  // The specular and modulate ids by device class, and the bump ids that
  // fall back to them: member, pass count, pass flag.
  struct Chosen {
    KX_RenderMethod Member;
    // Passes is compared with the PassCount table and Flag with the PassFlag table.
    int32_t Passes, Flag;
  };
  const std::string name = device.Name;
  const bool single = name == "SingleTexture";
  // rfind with position 0 is a prefix test, so threeStage is true for both three-stage classes and
  // threeStageFallbacks only for the one without the bump operation.
  const bool threeStage = name.rfind("ThreeStage", 0) == 0, threeStageFallbacks = name == "ThreeStageNoBumpOperation";
  // The single-texture case comes first and is the only one with two passes. A three-stage device
  // runs its method in one pass even where the name ends in 2pass: id 107 there expects
  // KX_LightFunc_GOURTEX_SPEC_ADD2pass with a count of 1.
  const auto pick = [&](KX_RenderMethod first, KX_RenderMethod three, KX_RenderMethod twoPass) {
    if (single) return Chosen{twoPass, 2, 0};
    return Chosen{threeStage ? three : first, 1, 0};
  };
  // An entry here replaces whatever the members table says about the id, including its pass count
  // and flag.
  std::map<int, Chosen> chosen = {
      {107, pick(KX_LightFunc_GOURTEX_SPEC_ADD, KX_LightFunc_GOURTEX_SPEC_ADD2pass,
                 KX_LightFunc_GOURTEX_SPEC_ADD2pass)},
      {108, pick(KX_LightFunc_RGBTEX_SPEC_ADD, KX_LightFunc_RGBTEX_SPEC_ADD2pass, KX_LightFunc_RGBTEX_SPEC_ADD2pass)},
      {109, pick(KX_LightFunc_GOURAUD_SPEC_ADD, KX_LightFunc_GOURAUD_SPEC_ADDfx, KX_LightFunc_GOURAUD_SPEC_ADD2pass)},
      {110, pick(KX_LightFunc_GOURTEX_MODULATE, KX_LightFunc_GOURTEX_MODULATEfx, KX_LightFunc_GOURTEX_MODULATE2pass)},
      {111, pick(KX_LightFunc_RGBTEX_MODULATE, KX_LightFunc_RGBTEX_MODULATEfx, KX_LightFunc_RGBTEX_MODULATE2pass)},
      {112, pick(KX_LightFunc_TEX_MODULATE, KX_LightFunc_TEX_MODULATE, KX_LightFunc_TEX_MODULATE2pass)},
      {124, pick(KX_LightFunc_FOG_GOURTEX_SPEC_ADD, KX_LightFunc_FOG_GOURTEX_SPEC_ADD2pass,
                 KX_LightFunc_FOG_GOURTEX_SPEC_ADD2pass)},
      {125, pick(KX_LightFunc_FOG_RGBTEX_SPEC_ADD, KX_LightFunc_FOG_RGBTEX_SPEC_ADD2pass,
                 KX_LightFunc_FOG_RGBTEX_SPEC_ADD2pass)},
      {126, pick(KX_LightFunc_FOG_GOURAUD_SPEC_ADD, KX_LightFunc_FOG_GOURAUD_SPEC_ADDfx,
                 KX_LightFunc_FOG_GOURAUD_SPEC_ADD2pass)},
      {127, pick(KX_LightFunc_FOG_GOURTEX_MODULATE, KX_LightFunc_FOG_GOURTEX_MODULATEfx,
                 KX_LightFunc_FOG_GOURTEX_MODULATE2pass)},
      {128, pick(KX_LightFunc_FOG_RGBTEX_MODULATE, KX_LightFunc_FOG_RGBTEX_MODULATEfx,
                 KX_LightFunc_FOG_RGBTEX_MODULATE2pass)},
      {129, pick(KX_LightFunc_FOG_TEX_MODULATE, KX_LightFunc_FOG_TEX_MODULATE, KX_LightFunc_FOG_TEX_MODULATE2pass)},
  };
  if (name == "NoBumpFormat") {
    // Each pair is target, then source: 96 takes over what 107 has. A copy keeps the source's flag
    // of 0, whereas a refused bump method that falls back to the very same function gets flag 1.
    const std::pair<int, int> copies[] = {{96, 107},  {97, 110},  {98, 110},  {99, 110},  {100, 108}, {101, 111},
                                          {102, 111}, {103, 111}, {130, 112}, {113, 124}, {114, 127}, {115, 127},
                                          {116, 127}, {117, 125}, {118, 128}, {119, 128}, {120, 128}};
    // Must run after the map is filled. operator[] would quietly insert a null method with zero
    // passes for a source id that is not there yet.
    for (auto [to, from] : copies) chosen[to] = chosen[from];
  }
  // Where a refused bump member falls back to: the first, fx and two-pass
  // candidates (the specular ones have no fx form).
  const struct {
    std::set<int> Ids;
    // A null Fx makes the three-stage case use TwoPass instead.
    KX_RenderMethod First, Fx, TwoPass;
  } fallbacks[] = {
      {{96}, KX_LightFunc_GOURTEX_SPEC_ADD, nullptr, KX_LightFunc_GOURTEX_SPEC_ADD2pass},
      {{97, 98, 99}, KX_LightFunc_GOURTEX_MODULATE, KX_LightFunc_GOURTEX_MODULATEfx,
       KX_LightFunc_GOURTEX_MODULATE2pass},
      {{100}, KX_LightFunc_RGBTEX_SPEC_ADD, nullptr, KX_LightFunc_RGBTEX_SPEC_ADD2pass},
      {{101, 102, 103}, KX_LightFunc_RGBTEX_MODULATE, KX_LightFunc_RGBTEX_MODULATEfx,
       KX_LightFunc_RGBTEX_MODULATE2pass},
      {{130}, KX_LightFunc_TEX_MODULATE, KX_LightFunc_TEX_MODULATE, KX_LightFunc_TEX_MODULATE2pass},
      {{113}, KX_LightFunc_FOG_GOURTEX_SPEC_ADD, nullptr, KX_LightFunc_FOG_GOURTEX_SPEC_ADD2pass},
      {{114, 115, 116}, KX_LightFunc_FOG_GOURTEX_MODULATE, KX_LightFunc_FOG_GOURTEX_MODULATEfx,
       KX_LightFunc_FOG_GOURTEX_MODULATE2pass},
      {{117}, KX_LightFunc_FOG_RGBTEX_SPEC_ADD, nullptr, KX_LightFunc_FOG_RGBTEX_SPEC_ADD2pass},
      {{118, 119, 120}, KX_LightFunc_FOG_RGBTEX_MODULATE, KX_LightFunc_FOG_RGBTEX_MODULATEfx,
       KX_LightFunc_FOG_RGBTEX_MODULATE2pass},
  };
  // Adds the flag of 1 that marks a replaced bump method. The three conditions exclude one
  // another, and on the other classes none holds, so the ids keep what they had.
  for (const auto& f : fallbacks)
    for (int id : f.Ids) {
      if (single) chosen[id] = {f.TwoPass, 2, 1};
      if (name == "NoBumpOperation") chosen[id] = {f.First, 1, 1};
      // Id 97 becomes the fx method here, while id 96 has none and takes the 2pass one; both run
      // in a single pass, just as pick gives for a three-stage device.
      if (threeStageFallbacks) chosen[id] = {f.Fx ? f.Fx : f.TwoPass, 1, 1};
    }
  // 131 stands apart from the fallback table because it loses its method only on the
  // single-texture device; without the bump operation it is still accepted.
  if (single) chosen[131] = {KX_LightFunc_TEX_MODULATE2pass, 2, 1};
  if (threeStageFallbacks) {
    // Unlike the other bump fallbacks these two keep flag 0.
    chosen[104] = {KX_LightFunc_TRANSTEXT, 1, 0};
    chosen[105] = {KX_LightFunc_LIGHTMAPA, 1, 0};
  }
  for (int id = 0; id < 256; ++id) {
    // An id that start-up does not register, such as 0 or 134, still has a pass count of 1.
    Chosen expected{nullptr, 1, 0};
    for (const auto& m : members)
      if (m.Ids.count(id)) expected.Member = m.Member;
    // Catches an id that is absent from both start-up and the tables above, where null would match
    // null in the next comparison.
    if (id >= 1 && id <= 133) {
      EXPECT_NE(KX_LightMethod[id], nullptr) << "id " << id;
    }
    if (chosen.count(id)) expected = chosen[id];
    EXPECT_EQ(KX_LightMethod[id], expected.Member) << "id " << id;
    EXPECT_EQ(KX_Globals.MethodTables.Translucent[id], translucent.count(id) ? 1 : 0) << "id " << id;
    EXPECT_EQ(KX_Globals.MethodTables.PassCount[id], expected.Passes) << "id " << id;
    EXPECT_EQ(KX_Globals.MethodTables.PassFlag[id], expected.Flag) << "id " << id;
  }
  // One line per test: the refusals of the class, the rest accepted.
  int refused = 0, accepted = 0, results = 0;
  for (const auto& l : LogLines()) {
    // Other log output is skipped; only validation results start this way.
    if (l.rfind("res = ", 0) != 0) continue;
    ++results;
    // The check for an empty Refusal is needed because every line starts with the empty string, so
    // each accepted line would count as refused too.
    refused += *device.Refusal && l.rfind(device.Refusal, 0) == 0;
    accepted += l == "res = D3D_OK, passes = 1";
  }
  EXPECT_EQ(refused, device.Refused);
  EXPECT_EQ(accepted, device.Accepted);
  // Fails if a result line is neither the expected refusal nor a one-pass acceptance, for instance
  // an unforeseen error code.
  EXPECT_EQ(results, refused + accepted);
  // Validation leaves no texture of its own behind.
  for (int32_t i = 0; KX_Globals.Textures && i < KX_Globals.NumTextures; ++i)
    EXPECT_EQ(KX_Globals.Textures[i].Name, nullptr);

  // A second call leaves later registrations alone.
  KX_RegisterRenderMethod(150, Member, 1);
  // 3 is a built-in id and 150 is not, so a repeated registration would show at 3, and a table
  // cleared first would show at 150.
  KX_RegisterRenderMethod(3, Member, 0);
  KX_InitializeRenderMethods();
  EXPECT_EQ(KX_LightMethod[150], Member);
  EXPECT_EQ(KX_LightMethod[3], Member);
  EXPECT_EQ(KX_Globals.MethodTables.Translucent[150], 1);
}

// The generator puts the class name into the test name, where a bare index would otherwise stand.
INSTANTIATE_TEST_SUITE_P(DeviceClasses, RenderMethodsStartUp, ::testing::ValuesIn(kClasses),
                         [](const ::testing::TestParamInfo<DeviceClass>& info) { return info.param.Name; });

TEST_F(RenderMethods, FindMethodReturnsCodesThatSomeIdHas) {
  const struct {
    // A hit returns the code itself and not the id that has it: 430 is larger than any id in the
    // table. A miss returns 0.
    int32_t Code, Expected;
  } cases[] = {
      {0, 0},      // code 0 yields 0 whether found or not
      {26, 26},    // T_LXTEXTURED
      {3, 0},      // wireframe and textured together: no id
      {430, 430},  // T_PXWGOURAUD_TEXTURED8
      {-1, 0},
      {1 << 9, 0},
  };
  // -1 has every property bit set and 1 << 9 just one; neither combination belongs to an id.
  for (const auto& c : cases) EXPECT_EQ(KX_FindMethod(c.Code), c.Expected) << c.Code;
}

}  // namespace
