// The bump-mapped rendering methods: each member's state step in the order
// it is sent, the bump material pattern, the fogged twins' switch, and their
// vertex phases.
#include "KX_MethodBump.h"

#include <array>
#include <span>

#include <d3d8.h>

#include "KX_Globals.h"
#include "KX_Material.h"
#include "KX_MethodFogInternal.h"
#include "KX_MethodTwoTextureInternal.h"
#include "KX_Object.h"

namespace {

using States = std::span<const KX_MethodState>;

constexpr KX_MethodState Op(uint8_t stage, D3DTEXTURESTAGESTATETYPE op, DWORD value, KX_StateTag tag = kKX_Always) {
  return KX_Tss(stage, op, value, tag);
}

constexpr std::array kGouraud{kKX_ShadeGouraud};
constexpr std::array kFlat{kKX_ShadeFlat};

// Stage 0: the base lit by diffuse, with diffuse alpha, or alone.
constexpr std::array kBaseLit{Op(0, D3DTSS_COLOROP, D3DTOP_MODULATE), Op(0, D3DTSS_COLORARG1, D3DTA_TEXTURE),
                              Op(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE), Op(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE)};
constexpr std::array kBaseLitAlpha{Op(0, D3DTSS_COLOROP, D3DTOP_MODULATE), Op(0, D3DTSS_COLORARG1, D3DTA_TEXTURE),
                                   Op(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE), Op(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2),
                                   Op(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE)};
constexpr std::array kBaseAloneAlpha{Op(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1), Op(0, D3DTSS_COLORARG1, D3DTA_TEXTURE),
                                     Op(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE), Op(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2),
                                     Op(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE)};

// The bump map at a stage perturbs the next stage's lookup.
constexpr std::array<KX_MethodState, 5> BumpAt(uint8_t s) {
  return {Op(s, D3DTSS_COLOROP, D3DTOP_BUMPENVMAP), Op(s, D3DTSS_COLORARG1, D3DTA_TEXTURE),
          Op(s, D3DTSS_COLORARG2, D3DTA_CURRENT), Op(s, D3DTSS_BUMPENVLOFFSET, 0), Op(s, D3DTSS_ALPHAOP, D3DTOP_DISABLE)};
}

// Stage 2, the perturbed texture, combined with the lit base; stage 3 off.
constexpr std::array<KX_MethodState, 5> Perturbed(DWORD op) {
  return {Op(2, D3DTSS_COLOROP, op), Op(2, D3DTSS_COLORARG1, D3DTA_TEXTURE), Op(2, D3DTSS_COLORARG2, D3DTA_CURRENT),
          Op(2, D3DTSS_ALPHAOP, D3DTOP_DISABLE), Op(3, D3DTSS_COLOROP, D3DTOP_DISABLE)};
}

constexpr std::array kLitTail{kKX_TestOff, kKX_PipeMaterial, kKX_PipeLit, kKX_BlendOff};
constexpr std::array kRgbTail{kKX_TestOff, kKX_PipeVertexColour, kKX_PipeUnlit, kKX_PipeColour1, kKX_BlendOff};
constexpr std::array kMaterialLit{kKX_TestOff, kKX_PipeMaterial, kKX_PipeLit};

// Blended over the frame by the source alpha.
constexpr std::array<KX_MethodState, 4> BlendOn(DWORD dest) {
  return {kKX_BlendOn, kKX_SrcAlpha, KX_Rs(D3DRS_DESTBLEND, dest, kKX_Agb), kKX_AgbTestOff};
}
constexpr std::array kBlendOff{kKX_BlendOff};

// The ripple: the bump map at stage 0 perturbs the projected stage 1.
constexpr std::array kRippleStages{Op(1, D3DTSS_COLOROP, D3DTOP_SELECTARG1), Op(1, D3DTSS_COLORARG1, D3DTA_TEXTURE),
                                   Op(1, D3DTSS_COLORARG2, D3DTA_CURRENT), Op(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE),
                                   Op(2, D3DTSS_COLOROP, D3DTOP_DISABLE)};
constexpr std::array kProjected{
    Op(1, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEPOSITION, kKX_Pipe),
    Op(1, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT3 | D3DTTFF_PROJECTED, kKX_Pipe)};

constexpr auto Gourtex(DWORD op) { return KX_JoinStates(kGouraud, kBaseLit, BumpAt(1), Perturbed(op), kLitTail); }
constexpr auto Rgbtex(DWORD op) { return KX_JoinStates(kGouraud, kBaseLit, BumpAt(1), Perturbed(op), kRgbTail); }

constexpr auto kGourAdd = Gourtex(D3DTOP_ADD);
constexpr auto kGourMod = Gourtex(D3DTOP_MODULATE);
constexpr auto kGourMod2x = Gourtex(D3DTOP_MODULATE2X);
constexpr auto kGourMod4x = Gourtex(D3DTOP_MODULATE4X);
constexpr auto kRgbAdd = Rgbtex(D3DTOP_ADD);
constexpr auto kRgbMod = Rgbtex(D3DTOP_MODULATE);
constexpr auto kRgbMod2x = Rgbtex(D3DTOP_MODULATE2X);
constexpr auto kRgbMod4x = Rgbtex(D3DTOP_MODULATE4X);
constexpr auto kTransAdd =
    KX_JoinStates(kFlat, kBaseLitAlpha, BumpAt(1), Perturbed(D3DTOP_ADD), kMaterialLit, BlendOn(D3DBLEND_INVSRCALPHA));
constexpr auto kLightMapAdd =
    KX_JoinStates(kFlat, kBaseAloneAlpha, BumpAt(1), Perturbed(D3DTOP_ADD), kMaterialLit, BlendOn(D3DBLEND_ONE));
constexpr auto kRippleOpaque = KX_JoinStates(kFlat, BumpAt(0), kRippleStages, kMaterialLit, kProjected, kBlendOff);
constexpr auto kRippleOther = KX_JoinStates(kFlat, BumpAt(0), kRippleStages, kMaterialLit, kProjected, BlendOn(D3DBLEND_ONE));
constexpr auto kFogRippleOpaque = KX_JoinStates(kFlat, BumpAt(0), kRippleStages, kMaterialLit, kBlendOff);
constexpr auto kFogRippleOther = KX_JoinStates(kFlat, BumpAt(0), kRippleStages, kMaterialLit, BlendOn(D3DBLEND_ONE));

// What a member writes into its vertices before the coordinates.
enum class Colour { Lit, Corners, MaterialAlpha, White };

struct Member {
  int32_t Number;
  States Opaque;  // the state step; for the ripple, of a material with alpha 255
  States Other;   // the ripple's state step for any other alpha
  int32_t LastEnvironmentStage;
  int32_t BumpStage;
  Colour Colours;
  bool Ripple = false;       // every material change forgets the state set
  bool ForgetsFog = false;   // the fogged state step leaves the switch unknown
};

constexpr Member Gour(int32_t n, States s) { return {n, s, s, 2, 1, Colour::Lit}; }
constexpr Member Rgb(int32_t n, States s) { return {n, s, s, 2, 1, Colour::Corners}; }
constexpr Member Translucent(int32_t n, States s) { return {n, s, s, 2, 1, Colour::MaterialAlpha}; }
constexpr Member Ripple(int32_t n, States opaque, States other, Colour c) {
  return {n, opaque, other, 1, 0, c, n == 106};
}
// The fogged twin: its number, and a state step that forgets the switch.
constexpr Member Fogged(Member m, bool forgetsFog) {
  m.Number += 17;
  m.ForgetsFog = forgetsFog;
  m.Ripple = false;
  return m;
}

KX_TransformedVertex* Vertex(int i) { return KX_Globals.MethodVertices[i]; }

// The bump material pattern: material step, bump step, state step.
void BumpMaterial(const Member& m) {
  KX_GlobalsRecord& g = KX_Globals;
  if (g.MethodMaterial != g.LastMethodMaterial) {
    KX_MethodMaterialStepStages(m.LastEnvironmentStage);
    // The ripple's blend states follow the material's alpha.
    if (m.Ripple) g.LastMethodState = -1;
  }
  KX_MethodBumpStep(m.BumpStage);
  if (g.LastMethodState == m.Number) return;
  KX_ApplyMethodStateList(g.MethodMaterial->Alpha == 255.0f ? m.Opaque : m.Other);
  g.LastMethodState = m.Number;
  if (m.ForgetsFog) g.FogBlendState = -1;
}

// Each vertex takes the fog mark when its fade returns 1, else the material.
void MarkedFogFade() {
  for (int i = 0; i < 3; ++i)
    if (!KX_MethodFadeAndMark(i)) Vertex(i)->LitMaterial = KX_Globals.MethodMaterialNumber;
}

void VertexPhase(const Member& m, bool fogged) {
  switch (m.Colours) {
    case Colour::Lit: KX_MethodUnshadedLighting(false, fogged, fogged); break;
    case Colour::Corners:
      KX_MethodCornerColours();
      KX_MethodAlpha(kKX_MaxChannel);
      if (fogged) MarkedFogFade();
      break;
    case Colour::MaterialAlpha:
      KX_MethodMaterialAlpha();
      KX_MethodWhite();
      if (fogged) MarkedFogFade();
      break;
    case Colour::White:
      KX_MethodAlpha(kKX_MaxChannel);
      KX_MethodWhite();
      if (fogged) MarkedFogFade();
      break;
  }
  KX_MethodUV();
  // Set 2 is the second of the face's extra sets.
  KX_MethodSecondStageUV(1);
}

void Plain(const Member& m) {
  if (KX_Globals.MethodSetStates) BumpMaterial(m);
  if (KX_Globals.MethodLightVertices) VertexPhase(m, false);
}

// The fogged twins light first, so the marks decide the switch of the call.
void FoggedMember(const Member& m) {
  if (KX_Globals.MethodLightVertices) VertexPhase(m, true);
  if (!KX_Globals.MethodSetStates) return;
  BumpMaterial(m);
  KX_MethodFogSwitch(false);
}

const Member kGourtexAdd = Gour(96, kGourAdd), kGourtexMod = Gour(97, kGourMod), kGourtexMod2x = Gour(98, kGourMod2x),
             kGourtexMod4x = Gour(99, kGourMod4x);
const Member kRgbtexAdd = Rgb(100, kRgbAdd), kRgbtexMod = Rgb(101, kRgbMod), kRgbtexMod2x = Rgb(102, kRgbMod2x),
             kRgbtexMod4x = Rgb(103, kRgbMod4x);
const Member kTranstex = Translucent(104, kTransAdd), kLightMap = Translucent(105, kLightMapAdd);
const Member kRipple = Ripple(106, kRippleOpaque, kRippleOther, Colour::MaterialAlpha);
const Member kFogRipple = Fogged(Ripple(106, kFogRippleOpaque, kFogRippleOther, Colour::White), false);

}  // namespace

