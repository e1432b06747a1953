// Device vertex and pixel shaders: checked tokens, handles, constants, and
// the pictures translated shaders draw, read back.
#include <d3dx8.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "d3d_fixture.h"
#include "kxp/d3d_glsl.h"

namespace {

// A text that fails to assemble is recorded as a test failure with the assembler's message, and
// the result is an empty vector; the calling test goes on.
std::vector<DWORD> AssembleTokens(const std::string& text) {
  LPD3DXBUFFER code = nullptr, errors = nullptr;
  HRESULT hr = D3DXAssembleShader(text.data(), (UINT)text.size(), 0, nullptr, &code, &errors);
  std::vector<DWORD> out;
  if (SUCCEEDED(hr) && code) {
    const DWORD* p = static_cast<const DWORD*>(code->GetBufferPointer());
    out.assign(p, p + code->GetBufferSize() / 4);
  } else {
    ADD_FAILURE() << (errors ? static_cast<const char*>(errors->GetBufferPointer()) : "no error text");
  }
  if (code) code->Release();
  if (errors) errors->Release();
  return out;
}

// The transpose of a matrix, as vertex constants take it.
D3DMATRIX Transposed(const D3DMATRIX& m) {
  // Direct3D matrices multiply row vectors, while m4x4 dots the vertex with four consecutive
  // constants. Each column must therefore become one register.
  D3DMATRIX t;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) t.m[i][j] = m.m[j][i];
  return t;
}

D3DMATRIX Identity() {
  D3DMATRIX m{};
  m._11 = m._22 = m._33 = m._44 = 1.f;
  return m;
}

// Describes PosColour to a shader: v0 takes the three floats at offset 0 and v1 the colour at
// offset 12, since elements of a stream follow one another without gaps.
const DWORD kPositionColourDecl[] = {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT3),
                                     D3DVSD_REG(1, D3DVSDT_D3DCOLOR), D3DVSD_END()};

// The field order also suits D3DFVF_XYZ | D3DFVF_DIFFUSE, so the same vertices can go through the
// fixed pipeline and through kPositionColourDecl.
struct PosColour {
  float x, y, z;
  DWORD colour;
};

class Shaders : public D3DTest {
 protected:
  // Assembles and creates in one step. A refusal is recorded without stopping the test, and the
  // handle returned is then whatever the device left in h.
  DWORD VertexShader(const DWORD* decl, const std::string& text) {
    std::vector<DWORD> code = AssembleTokens(text);
    DWORD h = 0;
    EXPECT_EQ(dev->CreateVertexShader(decl, code.data(), &h, 0), D3D_OK);
    return h;
  }
  DWORD PixelShader(const std::string& text) {
    std::vector<DWORD> code = AssembleTokens(text);
    DWORD h = 0;
    EXPECT_EQ(dev->CreatePixelShader(code.data(), &h), D3D_OK);
    return h;
  }
  // Depth is reset to 1 along with the colour, so a second picture in the same test is not cut by
  // the depths of the first.
  void Clear(D3DCOLOR c) { dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, c, 1.f, 0); }
  std::vector<uint32_t> Picture() {
    std::vector<uint32_t> px;
    UINT w = 0, h = 0;
    kxp::d3dtest::ReadPixels(dev, px, w, h);
    // Alpha is forced to opaque, so comparisons of whole words judge colour alone and a black
    // pixel reads 0xFF000000.
    for (auto& p : px) p |= 0xFF000000u;
    return px;
  }
};

