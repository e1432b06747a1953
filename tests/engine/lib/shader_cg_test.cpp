// Cg vertex shader records through the engine's glue: compile failures in
// one box, programs made from the record's own bindings, constants by
// parameter name, and a Cg program drawing as its assembled twin.
#include <gtest/gtest.h>
#include <kxp/cg_test.h>
#include <kxp/d3d_test.h>
#include <kxp/window_test.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "KX_Cg.h"
#include "KX_Screen.h"
#include "KX_VertexShader.h"
#include "cg_programs.h"
#include "tnl_fixture.h"

namespace {

class ShaderCg : public TnLTest {
 protected:
  void SetUp() override {
    TnLTest::SetUp();
    kxp::ClearMessageBoxes();
  }
  void TearDown() override {
    // The vertex list leaves a record's Cg part alone.
    for (KX_VertexShader* s = KX_Globals.VertexShaderList; s; s = s->Next) {
      if (!s->Cg) continue;
      for (KX_CgBinding& b : s->Cg->Bindings) std::free(b.Name);
      std::free(s->Cg);
      s->Cg = nullptr;
    }
    KX_FreeAllVertexShaders();
    kxp::ClearMessageBoxes();
    TnLTest::TearDown();
  }

  // A record with its source and one constant of kind 26 (register 0, the
  // given parameter name), as the model reader makes one.
  static KX_VertexShader* Record(const char* name, const char* source, const char* parameter = "ModelViewProj") {
    KX_VertexShader* s = KX_AllocateVertexShader();
    std::strcpy(s->Name, name);
    s->Kind = 1;
    s->SourceLength = int32_t(std::strlen(source) + 1);
    s->Source = static_cast<char*>(std::malloc(size_t(s->SourceLength)));
    std::memcpy(s->Source, source, size_t(s->SourceLength));
    s->NumConstants = 1;
    s->Constants = static_cast<KX_ShaderConstant*>(std::calloc(1, sizeof(KX_ShaderConstant)));
    s->Constants[0].Kind = 26;
    std::strcpy(s->Constants[0].Name, parameter);
    return s;
  }

  // A Cg record with the default bindings for one texture coordinate set.
  static KX_VertexShader* CgRecord(const char* name, const char* source, const char* parameter = "ModelViewProj") {
    KX_VertexShader* s = Record(name, source, parameter);
    s->IsCg = 1;
    KX_AllocateCgShader(s);
    KX_SetCgDefaultBindings(s->Kind, s);
    return s;
  }

  // A world turned and moved, so a transposed matrix would draw elsewhere.
  static void SetTurnedWorld() {
    D3DMATRIX world{};
    const float a = 0.5f;
    world._11 = std::cos(a), world._12 = std::sin(a);
    world._21 = -std::sin(a), world._22 = std::cos(a);
    world._33 = world._44 = 1.0f;
    world._41 = 6.0f, world._42 = -4.0f;
    KX_Globals.Device->SetTransform(D3DTS_WORLD, &world);
  }

  // The engine's default vertex: position, normal, colour, one pair.
  struct Vertex {
    float x, y, z, nx, ny, nz;
    D3DCOLOR colour;
    float u, v;
  };

  // Draws a triangle with the record's program (its constants sent the way
  // the drawing sends them) and reads the whole target back.
  static std::vector<D3DCOLOR> Draw(KX_VertexShader* s) {
    IDirect3DDevice8* d = KX_Globals.Device;
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    // The vertex colour alone: the programs write no texture coordinates for
    // the stage's texture to be read at.
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    d->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    if (s->IsCg) {
      KX_InitializeCgShaderConstant(s, 0);
      KX_SetCgShader(s);
    } else {
      KX_InitializeVertexShaderConstant(s, 0);
      d->SetVertexShader(s->DeviceShader);
    }
    const Vertex triangle[] = {{-20, 20, 1, 0, 0, 1, 0xFFFF0000, 0, 0},
                               {25, 10, 1, 0, 0, 1, 0xFF00FF00, 1, 0},
                               {-5, -22, 1, 0, 0, 1, 0xFF0000FF, 0, 1}};
    EXPECT_EQ(d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, triangle, sizeof(Vertex)), D3D_OK);
    std::vector<uint32_t> pixels;
    UINT w = 0, h = 0;
    EXPECT_TRUE(kxp::d3dtest::ReadPixels(d, pixels, w, h));
    for (uint32_t& p : pixels) p &= 0xFFFFFF;
    return pixels;
  }
};

