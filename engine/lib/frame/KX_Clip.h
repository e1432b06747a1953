// View-volume clipping of the software path and the pre-transformed device
// vertices every immediate and stored draw is made of.
#pragma once

#include <cstdint>

#include "KX_Export.h"
#include "KX_FrameRecords.h"

// --- Clipping (plane: the next plane bit to test, 0x40 from outside: the
// software clip plane, then near, right, left, above, below and far) ---

// Clips a triangle against the planes from plane down, then draws the
// pieces facing the viewer or stores them when the method is translucent.
KX_API void KX_ClipAndRenderTri(KX_TransformedVertex* a, KX_TransformedVertex* b, KX_TransformedVertex* c,
                                int32_t plane);
KX_API void KX_ClipAndRenderTriStaged(KX_StagedVertex* a, KX_StagedVertex* b, KX_StagedVertex* c, int32_t plane);
KX_API void KX_ClipAndRenderTriStagedPass(KX_StagedVertex* a, KX_StagedVertex* b, KX_StagedVertex* c,
                                          int32_t plane, int32_t pass);
// Clips and draws a line; lines are never culled or stored.
KX_API void KX_ClipAndRenderLine(KX_TransformedVertex* a, KX_TransformedVertex* b, int32_t plane);
// Draws the edges the current face's flags select, when some clipped piece
// of the triangle faces the viewer.
KX_API void KX_ClipAndRenderWire(KX_TransformedVertex* a, KX_TransformedVertex* b, KX_TransformedVertex* c,
                                 int32_t plane);
// Clips like KX_ClipAndRenderTri without drawing; the result is 1 when the
// last finished piece faces the viewer, else 0.
KX_API int32_t KX_ClipTriVisible(KX_TransformedVertex* a, KX_TransformedVertex* b, KX_TransformedVertex* c,
                                 int32_t plane);
// Project a vertex made by clipping to the screen (outcode 0, 1/z anew).
KX_API void KX_ClipProjectD3D(KX_TransformedVertex* out, const KX_TransformedVertex* in);
KX_API void KX_ClipProjectStagedD3D(KX_StagedVertex* out, const KX_StagedVertex* in);
// The vertex where the edge from inside to outside crosses the plane.
KX_API void KX_ClipEdge(int32_t plane, const KX_TransformedVertex* inside, const KX_TransformedVertex* outside,
                        KX_TransformedVertex* out);
KX_API void KX_ClipEdgeStaged(int32_t plane, const KX_StagedVertex* inside, const KX_StagedVertex* outside,
                              KX_StagedVertex* out);
// out = a x weights[1] + b x weights[0] over the position, colour and
// texture-coordinate words of a clip vertex; the other words of out are left
// alone. Returns weights.
KX_API float* KX_IntersectClip_FPU(float* weights, const KX_TransformedVertex* a,
                                   const KX_TransformedVertex* b, KX_TransformedVertex* out);

// --- Device vertices ---

// Fills the three single-texture device vertices; the caller draws them.
KX_API void KXGFX_LoadTriangle(const KX_TransformedVertex* a, const KX_TransformedVertex* b,
                               const KX_TransformedVertex* c);
// Multi-texture vertices from clip vertices and the current stage
// coordinates, drawn as one triangle.
KX_API void KXGFX_LoadTriangleStaged(const KX_TransformedVertex* a, const KX_TransformedVertex* b,
                                     const KX_TransformedVertex* c);
// The same from staged vertices.
KX_API void KXGFX_LoadTriangleStored(const KX_StagedVertex* a, const KX_StagedVertex* b, const KX_StagedVertex* c);
// One texture stage per pass, drawn as one single-texture triangle.
KX_API void KXGFX_LoadTriangleStagedPass(const KX_TransformedVertex* a, const KX_TransformedVertex* b,
                                         const KX_TransformedVertex* c, int32_t pass);
KX_API void KXGFX_LoadTriangleStoredPass(const KX_StagedVertex* a, const KX_StagedVertex* b,
                                         const KX_StagedVertex* c, int32_t pass);
// Writes the device vertex's specular word from the fog range at depth z.
KX_API void KX_AddFogVertex(void* deviceVertex, float z);