TEST_F(Shaders, BadDeclarationsAndFunctionsAreRefused) {
  const std::vector<DWORD> vs = AssembleTokens("vs.1.1\nmov oPos, v0\n");
  const DWORD kBadRegister[] = {D3DVSD_STREAM(0), D3DVSD_REG(16, D3DVSDT_FLOAT3), D3DVSD_END()};
  const DWORD kBadType[] = {D3DVSD_STREAM(0), D3DVSD_REG(0, 9), D3DVSD_END()};
  const DWORD kBadStream[] = {D3DVSD_STREAM(16), D3DVSD_REG(0, D3DVSDT_FLOAT3), D3DVSD_END()};
  const DWORD kNoStream[] = {D3DVSD_REG(0, D3DVSDT_FLOAT3), D3DVSD_END()};
  const DWORD kTwice[] = {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT3), D3DVSD_REG(0, D3DVSDT_FLOAT2),
                          D3DVSD_END()};
  // The top three bits of a declaration token give its type, and 6 is not one of the defined
  // types.
  const DWORD kBadToken[] = {D3DVSD_STREAM(0), 6u << 29, D3DVSD_END()};
  std::vector<DWORD> noEnd(600, D3DVSD_NOP());
  noEnd[0] = D3DVSD_STREAM(0);
  noEnd[599] = D3DVSD_END();  // past the 512 tokens a declaration may have
  for (const DWORD* decl : {kBadRegister, kBadType, kBadStream, kNoStream, kTwice, kBadToken,
                            (const DWORD*)noEnd.data()}) {
    // Starts non-zero to show that a refused call writes 0 to the handle.
    DWORD h = 77;
    EXPECT_EQ(dev->CreateVertexShader(decl, vs.data(), &h, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(h, 0u);
  }
  // Function tokens: each a valid stream with one word spoilt.
  struct Case {
    const char* what;
    size_t at;
    DWORD word;
  };
  // Word indices for the cases: 0 version, 1 add, 2 r0, 3 v0, 4 c0, 5 mov, 6 oPos, 7 r0, 8 end.
  // Each case replaces one of them; the opcode 0x50, for example, is cnd, a pixel shader
  // instruction.
  const std::vector<DWORD> good = AssembleTokens("vs.1.1\nadd r0, v0, c0\nmov oPos, r0\n");
  const Case kCases[] = {
      {"version", 0, 0xFFFE0200},          {"opcode", 1, 0x00000050},
      {"input v16", 3, 0x90000010 | 0xE40000}, {"constant c96", 4, 0xA0000060 | 0xE40000},
      {"temporary r12", 2, 0x800F000C},    {"no end", 8, 0x00000000},
      {"source as destination", 2, 0xA00F0000},
  };
  ASSERT_EQ(good.size(), 9u);
  for (const Case& c : kCases) {
    std::vector<DWORD> t = good;
    t[c.at] = c.word;
    if (std::string(c.what) == "no end") t.resize(9);
    // An unterminated function is searched only within its bound; pad it.
    t.resize(t.size() + 4200, 0);
    DWORD h = 0;
    EXPECT_EQ(dev->CreateVertexShader(kPositionColourDecl, t.data(), &h, 0), D3DERR_INVALIDCALL) << c.what;
  }
  // Pixel tokens: a vertex function, t4 before ps.1.4, a version above the caps.
  DWORD h = 0;
  EXPECT_EQ(dev->CreatePixelShader(vs.data(), &h), D3DERR_INVALIDCALL);
  std::vector<DWORD> ps = AssembleTokens("ps.1.1\ntex t3\nmov r0, t3\n");
  // The assembler refuses tex t4 in ps.1.1, so the token is patched instead: word 2 is the
  // destination of tex, and its low 11 bits hold the register number.
  ps[1 + 1] = (ps[2] & ~0x7FFu) | 4;  // tex t4
  EXPECT_EQ(dev->CreatePixelShader(ps.data(), &h), D3DERR_INVALIDCALL);
  kxp::d3dtest::CapsProfile p = kxp::d3dtest::DefaultCapsProfile();
  // The ps.1.4 text below is good in itself, so the lowered version is what gets it refused. The
  // profile stays in force until it is reset, which has to happen before the default caps are
  // checked.
  p.pixelShaderVersion = D3DPS_VERSION(1, 1);
  kxp::d3dtest::SetCapsProfile(p);
  EXPECT_EQ(dev->CreatePixelShader(AssembleTokens("ps.1.4\ntexld r0, t0\n").data(), &h), D3DERR_INVALIDCALL);
  D3DCAPS8 caps;
  dev->GetDeviceCaps(&caps);
  EXPECT_EQ(caps.PixelShaderVersion, D3DPS_VERSION(1, 1));
  kxp::d3dtest::ResetCapsProfile();
  dev->GetDeviceCaps(&caps);
  EXPECT_EQ(caps.VertexShaderVersion, D3DVS_VERSION(1, 1));
  EXPECT_EQ(caps.PixelShaderVersion, D3DPS_VERSION(1, 4));
  EXPECT_EQ(caps.MaxVertexShaderConst, 96u);
}

TEST_F(Shaders, HandlesAreOddNeverReusedAndConstantsStayInRange) {
  const std::string text = "vs.1.1\nmov oPos, v0\n";
  DWORD a = VertexShader(kPositionColourDecl, text), b = VertexShader(kPositionColourDecl, text);
  // Bit 0 marks a shader handle, yet it does not decide alone: 0x153 below is odd and is still
  // accepted as a vertex format.
  EXPECT_EQ(a & 1u, 1u);
  EXPECT_NE(a, b);
  EXPECT_EQ(dev->DeleteVertexShader(a), D3D_OK);
  EXPECT_EQ(dev->DeleteVertexShader(a), D3DERR_INVALIDCALL);
  // Made after a is gone: if its number were given out again, the stale a would silently name this
  // shader.
  DWORD c = VertexShader(kPositionColourDecl, text);
  EXPECT_NE(c, a);
  EXPECT_EQ(dev->SetVertexShader(a), D3DERR_INVALIDCALL);  // stale
  EXPECT_EQ(dev->SetVertexShader(0x153), D3D_OK);           // an odd vertex format is still a format
  EXPECT_EQ(dev->SetVertexShader(c), D3D_OK);
  DWORD got = 0;
  dev->GetVertexShader(&got);
  EXPECT_EQ(got, c);
  dev->DeleteVertexShader(c);
  PosColour tri[3] = {{0, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}};
  EXPECT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tri, sizeof(PosColour)), D3DERR_INVALIDCALL);

  float v[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  // Fills c94 and c95, the last two of 96, so c95 is {5, 6, 7, 8}. The refused call starting at
  // c95 would have put {1, 2, 3, 4} there, and the 8 found later in back[3] shows that it did not.
  EXPECT_EQ(dev->SetVertexShaderConstant(94, v, 2), D3D_OK);
  EXPECT_EQ(dev->SetVertexShaderConstant(95, v, 2), D3DERR_INVALIDCALL);
  EXPECT_EQ(dev->SetVertexShaderConstant(0xFFFFFFFFu, v, 2), D3DERR_INVALIDCALL);  // wraps to 1
  EXPECT_EQ(dev->SetPixelShaderConstant(7, v, 1), D3D_OK);
  EXPECT_EQ(dev->SetPixelShaderConstant(7, v, 2), D3DERR_INVALIDCALL);
  float back[4] = {};
  EXPECT_EQ(dev->GetVertexShaderConstant(95, back, 1), D3D_OK);
  EXPECT_EQ(back[3], 8.f);
  EXPECT_EQ(dev->SetPixelShader(b), D3DERR_INVALIDCALL);  // a vertex shader's handle
  EXPECT_EQ(dev->DeletePixelShader(b), D3DERR_INVALIDCALL);
}

