// Lights and light lists: the records, their setters, the per-frame gathering
// into the scene list and the ambient colour.
#pragma once

#include <cstdint>

#include "KX_Export.h"

struct KX_Entity;
struct KX_Segment;
struct KX_EntitySegment;
struct KX_Face;

// Light Type values.
enum : int32_t {
  KX_LIGHT_SEGMENT = 0,  // direction computed once per segment, then directional
  KX_LIGHT_POINT = 1,    // linear falloff
  KX_LIGHT_SPOT = 2,     // target and cone
};

struct KX_Light {
  int32_t Type;
  float Position[3];      // world space
  float ViewPosition[3];  // view space
  float Strength;         // divided by 1024 when ScaledLightStrength is set
  float Falloff;          // range of a point or spot light
  float Step;             // Strength x 1024 / Falloff
  int32_t SegmentDir[3];  // to the light in the current segment's space, length 1024
  float SegmentDistance;
  int32_t On;
  float LightColor[3];    // 1.0 = full
  float ViewDirection[3]; // spot direction in view space
  float InnerCone;
  float OuterCone;
  float SpotTarget[3];    // world space
  float Attenuation[3];   // kept for callers; not read by the engine's lighting
};

struct KX_LightList {
  int32_t NumUsed;       // lights in use (the scene list: gathered this frame)
  int32_t NumAllocated;
  KX_Light* LightArray;
};

// --- Lists ------------------------------------------------------------------

// Allocates n lights at their defaults (an array held before is not freed).
KX_API void KX_AllocLights(KX_LightList* list, int32_t n);
KX_API void KX_InitializeLights(KX_LightList* list);
KX_API void KX_FreeLights(KX_LightList* list);
// Copies the lights that are on into SceneLights until it is full.
KX_API void KX_AddLightsToScene(KX_LightList* list);
// Moves the used lights to view space, then adds them to the scene.
KX_API void KX_TransformLights(KX_LightList* list);

// --- Setters (indices unchecked) --------------------------------------------

KX_API void KX_SetLightType(KX_LightList* list, int32_t index, int32_t type);
KX_API void KX_SetLightPosition(KX_LightList* list, int32_t index, float x, float y, float z);
KX_API void KX_SetLightColor(KX_LightList* list, int32_t index, float r, float g, float b);
KX_API void KX_SetLightStrength(KX_LightList* list, int32_t index, float s);
KX_API void KX_SetLightFalloff(KX_LightList* list, int32_t index, float f);
KX_API void KX_SetLightOn(KX_LightList* list, int32_t index);
KX_API void KX_SetLightOff(KX_LightList* list, int32_t index);
KX_API void KX_SetLightAttenuation(KX_LightList* list, int32_t index, float a0, float a1, float a2);
// Spot lights only; nothing for other types.
KX_API void KX_SetLightTarget(KX_LightList* list, int32_t index, float x, float y, float z);
KX_API void KX_SetLightCone(KX_LightList* list, int32_t index, float inner, float outer);

// Stores the ambient colour (0-255 per channel) and loads it into the device.
KX_API void KX_SetAmbientLight(float r, float g, float b);

// --- Segment lighting -------------------------------------------------------

// Directions and distances of the scene's type-0 lights in the segment's frame.
KX_API void KX_SetSegmentLighting(KX_Entity* entity, KX_Segment* segment, KX_EntitySegment* block);
// The face's light level from the scene lights, -1023..1023.
KX_API int32_t KX_CalcFaceLighting(KX_Face* face);
