// The bump and blend methods of the texture family: a bump-perturbed
// texture modulated on top, a normal map dotted with the light in the vertex
// colour, and two textures blended by the material's alpha.
#include <d3d8.h>

#include "KX_Globals.h"
#include "KX_Material.h"
#include "KX_MethodBump.h"
#include "KX_MethodPlain.h"
#include "KX_MethodTwoTextureInternal.h"
#include "KX_Object.h"

namespace {

constexpr int32_t kTexBumpMod = 130;
constexpr int32_t kTexBumpDot3Mod = 131;
constexpr int32_t kTexBlend = 133;

constexpr KX_MethodState Op(uint8_t stage, D3DTEXTURESTAGESTATETYPE op, DWORD value) {
  return KX_Tss(stage, op, value);
}

const KX_MethodState kBumpMod[] = {
    kKX_ShadeFlat,
    Op(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1), Op(0, D3DTSS_COLORARG1, D3DTA_TEXTURE),
    Op(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE),   Op(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE),
    Op(1, D3DTSS_COLOROP, D3DTOP_BUMPENVMAP), Op(1, D3DTSS_COLORARG1, D3DTA_TEXTURE),
    Op(1, D3DTSS_COLORARG2, D3DTA_CURRENT),   Op(1, D3DTSS_BUMPENVLOFFSET, 0),
    Op(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE),    Op(2, D3DTSS_COLOROP, D3DTOP_MODULATE),
    Op(2, D3DTSS_COLORARG1, D3DTA_TEXTURE),   Op(2, D3DTSS_COLORARG2, D3DTA_CURRENT),
    Op(2, D3DTSS_ALPHAOP, D3DTOP_DISABLE),    Op(3, D3DTSS_COLOROP, D3DTOP_DISABLE),
    kKX_TestOff, kKX_PipeMaterial,
    kKX_PipeLit, kKX_BlendOff};
const KX_MethodState kDot3Mod[] = {
    kKX_ShadeGouraud,
    Op(0, D3DTSS_COLORARG1, D3DTA_TEXTURE),    Op(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE),
    Op(0, D3DTSS_COLOROP, D3DTOP_DOTPRODUCT3), Op(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE),
    Op(1, D3DTSS_COLORARG1, D3DTA_TEXTURE),    Op(1, D3DTSS_COLORARG2, D3DTA_CURRENT),
    Op(1, D3DTSS_COLOROP, D3DTOP_MODULATE),    Op(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE),
    Op(2, D3DTSS_COLOROP, D3DTOP_DISABLE), kKX_TestOff,
    kKX_PipeMaterial, kKX_PipeLit,
    kKX_BlendOff};
// The texture factor is set between the alpha test and the pipeline states.
const KX_MethodState kBlendBefore[] = {
    kKX_ShadeGouraud,
    Op(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1),         Op(0, D3DTSS_COLORARG1, D3DTA_TEXTURE),
    Op(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE),           Op(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE),
    Op(1, D3DTSS_COLOROP, D3DTOP_BLENDFACTORALPHA),   Op(1, D3DTSS_COLORARG1, D3DTA_TEXTURE),
    Op(1, D3DTSS_COLORARG2, D3DTA_CURRENT),           Op(1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1),
    Op(1, D3DTSS_ALPHAARG1, D3DTA_TEXTURE),           Op(2, D3DTSS_COLOROP, D3DTOP_DISABLE),
    KX_Rs(D3DRS_ALPHABLENDENABLE, TRUE),              KX_Rs(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA),
    KX_Rs(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA), kKX_TestOff,
    kKX_TestOff};
const KX_MethodState kBlendAfter[] = {kKX_PipeMaterial, kKX_PipeLit, kKX_BlendOff};

// The material's alpha, truncated, in all four channels.
void TextureFactor() {
  const DWORD a = DWORD(int32_t(KX_Globals.MethodMaterial->Alpha)) & 0xFF;
  KX_Globals.Device->SetRenderState(D3DRS_TEXTUREFACTOR, a << 24 | a << 16 | a << 8 | a);
}

// Phase 1: the material step over the stages, the bump step of stage 1
// for 130, then the state block when another method set the states.
void Phase1(int32_t id) {
  KX_GlobalsRecord& g = KX_Globals;
  if (!g.MethodSetStates) return;
  if (g.MethodMaterial != g.LastMethodMaterial) KX_MethodMaterialStepStages(id == kTexBumpMod ? 2 : 1);
  if (id == kTexBumpMod) KX_MethodBumpStep(1);
  if (g.LastMethodState == id) {
    // Consecutive blended materials each get their own factor.
    if (id == kTexBlend) TextureFactor();
    return;
  }
  switch (id) {
    case kTexBumpMod: KX_ApplyMethodStateList(kBumpMod); break;
    case kTexBumpDot3Mod: KX_ApplyMethodStateList(kDot3Mod); break;
    case kTexBlend:
      KX_ApplyMethodStateList(kBlendBefore);
      TextureFactor();
      KX_ApplyMethodStateList(kBlendAfter);
      break;
  }
  g.LastMethodState = id;
}

// Phase 2: colours, stage 0's coordinates, and the environment coordinates
// of extra set 1 (of the pass's set for 133).
void Phase2(int32_t id) {
  KX_GlobalsRecord& g = KX_Globals;
  if (!g.MethodLightVertices) return;
  if (id == kTexBumpDot3Mod) {
    KX_MethodUnshadedLighting(false, false, false);
  } else {
    KX_MethodWhite();
    KX_MethodAlpha(kKX_MaxChannel);
  }
  KX_MethodUV();
  if (id == kTexBlend)
    KX_MethodExtraSetUV(g.MethodPass - 1, g.MethodPass + 1, g.MethodPass);
  else
    KX_MethodExtraSetUV(0, 2, 1);
}

void Member(int32_t id) {
  Phase1(id);
  Phase2(id);
}

}  // namespace

void KX_LightFunc_TEX_BUMP_MOD(void) { Member(kTexBumpMod); }

void KX_LightFunc_TEX_BUMP_DOT3_MOD(void) {
  // On the software path a dot-product material draws Gouraud-textured.
  if (!KX_Globals.D3DPipeline) {
    KX_LightFunc_GOURAUDTEXT();
    return;
  }
  Member(kTexBumpDot3Mod);
}

void KX_LightFunc_TEX_BLEND(void) { Member(kTexBlend); }
