// Segment and vertex transforms: the per-vertex record the software
// transform fills and the rendering methods colour, and the transforms.
#pragma once

#include <cstdint>

#include "KX_Export.h"

struct KX_Vertex;
struct KX_Entity;
struct KX_Segment;

// Fifteen 32-bit words; the clipper interpolates them by position, so the
// order and widths are fixed.
struct KX_TransformedVertex {
  float ScreenX;       // written only when Outcode is 0
  float ScreenY;
  float ViewZ;         // view-space depth
  float LitColor[3];   // red, green, blue, 0-255
  uint16_t LitMaterial;  // material the colour was computed for; 0xFBFF after a transform
  uint16_t Outcode;    // clip outcode
  float LitAlpha;      // 0-255
  float InvZ;          // 1 / ViewZ
  float ProjU;         // texture coordinates (or the second projection)
  float ProjV;
  float Rhw;           // copy of InvZ
  float ViewX;
  uint32_t Reserved;   // carried along, never interpolated
  float ViewY;
};
static_assert(sizeof(KX_TransformedVertex) == 60, "KX_TransformedVertex is fifteen words");

// Outcode bits. The view matrix folds field of view and aspect into x and y,
// so the side planes are x = +-z and y = +-z.
enum : uint16_t {
  KX_OUT_FAR = 1,
  KX_OUT_BELOW = 2,   // y < -z
  KX_OUT_ABOVE = 4,   // y > z
  KX_OUT_LEFT = 8,    // x < -z
  KX_OUT_RIGHT = 16,  // x > z
  KX_OUT_NEAR = 32,   // in front of the near plane
  KX_OUT_USER = 64,   // on the far side of the software clip plane
};

// LitMaterial after a transform: no material's colour is current.
enum : uint16_t { KX_LIT_NONE = 0xFBFF };

// The clip plane (a, b, c, d) in world space that the software path cuts
// what it transforms against, keeping the points where ax + by + cz + d >= 0,
// as the device does with its own clip planes (which never see the software
// path's transformed vertices); taken into view space through the current
// view matrix. Null switches it off.
KX_API void KX_SetSoftwareClipPlane(const float* plane);

// Sets InvZ and the outcode (never 32) from ViewX, ViewY, ViewZ.
KX_API void KX_ComputeVertexOutcode(KX_TransformedVertex* vertex, const float* farDistance);
// Transforms count vertices by the matrix into view space, outcodes and,
// where inside, the screen; clears and fills ClipOr.
KX_API void KX_TransformVertexList(KX_Vertex* vertices, KX_TransformedVertex* out, int32_t count,
                                   const float* matrix);
// Transforms count points (three floats each) into view space with their
// outcodes (32 added in front of the near plane).
KX_API void KX_TransformBoundingBox(const float* points, float* out, int32_t* outcodes, int32_t count,
                                    const float* matrix);
// The per-frame transform of a mesh segment and of its siblings and children.
KX_API void KX_TransformSegment(KX_Entity* entity, KX_Segment* segment, const float* parent,
                                const float* entityRotation, const float* view);
// The per-frame transform of a sprite segment (flag 0x100).
KX_API void KX_TransformSprite(KX_Entity* entity, KX_Segment* segment, const float* parent,
                               const float* entityRotation, const float* view);
