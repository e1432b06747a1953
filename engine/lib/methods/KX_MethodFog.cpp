// The fogged single-texture methods: each member's state set, its vertex
// phase with the fog fade and mark, and the fog switch of the opaque ones.
#include "KX_MethodFog.h"

#include <d3d8.h>

#include "KX_Globals.h"
#include "KX_Material.h"
#include "KX_MethodFogInternal.h"
#include "KX_MethodInternal.h"
#include "KX_MethodLighting.h"
#include "KX_Object.h"
#include "KX_Texture.h"

namespace {

using P = KX_MethodPattern;

// This value does two jobs. KX_MethodFogSwitch looks for it in LitMaterial to learn that a
// triangle is fogged, and KX_MethodNeedsLight reads it as "not lit", so a faded vertex counts as
// unlit when a later triangle uses it.
constexpr uint16_t kFogMark = kKX_FogMark;
// The water members' opaque-corner bits in the low byte of Material2.
constexpr uint8_t kCornerOpaque[3] = {0x01, 0x04, 0x02};

constexpr KX_MethodState Op(uint8_t stage, D3DTEXTURESTAGESTATETYPE op, DWORD value,
                            KX_StateTag tag = kKX_Always) {
  return KX_Tss(stage, op, value, tag);
}

// Stage lists. The opaque members leave stage 0's alpha to the fog switch.
const KX_MethodState kDiffuse[] = {
    KX_NoTexture(0), Op(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1), Op(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE), kKX_Stage1Off};
// Same colour path as kDiffuse, but the vertex alpha also passes through stage 0, because the
// translucent member using this list runs no fog switch that would set it up.
const KX_MethodState kDiffuseAlpha[] = {
    KX_NoTexture(0), Op(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1), Op(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE),
    Op(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2), Op(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE), kKX_Stage1Off};
const KX_MethodState kTexture[] = {
    Op(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1), Op(0, D3DTSS_COLORARG1, D3DTA_TEXTURE), kKX_Stage1Off};
// Alpha is texture alpha times vertex alpha: at a vertex faded to 0.5, a texel of alpha 0.5 comes
// out at 0.25 and a texel of alpha 0 stays at 0.
const KX_MethodState kTextureFadedAlpha[] = {
    Op(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1), Op(0, D3DTSS_COLORARG1, D3DTA_TEXTURE),
    Op(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE, kKX_Agb), Op(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE, kKX_Agb),
    Op(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE, kKX_Agb), kKX_Stage1Off};
// The texture's own alpha takes no part; the vertex alpha alone decides how much of the surface
// shows.
const KX_MethodState kTextureVertexAlpha[] = {
    Op(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1), Op(0, D3DTSS_COLORARG1, D3DTA_TEXTURE),
    Op(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2, kKX_Agb), Op(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE, kKX_Agb),
    kKX_Stage1Off};
const KX_MethodState kModulate[] = {
    Op(0, D3DTSS_COLOROP, D3DTOP_MODULATE), Op(0, D3DTSS_COLORARG1, D3DTA_TEXTURE),
    Op(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE), kKX_Stage1Off};
const KX_MethodState kModulateFadedAlpha[] = {
    Op(0, D3DTSS_COLOROP, D3DTOP_MODULATE), Op(0, D3DTSS_COLORARG1, D3DTA_TEXTURE),
    Op(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE),
    Op(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE, kKX_Agb), Op(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE, kKX_Agb),
    Op(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE, kKX_Agb), kKX_Stage1Off};
// Unlike in kTextureVertexAlpha, the alpha entries carry the default kKX_Always tag and not
// kKX_Agb.
const KX_MethodState kModulateVertexAlpha[] = {
    Op(0, D3DTSS_COLOROP, D3DTOP_MODULATE), Op(0, D3DTSS_COLORARG1, D3DTA_TEXTURE),
    Op(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE), Op(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2),
    Op(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE), kKX_Stage1Off};

// Render lists.
const KX_MethodState kLitRender[] = {kKX_ShadeGouraud, kKX_TestOff, kKX_PipeMaterial, kKX_PipeLit};
// Blending is turned off here although a fogged decal needs it on. That works because Phase1
// applies this list first and runs the fog switch afterwards.
const KX_MethodState kDecalRender[] = {kKX_ShadeGouraud, kKX_TestOff, KX_Rs(D3DRS_ALPHAFUNC, D3DCMP_ALWAYS),
                                       kKX_PipeMaterial, kKX_PipeLit, kKX_BlendOff};
const KX_MethodState kXDecalRender[] = {kKX_ShadeGouraud, kKX_PipeMaterial, kKX_PipeLit, kKX_BlendOn, kKX_SrcAlpha,
                                        kKX_InvSrcAlpha, kKX_AgbTestOn, kKX_AgbRef1, kKX_AgbGreaterEqual};
// Holds the same entries as kXDecalRender in another order, so a change to the blending of one
// list usually belongs in the other too.
const KX_MethodState kXFlatRender[] = {kKX_ShadeGouraud, kKX_PipeMaterial, kKX_PipeLit, kKX_BlendOn, kKX_AgbTestOn,
                                       kKX_SrcAlpha, kKX_InvSrcAlpha, kKX_AgbRef1, kKX_AgbGreaterEqual};
const KX_MethodState kTransTexRender[] = {kKX_ShadeGouraud, kKX_PipeMaterial, kKX_PipeLit, kKX_BlendOn,
                                          kKX_AgbTestOff, kKX_SrcAlpha, kKX_InvSrcAlpha};
// With a destination factor of one, the source weighted by its alpha is added to the frame: 0.6 at
// alpha 0.5 over 0.2 gives 0.3 + 0.2 = 0.5. A vertex with less alpha adds less.
const KX_MethodState kLightMapAddRender[] = {
    kKX_ShadeGouraud, KX_Rs(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_MATERIAL), kKX_PipeVertexColour, kKX_PipeUnlit,
    kKX_BlendOn, kKX_AgbTestOff, kKX_SrcAlpha, KX_Rs(D3DRS_DESTBLEND, D3DBLEND_ONE, kKX_Agb)};
const KX_MethodState kTransGourRender[] = {kKX_ShadeGouraud, kKX_PipeMaterial, kKX_PipeLit,
                                           kKX_BlendOn, kKX_SrcAlpha, kKX_InvSrcAlpha};
const KX_MethodState kTransGourTexRender[] = {kKX_ShadeGouraud, kKX_TestOff, kKX_PipeMaterial, kKX_PipeLit,
                                              kKX_BlendOn, kKX_SrcAlpha, kKX_InvSrcAlpha};
const KX_MethodState kRgbGourRender[] = {kKX_ShadeGouraud, kKX_PipeVertexColour, kKX_PipeUnlit, kKX_PipeColour1,
                                         kKX_BlendOff};
const KX_MethodState kRgbTexRender[] = {kKX_ShadeGouraud, kKX_TestOff, kKX_PipeVertexColour,
                                        kKX_PipeUnlit, kKX_PipeColour1, kKX_BlendOff};
// Each colour is its own blend factor, so the frame receives source squared plus destination
// squared: 0.5 over 0.5 gives 0.25 + 0.25 = 0.5. Alpha does not enter these two factors.
const KX_MethodState kLightMapTimesRender[] = {
    kKX_ShadeFlat, kKX_ShadeGouraud, kKX_PipeMaterial, kKX_PipeLit, kKX_BlendOn, kKX_AgbTestOff,
    KX_Rs(D3DRS_SRCBLEND, D3DBLEND_SRCCOLOR, kKX_Agb), KX_Rs(D3DRS_DESTBLEND, D3DBLEND_DESTCOLOR, kKX_Agb)};

// The number is what the cache goes by: Phase1 and Phase1Bare compare it with LastMethodState. Two
// sets of this table with different lists must not share one, or a change between them would pass
// unnoticed.
const KX_MethodStateSet kFogGouraud{77, P::StatesEnvCull, kDiffuse, kLitRender};
const KX_MethodStateSet kFogDecal{78, P::Material, kTexture, kDecalRender};
const KX_MethodStateSet kFogXDecal{79, P::Material, kTextureFadedAlpha, kXDecalRender};
const KX_MethodStateSet kFogFlatText{80, P::Material, kModulate, kLitRender};
const KX_MethodStateSet kFogXFlatText{81, P::Material, kModulateFadedAlpha, kXFlatRender};
const KX_MethodStateSet kFogGouraudText{82, P::Material, kModulate, kLitRender};
const KX_MethodStateSet kFogXGouraudText{83, P::Material, kModulateFadedAlpha, kXDecalRender};
const KX_MethodStateSet kFogTransText{84, P::Material, kTextureVertexAlpha, kTransTexRender};
const KX_MethodStateSet kFogXTransText{85, P::Material, kTextureFadedAlpha, kXDecalRender};
const KX_MethodStateSet kFogLightMapA{86, P::Material, kModulateVertexAlpha, kLightMapAddRender};
const KX_MethodStateSet kFogTransGour{87, P::StatesEnvCull, kDiffuseAlpha, kTransGourRender};
const KX_MethodStateSet kFogTransGourTex{88, P::Material, kModulateVertexAlpha, kTransGourTexRender};
const KX_MethodStateSet kFogRgbGour{89, P::StatesEnvCull, kDiffuse, kRgbGourRender};
const KX_MethodStateSet kFogRgbTex{90, P::Material, kModulate, kRgbTexRender};
// Stage 1 is disabled here as well, so a texture stage left on by the last
// state set does not colour the untextured triangle.
const KX_MethodStateSet kFogRgbGourDyn{91, P::StatesEnvCull, kDiffuse, kRgbGourRender};
const KX_MethodStateSet kFogRgbTexDyn{92, P::Material, kModulate, kRgbTexRender};
const KX_MethodStateSet kWater{93, P::Material, kModulateVertexAlpha, kTransGourTexRender};
// Uses the lists of kWater under its own number, so going from one water member to the other
// counts as a change of state set.
const KX_MethodStateSet kFogWater{94, P::Material, kModulateVertexAlpha, kTransGourTexRender};
const KX_MethodStateSet kFogLightMapM{95, P::Material, kModulateVertexAlpha, kLightMapTimesRender};

// Takes corner 0 to 2. Follow the pointer only while MethodLightVertices is set, since otherwise
// it may still point at an earlier triangle's vertices.
KX_TransformedVertex* Vertex(int i) { return KX_Globals.MethodVertices[i]; }

bool NeedsLight(int i) { return KX_MethodNeedsLight(i); }
void FadeAndMark(int i) { KX_MethodFadeAndMark(i); }
void FadeAndMarkAll() { KX_MethodFadeAndMarkAll(); }

void FogSwitch() { KX_MethodFogSwitch(false); }

// Phase 1 of a member; with the switch its state step ends with the fog
// state unknown, so the switch always applies after a change of state set.
void Phase1(const KX_MethodStateSet& set, bool fogSwitch) {
  KX_GlobalsRecord& g = KX_Globals;
  // Returning here skips the fog switch as well, so FogBlendState goes on describing what the
  // device was last given.
  if (!g.MethodSetStates) return;
  // Taken before KX_MethodPhase1, because that call may bring LastMethodState up to date and the
  // comparison would then no longer show the change.
  const bool stale = g.LastMethodState != set.Number;
  KX_MethodPhase1(set);
  if (!fogSwitch) return;
  // The value -1 is neither 0 nor 1, so KX_MethodFogSwitch cannot return early. Without it, a set
  // that turns blending off, as kDecalRender does, would leave a fogged triangle unblended while
  // FogBlendState still held 1.
  if (stale) g.FogBlendState = -1;
  FogSwitch();
}

// Phase 1 of FOG_LIGHTMAPM: the material's textures without the environment
// and cull steps.
void Phase1Bare(const KX_MethodStateSet& set) {
  KX_GlobalsRecord& g = KX_Globals;
  if (!g.MethodSetStates) return;
  // Material and state set are tracked apart: a new material under the same set only reselects
  // textures, and a new set with the same material only applies states.
  if (g.MethodMaterial != g.LastMethodMaterial) {
    KX_SelectTextureStages(g.MethodMaterial);
    g.LastMethodMaterial = g.MethodMaterial;
  }
  if (g.LastMethodState != set.Number) {
    KX_ApplyMethodStates(set);
    g.LastMethodState = set.Number;
  }
}

bool LightVertices() { return KX_Globals.MethodLightVertices != 0; }

// Runs the vertex phase, then phase 1 (whose fog switch reads the marks).
template <typename VertexPhase>
void Fogged(const KX_MethodStateSet& set, bool fogSwitch, VertexPhase phase) {
  // If phase 1 came first, the switch would go by marks from the vertices' earlier use, and a
  // triangle that has just reached the fog could be drawn unblended.
  if (LightVertices()) phase();
  Phase1(set, fogSwitch);
}

// Lights the vertices with the given keyword; each vertex it relit gets the
// alpha and then its fade and mark.
template <typename Lighting>
void RelitOpaque(Lighting lighting) {
  bool relit[3];
  // Asked before the lighting runs. UnshadedVertexLighting, for one, writes the material number
  // into LitMaterial, after which NeedsLight answers false for the very vertices it has just lit.
  for (int i = 0; i < 3; ++i) relit[i] = NeedsLight(i);
  lighting();
  for (int i = 0; i < 3; ++i)
    if (relit[i]) Vertex(i)->LitAlpha = 255.0f;
  // Covers all three vertices, relit or not. One marked by an earlier triangle counted as unlit
  // above, so its alpha was put back to 255 first and does not shrink further with each triangle
  // that shares it.
  FadeAndMarkAll();
}

// Vertex lighting without the corner-shade term.
void UnshadedVertexLighting() {
  KX_GlobalsRecord& g = KX_Globals;
  KX_MethodSetFrontLightOnly();
  for (int i = 0; i < 3; ++i) {
    // A vertex already lit for this material keeps its colour, which saves the lighting where
    // triangles share vertices.
    if (!NeedsLight(i)) continue;
    KX_TransformedVertex* v = Vertex(i);
    v->LitMaterial = g.MethodMaterialNumber;
    KX_CalcVertexLighting(g.MethodSourceVertices[i], v);
    // The colour comes back through the shared MethodLitColor, so it has to be copied out before
    // the next vertex is lit.
    for (int c = 0; c < 3; ++c) v->LitColor[c] = g.MethodLitColor[c];
  }
}

void CornerRgbOpaque() {
  KX_MethodCornerColours();
  KX_MethodAlpha(255.0f);
}

// The water members: lit texture, each relit corner opaque when its bit is
// set, else at the material's alpha; fogged, each relit vertex also fades.
void Water(bool fog) {
  KX_GlobalsRecord& g = KX_Globals;
  bool relit[3];
  for (int i = 0; i < 3; ++i) relit[i] = NeedsLight(i);
  KX_MethodVertexLighting(true);
  const uint8_t opaque = uint8_t(g.MethodFace->Material2 & 0xFF);
  for (int i = 0; i < 3; ++i) {
    if (!relit[i]) continue;
    // The bits do not follow corner order. A low byte of 0x05 has 0x01 and 0x04 set, so corners 0
    // and 1 get 255, while corner 2, whose bit is 0x02, gets the material's alpha.
    Vertex(i)->LitAlpha = (opaque & kCornerOpaque[i]) ? 255.0f : float(g.MethodMaterial->Alpha);
    // Has to follow the alpha write, which would otherwise wipe out the fade.
    if (fog) FadeAndMark(i);
  }
  KX_MethodUV();
}

// Both water sets blend by vertex alpha at all times, so no fog switch is needed and phase 1 can
// run before the vertices are lit.
void WaterMember(const KX_MethodStateSet& set, bool fog) {
  Phase1(set, false);
  if (LightVertices()) Water(fog);
}

}  // namespace

