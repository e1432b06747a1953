// Phase 2 of the rendering methods: the colours, alpha and texture
// coordinates a member writes into the three current vertices.
#include "KX_Globals.h"
#include "KX_Material.h"
#include "KX_MethodInternal.h"
#include "KX_MethodLighting.h"
#include "KX_Object.h"

namespace {

// LitMaterial of a vertex that the next face must light again.
constexpr uint16_t kRelight = 0xFFFF;
// Camera-space normal (1024 = unit) to environment texture coordinate.
constexpr float kEnvironmentScale = 0.000488f;
// 1024 x 0.000488 is about 0.4997, so a unit normal gives coordinates from about 0.0003 to 0.9997,
// just inside the texture's edges.
constexpr float kEnvironmentCentre = 0.5f;

KX_TransformedVertex* Vertex(int i) { return KX_Globals.MethodVertices[i]; }
const KX_Material* Material() { return KX_Globals.MethodMaterial; }
float Shade(int i) { return KX_Globals.MethodFace->Shade[i].Intensity; }

void SetColour(int i, const float colour[3]) {
  for (int c = 0; c < 3; ++c) Vertex(i)->LitColor[c] = colour[c];
}

// Adds shade x Color to MethodLitColor when the corner has a shade, then
// limits each channel to 255 and then to 1.
void AddShade(float shade) {
  // Without a shade the clamp is skipped too, and the lighting result passes on as it stands.
  if (shade <= 0.0f) return;
  for (int c = 0; c < 3; ++c) KX_Globals.MethodLitColor[c] += shade * Material()->Color[c];
  KX_ClampMethodColour();
}

// LitMaterial is compared as a signed 16-bit value, so the marks 0xFBFF and
// 0xFFFF (and anything from 0x8000) match no material.
bool LitFor(const KX_TransformedVertex* v) {
  return int32_t(int16_t(v->LitMaterial)) == int32_t(KX_Globals.MethodMaterialNumber);
}

}  // namespace

void KX_MethodAddShade(int i) { AddShade(Shade(i)); }

// Works on the shared MethodLitColor, so it has to run before the colour is copied into a vertex.
void KX_ClampMethodColour(void) {
  for (float& c : KX_Globals.MethodLitColor) {
    if (c > kKX_MaxChannel) c = kKX_MaxChannel;
    if (c < kKX_MinChannel) c = kKX_MinChannel;
  }
}

// The flag is global and belongs to the current face, so it is set before the lighting calls;
// otherwise the previous face's value would remain.
void KX_MethodSetFrontLightOnly(void) {
  KX_Globals.MethodFrontLightOnly = (KX_Globals.MethodFace->FaceFlags & KX_FACE_TWOSIDED) ? 0 : 1;
}

void KX_MethodWhite(void) {
  const float white[3] = {kKX_MaxChannel, kKX_MaxChannel, kKX_MaxChannel};
  for (int i = 0; i < 3; ++i) SetColour(i, white);
}

void KX_MethodMaterialColour(void) {
  for (int c = 0; c < 3; ++c) KX_Globals.MethodLitColor[c] = Material()->Color[c];
  for (int i = 0; i < 3; ++i) SetColour(i, Material()->Color);
}

void KX_MethodShadedColour(void) {
  for (int c = 0; c < 3; ++c) KX_Globals.MethodLitColor[c] = Material()->Color[c] * Shade(0);
  for (int i = 0; i < 3; ++i) SetColour(i, KX_Globals.MethodLitColor);
}

void KX_MethodCornerShades(void) {
  for (int i = 0; i < 3; ++i)
    for (int c = 0; c < 3; ++c) Vertex(i)->LitColor[c] = Material()->Color[c] * Shade(i);
}

// The lowest byte is channel 0 and the top byte is ignored: 0x00FF8040 gives 64, 128 and 255.
void KX_MethodCornerColours(void) {
  for (int i = 0; i < 3; ++i) {
    const uint32_t packed = KX_Globals.MethodFace->Shade[i].Color;
    for (int c = 0; c < 3; ++c) Vertex(i)->LitColor[c] = float((packed >> (8 * c)) & 0xFF);
  }
}

// Lights the face once and gives all three corners the result, without asking whether the vertices
// were lit before.
void KX_MethodFlatLighting(void) {
  KX_MethodSetFrontLightOnly();
  KX_CalcFlatLighting(KX_Globals.MethodFace);
  AddShade(Shade(0));
  for (int i = 0; i < 3; ++i) SetColour(i, KX_Globals.MethodLitColor);
}

