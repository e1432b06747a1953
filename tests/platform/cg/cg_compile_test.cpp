// The Cg compiler behind the runtime stand-in: programs it takes (their
// declarations, parameter registers and GLSL) and the forms it refuses.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cg_programs.h"
#include "cgD3D8.h"
#include "kxp/cg_test.h"
#include "temp_folder.h"

namespace {

using kxtest::kCgDefaultVertex;
using kxtest::kCgStructs;
using kxtest::kCgTransform;

using Params = std::vector<kxp::cgtest::Parameter>;

// Every compile stays in the runtime's cache: the cache is emptied as a test
// ends, so a test that counts the compiler's runs (or this one run again)
// finds none of an earlier test's programs there.
class CgCompile : public ::testing::Test {
 protected:
  void TearDown() override { kxp::cgtest::ForgetPrograms(); }
};

// The declaration and the parameter list are compared whole, order and length included. The GLSL
// body is only searched for pieces, so its other text is free to change.
TEST_F(CgCompile, ProgramsBecomeDeclarationsRegistersAndGlsl) {
  // An entry holds a component count, a name and a stream, and a count of zero ends the list. The
  // second entry becomes D3DVSD_STREAM(1) and then D3DVSD_REG(1, D3DVSDT_FLOAT3): the registers
  // count on across streams and do not start again at v0.
  const cgVertexAttribute twoStreams[] = {{3, "position", 0}, {3, "position2", 1}, {0, nullptr, 0}};
  struct Case {
    const char* what;
    const char* source;
    const cgVertexAttribute* attributes;
    std::vector<DWORD> declaration;
    // A parameter is its name, its first constant register and the number of registers it takes.
    // In the struct case Bones starts at c2 and takes 6, so ModelViewProj starts at c8 and its
    // four rows end at c11.
    Params parameters;
    std::vector<const char*> body;  // pieces the body holds
  } cases[] = {
      {"entry parameters; the colour is packed, the texture input found by its semantic", kCgTransform, kCgDefaultVertex,
       {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT3), D3DVSD_REG(1, D3DVSDT_FLOAT3),
        D3DVSD_REG(2, D3DVSDT_D3DCOLOR), D3DVSD_REG(3, D3DVSDT_FLOAT2), D3DVSD_END()},
       {{"ModelViewProj", 0, 4}},
       // a row-major matrix: one row per register, each dotted with the vector (m4x4)
       {"cgIn0 * mat4(c[0], c[1], c[2], c[3])", "= vec4(v0)", "= vec4(v2)", "= vec2(v3.xy)",
        "oPos = vec4(cgOut0)", "oD0 = vec4(cgOut1)", "oT0 = vec4(cgOut2, 0.0, 1.0)"}},
      {"structs, Cg's short semantics and fixed; every parameter starts a register", kCgStructs,
       kCgDefaultVertex,
       {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT3), D3DVSD_REG(1, D3DVSDT_FLOAT3),
        D3DVSD_REG(2, D3DVSDT_D3DCOLOR), D3DVSD_REG(3, D3DVSDT_FLOAT2), D3DVSD_END()},
       {{"LightDir", 0, 1}, {"Scale", 1, 1}, {"Bones", 2, 6}, {"ModelViewProj", 8, 4}},
       {"c[1].x", "oD1 = ", "oT1 = vec4(", "oFog = vec4(cgOut4, 0.0, 0.0, 1.0)", "= vec3(v1.xyz)"}},
      {"attributes on two streams; a position written as SV_Position",
       "float4 main(float3 a : POSITION, float3 b : POSITION2) : SV_Position { return float4(a + b, 1); }",
       twoStreams,
       {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT3), D3DVSD_STREAM(1), D3DVSD_REG(1, D3DVSDT_FLOAT3),
        D3DVSD_END()},
       {},
       {"oPos = vec4(", "= vec3(v1.xyz)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const kxp::cgtest::Compiled r = kxp::cgtest::Compile(c.source, "test", c.attributes);
    // A fatal failure leaves the whole test, not just this case, since the checks below mean
    // nothing without a program. The listing is printed to tell why the source was refused.
    ASSERT_TRUE(r.ok) << r.listing;
    // An accepted program leaves the listing empty, so any text at all fails here.
    EXPECT_EQ(r.listing, "");
    EXPECT_EQ(r.declaration, c.declaration);
    EXPECT_EQ(r.parameters, c.parameters);
    // Only the presence of a piece is checked, not its place or how often it occurs.
    for (const char* piece : c.body) EXPECT_NE(r.body.find(piece), std::string::npos) << piece << "\n" << r.body;
    // The position has to go out through oPos, the Direct3D register name the pieces look for; the
    // body must not write OpenGL's own output itself.
    EXPECT_EQ(r.body.find("gl_Position"), std::string::npos) << r.body;
  }
}

