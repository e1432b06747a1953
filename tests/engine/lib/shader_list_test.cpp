// Vertex and pixel shader records: lookup, declaration lines, constant kinds,
// failures shown once with handle 0, and the Cg bindings.
#include <gtest/gtest.h>
#include <d3dx8.h>
#include <kxp/d3d_test.h>
#include <kxp/window_test.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "KX_Cg.h"
#include "KX_PixelShader.h"
#include "KX_Screen.h"
#include "KX_Texture.h"
#include "KX_VertexShader.h"
#include "tnl_fixture.h"

namespace {

// The word D3DVSD_END() produces, which closes a declaration token list.
constexpr DWORD kEnd = 0xFFFFFFFF;

// The shader lists and the recorded message boxes are global, so one test's leftovers would change
// another's lookups and box counts. Boxes are therefore cleared on both sides of a test and the
// records freed after it.
class ShaderList : public TnLTest {
 protected:
  void SetUp() override {
    TnLTest::SetUp();
    kxp::ClearMessageBoxes();
  }
  void TearDown() override {
    // Records go before the base class tears down, the reverse of the set-up order. The Cg test
    // makes a record without StartTnL, so this also has to work when that was not called.
    KX_FreeAllVertexShaders();
    KX_FreeAllPixelShaders();
    kxp::ClearMessageBoxes();
    TnLTest::TearDown();
  }

  // The record is already linked into the global list when it comes back, and TearDown frees it.
  // The copy is unchecked, so name must fit the record's Name array.
  static KX_VertexShader* Named(const char* name) {
    KX_VertexShader* s = KX_AllocateVertexShader();
    std::strcpy(s->Name, name);
    return s;
  }

  // The four values differ from each other and from zero, so a swapped, missing or unsent
  // component shows in the register read back.
  static KX_ShaderConstant Constant(int32_t reg, int32_t kind) {
    KX_ShaderConstant c{};
    c.Register = reg;
    c.Kind = kind;
    c.Value[0] = 1, c.Value[1] = 2, c.Value[2] = 3, c.Value[3] = 4;
    return c;
  }

  // Sends one constant through a record and reads all 96 device registers back.
  static std::vector<float> SendVertex(const KX_ShaderConstant& c) {
    // Each call adds another record to the list, where it stays until TearDown.
    KX_VertexShader* s = KX_AllocateVertexShader();
    s->NumConstants = 1;
    s->Constants = static_cast<KX_ShaderConstant*>(std::malloc(sizeof(KX_ShaderConstant)));
    s->Constants[0] = c;
    KX_InitializeVertexShaderConstant(s, 0);
    // Register n starts at float n * 4, so register 10 is read at 40 and the last one, 95, at 380.
    std::vector<float> regs(96 * 4);
    KX_Globals.Device->GetVertexShaderConstant(0, regs.data(), 96);
    return regs;
  }

