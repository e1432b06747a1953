// The plain rendering methods: each member's state set and vertex phase,
// in the order of the members table.
#include "KX_MethodPlain.h"

#include <d3d8.h>

#include "KX_Globals.h"
#include "KX_MethodInternal.h"

namespace {

using P = KX_MethodPattern;

// Holds the state tables of the untextured and single-texture drawing methods, and the functions
// that apply them and fill the current triangle's vertices. Each function passes its constant
// state set to Phase1, which sets the device up and reports whether MethodLightVertices asks for
// vertex work. That work writes colour first, then alpha or dynamic light where the method needs
// it, and texture coordinates last. A list is applied in its written order, so a later entry for
// the same state wins, and the tags pick entries by pipeline and blending ability. Current face,
// material and vertices are shared through KX_Globals.
constexpr KX_MethodState Op(uint8_t stage, D3DTEXTURESTAGESTATETYPE op, DWORD value,
                            KX_StateTag tag = kKX_Always) {
  return KX_Tss(stage, op, value, tag);
}

// Stage lists. U: untextured, colour from the vertices; the rest bind the
// material's texture to stage 0.
const KX_MethodState kUntextured[] = {
    KX_NoTexture(0),
    Op(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1), Op(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE),
    Op(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE),
    kKX_Stage1Off,
};
const KX_MethodState kTexture[] = {
    Op(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1), Op(0, D3DTSS_COLORARG1, D3DTA_TEXTURE),
    Op(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE),
    kKX_Stage1Off,
};
// Alpha comes from the texture alone, so the alpha test in the matching render list cuts by texel
// and the vertex alpha has no say.
const KX_MethodState kTextureCutOut[] = {
    Op(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1), Op(0, D3DTSS_COLORARG1, D3DTA_TEXTURE),
    Op(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1, kKX_Agb), Op(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE, kKX_Agb),
    kKX_Stage1Off,
};
// Alpha is texture times vertex. TREES writes a vertex alpha of 255, so the texture's own alpha
// reaches the test unchanged.
const KX_MethodState kTrees[] = {
    Op(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1), Op(0, D3DTSS_COLORARG1, D3DTA_TEXTURE),
    Op(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE, kKX_Agb), Op(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE, kKX_Agb),
    Op(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE, kKX_Agb),
    kKX_Stage1Off,
};
const KX_MethodState kModulate[] = {
    Op(0, D3DTSS_COLOROP, D3DTOP_MODULATE), Op(0, D3DTSS_COLORARG1, D3DTA_TEXTURE),
    Op(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE), Op(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE),
    kKX_Stage1Off,
};
const KX_MethodState kModulateCutOut[] = {
    Op(0, D3DTSS_COLOROP, D3DTOP_MODULATE), Op(0, D3DTSS_COLORARG1, D3DTA_TEXTURE),
    Op(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE),
    Op(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1, kKX_Agb), Op(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE, kKX_Agb),
    kKX_Stage1Off,
};
// Colour is the texture alone and alpha the vertex alone, so the face is as translucent as the
// material says and the texture's alpha is ignored.
const KX_MethodState kTransTex[] = {
    Op(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1), Op(0, D3DTSS_COLORARG1, D3DTA_TEXTURE),
    Op(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE), Op(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2),
    Op(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE),
    kKX_Stage1Off, Op(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE),
};
// The two blending tags exclude each other, so exactly one of the two alpha ops is set on a given
// device.
const KX_MethodState kXTransTex[] = {
    Op(0, D3DTSS_COLOROP, D3DTOP_MODULATE), Op(0, D3DTSS_COLORARG1, D3DTA_TEXTURE),
    Op(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE),
    Op(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE, kKX_Agb), Op(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE, kKX_Agb),
    Op(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE, kKX_Agb), Op(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE, kKX_NoAgb),
    kKX_Stage1Off,
};
// The pipeline entries must stay last: they overwrite the modulate set above them, and placed
// first they would themselves be overwritten.
const KX_MethodState kLightMapAdd[] = {
    Op(0, D3DTSS_COLOROP, D3DTOP_MODULATE), Op(0, D3DTSS_COLORARG1, D3DTA_TEXTURE),
    Op(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE), Op(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2),
    Op(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE),
    kKX_Stage1Off,
    // On the hardware pipeline the texture is added alone.
    Op(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1, kKX_Pipe), Op(0, D3DTSS_COLORARG1, D3DTA_TEXTURE, kKX_Pipe),
    Op(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2, kKX_Pipe), Op(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE, kKX_Pipe),
    Op(1, D3DTSS_COLOROP, D3DTOP_DISABLE, kKX_Pipe),
};
const KX_MethodState kLightMapTimes[] = {
    Op(0, D3DTSS_COLOROP, D3DTOP_MODULATE), Op(0, D3DTSS_COLORARG1, D3DTA_TEXTURE),
    Op(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE), Op(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE),
    Op(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE), Op(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE),
    kKX_Stage1Off,
};
// Colour and alpha both come from the vertices, the alpha through argument 2.
const KX_MethodState kTransGourStages[] = {
    KX_NoTexture(0),
    Op(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1), Op(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE),
    Op(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2), Op(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE),
    kKX_Stage1Off,
};
const KX_MethodState kModulateVertexAlpha[] = {
    Op(0, D3DTSS_COLOROP, D3DTOP_MODULATE), Op(0, D3DTSS_COLORARG1, D3DTA_TEXTURE),
    Op(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE), Op(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2),
    Op(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE),
    kKX_Stage1Off,
};

// Render lists.
const KX_MethodState kWireRender[] = {kKX_TestOff, kKX_ShadeFlat, KX_Rs(D3DRS_COLORVERTEX, FALSE),
                                      KX_Rs(D3DRS_LIGHTING, FALSE), kKX_BlendOff};
// The vertex-colour and lighting states carry no tag here, so unlike those of kFlatRender they are
// set without the hardware pipeline too.
const KX_MethodState kCFlatRender[] = {kKX_ShadeFlat, KX_Rs(D3DRS_COLORVERTEX, FALSE), KX_Rs(D3DRS_LIGHTING, TRUE),
                                       kKX_BlendOff};
const KX_MethodState kFlatRender[] = {kKX_ShadeFlat, kKX_PipeMaterial, kKX_PipeLit, kKX_BlendOff};
const KX_MethodState kCGouraudRender[] = {kKX_ShadeGouraud, kKX_PipeMaterial, kKX_PipeLit, kKX_BlendOff};
// The same states as kCGouraudRender in another order. None occurs twice, so the result is the
// same.
const KX_MethodState kGouraudRender[] = {kKX_PipeMaterial, kKX_PipeLit, kKX_ShadeGouraud, kKX_BlendOff};
// Sets no shade mode. The decal's corners are all white, so flat and Gouraud shading draw the
// same.
const KX_MethodState kDecalRender[] = {kKX_TestOff, kKX_PipeMaterial, kKX_PipeLit, kKX_BlendOff, kKX_AgbTestOff};
// The test drops texels of alpha 0 and lets 1 and above through, which then blend by their alpha:
// 128 gives about half texture and half frame.
const KX_MethodState kCutOutFlatRender[] = {kKX_ShadeFlat, kKX_PipeMaterial, kKX_PipeLit, kKX_BlendOn, kKX_SrcAlpha,
                                            kKX_InvSrcAlpha, kKX_AgbTestOn, kKX_AgbRef1, kKX_AgbGreaterEqual};
// Blending is off, so the test alone decides: a texel of alpha 127 is dropped and one of 128 is
// drawn fully opaque.
const KX_MethodState kTreesRender[] = {kKX_ShadeFlat, kKX_PipeMaterial, kKX_PipeLit, kKX_BlendOff, kKX_AgbTestOn,
                                       KX_Rs(D3DRS_ALPHAREF, 128, kKX_Agb), kKX_AgbGreaterEqual};
const KX_MethodState kFlatTexRender[] = {kKX_ShadeFlat, kKX_TestOff, kKX_PipeMaterial, kKX_PipeLit, kKX_BlendOff};
const KX_MethodState kXCFlatTexRender[] = {kKX_ShadeFlat, kKX_PipeMaterial, kKX_PipeLit, kKX_BlendOn, kKX_AgbTestOn,
                                           kKX_SrcAlpha, kKX_InvSrcAlpha, kKX_AgbRef1, kKX_AgbGreaterEqual};
const KX_MethodState kGouraudTexRender[] = {kKX_ShadeGouraud, kKX_TestOff, kKX_PipeMaterial, kKX_PipeLit, kKX_BlendOff};
const KX_MethodState kXCGouraudTexRender[] = {kKX_ShadeGouraud, kKX_PipeMaterial, kKX_PipeLit,
                                              kKX_BlendOn, kKX_AgbTestOn, kKX_SrcAlpha,
                                              kKX_InvSrcAlpha, kKX_AgbRef1, kKX_AgbGreaterEqual};
const KX_MethodState kXGouraudTexRender[] = {kKX_ShadeGouraud, kKX_PipeMaterial, kKX_PipeLit, kKX_BlendOn, kKX_SrcAlpha,
                                             kKX_InvSrcAlpha, kKX_AgbTestOn, kKX_AgbRef1, kKX_AgbGreaterEqual};
// The alpha test is off, so even a very low material alpha still blends instead of being cut away.
const KX_MethodState kTransTexRender[] = {kKX_ShadeFlat, kKX_PipeMaterial, kKX_PipeLit, kKX_BlendOn,
                                          kKX_SrcAlpha, kKX_InvSrcAlpha, kKX_AgbTestOff};
// A destination factor of ONE adds to the frame: a source of 80 at alpha 0.5 over a frame value of
// 100 gives 140. The tagged flat mode must follow the Gouraud entry to take effect on the hardware
// pipeline.
const KX_MethodState kLightMapAddRender[] = {
    kKX_ShadeGouraud, KX_Rs(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_MATERIAL), kKX_PipeMaterial, kKX_PipeLit,
    KX_Rs(D3DRS_SHADEMODE, D3DSHADE_FLAT, kKX_Pipe), kKX_BlendOn, kKX_AgbTestOff, kKX_SrcAlpha,
    KX_Rs(D3DRS_DESTBLEND, D3DBLEND_ONE, kKX_Agb)};
// Multiplies the frame by the source colour: a frame value of 200 under a source of 0.5 becomes
// 100. Neither blend factor uses alpha.
const KX_MethodState kLightMapTimesRender[] = {kKX_ShadeFlat, kKX_PipeMaterial, kKX_PipeLit, kKX_BlendOn,
                                               kKX_AgbTestOff, KX_Rs(D3DRS_SRCBLEND, D3DBLEND_ZERO, kKX_Agb),
                                               KX_Rs(D3DRS_DESTBLEND, D3DBLEND_SRCCOLOR, kKX_Agb)};
// The source alpha is the vertex alpha: 64 out of 255 mixes about a quarter of the face with three
// quarters of the frame.
const KX_MethodState kTransGourRender[] = {kKX_TestOff, kKX_ShadeGouraud, kKX_PipeMaterial, kKX_PipeLit,
                                           kKX_BlendOn, kKX_SrcAlpha, kKX_InvSrcAlpha};
const KX_MethodState kTransGourTexRender[] = {kKX_ShadeGouraud, kKX_TestOff, kKX_PipeMaterial, kKX_PipeLit,
                                              kKX_BlendOn, kKX_SrcAlpha, kKX_InvSrcAlpha};
// Corner colours are final, so the hardware pipeline takes them from the vertices with its
// lighting off.
const KX_MethodState kRgbGourRender[] = {kKX_ShadeGouraud, kKX_TestOff, kKX_ShadeGouraud, kKX_PipeVertexColour,
                                         kKX_PipeUnlit, kKX_PipeColour1, kKX_BlendOff};
const KX_MethodState kRgbTexRender[] = {kKX_ShadeGouraud, kKX_TestOff, kKX_BlendOff,
                                        kKX_PipeVertexColour, kKX_PipeUnlit, kKX_PipeColour1};
// Differs from the static lists in keeping hardware lighting on, with the vertex colour as the
// diffuse material, so lights act on the corner colours.
const KX_MethodState kRgbDynRender[] = {kKX_ShadeGouraud, kKX_TestOff, kKX_PipeVertexColour, kKX_PipeLit,
                                        kKX_PipeColour1, kKX_BlendOff};

// Pattern States has no cull step, unlike StatesCull. No two sets in this file share a number; a
// new one needs its own.
const KX_MethodStateSet kWire{1, P::States, kUntextured, kWireRender};
const KX_MethodStateSet kCFlat{2, P::States, kUntextured, kCFlatRender};
const KX_MethodStateSet kFlat{3, P::StatesCull, kUntextured, kFlatRender};
const KX_MethodStateSet kCGouraud{4, P::StatesCull, kUntextured, kCGouraudRender};
const KX_MethodStateSet kGouraud{5, P::StatesCull, kUntextured, kGouraudRender};
const KX_MethodStateSet kDecal{8, P::MaterialUnguarded, kTexture, kDecalRender};
const KX_MethodStateSet kXDecal{10, P::MaterialUnguarded, kTextureCutOut, kCutOutFlatRender};
const KX_MethodStateSet kTreesSet{132, P::MaterialUnguarded, kTrees, kTreesRender};
const KX_MethodStateSet kCFlatText{14, P::MaterialUnguarded, kModulate, kFlatTexRender};
const KX_MethodStateSet kXCFlatText{16, P::MaterialUnguarded, kModulateCutOut, kXCFlatTexRender};
const KX_MethodStateSet kFlatText{18, P::Material, kModulate, kFlatTexRender};
const KX_MethodStateSet kXFlatText{20, P::Material, kModulateCutOut, kCutOutFlatRender};
const KX_MethodStateSet kCGouraudText{26, P::Material, kModulate, kGouraudTexRender};
const KX_MethodStateSet kXCGouraudText{28, P::Material, kModulateCutOut, kXCGouraudTexRender};
const KX_MethodStateSet kGouraudText{32, P::Material, kModulate, kGouraudTexRender};
const KX_MethodStateSet kXGouraudText{34, P::Material, kModulateCutOut, kXGouraudTexRender};
const KX_MethodStateSet kTransText{38, P::Material, kTransTex, kTransTexRender};
const KX_MethodStateSet kXTransText{40, P::Material, kXTransTex, kCutOutFlatRender};
// The last argument is FogOff. In additive blending a fogged source would add the fog colour on
// top of the frame.
const KX_MethodStateSet kLightMapA{69, P::Material, kLightMapAdd, kLightMapAddRender, true};
const KX_MethodStateSet kLightMapM{70, P::Material, kLightMapTimes, kLightMapTimesRender};
const KX_MethodStateSet kTransGourSet{71, P::StatesEnvCull, kTransGourStages, kTransGourRender};
const KX_MethodStateSet kTransGourTex{72, P::Material, kModulateVertexAlpha, kTransGourTexRender};
const KX_MethodStateSet kRgbGour{73, P::StatesEnvCull, kUntextured, kRgbGourRender};
const KX_MethodStateSet kRgbTex{74, P::Material, kModulate, kRgbTexRender};
const KX_MethodStateSet kRgbGourDyn{75, P::StatesEnvCull, kUntextured, kRgbDynRender};
const KX_MethodStateSet kRgbTexDyn{76, P::Material, kModulate, kRgbDynRender};

// Runs phase 1; true when phase 2 is to run.
bool Phase1(const KX_MethodStateSet& set) {
  KX_MethodPhase1(set);
  // States are applied even when this is false; the caller must then leave the vertices as they
  // are.
  return KX_Globals.MethodLightVertices != 0;
}

// Vertex phases several members share.
void WhiteOpaque() {
  // White times a texel is the texel, so lists that modulate and lists that select the texture
  // both show it unchanged.
  KX_MethodWhite();
  KX_MethodAlpha(255.0f);
  KX_MethodUV();
}
// White keeps the texture's own colour, while the material's alpha sets how much of the frame
// shows through.
void WhiteMaterialAlpha() {
  KX_MethodWhite();
  KX_MethodMaterialAlpha();
  KX_MethodUV();
}
// Writes no alpha. The cut-out caller does not need it, as its list takes alpha from the texture.
void ShadedTextured() {
  KX_MethodShadedColour();
  KX_MethodUV();
}
void MaterialColourAndAlpha() {
  KX_MethodMaterialColour();
  KX_MethodMaterialAlpha();
  KX_MethodUV();
}
void CornerColours(bool dynamic, bool textured) {
  KX_MethodCornerColours();
  KX_MethodMaterialAlpha();
  // Has to come after the corner colours, since it adds light to what the vertex holds; run
  // earlier, its light would be overwritten.
  if (dynamic) KX_MethodDynamicLights();
  if (textured) KX_MethodUV();
}

}  // namespace