TEST_F(Shaders, M4x4WithTheTransposedProductDrawsAsTheFixedPipeline) {
  D3DMATRIX world = Identity(), view = Identity(), proj{};
  world._11 = std::cos(0.4f), world._13 = -std::sin(0.4f), world._31 = std::sin(0.4f), world._33 = std::cos(0.4f);
  view._43 = 3.f;
  // _34 copies view z into w, and depth becomes (z - 0.5) / z: 0 at z = 0.5 and about 0.83 at the
  // view distance of 3.
  proj._11 = 1.5f, proj._22 = 1.5f, proj._33 = 1.f, proj._34 = 1.f, proj._43 = -0.5f;
  dev->SetTransform(D3DTS_WORLD, &world);
  dev->SetTransform(D3DTS_VIEW, &view);
  dev->SetTransform(D3DTS_PROJECTION, &proj);
  const PosColour tri[] = {{-1, -1, 0, 0xFFFF0000}, {1.2f, -0.8f, 0.5f, 0xFF00FF00}, {0, 1.1f, -0.3f, 0xFF0000FF}};
  Clear(0xFF000000);
  dev->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE);
  ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tri, sizeof(PosColour)), D3D_OK);
  const std::vector<uint32_t> fixed = Picture();

  D3DMATRIX wv, wvp;
  auto mul = [](const D3DMATRIX& a, const D3DMATRIX& b) {
    D3DMATRIX r{};
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j)
        for (int k = 0; k < 4; ++k) r.m[i][j] += a.m[i][k] * b.m[k][j];
    return r;
  };
  wv = mul(world, view);
  wvp = Transposed(mul(wv, proj));
  Clear(0xFF000000);
  DWORD h = VertexShader(kPositionColourDecl, "vs.1.1\r\nm4x4 oPos, v0, c4\r\nmov oD0, v1\r\n");
  dev->SetVertexShaderConstant(4, &wvp, 4);
  dev->SetVertexShader(h);
  ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tri, sizeof(PosColour)), D3D_OK);
  const std::vector<uint32_t> shaded = Picture();
  int covered = 0, differ = 0;
  for (size_t i = 0; i < fixed.size(); ++i) {
    // covered guards against two equally empty pictures, which would agree pixel for pixel and
    // prove nothing.
    covered += fixed[i] != 0xFF000000u;
    differ += !ColourNear(fixed[i], shaded[i], 2);
  }
  EXPECT_GT(covered, 300);
  EXPECT_EQ(differ, 0);
}

