// The bump-mapped lightmap method: the picture on stage 0, the bump map
// perturbing the lightmap's coordinates on stage 1, the lightmap times the
// picture on stage 2.
#include <cstring>

#include <d3d8.h>

#include "KXBSP_Internal.h"
#include "KX_Globals.h"
#include "KX_Material.h"
#include "KX_MethodInternal.h"
#include "KX_Texture.h"

namespace {

constexpr float kOpaque = 255.0f;

// Direct3D 8 takes float stage states as raw bits in a DWORD. 0.5 must arrive as 0x3F000000; a
// plain conversion would pass 0.
DWORD FloatBits(float f) {
  DWORD d;
  std::memcpy(&d, &f, sizeof d);
  return d;
}

// Binds the texture to the given device stage whatever stage it was made for.
void SelectOnStage(int32_t index, uint8_t stage) {
  KX_GlobalsRecord& g = KX_Globals;
  // An index outside the table, such as -1 for no texture, returns early and the stage keeps
  // whatever was bound.
  if (index < 0 || index >= g.NumTextures || !g.Textures) return;
  KX_Texture& texture = g.Textures[index];
  const uint8_t made = texture.Stage;
  // The texture's own stage is changed only for the length of the call and then put back, so other
  // users of the same texture still find the stage it was made for.
  texture.Stage = stage;
  KX_SelectTexture(index);
  texture.Stage = made;
}

void ApplyMaterial(IDirect3DDevice8* device, const KX_Material* material) {
  KX_GlobalsRecord& g = KX_Globals;
  SelectOnStage(material->Texture, 0);
  SelectOnStage(material->StageTextures[0], 1);
  SelectOnStage(material->StageTextures[1], 2);
  // The picture and the bump map share the first coordinate set; the lightmap on stage 2 reads the
  // second.
  device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
  device->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 0);
  device->SetTextureStageState(2, D3DTSS_TEXCOORDINDEX, 1);
  if (g.D3DPipeline) {
    device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
    device->SetTextureStageState(1, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
  }
  // Two-sided wins over the clockwise setting, which matters only for one-sided materials.
  DWORD cull = D3DCULL_CCW;
  if (material->TwoSided)
    cull = D3DCULL_NONE;
  else if (KX_Settings.CullClockwise)
    cull = D3DCULL_CW;
  device->SetRenderState(D3DRS_CULLMODE, cull);
}

void ApplyStages(IDirect3DDevice8* device, const KX_Material* material) {
  KX_GlobalsRecord& g = KX_Globals;
  device->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_FLAT);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
  // This stage adds no colour: it passes on the picture from stage 0 and shifts the coordinates
  // with which stage 2 reads the lightmap. The shift in u is du times the first matrix entry plus
  // dv times the third, so with entries 0.1 and 0 a du of 0.5 moves the lookup by 0.05.
  device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_BUMPENVMAP);
  device->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
  device->SetTextureStageState(1, D3DTSS_BUMPENVMAT00, FloatBits(material->BumpMatrix[0]));
  device->SetTextureStageState(1, D3DTSS_BUMPENVMAT01, FloatBits(material->BumpMatrix[1]));
  device->SetTextureStageState(1, D3DTSS_BUMPENVMAT10, FloatBits(material->BumpMatrix[2]));
  device->SetTextureStageState(1, D3DTSS_BUMPENVMAT11, FloatBits(material->BumpMatrix[3]));
  device->SetTextureStageState(1, D3DTSS_BUMPENVLSCALE, FloatBits(material->BumpScale));
  device->SetTextureStageState(1, D3DTSS_BUMPENVLOFFSET, FloatBits(0.0f));
  device->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
  device->SetTextureStageState(2, D3DTSS_COLOROP, D3DTOP_MODULATE);
  device->SetTextureStageState(2, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(2, D3DTSS_COLORARG2, D3DTA_CURRENT);
  device->SetTextureStageState(2, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
  // Ends the cascade, so a stage left enabled by another method cannot alter the result.
  device->SetTextureStageState(3, D3DTSS_COLOROP, D3DTOP_DISABLE);
  device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
  if (g.D3DPipeline) {
    // The device then lights with the material's colours instead of those stored in the vertices.
    device->SetRenderState(D3DRS_COLORVERTEX, FALSE);
    device->SetRenderState(D3DRS_LIGHTING, TRUE);
  }
  if (g.CanAlphaBlend) device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
}

}  // namespace

void KXBSP_BumpMethod(void) {
  KX_GlobalsRecord& g = KX_Globals;
  IDirect3DDevice8* device = g.Device;
  KX_Material* material = g.MethodMaterial;
  if (!device || !material) return;
  // Textures and culling are set again only when the material differs from the last one applied,
  // which spares state changes between batches of one material.
  if (g.MethodSetStates && material != g.LastMethodMaterial) {
    ApplyMaterial(device, material);
    g.LastMethodMaterial = material;
  }
  if (g.LastMethodState != KXBSP_BUMP_METHOD) {
    ApplyStages(device, material);
    g.LastMethodState = KXBSP_BUMP_METHOD;
  }
  // Brightness comes from the lightmap, so the vertices are made plain white and opaque before the
  // fog fade and the texture coordinates.
  if (g.MethodLightVertices) {
    KX_MethodWhite();
    KX_MethodAlpha(kOpaque);
    KX_MethodFogFade();
    KX_MethodUV();
  }
}
