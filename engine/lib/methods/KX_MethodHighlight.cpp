// The specular rendering methods: each member's state sets, the shine pass
// that adds onto the frame, and the fogged forms whose shine fades away.
#include "KX_MethodHighlight.h"

#include <d3d8.h>

#include "KX_Globals.h"
#include "KX_Material.h"
#include "KX_MethodFogInternal.h"
#include "KX_MethodLighting.h"
#include "KX_MethodTwoTextureInternal.h"
#include "KX_Object.h"

namespace {

using P = KX_MethodPattern;

constexpr KX_MethodState Op(uint8_t stage, D3DTEXTURESTAGESTATETYPE op, DWORD value,
                            KX_StateTag tag = kKX_Always) {
  return KX_Tss(stage, op, value, tag);
}

// Stage 1 carries the shine in the single-pass lists, so the chain of stages has to end at stage 2
// and kKX_Stage1Off cannot be used there.
constexpr KX_MethodState kStage2Off = Op(2, D3DTSS_COLOROP, D3DTOP_DISABLE);

// Single pass: base times diffuse (or diffuse alone), plus the shine.
const KX_MethodState kTexturedShine[] = {
    Op(0, D3DTSS_COLOROP, D3DTOP_MODULATE), Op(0, D3DTSS_COLORARG1, D3DTA_TEXTURE),
    Op(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE), Op(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE),
    Op(1, D3DTSS_COLOROP, D3DTOP_ADD),      Op(1, D3DTSS_COLORARG1, D3DTA_TEXTURE),
    Op(1, D3DTSS_COLORARG2, D3DTA_CURRENT), Op(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE),
    kStage2Off,                             Op(2, D3DTSS_ALPHAOP, D3DTOP_DISABLE)};
// Differs from kTexturedShine only in leaving stage 2's alpha operation untouched. The arithmetic
// is the same: base 0.5 times diffuse 0.8 gives 0.4, and a shine of 0.3 brings it to 0.7; sums
// above 1 are clamped.
const KX_MethodState kTexturedShineStage2Colour[] = {
    Op(0, D3DTSS_COLOROP, D3DTOP_MODULATE), Op(0, D3DTSS_COLORARG1, D3DTA_TEXTURE),
    Op(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE), Op(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE),
    Op(1, D3DTSS_COLOROP, D3DTOP_ADD),      Op(1, D3DTSS_COLORARG1, D3DTA_TEXTURE),
    Op(1, D3DTSS_COLORARG2, D3DTA_CURRENT), Op(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE),
    kStage2Off};
// Stage 0 passes the diffuse colour on and stage 1 adds its texture. In the fogged member the
// alpha operation disabled here is set again by the fog switch, which runs after the list.
const KX_MethodState kLitShine[] = {
    Op(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1), Op(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE),
    Op(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE),    Op(1, D3DTSS_COLOROP, D3DTOP_ADD),
    Op(1, D3DTSS_COLORARG1, D3DTA_TEXTURE),   Op(1, D3DTSS_COLORARG2, D3DTA_CURRENT),
    Op(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE),    kStage2Off};
// The arguments exchanged: the texture bound to stage 0, plus diffuse.
const KX_MethodState kLitShineFx[] = {
    Op(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1), Op(0, D3DTSS_COLORARG1, D3DTA_TEXTURE),
    Op(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE),    Op(1, D3DTSS_COLOROP, D3DTOP_ADD),
    Op(1, D3DTSS_COLORARG1, D3DTA_DIFFUSE),   Op(1, D3DTSS_COLORARG2, D3DTA_CURRENT),
    Op(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE),    kStage2Off};

// Two passes.
const KX_MethodState kPass1Textured[] = {
    Op(0, D3DTSS_COLOROP, D3DTOP_MODULATE), Op(0, D3DTSS_COLORARG1, D3DTA_TEXTURE),
    Op(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE), Op(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE), kKX_Stage1Off};
const KX_MethodState kPass1Untextured[] = {
    KX_NoTexture(0), Op(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1), Op(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE),
    Op(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE), kKX_Stage1Off};
// Like kPass1Untextured, but without the KX_NoTexture entry.
const KX_MethodState kPass1Diffuse[] = {
    Op(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1), Op(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE),
    Op(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE), kKX_Stage1Off};
// Sets no colour operation, so stage 0 still multiplies texture by diffuse as kPass1Textured left
// it. This list therefore relies on the first pass having run, and on KX_MethodWhiten to keep the
// diffuse colour from tinting the shine.
const KX_MethodState kPass2Shine[] = {
    Op(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1), Op(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE), kKX_Stage1Off};
// Selects the texture colour outright, so the vertex colours cannot tint the shine and the member
// using it needs no whitening.
const KX_MethodState kPass2ShineAlone[] = {
    Op(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1), Op(0, D3DTSS_COLORARG1, D3DTA_TEXTURE),
    Op(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1), Op(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE), kKX_Stage1Off};
const KX_MethodState kPass2ShineFaded[] = {
    Op(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1), Op(0, D3DTSS_COLORARG1, D3DTA_TEXTURE),
    Op(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2), Op(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE), kKX_Stage1Off};

const KX_MethodState kLitRender[] = {kKX_ShadeGouraud, kKX_TestOff, kKX_PipeMaterial, kKX_PipeLit, kKX_BlendOff};
// Names no blend state, unlike kLitRender, because FoggedFirstPass runs the fog switch right after
// the list and that decides on blending.
const KX_MethodState kLitFogRender[] = {kKX_ShadeGouraud, kKX_TestOff, kKX_PipeMaterial, kKX_PipeLit};
const KX_MethodState kRgbRender[] = {kKX_ShadeGouraud, kKX_TestOff, kKX_PipeVertexColour,
                                     kKX_PipeUnlit, kKX_PipeColour1, kKX_BlendOff};
const KX_MethodState kLitUntestedRender[] = {kKX_ShadeGouraud, kKX_PipeMaterial, kKX_PipeLit, kKX_BlendOff};
// Both factors are one, so the shine is added at full strength whatever the alpha: 100 in the
// frame plus 50 of shine gives 150, and sums above 255 are clamped.
const KX_MethodState kAddRender[] = {kKX_BlendOn, kKX_AgbTestOff, KX_Rs(D3DRS_SRCBLEND, D3DBLEND_ONE, kKX_Agb),
                                     KX_Rs(D3DRS_DESTBLEND, D3DBLEND_ONE, kKX_Agb)};
const KX_MethodState kFlatAddRender[] = {kKX_ShadeFlat, kKX_BlendOn, kKX_AgbTestOff,
                                         KX_Rs(D3DRS_SRCBLEND, D3DBLEND_ONE, kKX_Agb),
                                         KX_Rs(D3DRS_DESTBLEND, D3DBLEND_ONE, kKX_Agb)};
// The fogged shine pass; its source factor follows the first pass.
const KX_MethodState kFlatFadedRender[] = {kKX_ShadeFlat, kKX_BlendOn, kKX_AgbTestOff};

constexpr KX_MethodStateSet Set(int32_t n, std::span<const KX_MethodState> stages,
                                std::span<const KX_MethodState> render) {
  return {n, P::Material, stages, render};
}

const KX_MethodStateSet kGourTex = Set(107, kTexturedShine, kLitRender);
const KX_MethodStateSet kRgbTex = Set(108, kTexturedShineStage2Colour, kRgbRender);
const KX_MethodStateSet kGouraud = Set(109, kLitShine, kLitRender);
const KX_MethodStateSet kGouraudFx = Set(109, kLitShineFx, kLitRender);
const KX_MethodStateSet kFogGourTex = Set(124, kTexturedShineStage2Colour, kLitRender);
const KX_MethodStateSet kFogRgbTex = Set(125, kTexturedShineStage2Colour, kRgbRender);
const KX_MethodStateSet kFogGouraud = Set(126, kLitShine, kLitRender);
const KX_MethodStateSet kFogGouraudFx = Set(126, kLitShineFx, kLitRender);

// The two-pass sets carry 0 because their members apply them directly; the number that identifies
// the member goes to KX_MethodTwoPassStep instead.
const KX_MethodStateSet kGourTexPass1 = Set(0, kPass1Textured, kLitRender);
const KX_MethodStateSet kRgbTexPass1 = Set(0, kPass1Textured, kRgbRender);
const KX_MethodStateSet kGouraudPass1 = Set(0, kPass1Untextured, kLitUntestedRender);
const KX_MethodStateSet kTexturedPass2 = Set(0, kPass2Shine, kAddRender);
const KX_MethodStateSet kGouraudPass2 = Set(0, kPass2ShineAlone, kFlatAddRender);
const KX_MethodStateSet kFogGourTexPass1 = Set(0, kPass1Textured, kLitFogRender);
const KX_MethodStateSet kFogGouraudPass1 = Set(0, kPass1Diffuse, kLitUntestedRender);
const KX_MethodStateSet kFogPass2 = Set(0, kPass2ShineFaded, kFlatFadedRender);

KX_TransformedVertex* Vertex(int i) { return KX_Globals.MethodVertices[i]; }
bool LightVertices() { return KX_Globals.MethodLightVertices != 0; }

void Light(bool relight, bool opaque, bool fog) { KX_MethodUnshadedLighting(relight, opaque, fog); }

// The fade comes after the alpha is set to full, since setting it later would undo the fade.
void CornerRgb(bool fog) {
  KX_MethodCornerColours();
  KX_MethodAlpha(kKX_MaxChannel);
  if (fog) KX_MethodFadeAndMarkAll();
}

// The texture coordinates: stage 0's, then the shine's into the face's set
// of the pass flag (set 0 for the untextured kind).
void Coordinates(bool untextured) {
  KX_MethodUV();
  KX_MethodSecondStageUV(untextured ? 0 : KX_Globals.MethodPassFlag);
}

// The single-pass fogged phase 1: the state step forgets the fog state, and
// the switch runs on every call.
void FoggedPhase1(const KX_MethodStateSet& set, bool forgetMaterial) {
  KX_GlobalsRecord& g = KX_Globals;
  // Without state setting the fog switch is skipped as well, and FogBlendState stays as it was.
  if (!g.MethodSetStates) return;
  if (KX_MethodPhase1Stage1(set)) {
    // The lists just applied touch blending or stage 0's alpha, so the stored answer no longer
    // describes the device and the switch has to write its states again.
    g.FogBlendState = -1;
    // With no material remembered, the next comparison against LastMethodMaterial fails and the
    // textures are selected anew, even for the same material.
    if (forgetMaterial) g.LastMethodMaterial = nullptr;
  }
  KX_MethodFogSwitch(false);
}

// The fogged shine pass adds nothing onto a triangle blended as fogged.
void FoggedShinePass() {
  KX_GlobalsRecord& g = KX_Globals;
  KX_ApplyMethodStates(kFogPass2);
  if (g.CanAlphaBlend) {
    // Relies on the answer the first pass left in FogBlendState, so callers may reset it only
    // after this function. For 1 the factors are zero and one, and the frame stays as it is;
    // otherwise the shine is added in full.
    g.Device->SetRenderState(D3DRS_SRCBLEND, g.FogBlendState == 1 ? D3DBLEND_ZERO : D3DBLEND_ONE);
    g.Device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
  }
}

void FoggedFirstPass(const KX_MethodStateSet& set, bool alphaArg1) {
  KX_ApplyMethodStates(set);
  // Has to stand between the two calls: the set has just changed blending or stage 0's alpha, and
  // with the old value the switch could return without putting the fog states back.
  KX_Globals.FogBlendState = -1;
  KX_MethodFogSwitch(alphaArg1);
}

}  // namespace