  // Clears the device registers and the engine's own array together. Both matter: kinds that keep
  // w take it from the array, and a kind that sends nothing is recognised by the zeros still on
  // the device.
  static void ClearDeviceConstants() {
    std::vector<float> zero(96 * 4, 0.0f);
    KX_Globals.Device->SetVertexShaderConstant(0, zero.data(), 96);
    std::memset(KX_VShader_Constants, 0, sizeof(KX_VShader_Constants));
  }
};

TEST_F(ShaderList, FindIgnoresCaseAndTheFirstCreatedWins) {
  ASSERT_NO_FATAL_FAILURE(StartTnL());
  EXPECT_EQ(KX_FindVertexShader("water"), nullptr);
  KX_VertexShader* first = Named("water");
  Named("WATER");
  EXPECT_EQ(KX_FindVertexShader("Water"), first);
  KX_PixelShader* p = KX_AllocatePixelShader();
  std::strcpy(p->Name, "glow");
  EXPECT_EQ(KX_FindPixelShader("GLOW"), p);
  // With the first record gone the lookup must move on to the second of the same name. Comparing
  // names tells them apart, as the remaining one is spelled in capitals.
  KX_FreeVertexShader(first);
  EXPECT_STRCASEEQ(KX_FindVertexShader("water")->Name, "WATER");
}

TEST_F(ShaderList, DeclarationLinesGiveDirect3DTokens) {
  // A REG token is 0x40000000 plus the type shifted left by 16 plus the register: FLOAT3 is type
  // 2, so register 0 gives 0x40020000. Numbers follow C prefixes, which makes "010" register 8 and
  // "0x1" stream 1. Keywords match in either case, and leading blanks and carriage returns are
  // skipped.
  struct Case {
    const char* text;
    std::vector<DWORD> tokens;
  } cases[] = {
      // stream 0, register 0 of FLOAT3, register 3 of UBYTE4, end (hand-derived words)
      {"STREAM 0\nREG 0 FLOAT3\nREG 3 UBYTE4\nEND\n", {0x20000000, 0x40020000, 0x40050003, kEnd}},
      {"stream 0x1\n  reg 010 d3dcolor\r\nSKIP 2\nEND", {0x20000001, 0x40040008, 0x50020000, kEnd}},
      {"REG 1 SHORT2\nnothing\nREG 2 FLOAT1", {0x40000002}},  // unknown type adds nothing, no END
      {"TESSNORMAL 0 3\nTESSUV 4\nSTREAMTESS\n", {0x60020003, 0x70010004, 0x30000000}},
      {"", {}},
  };
  for (const Case& c : cases) {
    // The filler is a value no expected token has, so the check after the loop proves that nothing
    // was written past the last token. With the empty text that is the very first word.
    std::vector<DWORD> buf(512, 0xAAAAAAAA);
    KX_ParseVertexDecl(c.text, buf.data());
    for (size_t i = 0; i < c.tokens.size(); ++i) EXPECT_EQ(buf[i], c.tokens[i]) << c.text << " token " << i;
    EXPECT_EQ(buf[c.tokens.size()], 0xAAAAAAAA) << c.text;
  }
}

TEST_F(ShaderList, DeclarationTextsPastTheBufferStopAt512Tokens) {
  std::string text;
  // Each line yields one token, so 600 lines overrun the 512-token limit by 88.
  for (int i = 0; i < 600; ++i) text += "REG 0 FLOAT3\n";
  // One word more than the parser may fill; the last serves as a guard. Slot 511 still takes an
  // ordinary REG token, so no room is held back for an end token.
  std::vector<DWORD> buf(513, 0xAAAAAAAA);
  KX_ParseVertexDecl(text.c_str(), buf.data());
  EXPECT_EQ(buf[511], 0x40020000u);
  EXPECT_EQ(buf[512], 0xAAAAAAAAu);
}

TEST_F(ShaderList, BuiltInDeclarationsFollowTheDefaultVertex) {
  // The bit worth 16 in 0x12 is ignored and the remaining 2 picks the declaration. Bit 3 does
  // count: 9 gives null below, while 1 gives a usable declaration in the failed-translation test.
  const DWORD* d = KX_GetVertexShaderDecl(0x12);  // low bits 2
  ASSERT_NE(d, nullptr);
  // Stream 0, FLOAT3 in registers 0 and 1, D3DCOLOR in 2, FLOAT2 in 3 and 4, then the end. The
  // default Cg bindings tested at the end of the file have the same five entries.
  const DWORD want[] = {0x20000000, 0x40020000, 0x40020001, 0x40040002, 0x40010003, 0x40010004, kEnd};
  for (size_t i = 0; i < std::size(want); ++i) EXPECT_EQ(d[i], want[i]) << i;
  EXPECT_EQ(KX_GetVertexShaderDecl(0), nullptr);
  EXPECT_EQ(KX_GetVertexShaderDecl(9), nullptr);
}

TEST_F(ShaderList, MatrixKindsReadTheDeviceTransforms) {
  ASSERT_NO_FATAL_FAILURE(StartTnL());
  D3DMATRIX world{};
  // Sixteen different elements, 1 to 16 in row order, so that a transposed or shifted matrix
  // cannot pass for the right one.
  for (int i = 0; i < 16; ++i) (&world._11)[i] = float(i + 1);
  KX_Globals.Device->SetTransform(D3DTS_WORLD, &world);
  // Kind 30 sends World as it stands, kind 27 transposed; both fill four registers.
  ClearDeviceConstants();
  std::vector<float> r = SendVertex(Constant(10, 30));
  for (int i = 0; i < 16; ++i) EXPECT_EQ(r[40 + i], float(i + 1)) << i;
  r = SendVertex(Constant(10, 27));
  // Row 0, column 1 expects 1 * 4 + 0 + 1 = 5, which is World's _21. Transposing puts each matrix
  // column in one register, the layout m4x4 needs for its four dot products with a row vector.
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 4; ++col) EXPECT_EQ(r[40 + row * 4 + col], float(col * 4 + row + 1));
  // Kind 26: World x View x Projection, transposed, with the fixture's view = identity.
  D3DMATRIX projection;
  // Read back from the device, because kind 26 takes its matrices from there too and the fixture
  // chose this one.
  KX_Globals.Device->GetTransform(D3DTS_PROJECTION, &projection);
  r = SendVertex(Constant(0, 26));
  D3DXMATRIX wvp;
  // View is left out of the product because it is identity. The comparison allows for rounding, as
  // the engine may multiply in another order.
  D3DXMatrixMultiply(&wvp, reinterpret_cast<D3DXMATRIX*>(&world), reinterpret_cast<D3DXMATRIX*>(&projection));
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 4; ++col) EXPECT_FLOAT_EQ(r[row * 4 + col], wvp.m[col][row]);
}

