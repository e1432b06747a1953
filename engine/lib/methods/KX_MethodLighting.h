// The procedures the rendering methods share: software lighting of a vertex
// and of a face, the fog fade of a vertex's alpha, and the copy of the
// current vertices with their stage coordinates.
#pragma once

#include <cstdint>

#include "KX_Export.h"

struct KX_Vertex;
struct KX_Face;
struct KX_TransformedVertex;

// Lights one corner for MethodMaterial with the scene lights into
// MethodLitColor (each channel 1-255). Reads MethodFrontLightOnly. Returns 0.
KX_API int32_t KX_CalcVertexLighting(KX_Vertex* source, KX_TransformedVertex* drawn);
// Lights a whole face once into MethodLitColor; distances are measured from
// the first current vertex.
KX_API void KX_CalcFlatLighting(KX_Face* face);
// Fade the alpha of current vertex 0, 1 or 2 by its fog factor; 1 when the
// vertex lies beyond the fog start (its alpha changed), else 0.
KX_API int32_t KX_FogMethodVertex0(void);
KX_API int32_t KX_FogMethodVertex1(void);
KX_API int32_t KX_FogMethodVertex2(void);
// Fills MethodVertexCopies from the current vertices and the face's extra
// texture-coordinate sets.
KX_API void KX_CopyMethodVertices(void);