// The bump-mapped water's shader, its oT1 (the reflection coordinates) read
// back through a pixel shader that writes them as colour.
TEST_F(Shaders, BumpWaterShaderGivesTheReflectionCoordinatesWorkedOutByHand) {
  const char* kLines[] = {"vs.1.1", "m4x4 oPos, v0, c3", "dp4 r0.x, v0, c0", "dp4 r0.y, v0, c1", "dp4 r0.z, v0, c2",
                          "rcp r0.z, r0.z", "sub r0.y, c8.z, r0.y", "mad r3.x, r0.x, r0.z, c8.x",
                          "mad r3.y, r0.y, r0.z, c8.y", "max r3.x, c9.y, r3.x", "min r3.x, c8.z, r3.x",
                          "mov oT1.x, r3.x", "max r3.y, c9.y, r3.y", "min r3.y, c8.z, r3.y", "mov oT1.y, r3.y",
                          "add r4, v1, c10", "mov oT0.xy, r4", "mov oD0.w, c8.w"};
  std::string text;
  for (const char* l : kLines) text += std::string(l) + "\r\n";
  const DWORD decl[] = {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT3), D3DVSD_REG(1, D3DVSDT_FLOAT2),
                        D3DVSD_END()};
  DWORD vs = VertexShader(decl, text);
  DWORD ps = PixelShader("ps.1.1\ntexcoord t1\nmov r0, t1\n");
  // W = V = identity: c0-c2 are the first rows, the first scaled by 0.8 and
  // the second by 1.2; P keeps z = 2 and halves x and y.
  const float c[11][4] = {{0.8f, 0, 0, 0}, {0, 1.2f, 0, 0}, {0, 0, 1, 0},   {0.5f, 0, 0, 0}, {0, 0.5f, 0, 0},
                          {0, 0, 0.25f, 0}, {0, 0, 0, 1},  {0, 0, 0, 0},   {0.5f, 0.5f, 1, 1}, {0, 0, 0, 0},
                          {0.1f, 0.2f, 0, 0}};
  // For the corner (-1, 0, 2), r0 is (-0.8, 0, 2); rcp makes r0.z 0.5 and sub makes r0.y 1, so
  // r3.x = -0.8 * 0.5 + 0.5 = 0.1 and r3.y = 1 * 0.5 + 0.5 = 1. The max with c9.y = 0 and the min
  // with c8.z = 1 leave both as they are. Clip w is 1 at each corner (c6), so the values vary
  // linearly over the quad.
  dev->SetVertexShaderConstant(0, c, 11);
  dev->SetVertexShader(vs);
  dev->SetPixelShader(ps);
  // A quad over x -1..1, y 0..1.5 at view depth 2: nothing clamps at its
  // corners, so oT1 = (0.8x / 2 + 0.5, (1 - 1.2y) / 2 + 0.5) all across.
  struct V {
    float x, y, z, u, v;
  };
  const V quad[] = {{-1, 0, 2, 0, 0}, {1, 0, 2, 1, 0}, {-1, 1.5f, 2, 0, 1}, {1, 1.5f, 2, 1, 1}};
  Clear(0xFF000000);
  ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(V)), D3D_OK);
  // Screen: x = 0.5 * xv maps -1..1 to pixels 16..48; y = 0.5 * yv maps 0..1.5
  // to rows 32..8; pixel centres lie on whole screen coordinates.
  for (UINT py : {10u, 20u, 30u}) {
    for (UINT px : {18u, 32u, 46u}) {
      // Undoes the screen mapping to get the vertex position under the pixel. At px 18, py 20: xv
      // = -0.875 and yv = 0.75, so u = 0.15 and v = 0.55, or red 38 and green 140.
      const float xv = (px / 32.f - 1.f) * 2.f, yv = (1.f - py / 32.f) * 2.f;
      const float u = 0.4f * xv + 0.5f, v = (1.f - 1.2f * yv) / 2.f + 0.5f;
      const D3DCOLOR want = 0xFF000000u | (DWORD)std::lround(u * 255.f) << 16 | (DWORD)std::lround(v * 255.f) << 8;
      EXPECT_RGB(Pixel(px, py), want) << px << "," << py;
    }
  }
  EXPECT_EQ(Pixel(5, 5), 0xFF000000u);  // outside the quad
}