void KX_LightFunc_WIRE(void) {
  if (Phase1(kWire)) KX_MethodMaterialColour();
}

void KX_LightFunc_CFLAT(void) {
  if (Phase1(kCFlat)) KX_MethodShadedColour();
}

void KX_LightFunc_FLAT(void) {
  // Lit once for the whole face, which suits the flat shade mode of its list.
  if (Phase1(kFlat)) KX_MethodFlatLighting();
}

void KX_LightFunc_CGOURAUD(void) {
  if (Phase1(kCGouraud)) KX_MethodCornerShades();
}

void KX_LightFunc_GOURAUD(void) {
  // The colour written for a vertex stays valid for the next face with the same material, so
  // shared vertices are lit once.
  if (Phase1(kGouraud)) KX_MethodVertexLighting(false);
}

void KX_LightFunc_DECAL(void) {
  if (Phase1(kDecal)) WhiteOpaque();
}

// Same vertex work as DECAL; the cut-out look comes entirely from the state set.
void KX_LightFunc_XDECAL(void) {
  if (Phase1(kXDecal)) WhiteOpaque();
}

void KX_LightFunc_TREES(void) {
  if (Phase1(kTreesSet)) WhiteOpaque();
}

void KX_LightFunc_CFLATTEXT(void) {
  if (Phase1(kCFlatText)) ShadedTextured();
}

