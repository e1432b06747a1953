// The pixel-shader preparation: textures, environment stages, blending and
// bump matrices for a material that its pixel shader draws.
#include "KX_MethodPixelShader.h"

#include <cstring>

#include <d3d8.h>

#include "KX_Globals.h"
#include "KX_Material.h"
#include "KX_MethodInternal.h"
#include "KX_Texture.h"

namespace {

constexpr int32_t kEnvironmentStages = 4;
// The stages whose bump matrix is loaded, in the order they are set.
constexpr DWORD kBumpStages[] = {1, 0, 2};

DWORD FloatBits(float f) {
  DWORD d;
  std::memcpy(&d, &f, sizeof d);
  return d;
}

}  // namespace

void KX_RenderMethodPixelShader(int32_t texgen) {
  KX_GlobalsRecord& g = KX_Globals;
  IDirect3DDevice8* device = g.Device;
  KX_Material* m = g.MethodMaterial;
  KX_SelectTextureStages(m);
  g.LastMethodMaterial = m;
  if (texgen) {
    for (int32_t s = 0; s < kEnvironmentStages; ++s) KX_MethodEnvironmentStage(s, DWORD(s));
  }
  KX_MethodCullStep();
  g.LastMethodState = -1;
  if (g.D3DPipeline) {
    device->SetRenderState(D3DRS_COLORVERTEX, FALSE);
    device->SetRenderState(D3DRS_LIGHTING, TRUE);
  }
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
  for (DWORD s : kBumpStages) {
    device->SetTextureStageState(s, D3DTSS_BUMPENVMAT00, FloatBits(m->BumpMatrix[0]));
    device->SetTextureStageState(s, D3DTSS_BUMPENVMAT01, FloatBits(m->BumpMatrix[1]));
    device->SetTextureStageState(s, D3DTSS_BUMPENVMAT10, FloatBits(m->BumpMatrix[2]));
    device->SetTextureStageState(s, D3DTSS_BUMPENVMAT11, FloatBits(m->BumpMatrix[3]));
    device->SetTextureStageState(s, D3DTSS_BUMPENVLSCALE, FloatBits(m->BumpScale));
    device->SetTextureStageState(s, D3DTSS_BUMPENVLOFFSET, FloatBits(0.0f));
  }
}
