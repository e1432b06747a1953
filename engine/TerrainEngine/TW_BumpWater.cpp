// Bump-mapped water: a fixed grid that follows the camera at the water
// height, drawn with the vertex shader "VSBumpWater" so that a scrolling
// bump map shifts the lookup into the reflection.
#include <cstdlib>
#include <cstring>

#include <d3d8.h>

#include "KX_Camera.h"
#include "KX_Globals.h"
#include "KX_Math.h"
#include "KX_RenderState.h"
#include "KX_Texture.h"
#include "KX_TextureFormats.h"
#include "KX_TnL.h"
#include "KX_VertexBuffer.h"
#include "KX_VertexShader.h"
#include "TW_Engine.h"
#include "TW_EnvironmentInternal.h"
#include "TW_Level.h"
#include "TW_LevelInfo.h"

// Builds a flat triangle grid and a vertex shader at load, then draws the grid around the camera
// with the reflection texture distorted by a bump map. TW_LoadBumpWater fills the bump fields of
// Terrain_Globals; TW_DrawBumpWater reads them and draws nothing when the shader, buffer, bump
// texture or camera is absent; TW_FreeBumpWater releases the buffer. The shader text and
// SendConstants must agree on register numbers: c0-c2 give the reflection lookup, c3-c6 the
// position, and c8-c10 the centring, clamping, alpha and scroll.
const char* const TW_BumpShaderSource =
    "vs.1.1\r\n"
    "m4x4 oPos, v0, c3\r\n"
    "dp4 r0.x, v0, c0\r\n"
    "dp4 r0.y, v0, c1\r\n"
    "dp4 r0.z, v0, c2\r\n"
    "rcp r0.z, r0.z\r\n"
    "sub r0.y, c8.z, r0.y\r\n"
    "mad r3.x, r0.x, r0.z, c8.x\r\n"
    "mad r3.y, r0.y, r0.z, c8.y\r\n"
    "max r3.x, c9.y, r3.x\r\n"
    "min r3.x, c8.z, r3.x\r\n"
    "mov oT1.x, r3.x\r\n"
    "max r3.y, c9.y, r3.y\r\n"
    "min r3.y, c8.z, r3.y\r\n"
    "mov oT1.y, r3.y\r\n"
    "add r4, v1, c10\r\n"
    "mov oT0.xy, r4\r\n"
    "mov oD0.w, c8.w\r\n";
const char* const TW_BumpShaderFormat =
    "D3DFVF_XYZ\r\n"
    "D3DFVF_TEX1\r\n";
// Register 0 is the position and register 1 the bump coordinates: five floats, or 20 bytes, per
// vertex, in the order TW_WriteBumpWaterGrid writes and kGridFormat describes.
const char* const TW_BumpShaderDeclaration =
    "STREAM 0\r\n"
    "REG 0 FLOAT3\r\n"
    "REG 1 FLOAT2\r\n"
    "END\r\n";

namespace {

constexpr const char* kBumpPicture = "bump.pcx";
constexpr DWORD kGridFormat = D3DFVF_XYZ | D3DFVF_TEX1;
// The grid spans -100..100 in x and z; the bump map repeats four times.
constexpr float kGridHalf = 100.0f;
constexpr float kGridRepeats = 4.0f;
// Shader kind 1: one coordinate set in the built-in declaration.
constexpr int32_t kShaderKind = 1;
constexpr int32_t kDeclarationTokens = 512;
// Screen squeeze of the camera-space rows the shader projects the
// reflection with.
constexpr float kRowScaleX = 0.8f;
constexpr float kRowScaleY = 1.2f;

char* Copy(const char* text) {
  const size_t n = std::strlen(text);
  char* s = static_cast<char*>(std::malloc(n + 1));
  if (s) std::memcpy(s, text, n + 1);
  return s;
}

void CreateShader() {
  // A later load finds the shader by name and keeps it instead of allocating a second one.
  if (KX_FindVertexShader(TW_BUMP_SHADER_NAME)) return;
  KX_VertexShader* s = KX_AllocateVertexShader();
  if (!s) return;
  std::snprintf(s->Name, sizeof s->Name, "%s", TW_BUMP_SHADER_NAME);
  s->Source = Copy(TW_BumpShaderSource);
  s->SourceLength = s->Source ? int32_t(std::strlen(s->Source)) : 0;
  s->FormatText = Copy(TW_BumpShaderFormat);
  s->FormatLength = s->FormatText ? int32_t(std::strlen(s->FormatText)) : 0;
  s->DeclarationText = Copy(TW_BumpShaderDeclaration);
  s->DeclarationLength = s->DeclarationText ? int32_t(std::strlen(s->DeclarationText)) : 0;
  s->Kind = kShaderKind;
  uint32_t tokens[kDeclarationTokens] = {};
  const uint32_t* declaration = tokens;
  // A failed copy left the length 0, so the built-in declaration for this kind stands in for the
  // parsed one.
  if (s->DeclarationLength > 0)
    KX_ParseVertexDecl(s->DeclarationText, tokens);
  else
    declaration = KX_GetVertexShaderDecl(kShaderKind);
  KX_InitializeVertexShader(s, declaration);
}

// a then b, for row vectors.
void Then(const float* a, const float* b, float* out) {
  // out must be a different array from a and b, since its elements are written while later sums
  // still read both inputs.
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      float sum = 0;
      for (int k = 0; k < 4; ++k) sum += a[r * 4 + k] * b[k * 4 + c];
      out[r * 4 + c] = sum;
    }
}