// Faces can share vertices, so LitMaterial acts as a cache key: a vertex already lit for this
// material keeps its colour. With relitShaded false, that kept colour includes the shade of the
// face that lit it first.
void KX_MethodVertexLighting(bool relitShaded) {
  KX_GlobalsRecord& g = KX_Globals;
  KX_MethodSetFrontLightOnly();
  for (int i = 0; i < 3; ++i) {
    KX_TransformedVertex* v = Vertex(i);
    if (LitFor(v)) continue;
    if (!relitShaded) v->LitMaterial = g.MethodMaterialNumber;
    KX_CalcVertexLighting(g.MethodSourceVertices[i], v);
    AddShade(Shade(i));
    // A shade belongs to this face's corner, so a shaded vertex is marked for relighting by the
    // next face. With shade 0.3 it takes 0xFFFF; with shade 0 it takes the material number and can
    // be reused.
    if (relitShaded) v->LitMaterial = Shade(i) > 0.0f ? kRelight : g.MethodMaterialNumber;
    SetColour(i, g.MethodLitColor);
  }
}

void KX_MethodVertexLightingAlpha(void) {
  KX_GlobalsRecord& g = KX_Globals;
  KX_MethodSetFrontLightOnly();
  for (int i = 0; i < 3; ++i) {
    KX_TransformedVertex* v = Vertex(i);
    if (LitFor(v)) continue;
    v->LitMaterial = g.MethodMaterialNumber;
    KX_CalcVertexLighting(g.MethodSourceVertices[i], v);
    AddShade(Shade(i));
    SetColour(i, g.MethodLitColor);
    // Written only for vertices lit here; a reused vertex keeps the alpha it had.
    v->LitAlpha = Material()->Alpha;
  }
}

// Adds light to the colour already in the vertices, so that base colour must be written first and
// a second call would add the light twice. With frontFromFace false, MethodFrontLightOnly stays as
// last set.
void KX_MethodDynamicLights(bool frontFromFace) {
  KX_GlobalsRecord& g = KX_Globals;
  if (frontFromFace) KX_MethodSetFrontLightOnly();
  for (int i = 0; i < 3; ++i) {
    KX_TransformedVertex* v = Vertex(i);
    // The sum is no plain material lighting, so the mark stops a later face from reusing it.
    v->LitMaterial = kRelight;
    KX_CalcVertexLighting(g.MethodSourceVertices[i], v);
    for (int c = 0; c < 3; ++c) {
      // Only the upper limit applies: 200 + 100 becomes 255.
      const float sum = v->LitColor[c] + g.MethodLitColor[c];
      v->LitColor[c] = sum > kKX_MaxChannel ? kKX_MaxChannel : sum;
    }
  }
}

void KX_MethodAlpha(float alpha) {
  for (int i = 0; i < 3; ++i) Vertex(i)->LitAlpha = alpha;
}

void KX_MethodMaterialAlpha(void) { KX_MethodAlpha(Material()->Alpha); }

void KX_MethodFaceUV(void) {
  // With the second projection alone the transform's coordinates stay.
  if (KX_Settings.SecondProjection == 1) return;
  const KX_Face* face = KX_Globals.MethodFace;
  for (int i = 0; i < 3; ++i) {
    Vertex(i)->ProjU = face->U[i];
    Vertex(i)->ProjV = face->V[i];
  }
}

// On false, u and v are left unset, so the caller must test the result before using them. For axis
// 2 the normal (1024, 0, 0) gives u of about 0.9997 and v = 0.5.
bool KX_MethodEnvironmentCoordinates(uint8_t axis, int i, float* u, float* v) {
  const int16_t* n = KX_Globals.MethodSourceVertices[i]->ViewNormal;
  const float k = kEnvironmentScale, c = kEnvironmentCentre;
  switch (axis) {
    case 0: *u = c + k * n[2], *v = c - k * n[1]; return true;
    case 1: *u = c - k * n[0], *v = c - k * n[2]; return true;
    case 2: *u = c + k * n[0], *v = c - k * n[1]; return true;
    default: return false;
  }
}

void KX_MethodEnvironmentUV(void) {
  for (int i = 0; i < 3; ++i) {
    float u, v;
    if (!KX_MethodEnvironmentCoordinates(Material()->EnvAxis[0], i, &u, &v)) return;
    Vertex(i)->ProjU = u;
    Vertex(i)->ProjV = v;
  }
}

// An environment map in slot 0 replaces the face's own coordinates, whatever SecondProjection
// says. If its axis is unusable, the vertices keep the coordinates they had; there is no fallback
// to the face's.
void KX_MethodUV(void) {
  if (Material()->EnvMap[0])
    KX_MethodEnvironmentUV();
  else
    KX_MethodFaceUV();
}

void KX_MethodFogFade(void) {
  KX_FogMethodVertex0();
  KX_FogMethodVertex1();
  KX_FogMethodVertex2();
}
