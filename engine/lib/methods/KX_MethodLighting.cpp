// Software lighting of the rendering methods: per vertex with point, spot
// and segment lights and a specular term, per face, and the fog fade.
#include "KX_MethodLighting.h"

#include <cmath>

#include "KX_Globals.h"
#include "KX_Light.h"
#include "KX_Material.h"
#include "KX_MethodInternal.h"
#include "KX_Math.h"
#include "KX_Object.h"

namespace {

constexpr int kNormalShift = 10;     // normals and directions have unit length 1024
constexpr float kNormalUnit = 1024.0f;

// MethodLitColor = ambient + what light adds for each scene light that is
// on, then each channel limited to 255 and then to 1.
template <typename Add>
void Light(Add add) {
  for (int c = 0; c < 3; ++c) KX_Globals.MethodLitColor[c] = KX_Globals.Ambient[c];
  const KX_LightList& lights = KX_Globals.SceneLights;
  for (int32_t i = 0; lights.LightArray && i < lights.NumUsed; ++i)
    if (lights.LightArray[i].On) add(lights.LightArray[i]);
  KX_ClampMethodColour();
}

void AddLight(const KX_Light& light, float intensity) {
  const KX_Material* m = KX_Globals.MethodMaterial;
  for (int c = 0; c < 3; ++c) KX_Globals.MethodLitColor[c] += m->Color[c] * light.LightColor[c] * intensity;
}

// The integer product of a 1024-unit normal with a segment-space direction.
int32_t NormalDot(const int16_t* n, const int32_t* d) {
  return (int32_t(n[0]) * d[0] + int32_t(n[1]) * d[1] + int32_t(n[2]) * d[2]) >> kNormalShift;
}

// D = light view position - vertex view position; the distance, 0 when D is 0.
float Distance(const KX_Light& light, const KX_TransformedVertex* v, float d[3]) {
  d[0] = light.ViewPosition[0] - v->ViewX;
  d[1] = light.ViewPosition[1] - v->ViewY;
  d[2] = light.ViewPosition[2] - v->ViewZ;
  const float squared = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
  return squared > 0.0f ? KXVIRT_KXMATH_sqrt(squared) : 0.0f;
}

float Falloff(const KX_Light& light, float distance) {
  if (distance >= light.Falloff) return 0.0f;
  const float a = (light.Falloff - distance) * light.Step;
  return a > 0.0f ? a : 0.0f;
}

void AddSpecular(const KX_Light& light, const KX_Vertex* s) {
  const KX_Material* m = KX_Globals.MethodMaterial;
  float h[3] = {-light.ViewDirection[0], -light.ViewDirection[1], 1.0f - light.ViewDirection[2]};
  KXVIRT_Normalize(h);
  const float t = (s->ViewNormal[0] * h[0] + s->ViewNormal[1] * h[1] + s->ViewNormal[2] * h[2]) / kNormalUnit;
  float highlight = std::pow(t, m->SpecularPower);
  // A negative t with a fractional power gives no number: no highlight.
  if (!(highlight >= 0.0f)) highlight = 0.0f;
  for (int c = 0; c < 3; ++c) KX_Globals.MethodLitColor[c] += highlight * m->Specular[c];
}

float SpotIntensity(const KX_Light& light, const KX_TransformedVertex* v) {
  float d[3];
  const float distance = Distance(light, v, d);
  // A spot light at the vertex has no direction to it: it adds nothing.
  if (distance <= 0.0f) return 0.0f;
  const float a = Falloff(light, distance);
  float c = -(d[0] * light.ViewDirection[0] + d[1] * light.ViewDirection[1] + d[2] * light.ViewDirection[2]) /
            distance;
  if (c < 0.0f) c = 0.0f;
  const float outer = std::cos(0.5f * light.OuterCone);
  const float inner = std::cos(0.5f * light.InnerCone);
  if (c <= outer) return 0.0f;
  float f = 1.0f;
  if (c <= inner) {
    f = (c - outer) / (inner - outer);
    if (f < 0.0f) f = 0.0f;
    if (f > 1.0f) f = 1.0f;
  }
  return a * light.Strength * f * kNormalUnit;
}

int32_t FogFade(int i) {
  KX_TransformedVertex* v = KX_Globals.MethodVertices[i];
  const float z = v->ViewZ;
  if (z > KX_Settings.FogEnd) {
    v->LitAlpha = 0.0f;
    return 1;
  }
  if (z <= KX_Settings.FogStart) return 0;
  float t = (z - KX_Settings.FogStart) * KX_Settings.FogScale;
  if (t > 1.0f) t = 1.0f;
  v->LitAlpha *= 1.0f - t;
  return 1;
}

}  // namespace

int32_t KX_CalcVertexLighting(KX_Vertex* source, KX_TransformedVertex* drawn) {
  const KX_GlobalsRecord& g = KX_Globals;
  Light([&](const KX_Light& light) {
    switch (light.Type) {
      case KX_LIGHT_SEGMENT: {
        int32_t dot = NormalDot(source->Normal, light.SegmentDir);
        if (dot < 0) dot = g.MethodFrontLightOnly == 1 ? 0 : -dot;
        if (g.MethodMaterial->SpecularPower != 0.0f) AddSpecular(light, source);
        AddLight(light, float(dot) * light.Strength);
        break;
      }
      case KX_LIGHT_POINT: {
        const float f = light.Falloff;
        float d[3];
        const float distance = Distance(light, drawn, d);
        // The box test comes first: a light beyond the falloff along any one
        // axis adds nothing, whatever the true distance.
        for (float c : d)
          if (!(c > -f && c < f)) return;
        AddLight(light, Falloff(light, distance));
        break;
      }
      case KX_LIGHT_SPOT: AddLight(light, SpotIntensity(light, drawn)); break;
      default: break;
    }
  });
  return 0;
}

void KX_CalcFlatLighting(KX_Face* face) {
  const KX_GlobalsRecord& g = KX_Globals;
  Light([&](const KX_Light& light) {
    if (light.Type == KX_LIGHT_SEGMENT) {
      int32_t dot = NormalDot(face->Normal, light.SegmentDir);
      if (dot < 0) dot = (face->FaceFlags & KX_FACE_TWOSIDED) ? -dot : 0;
      AddLight(light, float(dot) * light.Strength);
    } else {
      // Any other light counts as a point light from the first vertex,
      // without the box test.
      float d[3];
      const float distance = Distance(light, g.MethodVertices[0], d);
      if (distance < light.Falloff) AddLight(light, Falloff(light, distance));
    }
  });
}

int32_t KX_FogMethodVertex0(void) { return FogFade(0); }
int32_t KX_FogMethodVertex1(void) { return FogFade(1); }
int32_t KX_FogMethodVertex2(void) { return FogFade(2); }

void KX_CopyMethodVertices(void) {
  KX_GlobalsRecord& g = KX_Globals;
  for (int i = 0; i < 3; ++i) {
    KX_StagedVertex& copy = g.MethodVertexCopies[i];
    copy.Vertex = *g.MethodVertices[i];
    copy.Stage[0][0] = copy.Vertex.ProjU;
    copy.Stage[0][1] = copy.Vertex.ProjV;
    // A set counted by the segment's device buffers but absent from its faces reads 0.
    for (int32_t k = 0; k < g.MethodUVSetCount && k < 7; ++k) {
      const float* p = g.MethodUVSets[k];
      copy.Stage[k + 1][0] = p ? p[i] : 0.0f;
      copy.Stage[k + 1][1] = p ? p[i + 3] : 0.0f;
    }
  }
}