void KX_LightFunc_GOURTEX_BUMP_ADD(void) { Plain(kGourtexAdd); }
void KX_LightFunc_GOURTEX_BUMP_MOD(void) { Plain(kGourtexMod); }
void KX_LightFunc_GOURTEX_BUMP_MOD2X(void) { Plain(kGourtexMod2x); }
void KX_LightFunc_GOURTEX_BUMP_MOD4X(void) { Plain(kGourtexMod4x); }
void KX_LightFunc_RGBTEX_BUMP_ADD(void) { Plain(kRgbtexAdd); }
void KX_LightFunc_RGBTEX_BUMP_MOD(void) { Plain(kRgbtexMod); }
void KX_LightFunc_RGBTEX_BUMP_MOD2X(void) { Plain(kRgbtexMod2x); }
void KX_LightFunc_RGBTEX_BUMP_MOD4X(void) { Plain(kRgbtexMod4x); }
void KX_LightFunc_TRANSTEX_BUMP_ADD(void) { Plain(kTranstex); }
void KX_LightFunc_LIGHTMAP_ADD_BUMP_ADD(void) { Plain(kLightMap); }
void KX_LightFunc_RIPPLE_BUMP(void) { Plain(kRipple); }

void KX_LightFunc_FOG_GOURTEX_BUMP_ADD(void) { FoggedMember(Fogged(kGourtexAdd, true)); }
void KX_LightFunc_FOG_GOURTEX_BUMP_MOD(void) { FoggedMember(Fogged(kGourtexMod, true)); }
void KX_LightFunc_FOG_GOURTEX_BUMP_MOD2X(void) { FoggedMember(Fogged(kGourtexMod2x, true)); }
void KX_LightFunc_FOG_GOURTEX_BUMP_MOD4X(void) { FoggedMember(Fogged(kGourtexMod4x, true)); }
void KX_LightFunc_FOG_RGBTEX_BUMP_ADD(void) { FoggedMember(Fogged(kRgbtexAdd, true)); }
void KX_LightFunc_FOG_RGBTEX_BUMP_MOD(void) { FoggedMember(Fogged(kRgbtexMod, true)); }
void KX_LightFunc_FOG_RGBTEX_BUMP_MOD2X(void) { FoggedMember(Fogged(kRgbtexMod2x, true)); }
void KX_LightFunc_FOG_RGBTEX_BUMP_MOD4X(void) { FoggedMember(Fogged(kRgbtexMod4x, true)); }
void KX_LightFunc_FOG_TRANSTEX_BUMP_ADD(void) { FoggedMember(Fogged(kTranstex, false)); }
void KX_LightFunc_FOG_LIGHTMAP_ADD_BUMP_ADD(void) { FoggedMember(Fogged(kLightMap, false)); }
void KX_LightFunc_FOG_RIPPLE_BUMP(void) { FoggedMember(kFogRipple); }
