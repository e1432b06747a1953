// Bounding volumes of segments and objects, coarse overlap tests and vertex
// morphing.
#pragma once

#include <cstdint>

#include "KX_Export.h"

struct KX_BoundingBox;
struct KX_Segment;
struct KX_Object;
struct KX_Entity;
struct KX_Vertex;

// The largest distance from the box centre to one of its faces.
KX_API float KX_CalcBoundingBoxRadius(KX_BoundingBox* box);
// The box of the segment's vertices; nothing without vertices.
KX_API void KX_SegmentCalcBoundingBox(KX_Segment* segment);
// Every segment's box, then the object box over them; nothing without segments.
KX_API void KX_ObjectCalcBoundingBox(KX_Object* object);

// Overlap tests of cubes of the radii: 1 for overlap (equality counts), else 0.
KX_API int32_t KX_SegmentCollideRadius(KX_Segment* a, KX_Segment* b);
KX_API int32_t KX_EntityCollideRadius(KX_Entity* a, KX_Entity* b);
KX_API int32_t KX_SphereInEntity(KX_Entity* entity, float x, float y, float z, float radius);

// out positions = a (1 - t) + b t; nothing else of out changes.
KX_API void KX_Morph(KX_Vertex* a, KX_Vertex* b, KX_Vertex* out, int32_t count, float t);
// As KX_Morph, and the normals blended and truncated (not renormalised).
KX_API void KX_MorphWithNormals(KX_Vertex* a, KX_Vertex* b, KX_Vertex* out, int32_t count, float t);