void KX_LightFunc_GOURTEX_SPEC_ADD(void) {
  // No fog switch reads the vertices in this member, so the states can be set before the lighting.
  KX_MethodPhase1Stage1(kGourTex);
  if (!LightVertices()) return;
  Light(false, false, false);
  Coordinates(false);
}

void KX_LightFunc_GOURTEX_SPEC_ADD2pass(void) {
  // The step decides which pass this call belongs to; with an answer other than 1 or 2 no state
  // set is applied, and only the vertex work can still follow.
  const int32_t pass = KX_MethodTwoPassStep(107);
  if (pass == 1) KX_ApplyMethodStates(kGourTexPass1);
  if (pass == 2) {
    KX_ApplyMethodStates(kTexturedPass2);
    // Needed because kPass2Shine leaves stage 0 multiplying by the diffuse colour; white leaves
    // the shine texture's colour unchanged.
    KX_MethodWhiten();
  }
  if (!LightVertices()) return;
  Light(true, true, false);
  Coordinates(false);
}

void KX_LightFunc_RGBTEX_SPEC_ADD(void) {
  KX_MethodPhase1Stage1(kRgbTex);
  if (!LightVertices()) return;
  CornerRgb(false);
  Coordinates(false);
}

void KX_LightFunc_RGBTEX_SPEC_ADD2pass(void) {
  const int32_t pass = KX_MethodTwoPassStep(108);
  if (pass == 1) KX_ApplyMethodStates(kRgbTexPass1);
  if (pass == 2) {
    KX_ApplyMethodStates(kTexturedPass2);
    KX_MethodWhiten();
  }
  if (!LightVertices()) return;
  CornerRgb(false);
  Coordinates(false);
}

