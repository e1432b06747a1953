// The modulate rendering methods: state sets of the single-pass, three-stage
// and two-pass forms, their vertex phases and the second texture's coordinates.
#include "KX_MethodModulate.h"

#include <d3d8.h>

#include "KX_Globals.h"
#include "KX_Material.h"
#include "KX_MethodFogInternal.h"
#include "KX_MethodTwoTextureInternal.h"
#include "KX_MethodLighting.h"
#include "KX_Object.h"

namespace {

using P = KX_MethodPattern;

// Builds the device-state tables and vertex work for drawing a base texture multiplied by a second
// one, either in the texture stages of a single pass or by blending a second pass over the first.
// Each exported function pairs a constant Form with a Colour and hands both to one of four
// drivers. The unfogged drivers set device states before filling the vertices; the fogged ones
// fill the vertices first, so the fades are in place when the fog switch is called. Drivers and
// helpers communicate through KX_Globals, mainly the current vertices, MethodLightVertices and
// FogBlendState.
constexpr KX_MethodState Op(uint8_t stage, D3DTEXTURESTAGESTATETYPE op, DWORD value,
                            KX_StateTag tag = kKX_Always) {
  return KX_Tss(stage, op, value, tag);
}

// Stage 0: the base by op with diffuse.
constexpr std::array<KX_MethodState, 4> Base(DWORD op) {
  // With D3DTOP_SELECTARG1 the device ignores COLORARG2, so one list shape serves both the lit and
  // the unlit base.
  return {Op(0, D3DTSS_COLOROP, op), Op(0, D3DTSS_COLORARG1, D3DTA_TEXTURE), Op(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE),
          Op(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE)};
}
// D3DTA_CURRENT is the result of stage 0, so this stage yields base times second texture.
constexpr std::array kTimesSecond{Op(1, D3DTSS_COLOROP, D3DTOP_MODULATE), Op(1, D3DTSS_COLORARG1, D3DTA_TEXTURE),
                                  Op(1, D3DTSS_COLORARG2, D3DTA_CURRENT), Op(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE)};
constexpr std::array kTimesDiffuse{Op(2, D3DTSS_COLOROP, D3DTOP_MODULATE), Op(2, D3DTSS_COLORARG1, D3DTA_DIFFUSE),
                                   Op(2, D3DTSS_COLORARG2, D3DTA_CURRENT), Op(2, D3DTSS_ALPHAOP, D3DTOP_DISABLE)};
// The device stops at the first stage whose colour op is DISABLE. Each joined list therefore ends
// one stage past its last used one, or stages left on by another method would join in.
constexpr std::array kStage1Off{kKX_Stage1Off};
constexpr std::array kStage2Off{Op(2, D3DTSS_COLOROP, D3DTOP_DISABLE)};
constexpr std::array kStage3Off{Op(3, D3DTSS_COLOROP, D3DTOP_DISABLE)};
// Pass 2: stage 0's alpha by op of the texture and diffuse.
constexpr std::array<KX_MethodState, 4> Pass2Alpha(DWORD op) {
  // Sets no colour op. A list made of this alone keeps the colour states already on stage 0, which
  // works because pass 2 draws white vertices: texture times white is the texture.
  return {Op(0, D3DTSS_ALPHAOP, op), Op(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE), Op(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE),
          kKX_Stage1Off};
}

// Single pass: base times diffuse, then times the second texture.
constexpr auto kModulate = KX_JoinStates(Base(D3DTOP_MODULATE), kTimesSecond, kStage2Off);
// Three stages: base alone, times the second texture, times diffuse last.
constexpr auto kModulateFx = KX_JoinStates(Base(D3DTOP_SELECTARG1), kTimesSecond, kTimesDiffuse, kStage3Off);
// Unlit: base alone, times the second texture.
constexpr auto kModulateUnlit = KX_JoinStates(Base(D3DTOP_SELECTARG1), kTimesSecond, kStage2Off);

// Two passes, pass 1: the pass texture times diffuse, or alone (TEX).
const KX_MethodState kPass1Lit[] = {
    Op(0, D3DTSS_COLORARG1, D3DTA_TEXTURE), Op(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE),
    Op(0, D3DTSS_COLOROP, D3DTOP_MODULATE), Op(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE),
    kKX_Stage1Off};
constexpr auto kPass1Unlit = KX_JoinStates(Base(D3DTOP_SELECTARG1), kStage1Off);
// Pass 2: the second texture with white vertices, alpha from the texture.
constexpr auto kPass2Select = Pass2Alpha(D3DTOP_SELECTARG1);
constexpr auto kPass2Modulate = Pass2Alpha(D3DTOP_MODULATE);
// Names its colour op as well, so stage 0 outputs the texture alone whatever pass 1 left there.
constexpr auto kPass2SelectModulate =
    KX_JoinStates(std::array{Op(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1), Op(0, D3DTSS_COLORARG1, D3DTA_TEXTURE)},
                  Pass2Alpha(D3DTOP_MODULATE));

// Zero times source plus frame times source colour multiplies the frame by the second texture: a
// frame value of 0.8 under a texel of 0.5 becomes 0.4.
constexpr KX_MethodState kSrcZero = KX_Rs(D3DRS_SRCBLEND, D3DBLEND_ZERO, kKX_Agb);
constexpr KX_MethodState kDestSrcColour = KX_Rs(D3DRS_DESTBLEND, D3DBLEND_SRCCOLOR, kKX_Agb);

const KX_MethodState kLitRender[] = {kKX_ShadeGouraud, kKX_TestOff, kKX_PipeMaterial, kKX_PipeLit, kKX_BlendOff};
// The colours come from the face's corners, so hardware lighting is off and the diffuse source is
// the vertex colour. Without the hardware pipeline the tagged entries are skipped.
const KX_MethodState kRgbRender[] = {kKX_ShadeGouraud, kKX_TestOff,     kKX_PipeVertexColour,
                                     kKX_PipeUnlit,    kKX_PipeColour1, kKX_BlendOff};
const KX_MethodState kFlatRender[] = {kKX_ShadeFlat, kKX_TestOff, kKX_PipeMaterial, kKX_PipeLit, kKX_BlendOff};
const KX_MethodState kPass2Render[] = {kKX_ShadeFlat, kKX_BlendOn, kSrcZero, kDestSrcColour};
// Leaves the shade mode alone; pass 1 of kTex has already set flat shading.
const KX_MethodState kPass2KeepShadeRender[] = {kKX_BlendOn, kSrcZero, kDestSrcColour};

// A member's form: its state-set number, its single-pass stages and render
// states, and for the two-pass form the states of each pass.
struct Form {
  // The number given to KX_MethodTwoPassStep; the pass sets below carry 0 as their own.
  int32_t Number;
  KX_MethodStateSet Single;
  KX_MethodStateSet Pass1;
  KX_MethodStateSet Pass2;
};

// The spans only point at the lists, so these must have static storage; a temporary array would
// leave the set dangling.
constexpr KX_MethodStateSet Set(int32_t n, std::span<const KX_MethodState> stages,
                                std::span<const KX_MethodState> render) {
  return {n, P::Material, stages, render};
}

const Form kGourTex{110, Set(110, kModulate, kLitRender), Set(0, kPass1Lit, kLitRender),
                    Set(0, kPass2Select, kPass2Render)};
// The fx forms have empty pass sets and may only go to Single or FoggedSingle.
const Form kGourTexFx{110, Set(110, kModulateFx, kLitRender), {}, {}};
const Form kRgbTex{111, Set(111, kModulate, kRgbRender), Set(0, kPass1Lit, kRgbRender),
                   Set(0, kPass2Modulate, kPass2Render)};
const Form kRgbTexFx{111, Set(111, kModulateFx, kRgbRender), {}, {}};
const Form kTex{112, Set(112, kModulateUnlit, kLitRender), Set(0, kPass1Unlit, kFlatRender),
                Set(0, kPass2Modulate, kPass2KeepShadeRender)};
// The fogged pass 2 has no render list because its destination blend depends on FogBlendState;
// TwoPassPhase1 sets those states itself.
const Form kFogGourTex{127, Set(127, kModulate, kLitRender), Set(0, kPass1Lit, kLitRender),
                       Set(0, kPass2Modulate, {})};
const Form kFogGourTexFx{127, Set(127, kModulateFx, kLitRender), {}, {}};
const Form kFogRgbTex{128, Set(128, kModulate, kRgbRender), Set(0, kPass1Lit, kRgbRender),
                      Set(0, kPass2SelectModulate, {})};
const Form kFogRgbTexFx{128, Set(128, kModulateFx, kRgbRender), {}, {}};
const Form kFogTex{129, Set(129, kModulateUnlit, kLitRender), Set(0, kPass1Unlit, kLitRender),
                   Set(0, kPass2SelectModulate, {})};

KX_TransformedVertex* Vertex(int i) { return KX_Globals.MethodVertices[i]; }

// The two-pass phase 1: the pass's texture and states on every call.
void TwoPassPhase1(const Form& form, bool fogged) {
  KX_GlobalsRecord& g = KX_Globals;
  const int32_t pass = KX_MethodTwoPassStep(form.Number);
  if (pass == 1) {
    KX_ApplyMethodStates(form.Pass1);
    if (fogged) {
      // The pass 1 list may just have turned blending off, so the recorded fog blend no longer
      // describes the device and is cleared before the switch.
      g.FogBlendState = -1;
      KX_MethodFogSwitch(true);
    }
  } else if (pass == 2) {
    KX_ApplyMethodStates(form.Pass2);
    if (fogged) {
      IDirect3DDevice8* d = g.Device;
      d->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_FLAT);
      if (g.CanAlphaBlend) {
        // A triangle blended as fogged in pass 1 keeps the frame as it is.
        d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
        // Zero and ONE leave the frame untouched; zero and SRCCOLOR multiply it. FogBlendState
        // must still hold the result of pass 1 here, so it is reset only further down.
        d->SetRenderState(D3DRS_DESTBLEND, g.FogBlendState == 1 ? D3DBLEND_ONE : D3DBLEND_SRCCOLOR);
      }
    }
    KX_MethodWhiten();
    if (fogged) {
      // Whitening destroyed the lit colours. The mark makes the next face that shares these
      // vertices light them again instead of reusing white.
      for (int i = 0; i < 3; ++i) Vertex(i)->LitMaterial = kKX_FogMark;
      g.FogBlendState = -1;
    }
  }
}