TEST_F(Shaders, TwoStreamsMorphAndAMissingStreamIsRefused) {
  const DWORD decl[] = {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT3), D3DVSD_STREAM(1),
                        D3DVSD_REG(1, D3DVSDT_FLOAT3), D3DVSD_END()};
  // Blends the positions as v0 * c9.x + v1 * c9.y, then sets w to c8.w = 1 whatever the weights
  // add up to.
  DWORD vs = VertexShader(decl, "vs.1.1\nmul r0, v0, c9.x\nmad r0, v1, c9.y, r0\nmov r0.w, c8.w\n"
                                "mov oPos, r0\nmov oD0, c8\n");
  // Key shape A on the left half of the screen, B on the right.
  const float a[] = {-1, -1, 0.5f, 0, 1, 0.5f, 0, -1, 0.5f}, b[] = {0, -1, 0.5f, 1, 1, 0.5f, 1, -1, 0.5f};
  IDirect3DVertexBuffer8* s0 = nullptr;
  IDirect3DVertexBuffer8* s1 = nullptr;
  for (auto [buf, data] : {std::pair{&s0, a}, std::pair{&s1, b}}) {
    ASSERT_EQ(dev->CreateVertexBuffer(sizeof(a), 0, 0, D3DPOOL_MANAGED, buf), D3D_OK);
    BYTE* p = nullptr;
    (*buf)->Lock(0, 0, &p, 0);
    std::memcpy(p, data, sizeof(a));
    (*buf)->Unlock();
  }
  const float c8[4] = {1, 1, 1, 1}, t = 0.25f, c9[4] = {1 - t, t, 0, 0};
  dev->SetVertexShaderConstant(8, c8, 1);
  dev->SetVertexShaderConstant(9, c9, 1);
  dev->SetVertexShader(vs);
  dev->SetStreamSource(0, s0, 12);
  EXPECT_EQ(dev->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3DERR_INVALIDCALL);  // stream 1 unbound
  dev->SetStreamSource(1, s1, 12);
  // Each buffer holds 36 bytes, three vertices at a stride of 12; starting at vertex 1 would need
  // a fourth.
  EXPECT_EQ(dev->DrawPrimitive(D3DPT_TRIANGLELIST, 1, 1), D3DERR_INVALIDCALL);  // past both streams
  Clear(0xFF000000);
  ASSERT_EQ(dev->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3D_OK);
  // A quarter of the way from A to B: x from -0.75 to 0.25 at the bottom row.
  EXPECT_EQ(Pixel(9, 60), 0xFF000000u);
  // The bottom corners blend to x = -1 * 0.75 = -0.75 and 1 * 0.25 = 0.25, pixel columns 8 and 40.
  // The left edge slopes towards column 40 at the top, so it stands at 10 in row 60, which leaves
  // column 9 outside, and at 9 in row 62, which puts column 11 inside.
  EXPECT_EQ(Pixel(11, 62), 0xFFFFFFFFu);
  EXPECT_EQ(Pixel(39, 62), 0xFFFFFFFFu);
  EXPECT_EQ(Pixel(41, 62), 0xFF000000u);
  s0->Release();
  s1->Release();
}