// The three inputs are matched in different ways: p by its semantic, Texture0 by its name and uv
// by its semantic under a shorter spelling. In each case the letter case may differ from the
// attribute's.
TEST_F(CgCompile, InputsMatchAttributesByNameOrSemanticWithoutRegardToCase) {
  // The place in this list gives the register: POSITION is v0, texture0 is v1 and Tex1 is v2. The
  // pieces below show which attribute each input was given.
  const cgVertexAttribute attributes[] = {{3, "POSITION", 0}, {2, "texture0", 0}, {2, "Tex1", 0}, {0, nullptr, 0}};
  // No attribute is called TEXCOORD5, so Texture0 can reach v1 by its name alone. The name uv is
  // in no attribute, so that input can reach v2 by its semantic alone.
  const kxp::cgtest::Compiled r = kxp::cgtest::Compile(R"(
void main(float4 p : POSITION, float2 Texture0 : TEXCOORD5, float2 uv : TEXCOORD1, out float4 o : POSITION,
          out float4 t0 : TEXCOORD0, out float4 t1 : TEXCOORD1) {
  o = p; t0 = Texture0.xyxy; t1 = uv.xyxy;
})", "names", attributes);
  ASSERT_TRUE(r.ok) << r.listing;
  // the name wins over the semantic; "TEXCOORD1" and "Tex1" are one
  for (const char* piece : {"= vec4(v0)", "= vec2(v1.xy)", "= vec2(v2.xy)"})
    EXPECT_NE(r.body.find(piece), std::string::npos) << piece << "\n" << r.body;
}