// The registers c0-c10 the shader reads, worked out from the world, view
// and projection matrices; c7 stays unused.
void SendConstants(const float* world) {
  KX_GlobalsRecord& g = KX_Globals;
  const TW_LevelInfoRecord& li = LevelInfo;
  D3DMATRIX view{};
  g.Device->GetTransform(D3DTS_VIEW, &view);
  float wv[16], wvp[16];
  Then(world, &view.m[0][0], wv);
  Then(wv, g.D3DProjection, wvp);
  float rows[3][4], clip[4][4];
  // Columns of the row-vector matrix become rows, because each dp4 takes one whole register:
  // rows[0] is wv[0], wv[4], wv[8], wv[12].
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) rows[r][c] = wv[c * 4 + r];
  for (float& v : rows[0]) v *= kRowScaleX;
  for (float& v : rows[1]) v *= kRowScaleY;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) clip[r][c] = wvp[c * 4 + r];
  // The shader computes x / z + 0.5 and (1 - y) / z + 0.5, then clamps both to 0..1, taking the 1
  // from c8.z and the 0 from c9.y. A WaterAlpha of 128 gives an alpha of about 0.5.
  const float c8[4] = {0.5f, 0.5f, 1.0f, li.WaterAlpha / 255.0f};
  const float c9[4] = {g.ActiveCamera->Near, 0, 0, 0};
  const float c10[4] = {li.WaterOffsetU, li.WaterOffsetV, 0, 0};
  if (FAILED(KX_SetVertexShaderConstant(0, rows, 3))) return;
  if (FAILED(KX_SetVertexShaderConstant(3, clip, 4))) return;
  if (FAILED(KX_SetVertexShaderConstant(8, c8, 1))) return;
  if (FAILED(KX_SetVertexShaderConstant(9, c9, 1))) return;
  KX_SetVertexShaderConstant(10, c10, 1);
}

// SetTextureStageState takes DWORDs, so a float travels as its bit pattern: 1.0f becomes
// 0x3F800000, where a cast would give 1.
DWORD Bits(float f) {
  DWORD d;
  std::memcpy(&d, &f, sizeof d);
  return d;
}

// Gives null for an index outside the table, such as the -1 a failed bump load leaves.
IDirect3DBaseTexture8* DeviceTexture(int32_t index) {
  const KX_GlobalsRecord& g = KX_Globals;
  return index >= 0 && index < g.NumTextures ? g.Textures[index].DeviceTexture : nullptr;
}

}  // namespace

// out needs room for six vertices of five floats per cell. Index 0 lands at -100 and index n at
// 100, while the bump coordinate runs from 0 to 4.
void TW_WriteBumpWaterGrid(float* out) {
  constexpr int32_t n = TW_BUMP_GRID_CELLS;
  auto put = [&out](int32_t a, int32_t b) {
    *out++ = float(a) * (2.0f * kGridHalf) / float(n) - kGridHalf;
    *out++ = 0.0f;
    *out++ = float(b) * (2.0f * kGridHalf) / float(n) - kGridHalf;
    *out++ = float(a) * kGridRepeats / float(n);
    *out++ = float(b) * kGridRepeats / float(n);
  };
  for (int32_t j = 0; j < n; ++j)
    for (int32_t i = 0; i < n; ++i) {
      // The two triangles share the diagonal from (i, j) to (i + 1, j + 1) and wind the same way;
      // corners are repeated because the draw uses no index buffer.
      put(i, j), put(i, j + 1), put(i + 1, j + 1);
      put(i, j), put(i + 1, j + 1), put(i + 1, j);
    }
}