TEST_F(ShaderList, VectorKindsAndKindsThatSendNothing) {
  ASSERT_NO_FATAL_FAILURE(StartTnL());
  // Kinds 3 and 11 in the table read the direction and the colour of this light, at index 2.
  KX_Light& light = KX_Globals.SceneLights.LightArray[2];
  light.ViewDirection[0] = 0.5f, light.ViewDirection[1] = -1, light.ViewDirection[2] = 2;
  light.LightColor[0] = 0.25f, light.LightColor[1] = 0.5f, light.LightColor[2] = 0.75f;
  // Kind 37 packs start, end and the reciprocal of their distance: 1 / (30 - 10) = 0.05, with w
  // zero.
  KX_Settings.FogStart = 10, KX_Settings.FogEnd = 30;
  struct Case {
    int32_t kind;
    float w_before;
    std::vector<float> want;  // empty: nothing sent
  } cases[] = {
      {3, 9, {0.5f, -1, 2, 9}},           // light direction keeps w
      {11, 7, {0.25f, 0.5f, 0.75f, 7}},   // light colour keeps w
      {25, 0, {1, 2, 3, 4}},              // the constant's own values
      {33, 5, {0, 0, 0, 0}},
      {37, 0, {10, 30, 0.05f, 0}},
      {34, 0, {}},
      {35, 0, {}},
      {39, 0, {}},
      {0, 0, {}},
  };
  for (const Case& c : cases) {
    ClearDeviceConstants();
    // Has to follow the clearing, which would wipe it. Kinds 3 and 11 must carry this w through to
    // the device, while kind 33 replaces the 5 with zero.
    KX_VShader_Constants[5][3] = c.w_before;
    std::vector<float> r = SendVertex(Constant(5, c.kind));
    for (int i = 0; i < 4; ++i) {
      // An empty want stands for the zeros ClearDeviceConstants left in the register.
      const float want = c.want.empty() ? 0.0f : c.want[i];
      EXPECT_FLOAT_EQ(r[20 + i], want) << "kind " << c.kind << " component " << i;
    }
  }
}

