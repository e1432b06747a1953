// The Cg runtime stand-in on a device: programs become device vertex
// shaders, load again without a compile, set their parameters by name, and
// the runtime frees its contexts and programs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../d3d8/d3d_fixture.h"
#include "cg_programs.h"
#include "cgD3D8.h"
#include "kxp/cg_test.h"

// Runs once the device takes shaders written in GLSL.
namespace {

using kxtest::kCgDefaultVertex;

// The runtime's cache keeps each compile past the device: it is emptied as a
// test ends, like the device.
class CgRuntime : public D3DTest {
 protected:
  void TearDown() override {
    kxp::cgtest::ForgetPrograms();
    D3DTest::TearDown();
  }
};

TEST_F(CgRuntime, ProgramsBecomeDeviceVertexShaders) {
  cgDirect3D runtime;
  cgContextContainer* context = runtime.CreateContextContainer(dev);
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(runtime.CreateContextContainer(nullptr), nullptr);
  // The device compiles each body: names of the program's that the device's
  // text declares (a local c, a parameter oD0, an input v0) stay apart.
  const char* const programs[] = {
      kxtest::kCgTransform,
      kxtest::kCgStructs,
      "float4 scale(float4 c) { return c * 2; }\n"
      "void main(float4 v0 : POSITION, uniform float4 oD0, out float4 oPos : POSITION) {\n"
      "  float4 c = v0 + oD0; oPos = scale(c);\n"
      "}",
  };
  for (const char* source : programs) {
    SCOPED_TRACE(source);
    cgProgramContainer* p = context->LoadCGProgramFromMemory(source, "p", cgDX8VertexProfile, kCgDefaultVertex, nullptr);
    ASSERT_NE(p, nullptr) << context->GetLastListing();
    EXPECT_STREQ(context->GetLastListing(), "");
    EXPECT_NE(p->GetProgramHandle(), 0u);
    EXPECT_EQ(p->SetShaderActive(), D3D_OK);
  }
}

TEST_F(CgRuntime, LoadingAgainGivesTheSameProgramWithANewShaderAndNoCompile) {
  cgDirect3D runtime;
  cgContextContainer* context = runtime.CreateContextContainer(dev);
  cgProgramContainer* first =
      context->LoadCGProgramFromMemory(kxtest::kCgTransform, "t", cgDX8VertexProfile, kCgDefaultVertex, nullptr);
  ASSERT_NE(first, nullptr) << context->GetLastListing();
  const DWORD handle = first->GetProgramHandle();
  const int runs = kxp::cgtest::CompilerRuns();
  cgProgramContainer* again =
      context->LoadCGProgramFromMemory(kxtest::kCgTransform, "t", cgDX8VertexProfile, kCgDefaultVertex, nullptr);
  EXPECT_EQ(again, first);
  EXPECT_EQ(kxp::cgtest::CompilerRuns(), runs);
  EXPECT_NE(first->GetProgramHandle(), handle);
  EXPECT_EQ(dev->SetVertexShader(handle), D3DERR_INVALIDCALL);  // the old shader is gone
  // A second context on the device shares the compile, not the program.
  cgContextContainer* other = runtime.CreateContextContainer(dev);
  cgProgramContainer* shared =
      other->LoadCGProgramFromMemory(kxtest::kCgTransform, "t", cgDX8VertexProfile, kCgDefaultVertex, nullptr);
  ASSERT_NE(shared, nullptr);
  EXPECT_NE(shared, first);
  EXPECT_EQ(kxp::cgtest::CompilerRuns(), runs);
}

TEST_F(CgRuntime, ParametersAreSetByNameIntoTheirRegisters) {
  cgDirect3D runtime;
  cgContextContainer* context = runtime.CreateContextContainer(dev);
  cgProgramContainer* p = context->LoadCGProgramFromMemory(kxtest::kCgStructs, "s", cgDX8VertexProfile,
                                                           kCgDefaultVertex, nullptr);
  ASSERT_NE(p, nullptr) << context->GetLastListing();
  EXPECT_EQ(p->GetParameterBindByName("Missing"), nullptr);
  EXPECT_EQ(p->GetParameterBindByName("scale"), nullptr);  // names keep their case
  std::vector<float> zero(96 * 4, 0.0f), c(96 * 4);
  dev->SetVertexShaderConstant(0, zero.data(), 96);
  const float two[2] = {7, 8};
  EXPECT_EQ(p->SetShaderConstant(p->GetParameterBindByName("Scale"), two, 2), D3D_OK);  // c1, the rest zero
  float bones[24];
  for (int i = 0; i < 24; ++i) bones[i] = float(i + 1);
  EXPECT_EQ(p->SetShaderConstant(p->GetParameterBindByName("Bones"), bones, 24), D3D_OK);  // c2-c7
  float matrix[16];
  for (int i = 0; i < 16; ++i) matrix[i] = float(100 + i);
  EXPECT_EQ(p->SetShaderConstantMatrix(p->GetParameterBindByName("ModelViewProj"), matrix), D3D_OK);  // c8-c11
  const float past[8] = {9, 9, 9, 9, 9, 9, 9, 9};
  EXPECT_EQ(p->SetShaderConstant(p->GetParameterBindByName("LightDir"), past, 8), D3D_OK);  // one register only
  EXPECT_EQ(p->SetShaderConstant(nullptr, two, 2), D3DERR_INVALIDCALL);
  dev->GetVertexShaderConstant(0, c.data(), 96);
  EXPECT_EQ(std::vector<float>(c.begin(), c.begin() + 4), std::vector<float>(4, 9.0f));
  EXPECT_EQ(std::vector<float>(c.begin() + 4, c.begin() + 8), (std::vector<float>{7, 8, 0, 0}));
  EXPECT_EQ(std::vector<float>(c.begin() + 8, c.begin() + 32), std::vector<float>(bones, bones + 24));
  EXPECT_EQ(std::vector<float>(c.begin() + 32, c.begin() + 48), std::vector<float>(matrix, matrix + 16));
  EXPECT_EQ(c[48], 0.0f);
}

TEST_F(CgRuntime, RefusedLoadsGiveAListingAndNoProgram) {
  cgDirect3D runtime;
  cgContextContainer* context = runtime.CreateContextContainer(dev);
  const char* args[] = {"-O3", nullptr};
  struct Case {
    const char* what;
    const char* source;
    cgProfileType profile;
    const char** args;
    const char* listing;
  } cases[] = {
      {"the pixel profile", kxtest::kCgTransform, cgDX8PixelProfile, nullptr, "w : error: only the vertex profile"},
      {"compiler arguments", kxtest::kCgTransform, cgDX8VertexProfile, args, "w : error: unknown compiler argument '-O3'"},
      {"no source", nullptr, cgDX8VertexProfile, nullptr, "w : error: no source"},
      {"a compile error", "float4 main(float4 p : POSITION) : POSITION {\n  return q;\n}", cgDX8VertexProfile,
       nullptr, "w(2) : error: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(context->LoadCGProgramFromMemory(c.source, "w", c.profile, kCgDefaultVertex, c.args), nullptr);
    EXPECT_EQ(std::string(context->GetLastListing()).rfind(c.listing, 0), 0u) << context->GetLastListing();
  }
}

}  // namespace