// LitMaterial is widened with its sign, so the mark 0xFFFF becomes -1 and differs from a material
// number such as 7, while a stored 7 compares equal and the vertex is left alone.
bool KX_MethodNeedsLight(int i) {
  return int32_t(int16_t(Vertex(i)->LitMaterial)) != int32_t(KX_Globals.MethodMaterialNumber);
}

// The index picks the corner's own fade function and must be 0 to 2. When that function returns
// zero, LitMaterial stays as it was, so an unfaded vertex still counts as lit for its material.
bool KX_MethodFadeAndMark(int i) {
  static int32_t (*const kFade[3])(void) = {KX_FogMethodVertex0, KX_FogMethodVertex1, KX_FogMethodVertex2};
  if (!kFade[i]()) return false;
  Vertex(i)->LitMaterial = kFogMark;
  return true;
}

void KX_MethodFadeAndMarkAll(void) {
  for (int i = 0; i < 3; ++i) KX_MethodFadeAndMark(i);
}

void KX_MethodFogSwitch(bool alphaArg1) {
  KX_GlobalsRecord& g = KX_Globals;
  // A call that lights no vertices (device-buffer drawing, validation) counts
  // as unfogged: the vertices it would read may be an earlier triangle's, of
  // a segment already freed.
  bool fogged = false;
  // One marked corner is enough to make the whole triangle blend, since blending is a device state
  // and cannot differ between corners.
  if (g.MethodLightVertices)
    for (int i = 0; i < 3; ++i) fogged = fogged || Vertex(i)->LitMaterial == kFogMark;
  // With FogBlendState at 0, a first fogged triangle sets the states and stores 1; a second fogged
  // one returns here without touching the device. A stored -1 matches neither answer and forces
  // the calls.
  if (int32_t(fogged) == g.FogBlendState) return;
  IDirect3DDevice8* device = g.Device;
  if (fogged) {
    // Without alpha blending the three render states are skipped, but the alpha stage and
    // FogBlendState are still updated, so the caching works the same way.
    if (g.CanAlphaBlend) {
      device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
      device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
      device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    }
    // Operation and argument follow the same flag. If only one of them did, stage 0 would select
    // an argument that this call had not set.
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, alphaArg1 ? D3DTOP_SELECTARG1 : D3DTOP_SELECTARG2);
    device->SetTextureStageState(0, alphaArg1 ? D3DTSS_ALPHAARG1 : D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  } else {
    if (g.CanAlphaBlend) device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
  }
  // Code that changes these states by another path has to store -1 here, as Phase1 does, or the
  // next call may return early on an outdated answer.
  g.FogBlendState = fogged ? 1 : 0;
}

