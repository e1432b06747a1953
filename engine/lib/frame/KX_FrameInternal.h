// Inside the frame queue: the store's array roles, keys, appending, and the
// device vertices the submission fills and draws.
#pragma once

#include <cstdint>

#include <d3d8.h>

#include "KX_FrameRecords.h"

// The progressive mesh's current vertex limit: the vertices the transform
// last handled in the segment being queued.
extern int32_t KX_ActiveVertexCount;

// The roles of KX_Globals.SortArrays.
enum : int { kKX_SortKeys = 0, kKX_SortedList = 1, kKX_RadixScratchA = 2, kKX_RadixScratchB = 3 };

// The pre-transformed vertex format with one coordinate set, and its size.
constexpr DWORD kKX_ClipVertexFormat = 0x1C4;
constexpr UINT kKX_ClipVertexStride = 32;
// The first clipping plane: the software clip plane, then the near plane.
constexpr int32_t kKX_FirstPlane = 0x40;
// Outcode bit of a vertex made by clipping, not projected yet.
constexpr uint16_t kKX_OutMade = 0x80;

// Whether a triangle of these three screen positions is culled for the
// current material (two-sided materials never are).
bool KX_IsCulled(const KX_TransformedVertex* a, const KX_TransformedVertex* b, const KX_TransformedVertex* c);
// The store key of a triangle by the polygon sort mode; false when the mode
// writes none.
bool KX_SortKey(float z0, float z1, float z2, int32_t* key);
// Appends a triangle (single-texture corners fill the clip-vertex words only)
// with the current material and stage count; a store that cannot grow drops
// it.
void KX_StoreTriangle(const KX_TransformedVertex* a, const KX_TransformedVertex* b, const KX_TransformedVertex* c,
                      bool hasKey, int32_t key);
void KX_StoreStagedTriangle(const KX_StagedVertex* a, const KX_StagedVertex* b, const KX_StagedVertex* c,
                            bool hasKey, int32_t key);
// Draws what KXGFX_LoadTriangle filled: one triangle, or one line from the
// first two vertices.
HRESULT KX_DrawLoadedTriangle(void);
HRESULT KX_DrawLoadedLine(void);
// The three device vertices last drawn with sets coordinate sets (1-8), as
// packed words: x, y, depth, reciprocal w, diffuse, specular, then the sets.
const float* KX_LastDeviceVertices(int32_t sets);

// The most faces whose pass draws are held back at once.
constexpr int32_t kKX_MaxHeldTriangles = 64;
// While hold is on, the one-set pass draws of KXGFX_LoadTriangleStagedPass
// (passes 1 and 2) are kept, in order, instead of drawn; a full list draws
// as usual.
void KX_HoldPassDraws(bool hold);
// The triangles held for the pass (1 or 2).
int32_t KX_HeldPassTriangles(int32_t pass);
// Draws the pass's held triangles in one draw with the device's current
// states and empties the list; D3D_OK when it held none.
HRESULT KX_DrawHeldPass(int32_t pass);

// Whether the current face (method context pointed at it, states to be set)
// may join a run of two-pass faces: two passes of a member whose states
// follow from the material and the pass, drawn with extra coordinate sets.
bool KX_CanRunPasses(void);
// For a face that KX_CanRunPasses allows, just before its passes: true when
// its pass draws are to be held (KX_HoldPassDraws) with the run's; false
// when it starts a new run and is drawn at once. A face whose pixels may
// overlap a held face's first draws the held ones.
bool KX_HoldPassesOfFace(KX_TransformedVertex* const (&drawn)[3]);
// Draws the held faces and ends the run. Called before anything else may
// change device states or draw: another face's method, and the end of the
// queued faces.
void KX_FlushPassRun(void);
