// The steps the two-texture rendering methods share: the material step over
// stages 0 and 1, the two-pass step, whitening, unshaded lighting and the
// extra sets' coordinates.
#include <bit>

#include <d3d8.h>

#include "KX_Globals.h"
#include "KX_Material.h"
#include "KX_MethodHighlight.h"
#include "KX_MethodFogInternal.h"
#include "KX_MethodLighting.h"
#include "KX_MethodModulate.h"
#include "KX_MethodTwoTextureInternal.h"
#include "KX_Object.h"
#include "KX_RenderMethodsInternal.h"
#include "KX_Texture.h"

namespace {

// Stages a material describes, and extra coordinate sets a face may carry.
constexpr int32_t kMaterialStages = 8;
constexpr int32_t kExtraSets = 8;

}  // namespace

// With forget the remembered material becomes null, which matches no real material, so the next
// phase 1 selects the textures again.
void KX_MethodMaterialStep1(bool forget) {
  KX_GlobalsRecord& g = KX_Globals;
  KX_SelectTextureStages(g.MethodMaterial);
  g.LastMethodMaterial = forget ? nullptr : g.MethodMaterial;
  if (g.D3DPipeline) {
    KX_MethodEnvironmentStage(0, 0);
    KX_MethodEnvironmentStage(1, 1);
  }
  KX_MethodCullStep();
}

// One pipeline test covers the loop and the cull mode, hence the direct KX_MethodSetCullMode call.
// A lastStage of 2 sets stages 0, 1 and 2, with each taking the coordinate set of its own number.
void KX_MethodMaterialStepStages(int32_t lastStage) {
  KX_GlobalsRecord& g = KX_Globals;
  KX_SelectTextureStages(g.MethodMaterial);
  g.LastMethodMaterial = g.MethodMaterial;
  if (!g.D3DPipeline) return;
  for (int32_t s = 0; s <= lastStage; ++s) KX_MethodEnvironmentStage(s, DWORD(s));
  KX_MethodSetCullMode();
}

void KX_MethodBumpStep(int32_t stage) {
  const KX_Material* m = KX_Globals.MethodMaterial;
  IDirect3DDevice8* device = KX_Globals.Device;
  const D3DTEXTURESTAGESTATETYPE matrix[4] = {D3DTSS_BUMPENVMAT00, D3DTSS_BUMPENVMAT01, D3DTSS_BUMPENVMAT10,
                                              D3DTSS_BUMPENVMAT11};
  // The device takes a DWORD, so the float's bits are passed unchanged: 1.0f goes out as
  // 0x3F800000, where a numeric conversion would send 1.
  for (int k = 0; k < 4; ++k) device->SetTextureStageState(DWORD(stage), matrix[k], std::bit_cast<DWORD>(m->BumpMatrix[k]));
  device->SetTextureStageState(DWORD(stage), D3DTSS_BUMPENVLSCALE, std::bit_cast<DWORD>(m->BumpScale));
}

// False covers both "states are off" and "set unchanged"; a material change alone also returns
// false, though its textures have been bound by then.
bool KX_MethodPhase1Stage1(const KX_MethodStateSet& set) {
  KX_GlobalsRecord& g = KX_Globals;
  if (!g.MethodSetStates) return false;
  if (g.MethodMaterial != g.LastMethodMaterial) KX_MethodMaterialStep1(false);
  if (g.LastMethodState == set.Number) return false;
  KX_ApplyMethodStates(set);
  g.LastMethodState = set.Number;
  return true;
}

int32_t KX_MethodTwoPassStep(int32_t number) {
  KX_GlobalsRecord& g = KX_Globals;
  if (!g.MethodSetStates) return 0;
  if (g.MethodMaterial != g.LastMethodMaterial) KX_MethodMaterialStep1(true);
  if (g.LastMethodState == number) return 0;
  // Clearing the number makes the other pass due as well. With number 7, pass 1 returns 1 and
  // leaves 0; pass 2 then finds 0 instead of 7 and returns 2. A MethodPass outside 1 and 2 still
  // clears it but returns 0.
  g.LastMethodState = 0;
  return g.MethodPass == 1 || g.MethodPass == 2 ? g.MethodPass : 0;
}

// Overwrites the vertices in place, so colours lit for the first pass are gone afterwards.
void KX_MethodWhiten(void) {
  for (KX_TransformedVertex* v : KX_Globals.MethodVertices) {
    v->LitColor[0] = v->LitColor[1] = v->LitColor[2] = kKX_MaxChannel;
    v->LitAlpha = kKX_MaxChannel;
  }
}

// Set 0 reads slot 1 and set 6 reads slot 7; set 7 would need slot 8, which the range check in
// KX_MethodExtraSetUV turns away.
void KX_MethodSecondStageUV(int32_t set) { KX_MethodExtraSetUV(set, 1 + set, 1 + set); }

void KX_MethodExtraSetUV(int32_t set, int32_t flagStage, int32_t axisStage) {
  KX_GlobalsRecord& g = KX_Globals;
  const KX_Material* m = g.MethodMaterial;
  // Must come before EnvMap and EnvAxis are indexed.
  if (flagStage < 0 || flagStage >= kMaterialStages || axisStage < 0 || axisStage >= kMaterialStages) return;
  if (!m->EnvMap[flagStage]) return;
  // A face without that coordinate set has nothing to write into.
  if (set < 0 || set >= g.MethodUVSetCount || set >= kExtraSets || !g.MethodUVSets[set]) return;
  // The set holds six floats: u of the three corners in 0 to 2, then their v in 3 to 5.
  float* e = g.MethodUVSets[set];
  for (int i = 0; i < 3; ++i) {
    float u, v;
    // The axis is the same for all corners, so an unusable one stops at the first and leaves the
    // set untouched.
    if (!KX_MethodEnvironmentCoordinates(m->EnvAxis[axisStage], i, &u, &v)) return;
    e[i] = u;
    e[3 + i] = v;
  }
}

void KX_MethodUnshadedLighting(bool relight, bool opaque, bool fog) {
  KX_GlobalsRecord& g = KX_Globals;
  KX_MethodSetFrontLightOnly();
  for (int i = 0; i < 3; ++i) {
    // A vertex that needs no light keeps its colour, alpha and mark from an earlier face.
    if (!KX_MethodNeedsLight(i)) continue;
    KX_TransformedVertex* v = g.MethodVertices[i];
    v->LitMaterial = relight ? kKX_FogMark : g.MethodMaterialNumber;
    KX_CalcVertexLighting(g.MethodSourceVertices[i], v);
    for (int c = 0; c < 3; ++c) v->LitColor[c] = g.MethodLitColor[c];
    if (opaque) v->LitAlpha = kKX_MaxChannel;
    // Runs last, once the vertex holds its new colour and alpha.
    if (fog) KX_MethodFadeAndMark(i);
  }
}

// Compares function addresses. A null member gives false, and so do the FOG two-pass members,
// which are not in the list.
bool KX_HasFixedPassStates(KX_RenderMethod member) {
  static const KX_RenderMethod kFixed[] = {
      KX_LightFunc_GOURTEX_MODULATE2pass,  KX_LightFunc_RGBTEX_MODULATE2pass, KX_LightFunc_TEX_MODULATE2pass,
      KX_LightFunc_GOURTEX_SPEC_ADD2pass,  KX_LightFunc_RGBTEX_SPEC_ADD2pass, KX_LightFunc_GOURAUD_SPEC_ADD2pass};
  if (!member) return false;
  for (KX_RenderMethod m : kFixed)
    if (m == member) return true;
  return false;
}
