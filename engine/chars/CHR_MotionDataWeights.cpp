// Weight files: for each mesh segment, each vertex's bone influences (the
// vertex in the bone's frame and its weight), which skin a skeleton layer.
#include "CHR_CharacterInternal.h"
#include "CHR_MotionData.h"
#include "CHR_MotionDataInternal.h"
#include "KXLIB.h"
#include "KX_Log.h"
#include "KX_Memory.h"

namespace {

// Loads a weight file into a three-level tree of segments, vertices and bone influences, and frees
// such a tree again. CHR_ReadWeights opens the file and has ReadSegments walk it front to back,
// with ReadVertex filling the innermost level. Each level reads its count, checks it with Fits and
// only then allocates its array. A failure at any depth stops the read, and the caller gets null
// instead of a partial tree.
constexpr uint64_t kCountBytes = 4;
// A bone index of 4 bytes, an offset of three floats (12) and a weight of 4.
constexpr uint64_t kInfluenceBytes = 20;

template <class T>
T* AllocArray(uint32_t count) {
  // Sized in 64 bits because the product can pass 32: 0x20000000 records of 8 bytes make 2^32,
  // which would wrap to 0.
  const uint64_t bytes = uint64_t(count) * sizeof(T);
  if (bytes > UINT32_MAX) return nullptr;
  return static_cast<T*>(KX_malloc(uint32_t(bytes)));
}

bool ReadVertex(CHR_DataReader& in, CHR_WeightVertex& vertex) {
  const uint32_t n = in.U32();
  if (!in.Fits(n, kInfluenceBytes)) return false;
  vertex.Influences = AllocArray<CHR_BoneInfluence>(n);
  if (!vertex.Influences) return false;
  vertex.NumInfluences = CHR_Count(n);
  for (int32_t i = 0; i < vertex.NumInfluences; ++i) {
    CHR_BoneInfluence& b = vertex.Influences[i];
    b.Bone = in.I32();
    in.Floats(b.Offset, 3);
    b.Weight = in.F32();
  }
  // The reads in the loop aren't tested one by one; this single check answers for them all.
  return in.Ok();
}

bool ReadSegments(CHR_DataReader& in, CHR_WeightData& data) {
  const uint32_t segments = in.U32();
  if (!in.Fits(segments, kCountBytes)) return false;
  data.Segments = AllocArray<CHR_WeightSegment>(segments);
  if (!data.Segments) return false;
  data.NumSegments = CHR_Count(segments);
  for (int32_t s = 0; s < data.NumSegments; ++s) {
    CHR_WeightSegment& segment = data.Segments[s];
    const uint32_t vertices = in.U32();
    // Four bytes, its own influence count, is the least a vertex can take; ReadVertex checks the
    // influences themselves.
    if (!in.Fits(vertices, kCountBytes)) return false;
    segment.Vertices = AllocArray<CHR_WeightVertex>(vertices);
    if (!segment.Vertices) return false;
    segment.NumVertices = CHR_Count(vertices);
    for (int32_t v = 0; v < segment.NumVertices; ++v)
      if (!ReadVertex(in, segment.Vertices[v])) return false;
  }
  return in.Ok();
}

}  // namespace

void CHR_FreeWeights(CHR_WeightData* weights) {
  if (!weights) return;
  for (int32_t s = 0; s < weights->NumSegments && weights->Segments; ++s) {
    CHR_WeightSegment& segment = weights->Segments[s];
    for (int32_t v = 0; v < segment.NumVertices && segment.Vertices; ++v)
      if (segment.Vertices[v].Influences) KX_free(segment.Vertices[v].Influences);
    // Inner arrays go first, because their pointers are stored in the array freed here.
    if (segment.Vertices) KX_free(segment.Vertices);
  }
  if (weights->Segments) KX_free(weights->Segments);
  KX_free(weights);
}

CHR_WeightData* CHR_ReadWeights(const char* fileName) {
  KXLIB_File* file = fileName ? KXLIB_fopen(fileName) : nullptr;
  if (!file) {
    KX_FatalError("Cannot open file", fileName ? fileName : " ");
    return nullptr;
  }
  CHR_DataReader in(file);
  auto* weights = static_cast<CHR_WeightData*>(KX_malloc(sizeof(CHR_WeightData)));
  // When the record can't be allocated, nothing is read and CHR_FreeWeights below gets null, which
  // it accepts.
  const bool read = weights && ReadSegments(in, *weights);
  KXLIB_fclose(file);
  if (!read) {
    KX_LOG("Weight file %s not loaded: broken, truncated or too large", fileName);
    CHR_FreeWeights(weights);
    return nullptr;
  }
  return weights;
}