void KX_LightFunc_XCFLATTEXT(void) {
  if (Phase1(kXCFlatText)) ShadedTextured();
}

void KX_LightFunc_FLATTEXT(void) {
  if (!Phase1(kFlatText)) return;
  KX_MethodFlatLighting();
  KX_MethodUV();
}

void KX_LightFunc_XFLATTEXT(void) {
  if (!Phase1(kXFlatText)) return;
  KX_MethodFlatLighting();
  // Flat lighting supplies the colour only, so opaque alpha is written separately.
  KX_MethodAlpha(255.0f);
  KX_MethodUV();
}

void KX_LightFunc_CGOURAUDTEXT(void) {
  if (!Phase1(kCGouraudText)) return;
  KX_MethodCornerShades();
  KX_MethodUV();
}

void KX_LightFunc_XCGOURAUDTEXT(void) {
  if (!Phase1(kXCGouraudText)) return;
  KX_MethodCornerShades();
  KX_MethodUV();
}

void KX_LightFunc_GOURAUDTEXT(void) {
  if (!Phase1(kGouraudText)) return;
  // With true, a vertex that took a corner shade is lit again by the next face, because the shade
  // belongs to this face's corner and must not spread.
  KX_MethodVertexLighting(true);
  KX_MethodUV();
}