// ps.1.1 over pre-transformed fixed-function vertices: tex, mul_x2, cnd on
// the vertex alpha, a literal constant; then fog after the shader.
TEST_F(Shaders, PixelShaderOverFixedVerticesTexMulX2CndAndFog) {
  IDirect3DTexture8* tex = SolidTexture(D3DFMT_A8R8G8B8, 2, 2, {0x20, 0x80, 0x40, 0xFF});  // b, g, r, a
  ASSERT_NE(tex, nullptr);
  dev->SetTexture(0, tex);
  // cnd in ps.1.1 takes its condition from r0.a, picking r1 when that is above 0.5 and c1
  // otherwise. So the vertex alpha is first moved to r0.a, and the texture product waits in r1.
  DWORD ps = PixelShader("ps.1.1\ndef c1, 0, 0, 1, 1\ntex t0\nmul_x2 r1, t0, v0\nmov r0.a, v0.a\n"
                         "cnd r0, r0.a, r1, c1\n");
  dev->SetPixelShader(ps);
  dev->SetVertexShader(kTLFvf);
  Clear(0xFF000000);
  Quad(0, 0, 32, 64, 0xFFFF8040);
  Quad(32, 0, 64, 64, 0x40FF8040);
  // 2 x texture x diffuse: red 2 * 0.25 * 1, green 2 * 0.5 * 0.5, blue 2 * 0.125 * 0.25.
  EXPECT_RGB(Pixel(10, 10), 0xFF808110);
  EXPECT_RGB(Pixel(50, 10), 0xFF0000FF);  // alpha 0.25: the literal
  // Fog from the fixed vertex half after the shader: linear table fog half way.
  D3DMATRIX id = Identity();
  dev->SetTransform(D3DTS_WORLD, &id);
  dev->SetTransform(D3DTS_VIEW, &id);
  dev->SetTransform(D3DTS_PROJECTION, &id);
  dev->SetRenderState(D3DRS_FOGENABLE, TRUE);
  dev->SetRenderState(D3DRS_FOGCOLOR, 0xFFFFFFFF);
  dev->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_LINEAR);
  dev->SetRenderState(D3DRS_FOGSTART, F2DW(0.f));
  dev->SetRenderState(D3DRS_FOGEND, F2DW(1.f));
  dev->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE);
  const PosColour quad[] = {{-1, 1, 0.5f, 0x40FF8040}, {1, 1, 0.5f, 0x40FF8040}, {-1, -1, 0.5f, 0x40FF8040},
                            {1, -1, 0.5f, 0x40FF8040}};
  Clear(0xFF000000);
  ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(PosColour)), D3D_OK);
  // Alpha 0.25 makes the shader give the literal blue, and z = 0.5 lies half way between fog start
  // 0 and end 1. Half blue and half white fog is (0.5, 0.5, 1).
  EXPECT_RGB(Pixel(32, 32), 0xFF8080FF);
  dev->SetPixelShader(0);
  tex->Release();
}

// ps.1.4: texture coordinates mirrored in the first phase, a dependent read
// of stage 2 in the second.
TEST_F(Shaders, Ps14PhaseReadsThroughComputedCoordinates) {
  IDirect3DTexture8* row = RowTexture({0xFFFF0000, 0xFF00FF00});
  ASSERT_NE(row, nullptr);
  dev->SetTexture(2, row);
  dev->SetTextureStageState(2, D3DTSS_MINFILTER, D3DTEXF_POINT);
  dev->SetTextureStageState(2, D3DTSS_MAGFILTER, D3DTEXF_POINT);
  dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_DISABLE);  // the stage operations do not count
  // The first phase makes r0.r = 1 - u. In the second, the destination number picks the stage, so
  // texld r2 samples stage 2 at r0. Column 10 has u of about 0.16, looks up 0.84 and finds the
  // second, green texel; column 54 finds the red one.
  DWORD ps = PixelShader("ps.1.4\ndef c0, 1, 0, 0, 0\ntexcrd r0.rgb, t0\nsub r0.r, c0.r, r0.r\nphase\n"
                         "texld r2, r0\nmov r0, r2\n");
  dev->SetPixelShader(ps);
  dev->SetVertexShader(kTLFvf);
  Clear(0xFF000000);
  Quad(0, 0, 64, 64, 0xFFFFFFFF);
  EXPECT_RGB(Pixel(10, 30), 0xFF00FF00);
  EXPECT_RGB(Pixel(54, 30), 0xFFFF0000);
  dev->SetPixelShader(0);
  row->Release();
}

