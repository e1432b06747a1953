// Motion trails: the fading ribbon a weapon draws. Each animation step of a
// character whose trail is on adds one quad from a fixed table; quads fade
// and are queued as frame elements with one shared material ("trailmat")
// drawn by rendering method 100.
#pragma once

#include <cstdint>

#include "KX_Export.h"
#include "KX_Material.h"
#include "KX_Object.h"
#include "KX_Transform.h"

struct CHR_CharacterEntity;

inline constexpr int32_t CHR_TRAIL_METHOD = 100;

struct CHR_Trail {
  int32_t InUse;                        // 1 while the quad is shown
  // 0, 1: the previous first and second points; 2, 3: the current ones.
  KX_Vertex Corners[4];
  KX_TransformedVertex Transformed[4];
  KX_Face Faces[2];                     // (0, 1, 2) and (1, 3, 2)
  int32_t Alpha;                        // 255 at the start
};

KX_API KX_Material CHR_TrailMaterial;
KX_API int32_t CHR_TrailMaterialNumber;

// The table and its count (read by tests; the host only calls the functions).
struct CHR_TrailTable {
  CHR_Trail* Trails;
  int32_t Count;
};
KX_API CHR_TrailTable CHR_Trails;

// Allocates count trails, registers method 100 and adds the trail material.
KX_API void CHR_InitializeTrailLists(int32_t count);
// Fades every quad in use and queues it (inside a frame).
KX_API void CHR_DrawTrails(int32_t elapsed);
// Frees the table; the material stays in the material table.
KX_API void CHR_FreeTrails(void);
// The trail rendering method (slot 100).
KX_API void CHR_TrailMethod(void);

// Inside the characters code: a trail event that turns the trail on, and
// every animation step while it is on.
void CHR_StartTrail(CHR_CharacterEntity* entity, int32_t layer);
void CHR_UpdateTrail(CHR_CharacterEntity* entity);
