// Depth shadow maps from one spot light: the casters drawn from the light
// into a depth texture, then the receivers drawn with that texture
// projected onto them, darkening the frame where they lie in shadow.
#pragma once

#include <cstdint>

#include <d3d8.h>

#include "KX_Export.h"
#include "KX_Math.h"
#include "KX_Screen.h"

struct KX_Camera;
struct KX_Object;
struct KX_Entity;

typedef void (*KX_ShadowMapProc)(void);

inline constexpr int32_t KX_SHADOWMAP_NAME_SIZE = 32;

struct KX_ShadowMap {
  int32_t Slot;  // the user render-target slot holding the map's textures
  int32_t Width;
  int32_t Height;
  float FOV;  // radians, both axes
  uint8_t Red, Green, Blue;
  uint32_t Color;  // 0xFF000000 | red << 16 | green << 8 | blue: the shadowed level
  float LightPosition[3];
  float LightTarget[3];
  float ZBias;  // added to the projected depth, in 24-bit depth units
  KX_Viewport Viewport;
  KX_Viewport SavedViewport;          // the engine's viewport during the render
  IDirect3DSurface8* SavedDepth;      // the device depth surface during the render
  KX_Matrix CameraView;               // the caller's view at the last render
  KX_Matrix LightView;                // the light camera's view
  int32_t SpotlightTexture;
  KX_Object* SpotlightSprite;
  KX_Entity* SpotlightEntity;         // present: the spotlight receiver variant
  char SpotlightName[KX_SHADOWMAP_NAME_SIZE];
  KX_Camera* LightCamera;
  KX_ShadowMapProc Caster;
  KX_ShadowMapProc Receiver;
  // 0 when the last render could not build its texture matrices (a tiny
  // field of view, near = far, or a caller's view without an affine
  // inverse): the receiver pass then draws nothing.
  int32_t Usable;
};

// The record the operations below work on.
KX_API KX_ShadowMap* KX_ShadowMap_Settings;

// A new record, made current: colour black, z-bias -250, 60 degrees, the
// shadow-map textures in the slot. A device that cannot make them ends in
// the fatal error "Device does not support rendering to texture which is
// required by this demo.".
KX_API KX_ShadowMap* KX_ShadowMap_Initialize(int32_t slot, int32_t width, int32_t height, const char* spotlightName);
// The spotlight material, sprite and entity of the current record's
// spotlight name; null (and nothing made) when the image does not load.
KX_API KX_Entity* KX_ShadowMap_InitializeSpotlightMaterial(void);
KX_API void KX_ShadowMap_SetCurrent(KX_ShadowMap* record);
KX_API void KX_ShadowMap_SetColor(uint8_t red, uint8_t green, uint8_t blue);
KX_API void KX_ShadowMap_SetLightPosition(float x, float y, float z);
KX_API void KX_ShadowMap_SetLightTarget(float x, float y, float z);
KX_API void KX_ShadowMap_SetFOV(float degrees);
KX_API void KX_ShadowMap_SetZBias(float bias);
KX_API void KX_ShadowMap_SetCasterCallback(KX_ShadowMapProc function);
KX_API void KX_ShadowMap_SetReceiverCallback(KX_ShadowMapProc function);
// Draws the casters from the light into the map, in a frame of its own;
// the light camera stays the active camera.
KX_API void KX_ShadowMap_Render(void);
// Draws the receivers with the map projected, into the caller's frame.
KX_API void KX_ShadowMap_DrawShadowPass(void);
// Frees the spotlight entity and sprite, the light camera and the record.
KX_API void KX_ShadowMap_Free(KX_ShadowMap* record);