void KX_LightFunc_FOG_GOURAUD(void) {
  Fogged(kFogGouraud, true, [] { RelitOpaque(UnshadedVertexLighting); });
}

void KX_LightFunc_FOG_DECAL(void) {
  Fogged(kFogDecal, true, [] {
    KX_GlobalsRecord& g = KX_Globals;
    KX_MethodWhite();
    for (int i = 0; i < 3; ++i) {
      if (!NeedsLight(i)) continue;
      // The number goes in before FadeAndMark so that the mark can replace it. The other way
      // round, the mark would be lost and the fog switch would see an unfogged triangle.
      Vertex(i)->LitMaterial = g.MethodMaterialNumber;
      Vertex(i)->LitAlpha = 255.0f;
      FadeAndMark(i);
    }
    KX_MethodUV();
  });
}

// The set blends by itself, so no fog switch runs and FogBlendState is left as it was. The next
// switched member finds a different state number and resets it to -1.
void KX_LightFunc_FOG_XDECAL(void) {
  Fogged(kFogXDecal, false, [] {
    KX_MethodWhite();
    KX_MethodAlpha(255.0f);
    FadeAndMarkAll();
    KX_MethodUV();
  });
}

void KX_LightFunc_FOG_FLAT_TEXTURED(void) {
  Fogged(kFogFlatText, true, [] {
    KX_MethodFlatLighting();
    KX_MethodAlpha(255.0f);
    FadeAndMarkAll();
    KX_MethodUV();
  });
}