void KX_LightFunc_XGOURAUDTEXT(void) {
  if (!Phase1(kXGouraudText)) return;
  KX_MethodVertexLighting(false);
  KX_MethodAlpha(255.0f);
  KX_MethodUV();
}

void KX_LightFunc_TRANSTEXT(void) {
  if (Phase1(kTransText)) WhiteMaterialAlpha();
}

void KX_LightFunc_XTRANSTEXT(void) {
  if (Phase1(kXTransText)) WhiteMaterialAlpha();
}

void KX_LightFunc_LIGHTMAPA(void) {
  // Shares its vertex work with LIGHTMAPM; only the blending differs, this one adding to the frame
  // and the other multiplying it.
  if (Phase1(kLightMapA)) MaterialColourAndAlpha();
}

void KX_LightFunc_LIGHTMAPM(void) {
  if (Phase1(kLightMapM)) MaterialColourAndAlpha();
}

void KX_LightFunc_TRANSGOUR(void) {
  // The blend reads its alpha from the vertices, so the lighting step must write the material's
  // alpha along with each colour.
  if (Phase1(kTransGourSet)) KX_MethodVertexLightingAlpha();
}

void KX_LightFunc_TRANSGOURTEX(void) {
  if (!Phase1(kTransGourTex)) return;
  KX_MethodVertexLightingAlpha();
  KX_MethodUV();
}

void KX_LightFunc_RGBGOUR(void) {
  // The first flag asks for dynamic lights and the second for texture coordinates; this method
  // binds no texture and needs neither.
  if (Phase1(kRgbGour)) CornerColours(false, false);
}

void KX_LightFunc_RGBTEX(void) {
  if (Phase1(kRgbTex)) CornerColours(false, true);
}

void KX_LightFunc_RGBGOUR_DYN(void) {
  if (Phase1(kRgbGourDyn)) CornerColours(true, false);
}

void KX_LightFunc_RGBTEX_DYN(void) {
  // Runs the full sequence: corner colours, material alpha, dynamic light, then coordinates.
  if (Phase1(kRgbTexDyn)) CornerColours(true, true);
}