TEST_F(ShaderList, RegistersOutsideTheSlotsSendNothing) {
  ASSERT_NO_FATAL_FAILURE(StartTnL());
  ClearDeviceConstants();
  // The slots are 0 to 95 and a matrix takes four in a row, so kind 30 at 93 would need register
  // 96. It is dropped whole: registers 93 to 95 must stay zero as well. One clearing before the
  // loop is enough, since no case may write.
  for (const KX_ShaderConstant& c : {Constant(96, 25), Constant(-1, 25), Constant(93, 30), Constant(1000, 26)}) {
    std::vector<float> r = SendVertex(c);
    for (float v : r) ASSERT_EQ(v, 0.0f) << "register " << c.Register << " kind " << c.Kind;
  }
  std::vector<float> r = SendVertex(Constant(92, 30));  // the last place a matrix fits
  // A matrix at 92 fills 92 to 95, and this float is its last element.
  EXPECT_NE(r[95 * 4 + 3], 0.0f);
}

TEST_F(ShaderList, PixelConstantsAreLiteralsOnRegistersZeroToSeven) {
  ASSERT_NO_FATAL_FAILURE(StartTnL());
  float zero[8 * 4] = {};
  // Zeroed first, so that an ignored constant reads back as zero.
  KX_Globals.Device->SetPixelShaderConstant(0, zero, 8);
  KX_PixelShader* p = KX_AllocatePixelShader();
  p->NumConstants = 4;
  p->Constants = static_cast<KX_ShaderConstant*>(std::malloc(4 * sizeof(KX_ShaderConstant)));
  p->Constants[0] = Constant(2, 1);
  p->Constants[1] = Constant(3, 25);  // a vertex kind: ignored
  p->Constants[2] = Constant(8, 1);   // past the eight slots: ignored
  p->Constants[3] = Constant(2, 1);
  p->Constants[3].Value[0] = 9;       // the later one on a register wins
  // Runs to index 4, one past the four constants, to cover an index out of range too. Ascending
  // order matters, since entries 0 and 3 share register 2.
  for (int i = 0; i < 5; ++i) KX_InitializePixelShaderConstant(p, i);
  float r[8 * 4];
  KX_Globals.Device->GetPixelShaderConstant(0, r, 8);
  // Floats 8 and 9 are x and y of register 2, where the later entry's 9 replaced the 1. Float 12
  // is x of register 3, which the ignored vertex kind left alone.
  EXPECT_EQ(r[8], 9.0f);
  EXPECT_EQ(r[9], 2.0f);
  EXPECT_EQ(r[12], 0.0f);
}

TEST_F(ShaderList, AFailedTranslationShowsOneBoxAndLeavesHandleZero) {
  ASSERT_NO_FATAL_FAILURE(StartTnL());
  KX_VertexShader* v = Named("broken");
  v->Source = static_cast<char*>(std::calloc(1, 1));
  v->SourceLength = 0;  // an empty record from a model file: no wrapped length
  // A made-up handle that the failure has to overwrite; starting from zero would prove nothing.
  v->DeviceShader = 77;
  KX_InitializeVertexShader(v, KX_GetVertexShaderDecl(1));
  // An assertion that stops the test, because the next lines index the first box.
  ASSERT_EQ(kxp::MessageBoxes().size(), 1u);
  EXPECT_EQ(kxp::MessageBoxes()[0].caption, "Vertex Shader Compiler Error");
  EXPECT_FALSE(kxp::MessageBoxes()[0].text.empty());
  EXPECT_EQ(v->DeviceShader, 0u);
  KX_InitializeVertexShader(v, nullptr);  // nothing for a null declaration
  EXPECT_EQ(kxp::MessageBoxes().size(), 1u);

  // Emptied so that index 0 below is the pixel shader's box. That record has no source text set.
  kxp::ClearMessageBoxes();
  KX_PixelShader* p = KX_AllocatePixelShader();
  p->DeviceShader = 5;
  KX_InitializePixelShader(p);
  ASSERT_EQ(kxp::MessageBoxes().size(), 1u);
  EXPECT_EQ(kxp::MessageBoxes()[0].caption, "Pixel Shader Compiler Error");
  EXPECT_EQ(p->DeviceShader, 0u);
}