// Same vertex phase as FOG_FLAT_TEXTURED. The difference lies in the set, which multiplies in the
// texture's alpha and keeps blending on without the switch.
void KX_LightFunc_FOG_XFLAT_TEXTURED(void) {
  Fogged(kFogXFlatText, false, [] {
    KX_MethodFlatLighting();
    KX_MethodAlpha(255.0f);
    FadeAndMarkAll();
    KX_MethodUV();
  });
}

void KX_LightFunc_FOG_GOURAUD_TEXTURED(void) {
  Fogged(kFogGouraudText, true, [] {
    RelitOpaque([] { KX_MethodVertexLighting(true); });
    KX_MethodUV();
  });
}

void KX_LightFunc_FOG_XGOURAUD_TEXTURED(void) {
  Fogged(kFogXGouraudText, false, [] {
    RelitOpaque([] { KX_MethodVertexLighting(false); });
    KX_MethodUV();
  });
}

// The material's alpha goes in before the fade, so a fogged vertex fades from that alpha and not
// from 255.
void KX_LightFunc_FOG_TRANSLUCENT_TEXTURED(void) {
  Fogged(kFogTransText, false, [] {
    KX_MethodMaterialAlpha();
    KX_MethodWhite();
    FadeAndMarkAll();
    KX_MethodUV();
  });
}