void Coordinates() {
  KX_MethodUV();
  KX_MethodSecondStageUV(KX_Globals.MethodPassFlag);
}

// Vertex lighting in which every lit vertex is marked for relighting and
// made opaque; fogged, each lit vertex is faded and marked only past the
// fog start.
void LightRelit(bool fogged) {
  KX_GlobalsRecord& g = KX_Globals;
  KX_MethodSetFrontLightOnly();
  for (int i = 0; i < 3; ++i) {
    // A vertex whose lighting is still valid keeps its colour and its mark.
    if (!KX_MethodNeedsLight(i)) continue;
    KX_TransformedVertex* v = Vertex(i);
    v->LitMaterial = kKX_FogMark;
    KX_CalcVertexLighting(g.MethodSourceVertices[i], v);
    // Has to follow the lighting call, which restarts MethodLitColor from the ambient colour, and
    // precede the copy into the vertex.
    KX_MethodAddShade(i);
    for (int c = 0; c < 3; ++c) v->LitColor[c] = g.MethodLitColor[c];
    // Full alpha must be in place before the fade scales it: at a fog factor of 0.25, 255 becomes
    // 191.25.
    v->LitAlpha = kKX_MaxChannel;
    // A vertex the fog does not reach gets the material number in place of the mark, so the next
    // face with that material can reuse its colour.
    if (fogged && !KX_MethodFadeAndMark(i)) v->LitMaterial = g.MethodMaterialNumber;
  }
}

