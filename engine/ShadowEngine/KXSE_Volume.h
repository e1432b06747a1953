// Stencil shadow volumes: the volume record an owner embeds, and the calls
// that build, draw and free it.
#pragma once

#include <cstdint>

#include "KX_Export.h"

struct KX_Entity;
struct CHR_CharacterEntity;
struct KXBSP_Entity;
struct KXSE_SegmentVolume;

// Volume flags; the world passes its own or-ed with 25 or 26.
enum : uint32_t {
  KXSE_STATIC = 1,      // kept in a write-only device vertex buffer
  KXSE_DYNAMIC = 2,     // kept in system memory
  KXSE_ALL_EDGES = 4,   // every edge of a lit triangle gets a side quad
  KXSE_CULL = 8,        // parts wholly outside the view are not drawn
  KXSE_FAR_CAP = 16,    // the far cap is emitted too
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

// True when the chosen device can have an 8-bit stencil buffer.
KX_API int32_t KXSE_ValidateStencilBuffer(void);
KX_API void KXSE_InitializeEntityVolume(KXSE_Volume* volume, KX_Entity* entity, uint32_t flags, float extrusion);
KX_API void KXSE_InitializeCharacterVolume(KXSE_Volume* volume, CHR_CharacterEntity* character, uint32_t flags,
                                           float extrusion);
KX_API void KXSE_InitializeBSPVolume(KXSE_Volume* volume, KXBSP_Entity* entity, uint32_t flags, float extrusion);
// Rebuilds the volume for the light at (x, y, z).
KX_API void KXSE_BuildVolume(KXSE_Volume* volume, float x, float y, float z);
// Releases what the volume's parts hold and the part array.
KX_API void KXSE_FreeVolume(KXSE_Volume* volume);
