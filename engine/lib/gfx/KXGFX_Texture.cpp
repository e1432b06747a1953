// 2D toolkit: a texture stretched over a screen rectangle as two
// pre-transformed triangles, cut to the clip rectangle.
#include <algorithm>

#include "KXGFX.h"
#include "KX_Camera.h"
#include "KX_Globals.h"
#include "KX_Log.h"
#include "KX_LogInternal.h"
#include "KX_SurfaceInternal.h"
#include "KX_Texture.h"

namespace {

// The order of the fields is the one Direct3D lays down for the flags in kScreenFvf: position with
// rhw, diffuse, specular, then one texture coordinate pair. Change the two together.
struct ScreenVertex {
  float X, Y, Z, Rhw;
  D3DCOLOR Diffuse, Specular;
  float U, V;
};
constexpr DWORD kScreenFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1;
constexpr D3DCOLOR kWhite = 0xFFFFFFFF;

// A failed call is logged and drawing carries on.
void Check(HRESULT hr) {
  if (FAILED(hr)) KX_LOG_D3D(hr);
}

// Plain textured drawing; the rendering methods set their states again.
void SetQuadStates(IDirect3DDevice8* device) {
  // Stage 0 passes the texture's colour through alone, so the white vertex colour does not affect
  // the picture.
  Check(device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1));
  Check(device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE));
  Check(device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE));
  Check(device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE));
  Check(device->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_FLAT));
  Check(device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE));
  Check(device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE));
  Check(device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0));
  // The device no longer holds the states of the last rendering method, so the record of that
  // method's material and state is cleared.
  KX_Globals.LastMethodMaterial = nullptr;
  KX_Globals.LastMethodState = -1;
}

}  // namespace

KX_API void KXGFX_ResizeTexture(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t texture, int32_t extra) {
  const KX_DestRecord& clip = KX_Dest;
  // A rectangle wholly outside the clip leaves here, before any device state changes.
  if (x2 < clip.ClipLeft || x1 > clip.ClipRight || y2 < clip.ClipTop || y1 > clip.ClipBottom) return;
  IDirect3DDevice8* device = KX_Globals.Device;
  if (!device) return;
  float uLeft = KX_Settings.TexCoordMin, vTop = KX_Settings.TexCoordMin;
  float uRight = KX_Settings.TexCoordMax, vBottom = KX_Settings.TexCoordMax;
  // Steps per pixel of the whole rectangle, so that a cut edge keeps the
  // picture where it was.
  const float du = 1.0f / float(x2 - x1), dv = 1.0f / float(y2 - y1);
  // With coordinates from 0 to 1 and a rectangle from 0 to 100, a clip at 25 moves uLeft to 0.25
  // and x1 to 25. The coordinate has to be adjusted first, because it needs the uncut x1.
  if (x1 < clip.ClipLeft) uLeft += float(clip.ClipLeft - x1) * du, x1 = clip.ClipLeft;
  if (y1 < clip.ClipTop) vTop += float(clip.ClipTop - y1) * dv, y1 = clip.ClipTop;
  if (x2 > clip.ClipRight) uRight -= float(x2 - clip.ClipRight) * du, x2 = clip.ClipRight;
  if (y2 > clip.ClipBottom) vBottom -= float(y2 - clip.ClipBottom) * dv, y2 = clip.ClipBottom;

  KX_SelectTexture(texture);
  SetQuadStates(device);
  const float constantZ = 1.0f / KX_Globals.ConstantInvZ;
  const float far = KX_Globals.ActiveCamera ? KX_Globals.ActiveCamera->Far : 1.0f;
  // All corners share one depth and one rhw, so the texture is stretched evenly, without
  // perspective.
  const float z = constantZ / far, rhw = KX_Globals.ConstantInvZ;
  // x2 and y2 are the last pixels covered, so the right and bottom edges lie one further on.
  const float l = float(x1), t = float(y1), r = float(x2 + 1), b = float(y2 + 1);
  const ScreenVertex v[6] = {
      {l, t, z, rhw, kWhite, 0, uLeft, vTop},  {r, b, z, rhw, kWhite, 0, uRight, vBottom},
      {l, b, z, rhw, kWhite, 0, uLeft, vBottom}, {l, t, z, rhw, kWhite, 0, uLeft, vTop},
      {r, t, z, rhw, kWhite, 0, uRight, vTop},  {r, b, z, rhw, kWhite, 0, uRight, vBottom},
  };
  Check(device->SetVertexShader(kScreenFvf));
  // The 2 counts triangles, not vertices. Direct3D takes the data from user memory during the
  // call, so a local array is enough.
  Check(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, v, sizeof(ScreenVertex)));
}

KX_API void KXGFX_PutTexture(int32_t x, int32_t y, int32_t texture, int32_t extra) {
  if (texture < 0 || texture >= KX_Globals.NumTextures || !KX_Globals.Textures) return;
  const KX_Texture& t = KX_Globals.Textures[texture];
  // Inclusive corners at the texture's own size give one texel per pixel.
  KXGFX_ResizeTexture(x, y, x + t.Width - 1, y + t.Height - 1, texture, extra);
}