// Takes the vertex steps of FOG_TRANSLUCENT_TEXTURED but sets the states first; without a fog
// switch, phase 1 here does not depend on this triangle's marks.
void KX_LightFunc_FOG_XTRANSLUCENT_TEXTURED(void) {
  Phase1(kFogXTransText, false);
  if (!LightVertices()) return;
  KX_MethodMaterialAlpha();
  KX_MethodWhite();
  FadeAndMarkAll();
  KX_MethodUV();
}

void KX_LightFunc_FOG_LIGHTMAPA(void) {
  Fogged(kFogLightMapA, false, [] {
    KX_MethodMaterialAlpha();
    KX_MethodMaterialColour();
    FadeAndMarkAll();
    KX_MethodUV();
  });
}

void KX_LightFunc_FOG_TRANSLUCENT_GOURAUD(void) {
  Fogged(kFogTransGour, false, [] {
    KX_MethodVertexLightingAlpha();
    FadeAndMarkAll();
  });
}

void KX_LightFunc_FOG_TRANSGOURTEX(void) {
  Fogged(kFogTransGourTex, false, [] {
    KX_MethodVertexLightingAlpha();
    FadeAndMarkAll();
    KX_MethodUV();
  });
}

void KX_LightFunc_FOG_RGB_GOURAUD(void) {
  Fogged(kFogRgbGour, true, [] {
    CornerRgbOpaque();
    FadeAndMarkAll();
  });
}