// texbem perturbs stage 1's lookup by stage 0's signed texel through the
// stage's bump matrix; a co-issued pair reads its sources before either writes.
TEST_F(Shaders, Ps11TexBemAndCoIssue) {
  IDirect3DTexture8* bump = SolidTexture(D3DFMT_V8U8, 2, 2, {64, 0});  // u +0.5, v 0
  IDirect3DTexture8* row = RowTexture({0xFFFF0000, 0xFF00FF00});
  ASSERT_TRUE(bump && row);
  dev->SetTexture(0, bump);
  dev->SetTexture(1, row);
  for (DWORD s : {0u, 1u}) {
    dev->SetTextureStageState(s, D3DTSS_MINFILTER, D3DTEXF_POINT);
    dev->SetTextureStageState(s, D3DTSS_MAGFILTER, D3DTEXF_POINT);
  }
  // Column 54 looks up about 0.84 + 0.5 = 1.34. Clamping holds that on the green texel, while
  // wrapping would bring it to 0.34, the red one.
  dev->SetTextureStageState(1, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
  dev->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 0);  // the quad has one coordinate set
  // The texel's u is 64 / 127, about 0.5, and BUMPENVMAT00 scales it before it is added to the
  // coordinate: 1 passes it on in full, and the 0 set later takes it away.
  dev->SetTextureStageState(1, D3DTSS_BUMPENVMAT00, F2DW(1.f));
  dev->SetTextureStageState(1, D3DTSS_BUMPENVMAT11, F2DW(1.f));
  dev->SetVertexShader(kTLFvf);
  dev->SetPixelShader(PixelShader("ps.1.1\ntex t0\ntexbem t1, t0\nmov r0, t1\n"));
  Clear(0xFF000000);
  Quad(0, 0, 64, 64, 0xFFFFFFFF);
  EXPECT_RGB(Pixel(10, 30), 0xFF00FF00);  // u 0.16 + 0.5: the second texel
  EXPECT_RGB(Pixel(54, 30), 0xFF00FF00);  // clamped at the edge
  dev->SetTextureStageState(1, D3DTSS_BUMPENVMAT00, F2DW(0.f));
  Clear(0xFF000000);
  Quad(0, 0, 64, 64, 0xFFFFFFFF);
  EXPECT_RGB(Pixel(10, 30), 0xFFFF0000);  // no perturbation

  // r1 starts as (1, 0, 0, 1). The pair writes green to its colour and its old red, 1, to its
  // alpha, so the mul gives full green. Had the colour been written first, red would already be 0,
  // alpha with it, and the pixel black.
  dev->SetPixelShader(PixelShader("ps.1.1\ndef c0, 1, 0, 0, 1\ndef c1, 0, 1, 0, 0\nmov r1, c0\n"
                                  "mov r1.rgb, c1\n+mov r1.a, r1.r\nmul r0, r1, r1.a\n"));
  Clear(0xFF000000);
  Quad(0, 0, 64, 64, 0xFFFFFFFF);
  EXPECT_RGB(Pixel(32, 32), 0xFF00FF00);  // alpha took red from before the pair
  dev->SetPixelShader(0);
  bump->Release();
  row->Release();
}

TEST_F(Shaders, GlslBodiesBecomeOrdinaryVertexShaders) {
  DWORD h = 0;
  // The body supplies kxShaderMain and uses the assembler's register names; c[3] is the constant
  // that SetVertexShaderConstant(3, ...) fills below.
  const char* body = "void kxShaderMain() { oPos = vec4(v0.xyz, 1.0); oD0 = c[3]; }\n";
  ASSERT_EQ(kxp::CreateGlslVertexShader(dev, kPositionColourDecl, body, &h), D3D_OK);
  // The undeclared name nope makes the body fail to compile. h still holds the handle from the
  // call before, and the refusal must clear it to 0; creating the good body again then shows that
  // a failure does not block later calls.
  EXPECT_EQ(kxp::CreateGlslVertexShader(dev, kPositionColourDecl, "void kxShaderMain() { oPos = nope; }", &h),
            D3DERR_INVALIDCALL);
  EXPECT_EQ(h, 0u);
  ASSERT_EQ(kxp::CreateGlslVertexShader(dev, kPositionColourDecl, body, &h), D3D_OK);
  const float green[4] = {0, 1, 0, 1};
  dev->SetVertexShaderConstant(3, green, 1);
  dev->SetVertexShader(h);
  const PosColour quad[] = {{-1, 1, 0.5f, 0}, {1, 1, 0.5f, 0}, {-1, -1, 0.5f, 0}, {1, -1, 0.5f, 0}};
  Clear(0xFF000000);
  ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(PosColour)), D3D_OK);
  EXPECT_EQ(Pixel(32, 32), 0xFF00FF00u);
  EXPECT_EQ(dev->DeleteVertexShader(h), D3D_OK);
}