TEST_F(ShaderList, ADeviceRefusalShowsInvalidShaderWithTheErrorName) {
  ASSERT_NO_FATAL_FAILURE(StartTnL());
  // The text itself translates, so the failure can come only from the device. SourceLength counts
  // the terminating null, as sizeof does.
  static const char kText[] = "vs.1.1\r\nm4x4 oPos, v0, c0\r\nmov oD0, v2";
  KX_VertexShader* v = Named("plain");
  v->Source = static_cast<char*>(std::malloc(sizeof(kText)));
  std::memcpy(v->Source, kText, sizeof(kText));
  v->SourceLength = int32_t(sizeof(kText));
  // Vertex shader inputs are v0 to v15, so register 16 makes the device refuse the declaration.
  const DWORD kBadDecl[] = {D3DVSD_STREAM(0), D3DVSD_REG(16, D3DVSDT_FLOAT3), D3DVSD_END()};  // no v16
  KX_InitializeVertexShader(v, kBadDecl);
  ASSERT_EQ(kxp::MessageBoxes().size(), 1u);
  const kxp::MessageBoxRecord& box = kxp::MessageBoxes()[0];
  EXPECT_EQ(box.text, "Invalid Shader!");
  EXPECT_EQ(box.caption, KX_getErrorString(D3DERR_INVALIDCALL));
  EXPECT_EQ(box.owner, KX_Globals.GameWindow);
  EXPECT_EQ(v->DeviceShader, 0u);
}

TEST_F(ShaderList, AResetCreatesVertexShadersThenPixelShadersInListOrder) {
  ASSERT_NO_FATAL_FAILURE(StartTnL());
  KX_VertexShader* a = Named("a");
  // This record has a Kind but no declaration text, and the next has a text of its own. Both must
  // arrive at a declaration, because a null one shows no box and the count below would fall short.
  a->Kind = 1;
  a->DeviceShader = 3;
  KX_VertexShader* b = Named("b");
  static const char kDecl[] = "STREAM 0\nREG 0 FLOAT3\nEND";
  b->DeclarationText = static_cast<char*>(std::malloc(sizeof(kDecl)));
  std::memcpy(b->DeclarationText, kDecl, sizeof(kDecl));
  KX_AllocatePixelShader();
  // Release zeroes the handles and restore creates the shaders again, the two halves of a reset,
  // called here without losing the device.
  KX_ReleaseUserTextures();
  EXPECT_EQ(a->DeviceShader, 0u);
  KX_RestoreUserTextures();
  // None of the texts translate, so each record shows its box in turn.
  ASSERT_EQ(kxp::MessageBoxes().size(), 3u);
  EXPECT_EQ(kxp::MessageBoxes()[0].caption, "Vertex Shader Compiler Error");
  EXPECT_EQ(kxp::MessageBoxes()[1].caption, "Vertex Shader Compiler Error");
  EXPECT_EQ(kxp::MessageBoxes()[2].caption, "Pixel Shader Compiler Error");
}