// Where the vertex colours come from. Relit differs from Lit only without fog, since fogged Lit
// already goes through LightRelit.
enum class Colour { Lit, Relit, Corners, White };

void VertexPhase(Colour colour, bool fogged) {
  switch (colour) {
    case Colour::Lit:
      if (fogged) {
        LightRelit(true);
        break;
      }
      KX_MethodVertexLighting(false);
      break;
    case Colour::Relit: LightRelit(fogged); break;
    case Colour::Corners:
      KX_MethodCornerColours();
      // Written before the fade, which would otherwise start from alpha left by earlier work on
      // the vertex.
      KX_MethodAlpha(kKX_MaxChannel);
      if (fogged) KX_MethodFadeAndMarkAll();
      break;
    case Colour::White:
      KX_MethodWhite();
      KX_MethodAlpha(kKX_MaxChannel);
      if (fogged) KX_MethodFadeAndMarkAll();
      break;
  }
  Coordinates();
}

bool LightVertices() { return KX_Globals.MethodLightVertices != 0; }

void Single(const Form& form, Colour colour) {
  KX_MethodPhase1Stage1(form.Single);
  if (LightVertices()) VertexPhase(colour, false);
}

void FoggedSingle(const Form& form, Colour colour) {
  if (LightVertices()) VertexPhase(colour, true);
  if (!KX_Globals.MethodSetStates) return;
  // Newly applied states overwrite the blending, so the recorded fog blend is forgotten. The
  // switch below runs even when the states were kept.
  if (KX_MethodPhase1Stage1(form.Single)) KX_Globals.FogBlendState = -1;
  KX_MethodFogSwitch(false);
}