void KX_LightFunc_GOURAUD_SPEC_ADD(void) {
  KX_MethodPhase1Stage1(kGouraud);
  if (!LightVertices()) return;
  Light(false, false, false);
  Coordinates(true);
}

void KX_LightFunc_GOURAUD_SPEC_ADDfx(void) {
  KX_MethodPhase1Stage1(kGouraudFx);
  if (!LightVertices()) return;
  Light(false, false, false);
  Coordinates(true);
}

void KX_LightFunc_GOURAUD_SPEC_ADD2pass(void) {
  const int32_t pass = KX_MethodTwoPassStep(109);
  if (pass == 1) {
    KX_ApplyMethodStates(kGouraudPass1);
    // Makes the next material comparison fail. The first pass took the texture off stage 0, and a
    // later member with the same material would otherwise assume it was still bound.
    KX_Globals.LastMethodMaterial = nullptr;
  }
  // No whitening here, as kPass2ShineAlone ignores the diffuse colour.
  if (pass == 2) KX_ApplyMethodStates(kGouraudPass2);
  if (!LightVertices()) return;
  Light(false, true, false);
  Coordinates(true);
}

void KX_LightFunc_FOG_GOURTEX_SPEC_ADD(void) {
  // The vertices come first because the switch in FoggedPhase1 reads the marks that this lighting
  // leaves.
  if (LightVertices()) {
    Light(false, true, true);
    Coordinates(false);
  }
  FoggedPhase1(kFogGourTex, false);
}

