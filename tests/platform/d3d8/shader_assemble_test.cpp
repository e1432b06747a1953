// The shader assembler: hand-derived token words for each language and
// version, and the errors of bad text.
#include <gtest/gtest.h>

#include <d3dx8.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// What one assembler call returned, copied out so that a test owns no buffers: tokens stays empty
// when no code buffer came back, and error when no error buffer did.
struct Result {
  HRESULT hr;
  std::vector<uint32_t> tokens;
  std::string error;
};

// Each output buffer is tested on its own rather than through hr. Contents are copied before
// Release, after which the pointers may no longer be read.
Result Assemble(const std::string& text) {
  LPD3DXBUFFER code = nullptr, errors = nullptr;
  Result r;
  r.hr = D3DXAssembleShader(text.data(), UINT(text.size()), 0, nullptr, &code, &errors);
  if (code) {
    const auto* p = static_cast<const uint32_t*>(code->GetBufferPointer());
    // The buffer size is in bytes and a token is four of them.
    r.tokens.assign(p, p + code->GetBufferSize() / 4);
    code->Release();
  }
  if (errors) {
    r.error = static_cast<const char*>(errors->GetBufferPointer());
    errors->Release();
  }
  return r;
}

TEST(ShaderAssemble, TextBecomesDirect3DTokenWords) {
  struct Case {
    const char* text;
    std::vector<uint32_t> tokens;
  } cases[] = {
      {"vs.1.1\n"
       "m4x4 oPos, v0, c0 ; position\n"
       "mov oT0.xy, v3 // first pair\n"
       "mov oD0, -c[a0.x + 4].wzyx",  // last line without a line end
       {0xFFFE0101, 0x14, 0xC00F0000, 0x90E40000, 0xA0E40000, 0x1, 0xE0030000, 0x90E40003, 0x1, 0xD00F0000,
        0xA11B2004, 0xFFFF}},
      {"ps.1.1\r\n"
       "def c0, 1, 0, 0.5, 1\r\n"
       "tex t0\r\n"
       "mul_x2 r0, t0, v0\r\n"
       "cnd r0, r0.a, t0, 1-v0\r\n"
       "+mov_sat r0.a, c1_bias\r\n",
       {0xFFFF0101, 0x51, 0xA00F0000, 0x3F800000, 0, 0x3F000000, 0x3F800000, 0x42, 0xB00F0000, 0x5, 0x810F0000,
        0xB0E40000, 0x90E40000, 0x50, 0x800F0000, 0x80FF0000, 0xB0E40000, 0x96E40000, 0x40000001, 0x80180000,
        0xA2E40001, 0xFFFF}},
      {"PS.1.4\ntexld r0, t0\nphase\ntexld r1, r0_dz\nmov_d2 r0.rgb, r1_bx2",
       {0xFFFF0104, 0x42, 0x800F0000, 0xB0E40000, 0xFFFD, 0x42, 0x800F0001, 0x89E40000, 0x1, 0x8F070000,
        0x84E40001, 0xFFFF}},
      {"vs.1.0\n\n  ; nothing but a comment\n", {0xFFFE0100, 0xFFFF}},
  };
  // In the first text's last source, 0xA11B2004, 0xA0000000 is the constant register type, 1 << 24
  // the negation, 0x1B the .wzyx swizzle (3 | 2 << 2 | 1 << 4 | 0 << 6), 0x2000 the a0.x relative
  // bit and 4 the offset. In the second text the '+' sets bit 30 of the opcode word, so +mov is
  // 0x40000001. The last text shows that comments and blank lines yield no words between version
  // and end.
  for (const Case& c : cases) {
    const Result r = Assemble(c.text);
    ASSERT_EQ(r.hr, D3D_OK) << c.text << "\n" << r.error;
    EXPECT_EQ(r.tokens, c.tokens) << c.text;
  }
}

