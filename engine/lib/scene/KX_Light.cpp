// Light lists, the light setters and the ambient colour.
#include "KX_Light.h"

#include <cmath>

#include <d3d8.h>

#include "KX_Globals.h"
#include "KX_Memory.h"

namespace {

// Strength and step are kept per 1024 of the light level.
constexpr float kLightUnit = 1024.0f;

void SetDefaults(KX_Light& light) {
  light.LightColor[0] = light.LightColor[1] = light.LightColor[2] = 1.0f;
  light.Falloff = 1.0f;
  light.On = 0;
  for (int a = 0; a < 3; ++a) light.Position[a] = light.ViewPosition[a] = 0.0f;
  // Stored as it stands, whatever ScaledLightStrength says: the switch scales
  // what callers give KX_SetLightStrength, and a new light shines at full
  // strength (step 1024) either way.
  light.Strength = 1.0f;
  light.Step = light.Strength * kLightUnit / light.Falloff;
  light.Type = KX_LIGHT_SEGMENT;
  light.Attenuation[0] = 1.0f;
  light.Attenuation[1] = 0.0027f;
  light.Attenuation[2] = 0.0f;
}

// A colour component truncated to an integer and cut to its low 8 bits; out
// of range values wrap as the engine's integer conversion does, without
// undefined conversions.
uint32_t ColourByte(float v) {
  if (!(std::fabs(v) < 2147483648.0f)) return 0;
  return uint32_t(int32_t(v)) & 0xFF;
}

}  // namespace

// --- Lists ------------------------------------------------------------------

void KX_AllocLights(KX_LightList* list, int32_t n) {
  list->NumUsed = 0;
  list->NumAllocated = 0;
  list->LightArray = n > 0 ? static_cast<KX_Light*>(KX_malloc(uint32_t(sizeof(KX_Light)) * uint32_t(n))) : nullptr;
  if (!list->LightArray) return;
  list->NumAllocated = n;
  KX_InitializeLights(list);
}

void KX_InitializeLights(KX_LightList* list) {
  for (int32_t i = 0; i < list->NumAllocated; ++i) SetDefaults(list->LightArray[i]);
}

void KX_FreeLights(KX_LightList* list) {
  if (list->LightArray) KX_free(list->LightArray);
  list->LightArray = nullptr;
  list->NumUsed = 0;
  list->NumAllocated = 0;
}

// --- Setters ----------------------------------------------------------------

void KX_SetLightType(KX_LightList* list, int32_t index, int32_t type) { list->LightArray[index].Type = type; }

void KX_SetLightPosition(KX_LightList* list, int32_t index, float x, float y, float z) {
  KX_Light& l = list->LightArray[index];
  l.Position[0] = l.ViewPosition[0] = x;
  l.Position[1] = l.ViewPosition[1] = y;
  l.Position[2] = l.ViewPosition[2] = z;
}

void KX_SetLightColor(KX_LightList* list, int32_t index, float r, float g, float b) {
  float* c = list->LightArray[index].LightColor;
  c[0] = r;
  c[1] = g;
  c[2] = b;
}

void KX_SetLightStrength(KX_LightList* list, int32_t index, float s) {
  KX_Light& l = list->LightArray[index];
  l.Strength = KX_Settings.ScaledLightStrength ? s / kLightUnit : s;
  l.Step = l.Strength * kLightUnit / l.Falloff;
}

void KX_SetLightFalloff(KX_LightList* list, int32_t index, float f) {
  KX_Light& l = list->LightArray[index];
  l.Falloff = f;
  l.Step = l.Strength * kLightUnit / f;
}

void KX_SetLightOn(KX_LightList* list, int32_t index) { list->LightArray[index].On = 1; }

void KX_SetLightOff(KX_LightList* list, int32_t index) { list->LightArray[index].On = 0; }

void KX_SetLightAttenuation(KX_LightList* list, int32_t index, float a0, float a1, float a2) {
  float* a = list->LightArray[index].Attenuation;
  a[0] = a0;
  a[1] = a1;
  a[2] = a2;
}

void KX_SetLightTarget(KX_LightList* list, int32_t index, float x, float y, float z) {
  KX_Light& l = list->LightArray[index];
  if (l.Type != KX_LIGHT_SPOT) return;
  l.SpotTarget[0] = x;
  l.SpotTarget[1] = y;
  l.SpotTarget[2] = z;
}

void KX_SetLightCone(KX_LightList* list, int32_t index, float inner, float outer) {
  KX_Light& l = list->LightArray[index];
  if (l.Type != KX_LIGHT_SPOT) return;
  l.InnerCone = inner;
  l.OuterCone = outer;
}

// --- Ambient ----------------------------------------------------------------

void KX_SetAmbientLight(float r, float g, float b) {
  KX_Globals.Ambient[0] = r;
  KX_Globals.Ambient[1] = g;
  KX_Globals.Ambient[2] = b;
  if (KX_Globals.Device)
    KX_Globals.Device->SetRenderState(D3DRS_AMBIENT,
                                      0xFF000000u | ColourByte(r) << 16 | ColourByte(g) << 8 | ColourByte(b));
}