// These run once the device takes shaders written in GLSL.
TEST_F(ShaderCg, MulModelViewProjWithKind26DrawsAsTheAssembledM4x4) {
  ASSERT_NO_FATAL_FAILURE(StartTnL());
  KX_VertexShader* cg = CgRecord("cg", kxtest::kCgTransform);
  KX_VertexShader* assembled = Record("asm", "vs.1.1\nm4x4 oPos, v0, c0\nmov oD0, v2\n");
  KX_InitializeVertexShader(cg, KX_GetVertexShaderDecl(1));
  KX_InitializeVertexShader(assembled, KX_GetVertexShaderDecl(1));
  ASSERT_TRUE(kxp::MessageBoxes().empty()) << kxp::MessageBoxes()[0].text;
  ASSERT_NE(cg->Cg->Program, nullptr);
  SetTurnedWorld();
  const std::vector<D3DCOLOR> expected = Draw(assembled);
  const std::vector<D3DCOLOR> drawn = Draw(cg);
  const auto covered = std::count_if(expected.begin(), expected.end(), [](D3DCOLOR c) { return c != 0; });
  EXPECT_GT(covered, 200);  // the triangle is on the target
  EXPECT_LT(covered, kSize * kSize / 2);
  EXPECT_EQ(drawn, expected);
}

TEST_F(ShaderCg, ConstantsGoToTheParameterOfTheirNameAndUnknownNamesAreSkipped) {
  ASSERT_NO_FATAL_FAILURE(StartTnL());
  KX_VertexShader* s = CgRecord("tint", R"(
uniform float4 Pad;
uniform float4 Tint;
void main(float4 p : POSITION, out float4 o : POSITION, out float4 c : COLOR0) { o = p; c = Tint + Pad * 0; })", "Tint");
  KX_InitializeVertexShader(s, KX_GetVertexShaderDecl(1));
  ASSERT_NE(s->Cg->Program, nullptr) << (kxp::MessageBoxes().empty() ? "" : kxp::MessageBoxes()[0].text);
  const float tint[4] = {0.25f, 0.5f, 0.75f, 1.0f};
  EXPECT_EQ(KX_SetCgShaderConstant(s->Cg, "Tint", tint, 4), 1);
  EXPECT_EQ(KX_SetCgShaderConstant(s->Cg, "tint", tint, 4), 0);  // parameter names keep their case
  EXPECT_EQ(KX_SetCgShaderConstant(s->Cg, "Missing", tint, 4), 0);
  float c1[4] = {};
  KX_Globals.Device->GetVertexShaderConstant(1, c1, 1);  // Tint follows Pad
  EXPECT_EQ(std::vector<float>(c1, c1 + 4), std::vector<float>(tint, tint + 4));
  // A kind-26 constant named after no parameter sends nothing.
  s->Constants[0].Register = 0;
  std::strcpy(s->Constants[0].Name, "Nothing");
  KX_InitializeCgShaderConstant(s, 0);
  KX_Globals.Device->GetVertexShaderConstant(1, c1, 1);
  EXPECT_EQ(c1[0], 0.25f);
}

TEST_F(ShaderCg, ProgramsReturnAfterADeviceLossWithoutACompile) {
  ASSERT_NO_FATAL_FAILURE(StartTnL());
  KX_VertexShader* cg = CgRecord("cg", kxtest::kCgTransform);
  KX_InitializeVertexShader(cg, KX_GetVertexShaderDecl(1));
  ASSERT_NE(cg->Cg->Program, nullptr);
  IDirect3DDevice8* d = KX_Globals.Device;
  D3DMATRIX view, projection;  // a reset returns the device's transforms to identity
  d->GetTransform(D3DTS_VIEW, &view);
  d->GetTransform(D3DTS_PROJECTION, &projection);
  SetTurnedWorld();
  const std::vector<D3DCOLOR> before = Draw(cg);
  const int runs = kxp::cgtest::CompilerRuns();
  kxp::d3dtest::ForceDeviceLoss(d);
  kxp::d3dtest::EndDeviceLoss(d);
  KX_Flip(0);
  EXPECT_TRUE(kxp::MessageBoxes().empty());
  ASSERT_NE(cg->Cg->Program, nullptr);
  EXPECT_EQ(kxp::cgtest::CompilerRuns(), runs);
  d->SetTransform(D3DTS_VIEW, &view);
  d->SetTransform(D3DTS_PROJECTION, &projection);
  SetTurnedWorld();
  EXPECT_EQ(Draw(cg), before);
}

TEST_F(ShaderCg, AFailedCompileShowsTheListingInABoxOfItsOwn) {
  ASSERT_NO_FATAL_FAILURE(StartTnL());
  KX_VertexShader* s = CgRecord("broken", "float4 main(float4 p : POSITION) : POSITION {\n  return p\n}");
  KX_InitializeVertexShader(s, KX_GetVertexShaderDecl(1));
  ASSERT_EQ(kxp::MessageBoxes().size(), 1u);
  const kxp::MessageBoxRecord& box = kxp::MessageBoxes()[0];
  EXPECT_EQ(box.owner, nullptr);
  EXPECT_EQ(box.caption, "Error");  // no caption given: the system's own
  EXPECT_EQ(box.text.rfind("broken(3) : error: ", 0), 0u) << box.text;
  EXPECT_EQ(s->Cg->Program, nullptr);
  EXPECT_EQ(s->DeviceShader, 0u);
  // Without a program, setting constants and making it current do nothing.
  const float v[4] = {1, 2, 3, 4};
  EXPECT_EQ(KX_SetCgShaderConstant(s->Cg, "Tint", v, 4), 0);
  KX_SetCgShader(s);
}


}  // namespace
