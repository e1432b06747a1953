// The frame's element queue: faces of transformed segments are lit, clipped,
// culled and drawn at once or kept in the triangle store, which is drawn
// sorted back to front at the alpha pass and at the end of the frame.
#pragma once

#include <cstdint>

#include "KX_Export.h"
#include "KX_FrameRecords.h"

struct KX_Face;
struct KX_Vertex;
struct KX_Entity;
struct KX_Segment;

// Opens a frame: counters and store emptied, state cache and streams 0-7
// cleared, the device scene begun once detection has completed.
KX_API void KX_NewFrame(void);
// Queues count consecutive faces. vertices is the segment's vertex array
// (read for the progressive mesh only); the third argument is not read.
KX_API void KX_AddElement(KX_Face* faces, KX_Vertex* vertices, KX_TransformedVertex* transformed, int32_t count);
// Grows every array of the triangle store by 100 entries, keeping what it
// holds; false when memory is exhausted (the store is kept as it was).
KX_API int32_t KX_ExpandPolys(void);
// Draws the store now, sorted, and empties it; the scene stays open.
KX_API void KX_RenderAlphaPolys(void);
// Draws the store, sorted, and ends the scene.
KX_API void KX_RenderFrame(void);
// Fill the sorted index list for the first count stored triangles from their
// keys, largest first, equal keys in storing order (16-bit or 32-bit keys).
KX_API void KX_RadixSort16(int32_t count);
KX_API void KX_RadixSort(int32_t count);
// Fills the sorted index list for an arbitrary key array, largest first.
KX_API void KX_QuickSort(int32_t* keys, int32_t count);
KX_API int32_t KX_StatElementsDrawn(void);
// Always 0.
KX_API int32_t KX_StatScansDrawn(void);
KX_API int32_t KX_StatPixelsDrawn(void);
// Queues one segment of an entity when the transform found it visible.
KX_API void KX_RenderSegment(KX_Entity* entity, KX_Segment* segment);
// Queues every segment of a shown entity.
KX_API void KX_RenderEntity(KX_Entity* entity);
// The vertex a progressive-mesh vertex collapses into at the limit; 0 for a
// limit below 1.
KX_API int32_t KX_MapProgressiveVertex(int32_t vertex, int32_t limit, int32_t mode);