TEST_F(CgCompile, RefusedProgramsGiveAListingAndNoProgram) {
  // Used by the case of too many parameters. Pad[93] fills c0 to c92, so the four rows of M would
  // need c93 to c96, one register more than there are.
  const cgVertexAttribute many[] = {{4, "position", 0}, {0, nullptr, 0}};
  struct Case {
    const char* what;
    const char* source;
    const cgVertexAttribute* attributes;
    const char* listing;  // the listing starts with this
  } cases[] = {
      {"connector syntax",
       "struct appin : application2vertex { float4 pos : POSITION; };\n"
       "float4 main(appin IN) : POSITION { return IN.pos; }",
       kCgDefaultVertex, "water(1) : error: connector structs"},
      {"an include", "\n#include \"common.cg\"\nfloat4 main(float4 p : POSITION) : POSITION { return p; }",
       kCgDefaultVertex, "water(2) : error: "},
      {"an input no attribute matches",
       "float4 main(float4 p : POSITION, float3 b : BINORMAL) : POSITION { return p + b.xyzz; }", kCgDefaultVertex,
       "water : error: input 'b' (BINORMAL) matches no vertex attribute"},
      {"no position", "float4 main(float4 p : POSITION) : COLOR0 { return p; }", kCgDefaultVertex,
       "water : error: the program writes no POSITION output"},
      {"an output no register takes",
       "void main(float4 p : POSITION, out float4 o : POSITION, out float4 w : BLENDWEIGHT) { o = p; w = p; }",
       kCgDefaultVertex, "water : error: output 'w' has semantic 'BLENDWEIGHT'"},
      {"parameters past c95",
       "uniform float4 Pad[93];\nuniform float4x4 M;\n"
       "float4 main(float4 p : POSITION) : POSITION { return mul(M, p) + Pad[92]; }",
       many, "water : error: parameter 'M' needs constant registers past c95"},
      {"a sampler", "sampler2D s;\nfloat4 main(float4 p : POSITION) : POSITION { return tex2D(s, p.xy); }",
       kCgDefaultVertex, "water : error: samplers"},
      {"a syntax error, with its line", "float4 main(float4 p : POSITION) : POSITION {\n  return p\n}",
       kCgDefaultVertex, "water(3) : error: "},
      {"no entry", "float4 other(float4 p : POSITION) : POSITION { return p; }", kCgDefaultVertex, "water : error: "},
      {"empty", "", kCgDefaultVertex, "water : error: "},
      // Forms the front end would crash on, refused before it parses them.
      {"a bracket left open", "void main(float4 [p : POSITION) { }", kCgDefaultVertex,
       "water(1) : error: '[' is not closed"},
      {"a bracket left open by a macro", "#define OPEN [\nvoid main(float4 OPEN p : POSITION) { }", kCgDefaultVertex,
       "water(2) : error: '[' is not closed"},
      {"a bracket closed by another kind", "float4 main(float4 p : POSITION) : POSITION {\n  return p[0);\n}",
       kCgDefaultVertex, "water(2) : error: '[' is not closed"},
      {"an entry parameter without a name",
       "float4 main(float4 p : POSITION,\n            uniform float4x4) : POSITION { return p; }", kCgDefaultVertex,
       "water(1) : error: parameter 2 of main has no name"},
      {"an entry parameter of a template type without a name",
       "float4 main(vector<float, 4> : POSITION) : POSITION { return 0; }", kCgDefaultVertex,
       "water(1) : error: parameter 1 of main has no name"},
      {"a global qualified in", "float4 scale;\nin float\nfloat4 main(float4 p : POSITION) : POSITION { return p; }",
       kCgDefaultVertex, "water(2) : error: 'in' qualifies parameters only"},
      {"an entry parameter's annotation left open", "float4 main(float4 p<int a) : POSITION { return p; }",
       kCgDefaultVertex, "water(1) : error: "},
      {"a global qualified in past other qualifiers",
       "float4 scale;\nconst static in float k;\nfloat4 main(float4 p : POSITION) : POSITION { return p; }",
       kCgDefaultVertex, "water(2) : error: 'in' qualifies parameters only"},
      {"a local qualified out without a name",
       "float4 main(float4 p : POSITION) : POSITION {\n  out float 0;\n  return p;\n}", kCgDefaultVertex,
       "water(2) : error: 'out' qualifies parameters only"},
      {"a declaration qualified out in a parameter's annotation",
       "float4 main(float4 p : POSITION,\n            float4 c<out float 0>) : POSITION { return p + c; }",
       kCgDefaultVertex, "water(2) : error: 'out' qualifies parameters only"},
      {"a loop's declaration qualified inout",
       "float4 main(float4 p : POSITION) : POSITION {\n  for (inout float 0;;) {}\n  return p;\n}", kCgDefaultVertex,
       "water(2) : error: 'inout' qualifies parameters only"},
      {"a global named as a struct",
       "struct appin { float4 pos : POSITION; };\nfloat4 scale, appin;\n"
       "float4 main(appin IN) : POSITION { return IN.pos * scale; }",
       kCgDefaultVertex, "water(2) : error: 'appin' names a struct and a global"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const kxp::cgtest::Compiled r = kxp::cgtest::Compile(c.source, "water", c.attributes);
    // These checks are not fatal, so one form that is wrongly accepted does not hide the results
    // of the cases after it.
    EXPECT_FALSE(r.ok);
    // A search with rfind from position 0 can match only at the very start, which makes this a
    // prefix test: the right message with other text before it fails.
    EXPECT_EQ(r.listing.rfind(c.listing, 0), 0u) << r.listing;
    // A refusal hands back no GLSL, not even a part that was already written.
    EXPECT_EQ(r.body, "");
  }
}

// The counterpart of the refused globals and locals: the same words are legal on parameters. The
// source puts in after const and after uniform, and uses inout on a helper function, so a check
// that looks for these qualifiers has to tell a parameter list from other declarations.
TEST_F(CgCompile, ParametersTakeTheirDirectionsPastOtherQualifiers) {
  const kxp::cgtest::Compiled r = kxp::cgtest::Compile(R"(
void scale(inout float4 v, const in float k) { v = v * k; }
void main(in float4 p : POSITION, uniform in float k, const in float4 c : COLOR0,
          out float4 o : POSITION, out float4 t : TEXCOORD0) {
  o = p; scale(o, k); t = c;
})", "water", kCgDefaultVertex);
  EXPECT_TRUE(r.ok) << r.listing;
}

// Both spellings of an empty parameter list have to pass. The word void must not be counted as a
// parameter without a name, which is refused elsewhere.
TEST_F(CgCompile, AnEntryOfNoParametersCompiles) {
  // The default attributes are passed although the program reads no input, so an attribute that
  // nothing uses is no error.
  for (const char* source : {"float4 main() : POSITION { return 0; }", "float4 main(void) : POSITION { return 0; }"}) {
    const kxp::cgtest::Compiled r = kxp::cgtest::Compile(source, "water", kCgDefaultVertex);
    EXPECT_TRUE(r.ok) << source << "\n" << r.listing;
  }
}

// A compiler program that dies on a source takes only its own process down:
// the load gets a listing.
class CgCompilerProgram : public kxtest::TempFolderTest {
 protected:
  CgCompilerProgram() : TempFolderTest("kx_cg_") {}
  // The program is set through a free function and would outlast this test object, so it is
  // dropped here, and the cache is emptied so that nothing compiled with it reaches a later test.
  // The base class comes last because the program file lives in its folder.
  void TearDown() override {
    kxp::cgtest::UseCompilerProgram(nullptr);
    kxp::cgtest::ForgetPrograms();
    TempFolderTest::TearDown();
  }
};

TEST_F(CgCompilerProgram, ACompilerThatDiesGivesAListing) {
  const std::filesystem::path program = dir_ / "dies";
  // In the shell $$ is the script's own process id, so the script ends by a signal and not with an
  // exit code. The temporary stream closes at the end of this statement, so the file is complete
  // and no longer open for writing when it is run.
  std::ofstream(program) << "#!/bin/sh\nkill -SEGV $$\n";
  // A newly written file has no execute permission, and without it the script could not be started
  // at all, which would be a different failure from the one tested.
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  kxp::cgtest::UseCompilerProgram(program.c_str());
  // If kCgTransform were still in the cache, the compile below could be answered without starting
  // the program, and the test would see a success.
  kxp::cgtest::ForgetPrograms();
  const kxp::cgtest::Compiled r = kxp::cgtest::Compile(kCgTransform, "water", kCgDefaultVertex);
  EXPECT_FALSE(r.ok);
  // The whole listing is compared here, newline included. It names the program but no line, since
  // the compiler ended without reporting one.
  EXPECT_EQ(r.listing, "water : error: the compiler stopped on this program\n");
  EXPECT_EQ(r.body, "");
}

// The counter tells a cached answer from a fresh compile, which the returned program alone could
// not. It works because the fixture empties the cache after each test, so the first compile here
// has to run.
TEST_F(CgCompile, TheSameSourceAndAttributesCompileOnce) {
  // The count is a running total that other tests also raise, so only differences from this value
  // are checked.
  const int before = kxp::cgtest::CompilerRuns();
  const kxp::cgtest::Compiled first = kxp::cgtest::Compile(kCgTransform, "cached", kCgDefaultVertex);
  const kxp::cgtest::Compiled again = kxp::cgtest::Compile(kCgTransform, "cached", kCgDefaultVertex);
  // The two calls together add one run: the first compiles and the second is answered from the
  // cache.
  EXPECT_EQ(kxp::cgtest::CompilerRuns(), before + 1);
  EXPECT_EQ(again.body, first.body);
  // The source and the name stay the same and only the attributes change, here to three entries on
  // stream 1. The declaration depends on them, so an answer cached for the default list would be
  // wrong and a second run is expected.
  const cgVertexAttribute other[] = {{3, "position", 1}, {1, "color", 1}, {2, "texture0", 1}, {0, nullptr, 0}};
  EXPECT_TRUE(kxp::cgtest::Compile(kCgTransform, "cached", other).ok);
  EXPECT_EQ(kxp::cgtest::CompilerRuns(), before + 2);
}

}  // namespace