void KX_LightFunc_FOG_GOURTEX_SPEC_ADD2pass(void) {
  if (LightVertices()) {
    Light(false, true, true);
    Coordinates(false);
  }
  // Taken after the vertex work, so that the fog switch of the first pass sees this triangle's
  // marks.
  const int32_t pass = KX_MethodTwoPassStep(124);
  if (pass == 1) FoggedFirstPass(kFogGourTexPass1, false);
  if (pass == 2) {
    FoggedShinePass();
    // The shine pass has changed the blend states behind the cache, so the next fog switch must
    // not trust the old answer. Resetting earlier would take from FoggedShinePass the value it
    // chooses its factor by.
    KX_Globals.FogBlendState = -1;
  }
}

void KX_LightFunc_FOG_RGBTEX_SPEC_ADD(void) {
  if (LightVertices()) {
    CornerRgb(true);
    Coordinates(false);
  }
  FoggedPhase1(kFogRgbTex, false);
}

void KX_LightFunc_FOG_RGBTEX_SPEC_ADD2pass(void) {
  KX_GlobalsRecord& g = KX_Globals;
  if (LightVertices()) {
    KX_MethodCornerColours();
    KX_MethodAlpha(kKX_MaxChannel);
    for (int i = 0; i < 3; ++i) {
      // Clears a mark left by an earlier use of the vertex, so that only the fade on the next line
      // can make this triangle count as fogged.
      Vertex(i)->LitMaterial = 0;
      KX_MethodFadeAndMark(i);
    }
    Coordinates(false);
  }
  const int32_t pass = KX_MethodTwoPassStep(125);
  // Shares the set of the unfogged member, which turns blending off; the switch inside
  // FoggedFirstPass turns it on again for a fogged triangle.
  if (pass == 1) FoggedFirstPass(kRgbTexPass1, false);
  if (pass == 2) {
    // Read before the reset to -1 below, which would lose the first pass's answer.
    const bool fogged = g.FogBlendState == 1;
    FoggedShinePass();
    // A fogged triangle keeps its faded alpha; an unfogged one goes back to full alpha.
    if (!fogged) KX_MethodAlpha(kKX_MaxChannel);
    KX_MethodWhite();
    g.FogBlendState = -1;
  }
}

void KX_LightFunc_FOG_GOURAUD_SPEC_ADD(void) {
  if (LightVertices()) {
    Light(false, true, true);
    Coordinates(true);
  }
  // Passing true drops the remembered material whenever the state set was applied anew, as the
  // two-pass form does after its first pass.
  FoggedPhase1(kFogGouraud, true);
}

void KX_LightFunc_FOG_GOURAUD_SPEC_ADDfx(void) {
  if (LightVertices()) {
    Light(false, true, true);
    Coordinates(true);
  }
  FoggedPhase1(kFogGouraudFx, true);
}

void KX_LightFunc_FOG_GOURAUD_SPEC_ADD2pass(void) {
  KX_GlobalsRecord& g = KX_Globals;
  if (LightVertices()) {
    Light(false, true, true);
    Coordinates(true);
  }
  const int32_t pass = KX_MethodTwoPassStep(126);
  if (pass == 1) {
    // Here the vertex alpha is taken as stage 0's first argument, where the textured two-pass
    // members pass false and use the second.
    FoggedFirstPass(kFogGouraudPass1, true);
    g.LastMethodMaterial = nullptr;
  }
  if (pass == 2) {
    FoggedShinePass();
    KX_MethodWhite();
    // The vertices are white now and no longer hold their lit colours. The mark makes them count
    // as unlit, so a later triangle sharing them lights them again instead of reusing the white.
    for (int i = 0; i < 3; ++i) Vertex(i)->LitMaterial = kKX_FogMark;
    g.FogBlendState = -1;
  }
}