void KX_LightFunc_FOG_RGB_TEXTURED(void) {
  Fogged(kFogRgbTex, true, [] {
    KX_MethodSetFrontLightOnly();
    CornerRgbOpaque();
    FadeAndMarkAll();
    KX_MethodUV();
  });
}

// The dynamic lights run once the corner colours are in place, and the fade comes last, after the
// alpha has been set to 255.
void KX_LightFunc_FOG_RGB_GOURAUD_DYN(void) {
  Fogged(kFogRgbGourDyn, true, [] {
    CornerRgbOpaque();
    KX_MethodDynamicLights(false);
    FadeAndMarkAll();
  });
}

void KX_LightFunc_FOG_RGB_TEXTURED_DYN(void) {
  Fogged(kFogRgbTexDyn, true, [] {
    CornerRgbOpaque();
    KX_MethodDynamicLights();
    FadeAndMarkAll();
    KX_MethodUV();
  });
}

void KX_LightFunc_WATER_SPECIAL(void) { WaterMember(kWater, false); }

void KX_LightFunc_FOG_WATER_SPECIAL(void) { WaterMember(kFogWater, true); }

void KX_LightFunc_FOG_LIGHTMAPM(void) {
  // Vertex work depends on MethodLightVertices and Phase1Bare tests MethodSetStates itself, so a
  // call can do either half alone. No fog switch reads the marks here.
  if (LightVertices()) {
    KX_MethodMaterialAlpha();
    KX_MethodWhite();
    FadeAndMarkAll();
    KX_MethodUV();
  }
  Phase1Bare(kFogLightMapM);
}
