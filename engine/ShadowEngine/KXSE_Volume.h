// Stencil shadow volumes: the volume record an owner embeds, the shadow
// engine's overlay, and the calls that build, draw and free volumes and
// darken the pixels they mark.
#pragma once

#include <cstdint>

#include <d3d8.h>

#include "KX_Export.h"
#include "KX_Math.h"
#include "KX_Object.h"

struct KX_Entity;
struct CHR_CharacterEntity;
struct KXBSP_Entity;

// Volume flags; the world passes its own or-ed with 25 or 26.
enum : uint32_t {
  KXSE_STATIC = 1,      // kept in a write-only device vertex buffer
  KXSE_DYNAMIC = 2,     // kept in system memory
  KXSE_ALL_EDGES = 4,   // every edge of a lit triangle gets a side quad
  KXSE_CULL = 8,        // parts wholly outside the view are not drawn
  KXSE_FAR_CAP = 16,    // the far cap is emitted too
};

// Light modes.
enum : int32_t {
  KXSE_POINT_LIGHT = 0,        // the light argument is a position
  KXSE_DIRECTIONAL_LIGHT = 1,  // the light argument is a direction
};

// An adjacency neighbour that does not exist.
inline constexpr uint16_t KXSE_NO_NEIGHBOUR = 0xFFFF;

// One part of a volume: one device buffer of the source (BSP: the level).
struct KXSE_SegmentVolume {
  float* Vertices;  // triangle list of positions, room for 8 per source index; null for device parts
  IDirect3DVertexBuffer8* VertexBuffer;  // D3DFVF_XYZ, stride 12 (static and BSP parts)
  IDirect3DIndexBuffer8* IndexBuffer;    // BSP parts: 8 indices per BSP index
  // Per source triangle: neighbours across edges 0-1, 1-2, 2-0 and the lit flag.
  uint16_t* Adjacency;
  int32_t VertexCount;    // vertices emitted (BSP: twice the level's)
  int32_t TriangleCount;  // triangles to draw
  KX_Matrix DrawMatrix;   // the device world transform when drawn
  KX_Matrix CullMatrix;   // the same matrix, for the view test
  KX_BoundingBox Box;     // extents and corners of what was emitted (KXSE_CULL)
};

// Embedded in its owner, who zeroes it; the field order is the one every
// owner shares.
struct KXSE_Volume {
  KXSE_SegmentVolume* Parts;  // one per device buffer of the source (BSP: one); owned
  int32_t PartCount;
  int32_t BSPIndexCount;            // BSP volumes: index count of the level's faces
  KX_Entity* Entity;                // source entity; null for animated characters
  CHR_CharacterEntity* Character;   // source character (animated characters only)
  KXBSP_Entity* BSPEntity;          // source BSP entity
  uint32_t Flags;
  float Extrusion;  // point light: distance factor; directional: push length
};

// The shadow engine's state.
struct KX_ShadowEngine_GlobalsRecord {
  int32_t LightMode;         // KXSE_POINT_LIGHT or KXSE_DIRECTIONAL_LIGHT
  KX_Object* OverlaySprite;  // the one-quad sprite drawn over the screen; null: no overlay
  KX_Entity* OverlayEntity;  // "shadow_overlay"
  int32_t OverlayMaterial;   // index of the material "overlay sprite"
};

KX_API KX_ShadowEngine_GlobalsRecord KX_ShadowEngine_Globals;
// Volumes that hold parts: up when an initialise call gives a volume parts,
// down when KXSE_FreeVolume frees them. The world frame skips the shadow
// passes while it is 0.
KX_API int32_t KXSE_VolumeCount;

// Light mode 0 and the overlay: material "overlay sprite", its sprite and
// entity. A material that cannot be added leaves the overlay unset.
KX_API void KXSE_Initialize(void);
// Frees the overlay entity and sprite.
KX_API void KXSE_Close(void);
KX_API void KXSE_SetLightMode(int32_t mode);
// The overlay material's colour and alpha, 0-255 each.
KX_API void KXSE_SetShadowColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a);

// True when the chosen device can have an 8-bit stencil buffer (D24S8 or
// D24X4S4) in the display mode the game will use.
KX_API int32_t KXSE_ValidateStencilBuffer(void);

// Finds the adjacency of an entity volume: one part per device buffer of
// the entity's object. Nothing when the object has no device buffers.
KX_API void KXSE_InitializeEntityVolume(KXSE_Volume* volume, KX_Entity* entity, uint32_t flags, float extrusion);
// By the animation kind of the character's type: kinds 0, 1 and 3 an entity
// volume of its first mesh entity; kind 2 (morphed) a system-memory volume
// rebuilt from the current pose.
KX_API void KXSE_InitializeCharacterVolume(KXSE_Volume* volume, CHR_CharacterEntity* character, uint32_t flags,
                                           float extrusion);
// One part over the whole level; none (logged) when the doubled vertex count
// does not fit the index width.
KX_API void KXSE_InitializeBSPVolume(KXSE_Volume* volume, KXBSP_Entity* entity, uint32_t flags, float extrusion);
// Rebuilds the volume for the light at (x, y, z): a position for a point
// light, a direction for a directional one.
KX_API void KXSE_BuildVolume(KXSE_Volume* volume, float x, float y, float z);
// Releases what the volume's parts hold and the part array.
KX_API void KXSE_FreeVolume(KXSE_Volume* volume);

// Draws every part of the volume that may be in view.
KX_API void KXSE_RenderShadowVolume(KXSE_Volume* volume);
// Counts the volumes the callback draws into the stencil buffer (depth-fail:
// back faces up, then front faces down).
KX_API void KXSE_RenderVolumes(void (*drawVolumes)(void));
// Darkens every pixel whose stencil count is not zero with the overlay.
KX_API void KXSE_DrawShadow(void);