// A pass redrawn under EQUAL with other states (texture, fog, alpha test,
// coordinates generated) covers exactly the pixels the first pass drew.
TEST_F(Shaders, RedrawnPassesWithOtherStatesHaveEqualDepths) {
  D3DMATRIX world = Identity(), view = Identity(), proj{};
  // Tilts the sheet by 1 radian about x, so depth changes across it and a small error in position
  // shows as a different depth.
  world._22 = std::cos(1.0f), world._23 = std::sin(1.0f), world._32 = -std::sin(1.0f), world._33 = std::cos(1.0f);
  view._43 = 4.f;
  proj._11 = 2.f, proj._22 = 2.f, proj._33 = 1.001f, proj._34 = 1.f, proj._43 = -0.1001f;
  dev->SetTransform(D3DTS_WORLD, &world);
  dev->SetTransform(D3DTS_VIEW, &view);
  dev->SetTransform(D3DTS_PROJECTION, &proj);
  struct V {
    float x, y, z, nx, ny, nz;
    DWORD c;
  };
  std::vector<V> grid;  // a bumpy sheet of small triangles
  const int n = 12;
  auto at = [&](int i, int j) {
    // 3.f * i is worked out before the division; written as 3.f * (i / n) it would divide integers
    // and give 0 until i reaches n.
    float x = -1.5f + 3.f * i / n, y = -1.5f + 3.f * j / n;
    return V{x, y, 0.3f * std::sin(2.7f * x) * std::cos(1.9f * y), 0, 0, -1, 0xFFFFFFFF};
  };
  // Two triangles a cell make 12 * 12 * 6 = 864 vertices. Neighbouring cells call at with the same
  // indices and so get the same corners.
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      for (V v : {at(i, j), at(i + 1, j), at(i, j + 1), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)}) grid.push_back(v);
  const DWORD fvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE;
  D3DLIGHT8 light{};
  light.Type = D3DLIGHT_DIRECTIONAL;
  light.Diffuse = {1, 0, 0, 1};
  light.Direction = {0.3f, -0.2f, 1};
  dev->SetLight(0, &light);
  dev->LightEnable(0, TRUE);
  D3DMATERIAL8 mat{};
  mat.Diffuse = {1, 1, 1, 1};
  // Ambient alone gives 0.2 * 0x40, about 13 per channel, so a drawn pixel differs from the black
  // that marks the background.
  mat.Ambient = {0.2f, 0.2f, 0.2f, 1};
  dev->SetMaterial(&mat);
  dev->SetRenderState(D3DRS_AMBIENT, 0xFF404040);
  dev->SetRenderState(D3DRS_LIGHTING, TRUE);
  dev->SetVertexShader(fvf);
  // The sole clear of this test: the second pass needs the depths that the first one leaves.
  Clear(0xFF000000);
  ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, (UINT)grid.size() / 3, grid.data(), sizeof(V)), D3D_OK);
  const std::vector<uint32_t> first = Picture();

  IDirect3DTexture8* blue = SolidTexture(D3DFMT_A8R8G8B8, 4, 4, {0xFF, 0, 0, 0xFF});
  dev->SetTexture(0, blue);
  dev->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEPOSITION);
  dev->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
  dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  dev->SetRenderState(D3DRS_LIGHTING, FALSE);
  dev->SetRenderState(D3DRS_FOGENABLE, TRUE);
  // The fog colour equals the texture's blue, so whatever share of fog a pixel gets, the second
  // pass draws 0xFF0000FF.
  dev->SetRenderState(D3DRS_FOGCOLOR, 0xFF0000FF);
  dev->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR);
  dev->SetRenderState(D3DRS_FOGSTART, F2DW(3.f));
  dev->SetRenderState(D3DRS_FOGEND, F2DW(6.f));
  dev->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
  dev->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
  // Alpha >= 0 holds for any pixel, so the alpha test is switched on without discarding one.
  dev->SetRenderState(D3DRS_ALPHAREF, 0);
  // EQUAL passes only where this pass computes exactly the stored depth. With depth writes off the
  // stored values stay those of the first pass, and a pixel that misses keeps its lit colour,
  // which the loop below counts.
  dev->SetRenderState(D3DRS_ZFUNC, D3DCMP_EQUAL);
  dev->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, (UINT)grid.size() / 3, grid.data(), sizeof(V)), D3D_OK);
  const std::vector<uint32_t> second = Picture();
  int covered = 0, missed = 0;
  for (size_t i = 0; i < first.size(); ++i) {
    if (first[i] == 0xFF000000u) continue;
    ++covered;
    missed += second[i] != 0xFF0000FFu;
  }
  EXPECT_GT(covered, 1000);
  EXPECT_EQ(missed, 0);
  blue->Release();
}

}  // namespace