void TwoPass(const Form& form, Colour colour) {
  TwoPassPhase1(form, false);
  if (LightVertices()) VertexPhase(colour, false);
}

// Lighting comes first because pass 2 whitens the vertices; lighting after that would replace the
// white.
void FoggedTwoPass(const Form& form, Colour colour) {
  if (LightVertices()) VertexPhase(colour, true);
  TwoPassPhase1(form, true);
}

}  // namespace

void KX_LightFunc_GOURTEX_MODULATE(void) { Single(kGourTex, Colour::Lit); }
void KX_LightFunc_GOURTEX_MODULATEfx(void) { Single(kGourTexFx, Colour::Lit); }
// Relit, because pass 2 whitens the vertices and a neighbouring face must not take over their
// colours.
void KX_LightFunc_GOURTEX_MODULATE2pass(void) { TwoPass(kGourTex, Colour::Relit); }
void KX_LightFunc_RGBTEX_MODULATE(void) { Single(kRgbTex, Colour::Corners); }
void KX_LightFunc_RGBTEX_MODULATEfx(void) { Single(kRgbTexFx, Colour::Corners); }
void KX_LightFunc_RGBTEX_MODULATE2pass(void) { TwoPass(kRgbTex, Colour::Corners); }
void KX_LightFunc_TEX_MODULATE(void) { Single(kTex, Colour::White); }
void KX_LightFunc_TEX_MODULATE2pass(void) { TwoPass(kTex, Colour::White); }
void KX_LightFunc_FOG_GOURTEX_MODULATE(void) { FoggedSingle(kFogGourTex, Colour::Lit); }
void KX_LightFunc_FOG_GOURTEX_MODULATEfx(void) { FoggedSingle(kFogGourTexFx, Colour::Lit); }
// Lit is enough here: the fogged path marks by itself, and pass 2 marks all three vertices.
void KX_LightFunc_FOG_GOURTEX_MODULATE2pass(void) { FoggedTwoPass(kFogGourTex, Colour::Lit); }
void KX_LightFunc_FOG_RGBTEX_MODULATE(void) { FoggedSingle(kFogRgbTex, Colour::Corners); }
void KX_LightFunc_FOG_RGBTEX_MODULATEfx(void) { FoggedSingle(kFogRgbTexFx, Colour::Corners); }
void KX_LightFunc_FOG_RGBTEX_MODULATE2pass(void) { FoggedTwoPass(kFogRgbTex, Colour::Corners); }
void KX_LightFunc_FOG_TEX_MODULATE(void) { FoggedSingle(kFogTex, Colour::White); }
void KX_LightFunc_FOG_TEX_MODULATE2pass(void) { FoggedTwoPass(kFogTex, Colour::White); }