// A vertex and a pixel shader made from their records draw; after a forced
// device loss and the reset of the next flip they come back and draw the same.
TEST_F(ShaderList, ShadersReturnAfterADeviceLossAndDrawTheSame) {
  ASSERT_NO_FATAL_FAILURE(StartTnL());
  auto copy = [](const char* text) {
    char* p = static_cast<char*>(std::malloc(std::strlen(text) + 1));
    std::strcpy(p, text);
    return p;
  };
  KX_VertexShader* v = Named("quad");
  v->Source = copy("vs.1.1\r\nm4x4 oPos, v0, c0\r\nmov oD0, c4\r\n");
  v->SourceLength = int32_t(std::strlen(v->Source) + 1);
  v->DeclarationText = copy("STREAM 0\nREG 0 FLOAT3\nEND\n");
  v->NumConstants = 2;
  v->Constants = static_cast<KX_ShaderConstant*>(std::malloc(2 * sizeof(KX_ShaderConstant)));
  // Kind 26 fills c0 to c3, the registers m4x4 reads, so the colour goes in c4, the next one free.
  v->Constants[0] = Constant(0, 26);
  v->Constants[1] = Constant(4, 25);
  v->Constants[1].Value[0] = 1, v->Constants[1].Value[1] = 1, v->Constants[1].Value[2] = 0, v->Constants[1].Value[3] = 1;
  KX_PixelShader* p = KX_AllocatePixelShader();
  std::strcpy(p->Name, "half");
  p->Source = copy("ps.1.1\r\nmul r0, v0, c2\r\n");
  p->SourceLength = int32_t(std::strlen(p->Source) + 1);
  p->NumConstants = 1;
  p->Constants = static_cast<KX_ShaderConstant*>(std::malloc(sizeof(KX_ShaderConstant)));
  p->Constants[0] = Constant(2, 1);
  p->Constants[0].Value[0] = 1, p->Constants[0].Value[1] = 0.5f, p->Constants[0].Value[2] = 1, p->Constants[0].Value[3] = 1;
  DWORD decl[512];
  // Filled with end tokens, so the list is closed even where the parser writes nothing.
  std::fill(decl, decl + 512, kEnd);
  KX_ParseVertexDecl(v->DeclarationText, decl);
  KX_InitializeVertexShader(v, decl);
  KX_InitializePixelShader(p);
  ASSERT_TRUE(kxp::MessageBoxes().empty()) << kxp::MessageBoxes()[0].caption;
  ASSERT_NE(v->DeviceShader, 0u);
  ASSERT_NE(p->DeviceShader, 0u);

  IDirect3DDevice8* d = KX_Globals.Device;
  D3DMATRIX view, projection;  // a reset returns the device's transforms to identity
  d->GetTransform(D3DTS_VIEW, &view);
  d->GetTransform(D3DTS_PROJECTION, &projection);
  // Sets every state it depends on again, because the second call runs after a reset that
  // discarded the device's state.
  auto draw = [&]() {
    D3DMATRIX world{};
    world._11 = world._22 = world._33 = world._44 = 1.0f;
    d->SetTransform(D3DTS_WORLD, &world);
    d->SetTransform(D3DTS_VIEW, &view);
    d->SetTransform(D3DTS_PROJECTION, &projection);
    d->SetRenderState(D3DRS_ZENABLE, FALSE);
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    d->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    // Must follow the SetTransform calls: kind 26 reads the device's matrices at the moment it is
    // sent.
    for (int32_t i = 0; i < v->NumConstants; ++i) KX_InitializeVertexShaderConstant(v, i);
    KX_InitializePixelShaderConstant(p, 0);
    EXPECT_EQ(d->SetVertexShader(v->DeviceShader), D3D_OK);
    EXPECT_EQ(d->SetPixelShader(p->DeviceShader), D3D_OK);
    const float quad[] = {-16, 16, 1, 16, 16, 1, -16, -16, 1, 16, -16, 1};
    EXPECT_EQ(d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, 12), D3D_OK);
    d->SetPixelShader(0);
    // One pixel inside the quad and one near the corner that it leaves black.
    return std::vector<D3DCOLOR>{kxp::d3dtest::ReadPixel(d, 32, 32), kxp::d3dtest::ReadPixel(d, 4, 4)};
  };
  const std::vector<D3DCOLOR> before = draw();
  // Yellow from the vertex constant, green halved by the pixel constant.
  EXPECT_EQ(before[0] & 0xFF00FF, 0xFF0000u);
  // Full green times 0.5 is 127.5, and the tolerance takes rounding either way.
  EXPECT_NEAR(int((before[0] >> 8) & 0xFF), 128, 2);
  EXPECT_EQ(before[1] & 0xFFFFFF, 0u);

  const uint32_t oldVertex = v->DeviceShader, oldPixel = p->DeviceShader;
  kxp::d3dtest::ForceDeviceLoss(d);
  kxp::d3dtest::EndDeviceLoss(d);
  // The flip notices the lost device, resets it and recreates the shaders from their records.
  KX_Flip(0);
  EXPECT_EQ(d->TestCooperativeLevel(), D3D_OK);
  EXPECT_TRUE(kxp::MessageBoxes().empty());
  EXPECT_NE(v->DeviceShader, 0u);
  EXPECT_NE(v->DeviceShader, oldVertex);
  EXPECT_NE(p->DeviceShader, 0u);
  EXPECT_NE(p->DeviceShader, oldPixel);
  EXPECT_EQ(d->SetVertexShader(oldVertex), D3DERR_INVALIDCALL);  // the old one was deleted
  EXPECT_EQ(draw(), before);
}