TEST(ShaderAssemble, TheBumpWaterShaderAssembles) {
  const char* lines[] = {"vs.1.1", "m4x4 oPos, v0, c3", "dp4 r0.x, v0, c0", "dp4 r0.y, v0, c1", "dp4 r0.z, v0, c2",
                         "rcp r0.z, r0.z", "sub r0.y, c8.z, r0.y", "mad r3.x, r0.x, r0.z, c8.x",
                         "mad r3.y, r0.y, r0.z, c8.y", "max r3.x, c9.y, r3.x", "min r3.x, c8.z, r3.x",
                         "mov oT1.x, r3.x", "max r3.y, c9.y, r3.y", "min r3.y, c8.z, r3.y", "mov oT1.y, r3.y",
                         "add r4, v1, c10", "mov oT0.xy, r4", "mov oD0.w, c8.w"};
  std::string text;
  for (const char* l : lines) text += std::string(l) + "\r\n";
  // This takes off the final \n and leaves its \r, so the last instruction must assemble with a
  // lone carriage return behind it.
  text.pop_back();  // the caller passes the length less one
  const Result r = Assemble(text);
  ASSERT_EQ(r.hr, D3D_OK) << r.error;
  // Version, 17 instructions of 3 to 5 words, end.
  ASSERT_EQ(r.tokens.size(), 67u);
  // The 67 words are five instructions of 3 words, ten of 4 and two mad of 5, which is 65, plus
  // version and end. The size is asserted first because the lines below index back from the end.
  EXPECT_EQ(r.tokens.back(), 0xFFFFu);
  EXPECT_EQ(r.tokens[r.tokens.size() - 4], 0x1u);         // mov oD0.w, c8.w
  EXPECT_EQ(r.tokens[r.tokens.size() - 3], 0xD0080000u);
  EXPECT_EQ(r.tokens[r.tokens.size() - 2], 0xA0FF0008u);  // .w replicated
}

// An instruction's result modifiers are read left to right (a later shift
// replaces an earlier one), and a co-issued one may have any blanks after its
// '+'. Destination words: register | write mask << 16 | saturate << 20 |
// shift << 24.
TEST(ShaderAssemble, ModifiersAndCoIssueBlanksGiveTheSameWordsAndErrors) {
  // Saturation is a flag, so 5000 repeats leave the same bit set, and the closing _x4 adds shift
  // 2: 2 << 24 | 1 << 20 | 0xF << 16 is part of the 0x821F0000 expected below.
  std::string manySat = "ps.1.4\nmov";
  for (int i = 0; i < 5000; ++i) manySat += "_sat";
  manySat += "_x4 r0, v0";
  struct Case {
    std::string text;
    std::vector<uint32_t> tokens;  // empty: refused with `error`
    const char* error;
  } cases[] = {
      {"ps.1.4\nmov_sat_x2 r0, v0", {0xFFFF0104, 0x1, 0x811F0000, 0x90E40000, 0xFFFF}, ""},
      {"ps.1.4\nmov_x2_sat r0, v0", {0xFFFF0104, 0x1, 0x811F0000, 0x90E40000, 0xFFFF}, ""},
      {"ps.1.4\nmov_x2_d8 r0, v0", {0xFFFF0104, 0x1, 0x8D0F0000, 0x90E40000, 0xFFFF}, ""},
      {"ps.1.1\nmov_sat_sat r0, v0", {0xFFFF0101, 0x1, 0x801F0000, 0x90E40000, 0xFFFF}, ""},
      {"vs.1.1\nmov_sat r0, v0", {0xFFFE0101, 0x1, 0x801F0000, 0x90E40000, 0xFFFF}, ""},
      {manySat, {0xFFFF0104, 0x1, 0x821F0000, 0x90E40000, 0xFFFF}, ""},
      {"ps.1.1\n+ \t mov r0.a, v0", {0xFFFF0101, 0x40000001, 0x80080000, 0x90E40000, 0xFFFF}, ""},
      {"ps.1.1\n+mov_d2 r0.a, v0", {0xFFFF0101, 0x40000001, 0x8F080000, 0x90E40000, 0xFFFF}, ""},
      {"ps.1.4\nmov_sat_x3_x9 r0, v0", {}, "(2): unknown instruction modifier _x3"},
      {"ps.1.1\nmov_x8 r0, v0", {}, "(2): unknown instruction modifier _x8"},
      {"ps.1.1\nmov__sat r0, v0", {}, "(2): unknown instruction modifier _"},
      {"ps.1.1\nmov_ r0, v0", {}, "(2): unknown instruction modifier _"},
      {"ps.1.1\nfoo_x9 r0, v0", {}, "(2): unknown instruction modifier _x9"},
      {"ps.1.1\nmovv_sat_x2 r0, v0", {}, "(2): unknown instruction 'movv'"},
      {"ps.1.1\n_sat r0, v0", {}, "(2): unknown instruction ''"},
      {"vs.1.1\nmov_sat_x2 r0, v0", {}, "(2): instruction modifier _x2 in a vertex shader"},
      {"ps.1.1\n+   ", {}, "(2): unknown instruction ''"},
      {"ps.1.1\n+ \t tex t0", {}, "(2): a texture instruction cannot be co-issued"},
      {"vs.1.1\n+ mov r0, v0", {}, "(2): co-issue '+' is for pixel shaders"},
  };
  // Divisions are negative shifts in four bits: _d2 is 0xF and _d8 is 0xD. The refused texts also
  // fix which error wins: foo_x9 complains of _x9, not of foo, so a bad modifier is reported
  // before a bad name, and _x3 is named ahead of _x9, so the first bad one counts.
  for (const Case& c : cases) {
    // manySat runs to about 20,000 characters, so the trace shows just the start.
    SCOPED_TRACE(c.text.substr(0, 40));
    const Result r = Assemble(c.text);
    if (c.tokens.empty()) {
      EXPECT_TRUE(FAILED(r.hr));
      EXPECT_EQ(r.error, c.error);
    } else {
      ASSERT_EQ(r.hr, D3D_OK) << r.error;
      EXPECT_EQ(r.tokens, c.tokens);
    }
  }
}