int32_t TW_LoadBumpWater(void) {
  TW_GlobalsRecord& tg = Terrain_Globals;
  KX_SetTextureStage(0);
  // V8U8 holds the signed offset pairs that D3DTOP_BUMPENVMAP reads. It must be set before the
  // load, and RGB565 is set afterwards so that the bump format does not carry over to later
  // textures.
  KX_SetTextureFormat(KX_BASE_V8U8);
  KX_SetTextureMulti(1);
  tg.BumpTexture = KX_LoadTexture(kBumpPicture);
  KX_SetTextureFormat(KX_BASE_RGB565);
  tg.BumpShader = 0;
  // Without its picture there is no bump water to draw, and the failure
  // code must never be bound as a texture.
  if (tg.BumpTexture < 0) {
    tg.BumpTexture = -1;
    // A missing picture returns 0 and so does not count as a failed load, unlike the -1 for a
    // missing device or buffer.
    return 0;
  }
  tg.BumpShader = 1;
  tg.BumpTriangleCount = TW_BUMP_GRID_TRIANGLES;
  IDirect3DDevice8* device = KX_Globals.Device;
  IDirect3DVertexBuffer8* buffer = nullptr;
  if (!device || FAILED(device->CreateVertexBuffer(UINT(TW_BUMP_GRID_VERTICES * TW_BUMP_GRID_STRIDE),
                                                   D3DUSAGE_WRITEONLY, kGridFormat, D3DPOOL_MANAGED, &buffer)) ||
      !buffer)
    return -1;
  tg.BumpWaterBuffer = buffer;
  if (void* data = KX_LockVertexBuffer(buffer)) {
    TW_WriteBumpWaterGrid(static_cast<float*>(data));
    KX_UnlockVertexBuffer(buffer);
  }
  CreateShader();
  return 0;
}

void TW_FreeBumpWater(void) {
  TW_GlobalsRecord& tg = Terrain_Globals;
  if (tg.BumpWaterBuffer) tg.BumpWaterBuffer->Release();
  tg.BumpWaterBuffer = nullptr;
}

void TW_DrawBumpWater(void) {
  TW_GlobalsRecord& tg = Terrain_Globals;
  KX_GlobalsRecord& g = KX_Globals;
  const TW_LevelInfoRecord& li = LevelInfo;
  IDirect3DDevice8* device = g.Device;
  if (!device) return;
  KX_SetD3DPipeline(1);
  KX_SetFogState(0);
  KX_VertexShader* shader = KX_FindVertexShader(TW_BUMP_SHADER_NAME);
  IDirect3DBaseTexture8* bump = DeviceTexture(tg.BumpTexture);
  const KX_Camera* camera = g.ActiveCamera;
  if (!shader || !tg.BumpWaterBuffer || !bump || !camera) return;

  // The identity matrix passes the bump offsets through unscaled: du moves only u, and dv only v.
  tg.BumpMatrix[0] = tg.BumpMatrix[3] = 1.0f;
  tg.BumpMatrix[1] = tg.BumpMatrix[2] = 0.0f;
  device->SetTexture(0, bump);
  device->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
  device->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
  device->SetTextureStageState(0, D3DTSS_BUMPENVMAT00, Bits(tg.BumpMatrix[0]));
  device->SetTextureStageState(0, D3DTSS_BUMPENVMAT01, Bits(tg.BumpMatrix[1]));
  device->SetTextureStageState(0, D3DTSS_BUMPENVMAT10, Bits(tg.BumpMatrix[2]));
  device->SetTextureStageState(0, D3DTSS_BUMPENVMAT11, Bits(tg.BumpMatrix[3]));
  // This stage adds no colour of its own; it shifts the coordinates with which stage 1 reads the
  // reflection.
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_BUMPENVMAP);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_CURRENT);
  // With the shader bound, this alpha is oD0.w, the water alpha from c8.w, which the blend below
  // uses.
  device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
  device->SetTexture(1, DeviceTexture(tg.ReflectionTexture));
  device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(2, D3DTSS_COLOROP, D3DTOP_DISABLE);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
  device->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1);

  float world[16];
  KX_MatrixIdentity(world);
  // Only x and z are scaled, as the grid is flat: a WaterScale of 10 makes it span 2000 units,
  // centred on the camera's x and z.
  world[0] = world[10] = li.WaterScale;
  world[12] = camera->Source[0];
  world[13] = li.WaterHeight;
  world[14] = camera->Source[2];
  KX_SetWorldMatrix(world);
  SendConstants(world);

  // Direct3D 8 accepts either a shader handle or a vertex format code here.
  device->SetVertexShader(tg.BumpShader ? shader->DeviceShader : kGridFormat);
  KX_SetStreamSource(0, tg.BumpWaterBuffer, TW_BUMP_GRID_STRIDE);
  device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, UINT(tg.BumpTriangleCount));
  // Whoever draws next applies all its states again.
  g.LastMethodState = -1;
  g.LastMethodMaterial = nullptr;
}