TEST_F(ShaderList, CgDeclarationsAddNamedBindings) {
  KX_VertexShader* v = Named("cg");
  KX_CgShader* cg = KX_AllocateCgShader(v);
  ASSERT_EQ(v->Cg, cg);
  std::vector<DWORD> plain(512), named(512);
  // The trailing "uv" must not disturb the plain parser, and HALF2 adds no token in either. Both
  // buffers start zeroed, so comparing them whole also covers the part left unwritten.
  KX_ParseVertexDecl("STREAM 1\nREG 0 FLOAT3\nREG 1 HALF2 uv\nEND", plain.data());
  KX_ParseCgVertexDecl("STREAM 1\nREG 0 FLOAT3 position\nREG 1 HALF2 uv\nEND", named.data(), v);
  EXPECT_EQ(plain, named);
  EXPECT_EQ(cg->Bindings[0].Elements, 3);
  EXPECT_STREQ(cg->Bindings[0].Name, "position");
  EXPECT_EQ(cg->Bindings[0].Stream, 1);
  EXPECT_EQ(cg->Bindings[1].Elements, 0);  // the unknown type gives no binding

  std::string text;
  // Thirty-three inputs for 32 binding slots. The last one overwrites slot 31, replacing in31, and
  // its FLOAT4 shows that the element count is replaced with the name. Slots fill from 0 again on
  // each parse.
  for (int i = 0; i < 33; ++i) text += "REG " + std::to_string(i % 16) + " FLOAT" + (i == 32 ? "4" : "2") + " in" + std::to_string(i) + "\n";
  KX_ParseCgVertexDecl(text.c_str(), named.data(), v);
  EXPECT_STREQ(cg->Bindings[31].Name, "in32");
  EXPECT_EQ(cg->Bindings[31].Elements, 4);
  EXPECT_STREQ(cg->Bindings[30].Name, "in30");

  KX_SetCgDefaultBindings(9, v);  // low bits 9: no change
  EXPECT_STREQ(cg->Bindings[0].Name, "in0");
  KX_SetCgDefaultBindings(2, v);
  const char* names[] = {"position", "normal", "color", "texture0", "texture1"};
  // The colour counts as one element because it is a packed D3DCOLOR, not separate floats.
  const int32_t elements[] = {3, 3, 1, 2, 2};
  for (int i = 0; i < 5; ++i) {
    EXPECT_STREQ(cg->Bindings[i].Name, names[i]);
    EXPECT_EQ(cg->Bindings[i].Elements, elements[i]);
  }
  // Slot 5 held in5 with two elements until now, so the defaults also clear the slots after their
  // own.
  EXPECT_EQ(cg->Bindings[5].Elements, 0);
  // The test frees the names and the Cg record itself, then clears the pointer so that TearDown
  // does not meet a dangling one.
  for (KX_CgBinding& b : cg->Bindings) std::free(b.Name);
  std::free(cg);
  v->Cg = nullptr;
}

}  // namespace