TEST(ShaderAssemble, BadTextGivesTheLineAndNoCode) {
  std::string longVertex = "vs.1.1\n";
  for (int i = 0; i < 129; ++i) longVertex += "mov r0, v0\n";
  std::string longPixel = "ps.1.1\n";
  for (int i = 0; i < 9; ++i) longPixel += "mov r0, v0\n";
  struct Case {
    std::string text;
    const char* start;
  } cases[] = {
      {"", "(1): "},
      {"vs.2.0\nmov r0, v0", "(1): "},
      {"vs.1.1\nfoo r0, v0", "(2): "},
      {"vs.1.1\nmov r0, v16", "(2): "},
      {"vs.1.1\r\n\r\nmov oPos, c96", "(3): "},
      {"vs.1.1\nmov r0.yx, v0", "(2): "},
      {"vs.1.1\nmov r0, v0, v1", "(2): "},
      {"vs.1.0\nmov r0, c[a0.x]", "(2): "},
      {"ps.1.1\ntex t4", "(2): "},
      {"ps.1.1\nmov r0, c8", "(2): "},
      {"ps.1.1\nmov r2, v0", "(2): "},
      {"ps.1.3\nmov r0, v0\ntex t0", "(3): "},
      {"ps.1.1\nphase", "(2): "},
      {"ps.1.1\nmov_x3 r0, v0", "(2): "},
      {longVertex, "(130): "},
      {longPixel, "(10): "},
  };
  for (const Case& c : cases) {
    const Result r = Assemble(c.text);
    EXPECT_TRUE(FAILED(r.hr)) << c.text;
    EXPECT_TRUE(r.tokens.empty()) << c.text;
    // rfind from position 0 can match only at the very start, so this is a prefix test; the
    // wording after the line number is left free.
    EXPECT_EQ(r.error.rfind(c.start, 0), 0u) << c.text << " gave " << r.error;
  }
  // Without an error buffer the call still fails cleanly.
  LPD3DXBUFFER code = nullptr;
  EXPECT_TRUE(FAILED(D3DXAssembleShader("vs.9.9", 6, 0, nullptr, &code, nullptr)));
  EXPECT_EQ(code, nullptr);
}

}  // namespace
