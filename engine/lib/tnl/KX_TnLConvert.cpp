// Conversion of a model's segments into transform-and-light records: faces
// sorted by material, each material run a batch, corners merged into shared
// vertices and written into device buffers below the 16-bit index limit.
#include <algorithm>
#include <bit>
#include <cstring>
#include <numeric>
#include <unordered_map>
#include <utility>
#include <vector>

#include "KX_FVF.h"
#include "KX_Globals.h"
#include "KX_Log.h"
#include "KX_LogInternal.h"
#include "KX_Material.h"
#include "KX_Memory.h"
#include "KX_Object.h"
#include "KX_TnL.h"
#include "KX_TnLInternal.h"
#include "KX_VertexBuffer.h"
#include "KX_VertexShader.h"

namespace {

constexpr int32_t kCloseAt = KX_TNL_BUFFER_LIMIT - 3;
constexpr int32_t kMaxExtraSets = 7;
constexpr int32_t kFloatsPerSetFace = 6;  // u of corners 1-3, then v
constexpr float kNormalScale = 1.0f / KX_NORMAL_UNIT;
constexpr uint32_t kDefaultFormat = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE;
constexpr uint32_t kDefaultStride = 28;
constexpr uint32_t kTexPairBytes = 8;

// The conversion's work state, alive while one segment is converted.
struct TnLWork {
  std::vector<KX_WorkVertex> Vertices;
  int32_t VertexCount = 0;
  std::vector<uint16_t> Indices;
  int32_t IndexCount = 0;
  int32_t SetCount = 1;  // texture-coordinate sets: extra sets + 1
  const KX_Material* Material = nullptr;
  // Find-or-add by exact equality: vertices of one hash, newest first.
  std::unordered_map<uint64_t, int32_t> Newest;
  std::vector<int32_t> OlderSameHash;
  // Format and stride of each shader's format text met so far, so a text is
  // parsed once however many batches and buffers use it. Filled only while
  // a conversion runs (LayoutsValid), for one object or one segment: the
  // shader records stay as they are meanwhile.
  std::unordered_map<const KX_VertexShader*, std::pair<uint32_t, uint32_t>> Layouts;
  bool LayoutsValid = false;
};

TnLWork& Conversion() {
  static TnLWork work;
  return work;
}

// Keeps the layouts for the life of the outermost conversion.
class LayoutScope {
 public:
  LayoutScope() : outer_(!Conversion().LayoutsValid) { Conversion().LayoutsValid = true; }
  ~LayoutScope() {
    if (!outer_) return;
    Conversion().LayoutsValid = false;
    Conversion().Layouts.clear();
  }
  LayoutScope(const LayoutScope&) = delete;
  LayoutScope& operator=(const LayoutScope&) = delete;

 private:
  bool outer_;
};

void ResetWorkCounts() {
  TnLWork& w = Conversion();
  w.VertexCount = 0;
  w.IndexCount = 0;
  w.Newest.clear();
}

int32_t ExtraSetCount(const KX_Segment* segment) {
  int32_t n = std::clamp(segment->NumUVSets, 0, kMaxExtraSets);
  for (int32_t k = 0; k < n; ++k)
    if (!segment->UVSets[k]) n = k;
  return n;
}

// The key floats of a vertex: +0 and -0 hash alike since they compare equal.
uint64_t HashKey(const KX_WorkVertex& v, int32_t sets) {
  uint64_t h = 1469598103934665603ull;
  auto mix = [&h](float f) {
    const uint32_t bits = f == 0.0f ? 0u : std::bit_cast<uint32_t>(f);
    h = (h ^ bits) * 1099511628211ull;
  };
  for (float p : v.Position) mix(p);
  for (int32_t k = 0; k < sets; ++k) {
    mix(v.U[k]);
    mix(v.V[k]);
  }
  return h;
}

bool SameKey(const KX_WorkVertex& a, const KX_WorkVertex& b, int32_t sets) {
  if (a.Position[0] != b.Position[0] || a.Position[1] != b.Position[1] || a.Position[2] != b.Position[2])
    return false;
  for (int32_t k = 0; k < sets; ++k)
    if (a.U[k] != b.U[k] || a.V[k] != b.V[k]) return false;
  return true;
}

// The work vertex of one corner; false when the corner is not a vertex of
// the segment.
bool BuildCorner(const KX_Segment* segment, int32_t faceIndex, int32_t corner, KX_WorkVertex& out) {
  const KX_Face& face = segment->Faces[faceIndex];
  const KX_Vertex* vertex = face.Corners[corner];
  if (!vertex || !segment->Vertices || vertex < segment->Vertices || vertex >= segment->Vertices + segment->NumVertices)
    return false;
  out = KX_WorkVertex{};
  std::memcpy(out.Position, vertex->Position, sizeof out.Position);
  for (int i = 0; i < 3; ++i) out.Normal[i] = float(vertex->Normal[i]) * kNormalScale;
  const uint32_t shade = face.Shade[corner].Color;
  out.Color = 0xFF000000u | ((shade & 0xFF) << 16) | (shade & 0xFF00) | ((shade >> 16) & 0xFF);
  out.U[0] = face.U[corner];
  out.V[0] = face.V[corner];
  const TnLWork& w = Conversion();
  for (int32_t k = 1; k < w.SetCount; ++k) {
    const float* set = segment->UVSets[k - 1] + faceIndex * kFloatsPerSetFace;
    out.U[k] = set[corner];
    out.V[k] = set[3 + corner];
  }
  out.Source = uint32_t(vertex - segment->Vertices);
  return true;
}

void LogSkippedFace(const KX_Segment* segment, int32_t face) {
  KX_LOG("TnL conversion: face %i of segment %s has a corner outside the segment; skipped", face,
         segment->Name ? segment->Name : "");
}

// Writes size bytes at offset when they fit inside the vertex.
void Put(uint8_t* vertex, uint32_t stride, uint32_t offset, const void* data, uint32_t size) {
  if (offset + size <= stride) std::memcpy(vertex + offset, data, size);
}

uint32_t PositionBytes(uint32_t format) {
  const uint32_t type = format & D3DFVF_POSITION_MASK;
  if (type == D3DFVF_XYZRHW) return 16;
  if (type >= D3DFVF_XYZB1) return 12 + 4 * ((type - D3DFVF_XYZRHW) / 2);
  return 12;
}

void WriteVertex(uint8_t* dst, uint32_t format, uint32_t stride, const KX_WorkVertex& v, int32_t sets) {
  uint32_t offset = 0;
  Put(dst, stride, offset, v.Position, 12);
  offset += PositionBytes(format);
  if (format & D3DFVF_NORMAL) {
    Put(dst, stride, offset, v.Normal, 12);
    offset += 12;
  }
  if (format & D3DFVF_PSIZE) offset += 4;
  if (format & D3DFVF_DIFFUSE) {
    Put(dst, stride, offset, &v.Color, 4);
    offset += 4;
  }
  if (format & D3DFVF_SPECULAR) offset += 4;
  const int32_t t = std::min(int32_t((format & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT), sets);
  for (int32_t k = 0; k < t; ++k) {
    Put(dst, stride, offset, &v.U[k], 4);
    Put(dst, stride, offset + 4, &v.V[k], 4);
    offset += kTexPairBytes;
  }
}

// Format and stride of a batch: the shader's keyword text, else the default
// vertex with every coordinate set.
uint32_t BatchLayout(const KX_Material* material, int32_t sets, uint32_t* stride) {
  const KX_VertexShader* shader = material ? material->VertexShader : nullptr;
  if (!shader || (shader->FormatText && !shader->FormatText[0])) {
    *stride = kDefaultStride + kTexPairBytes * uint32_t(sets);
    return kDefaultFormat + 0x100u * uint32_t(sets);
  }
  TnLWork& w = Conversion();
  if (!w.LayoutsValid) return KX_ParseFVF(shader->FormatText, stride);
  auto [known, added] = w.Layouts.try_emplace(shader);
  if (added) known->second.first = KX_ParseFVF(shader->FormatText, &known->second.second);
  *stride = known->second.second;
  return known->second.first;
}

// Closes the current buffer into a record and adds it to the running totals.
void CloseBuffer(KX_D3DSegmentBuffer* record, KX_MaterialBatch* batch) {
  KX_BuildTnLBuffer(record, batch);
  TnLWork& w = Conversion();
  record->NumTriangles += w.IndexCount / 3;
  record->NumVertices += w.VertexCount;
  ResetWorkCounts();
}

void WriteIndices(IDirect3DIndexBuffer8* buffer, const uint16_t* indices, int32_t count) {
  const bool wide = KX_Settings.Index32 != 0;
  void* data = KX_LockIndexBuffer(buffer, uint32_t(count) * (wide ? 4u : 2u));
  if (!data) return;  // logged by the lock; the buffer stays as created
  if (wide) {
    auto* out = static_cast<uint32_t*>(data);
    for (int32_t i = 0; i < count; ++i) out[i] = indices[i];
  } else {
    std::memcpy(data, indices, size_t(count) * 2);
  }
  KX_UnlockIndexBuffer(buffer);
}

// Merging batches close at the limit and at their end; a batch of the fast
// variant is one buffer as large as the segment's vertex array.
void ConvertBatches(KX_Segment* segment, KX_D3DSegmentBuffer* record, bool fast) {
  const LayoutScope layouts;
  KX_SortMaterials(segment);
  const int32_t n = segment->NumFaces;
  record->BatchCount = n > 0 ? KX_CountMaterialRuns(segment) : 0;
  record->Batches = record->BatchCount
                        ? static_cast<KX_MaterialBatch*>(KX_malloc(sizeof(KX_MaterialBatch) * record->BatchCount))
                        : nullptr;
  record->NumVertices = 0;
  record->NumTriangles = 0;
  segment->Flags |= KX_SEGMENT_TNL;
  if (!record->Batches) return;
  TnLWork& w = Conversion();
  // Room for what the segment can add, no more: the fast variant's slots
  // are its vertex numbers, merging adds at most three a face and closes a
  // buffer before the limit. A level loads thousands of small segments, so
  // the full limit each time would be most of the load's work.
  const int64_t room = fast ? segment->NumVertices : std::min<int64_t>(KX_TNL_BUFFER_LIMIT, int64_t(n) * 3);
  w.Vertices.assign(size_t(std::max<int64_t>(room, 0)), KX_WorkVertex{});
  w.SetCount = ExtraSetCount(segment) + 1;
  ResetWorkCounts();
  int32_t first = 0;
  for (int32_t b = 0; b < record->BatchCount; ++b) {
    int32_t last = first;
    while (last + 1 < n && segment->Faces[last + 1].Material == segment->Faces[first].Material) ++last;
    KX_MaterialBatch& batch = record->Batches[b];
    batch.Material = segment->Faces[first].Material;
    batch.First = nullptr;
    w.Material = KX_TnLMaterial(batch.Material);
    w.Indices.assign(size_t(last - first + 1) * 3, 0);
    if (fast) std::fill_n(w.Vertices.begin(), segment->NumVertices, KX_WorkVertex{});
    for (int32_t f = first; f <= last; ++f) {
      if (!(fast ? KX_AddFaceUnshared(segment, f) : KX_AddFaceShared(segment, f))) LogSkippedFace(segment, f);
      if (!fast && w.VertexCount >= kCloseAt) CloseBuffer(record, &batch);
    }
    if (fast && w.IndexCount > 0) w.VertexCount = segment->NumVertices;
    if (w.VertexCount > 0) CloseBuffer(record, &batch);
    w.Indices.clear();
    first = last + 1;
  }
  w.Vertices.clear();
  w.Vertices.shrink_to_fit();
  w.Newest.clear();
  w.OlderSameHash.clear();
}

}  // namespace

KX_Material* KX_TnLMaterial(uint32_t index) {
  const KX_GlobalsRecord& g = KX_Globals;
  return g.MaterialTable && index < uint32_t(std::max(g.MaterialCount, 0)) ? &g.MaterialTable[index] : nullptr;
}

bool KX_TnLShadersInSoftware(void) { return uint32_t(KX_Globals.VertexShaderVersion) < D3DVS_VERSION(1, 0); }

// Each gap's passes compare only faces gap apart and walk every chain r,
// r + gap, r + 2 gap, ... in order, swapping on a strictly greater material
// until a pass swaps nothing: a bubble sort of each chain, which leaves the
// chain in stable order. So every gap sorts its chains stably, here by one
// counting pass over the materials, and the faces move once, by the order
// all gaps give.
void KX_SortMaterials(KX_Segment* segment) {
  const int32_t n = segment->NumFaces;
  if (n < 2 || !segment->Faces) return;
  bool sorted = true;
  for (int32_t i = 1; i < n && sorted; ++i) sorted = segment->Faces[i - 1].Material <= segment->Faces[i].Material;
  if (sorted) return;  // no pass of any gap would swap

  // Materials as ranks among those present, so a counting pass costs the
  // faces and the segment's materials, not every possible material.
  const size_t size = static_cast<size_t>(n);
  std::vector<uint16_t> distinct(size);
  for (int32_t i = 0; i < n; ++i) distinct[size_t(i)] = segment->Faces[i].Material;
  std::sort(distinct.begin(), distinct.end());
  distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
  std::vector<int32_t> rank(size), order(size);
  for (int32_t i = 0; i < n; ++i) {
    rank[size_t(i)] = int32_t(std::lower_bound(distinct.begin(), distinct.end(), segment->Faces[i].Material) -
                              distinct.begin());
    order[size_t(i)] = i;
  }

  std::vector<int32_t> byRank(size), chainOf(size), count, newRank(size), newOrder(size);
  std::vector<int64_t> next;  // per chain: its next position, past n once the chain is full
  for (int32_t gap = n / 2;; gap /= 2) {
    // Positions by rank, and on equal ranks by position; then each chain's
    // positions, in order, take that chain's faces in this order.
    count.assign(distinct.size() + 1, 0);
    for (int32_t p = 0; p < n; ++p) ++count[size_t(rank[size_t(p)]) + 1];
    for (size_t r = 1; r < count.size(); ++r) count[r] += count[r - 1];
    for (int32_t p = 0; p < n; ++p) byRank[size_t(count[size_t(rank[size_t(p)])]++)] = p;
    for (int32_t p = 0, c = 0; p < n; ++p, c = c + 1 == gap ? 0 : c + 1) chainOf[size_t(p)] = c;
    next.resize(size_t(gap));
    std::iota(next.begin(), next.end(), 0);
    for (int32_t from : byRank) {
      int64_t& to = next[size_t(chainOf[size_t(from)])];
      newRank[size_t(to)] = rank[size_t(from)];
      newOrder[size_t(to)] = order[size_t(from)];
      to += gap;
    }
    rank.swap(newRank);
    order.swap(newOrder);
    if (gap <= 1) break;
  }

  const std::vector<KX_Face> faces(segment->Faces, segment->Faces + n);
  for (int32_t p = 0; p < n; ++p) segment->Faces[p] = faces[size_t(order[size_t(p)])];
  std::vector<float> set;
  for (int32_t k = 0; k < ExtraSetCount(segment); ++k) {
    float* uv = segment->UVSets[k];
    set.assign(uv, uv + size * kFloatsPerSetFace);
    for (int32_t p = 0; p < n; ++p)
      std::copy_n(set.begin() + ptrdiff_t(order[size_t(p)]) * kFloatsPerSetFace, kFloatsPerSetFace,
                  uv + ptrdiff_t(p) * kFloatsPerSetFace);
  }
}

int32_t KX_CountMaterialRuns(const KX_Segment* segment) {
  int32_t runs = 0;
  for (int32_t i = 0; i < segment->NumFaces; ++i)
    if (i == 0 || segment->Faces[i].Material != segment->Faces[i - 1].Material) ++runs;
  return runs;
}

int32_t KX_AddWorkVertex(const KX_WorkVertex& vertex) {
  TnLWork& w = Conversion();
  const uint64_t hash = HashKey(vertex, w.SetCount);
  auto found = w.Newest.find(hash);
  // Equal vertices are never added twice, so the one match is the first.
  for (int32_t i = found == w.Newest.end() ? -1 : found->second; i >= 0; i = w.OlderSameHash[size_t(i)])
    if (SameKey(w.Vertices[size_t(i)], vertex, w.SetCount)) return i;
  const int32_t index = w.VertexCount++;
  w.Vertices[size_t(index)] = vertex;
  if (w.OlderSameHash.size() <= size_t(index)) w.OlderSameHash.resize(size_t(index) + 1);
  w.OlderSameHash[size_t(index)] = found == w.Newest.end() ? -1 : found->second;
  w.Newest[hash] = index;
  return index;
}

bool KX_AddFaceShared(KX_Segment* segment, int32_t face) {
  KX_WorkVertex corners[3];
  for (int32_t c = 0; c < 3; ++c)
    if (!BuildCorner(segment, face, c, corners[c])) return false;
  TnLWork& w = Conversion();
  for (const KX_WorkVertex& corner : corners) w.Indices[size_t(w.IndexCount++)] = uint16_t(KX_AddWorkVertex(corner));
  return true;
}

void KX_BuildTnLBuffer(KX_D3DSegmentBuffer* record, KX_MaterialBatch* batch) {
  TnLWork& w = Conversion();
  const KX_Material* material = w.Material;
  uint32_t stride = 0;
  const uint32_t format = BatchLayout(material, w.SetCount, &stride);
  const int32_t software = material && material->VertexShaderName[0] && KX_TnLShadersInSoftware() ? 1 : 0;

  auto* buffer = static_cast<KX_TnLBuffer*>(KX_malloc(sizeof(KX_TnLBuffer)));
  auto* indexCopy = static_cast<uint16_t*>(KX_malloc(sizeof(uint16_t) * size_t(w.IndexCount)));
  auto* sources = static_cast<uint32_t*>(KX_malloc(sizeof(uint32_t) * size_t(w.VertexCount)));
  IDirect3DVertexBuffer8* vertices = KX_MakeVertexBuffer(format, stride, w.VertexCount, software);
  IDirect3DIndexBuffer8* indices = vertices ? KX_MakeIndexBuffer(w.IndexCount, software) : nullptr;
  if (!buffer || !indexCopy || !sources || !vertices || !indices) {
    KX_LOG("TnL conversion: a buffer of %i vertices was not made", w.VertexCount);
    KX_FreeVertexBuffer(vertices);
    KX_FreeIndexBuffer(indices);
    if (buffer) KX_free(buffer);
    if (indexCopy) KX_free(indexCopy);
    if (sources) KX_free(sources);
    return;
  }
  buffer->VertexCount = w.VertexCount;
  buffer->IndexCount = w.IndexCount;
  buffer->VertexBuffer = vertices;
  buffer->IndexBuffer = indices;
  buffer->VertexFormat = format;
  buffer->Stride = stride;
  buffer->FirstVertex = record->NumVertices;
  buffer->Software = software;
  buffer->IndexCopy = indexCopy;
  buffer->SourceVertices = sources;
  std::memcpy(indexCopy, w.Indices.data(), sizeof(uint16_t) * size_t(w.IndexCount));
  WriteIndices(indices, w.Indices.data(), w.IndexCount);

  auto* data = static_cast<uint8_t*>(KX_LockVertexBuffer(vertices));
  for (int32_t i = 0; i < w.VertexCount; ++i) {
    const KX_WorkVertex& v = w.Vertices[size_t(i)];
    if (data) WriteVertex(data + size_t(i) * stride, format, stride, v, w.SetCount);
    sources[i] = v.Source;
  }
  if (data) KX_UnlockVertexBuffer(vertices);

  KX_TnLBuffer** tail = &batch->First;
  while (*tail) tail = &(*tail)->Next;
  *tail = buffer;

  if ((format & KX_FVF_EXTRA) && material && material->Method == KX_METHOD_BUMP_DOT3_MOD)
    KX_CreateBasisVectors(vertices, indices);
}

bool KX_AddFaceUnshared(KX_Segment* segment, int32_t face) {
  KX_WorkVertex corners[3];
  for (int32_t c = 0; c < 3; ++c)
    if (!BuildCorner(segment, face, c, corners[c])) return false;
  TnLWork& w = Conversion();
  for (const KX_WorkVertex& corner : corners) {
    KX_StoreWorkVertex(int32_t(corner.Source), corner);
    w.Indices[size_t(w.IndexCount++)] = uint16_t(corner.Source);
  }
  return true;
}

void KX_StoreWorkVertex(int32_t slot, const KX_WorkVertex& vertex) {
  TnLWork& w = Conversion();
  w.Vertices[size_t(slot)] = vertex;
  ++w.VertexCount;
}

void KX_ConvertSegmentToTnL(KX_Segment* segment, KX_D3DSegmentBuffer* record) {
  if (!segment || !record) return;
  ConvertBatches(segment, record, false);
}

void KX_ConvertSegmentToTnLFast(KX_Segment* segment, KX_D3DSegmentBuffer* record) {
  if (!segment || !record) return;
  // Corner numbers are the indices, so they must fit the 16-bit index copy.
  if (segment->NumVertices > KX_TNL_BUFFER_LIMIT) {
    KX_LOG("TnL conversion: segment %s has too many vertices for the fast conversion",
           segment->Name ? segment->Name : "");
    return;
  }
  ConvertBatches(segment, record, true);
}

namespace {
void ConvertObject(KX_Object* object, void (*convert)(KX_Segment*, KX_D3DSegmentBuffer*)) {
  if (!object) return;
  KX_FreeD3DSegmentBuffer(object);
  if (object->NumSegments <= 0) return;
  object->SegmentBuffers =
      static_cast<KX_D3DSegmentBuffer*>(KX_malloc(sizeof(KX_D3DSegmentBuffer) * size_t(object->NumSegments)));
  if (!object->SegmentBuffers) return;
  const LayoutScope layouts;
  for (int32_t s = 0; s < object->NumSegments; ++s) convert(&object->Segments[s], &object->SegmentBuffers[s]);
}
}  // namespace

void KX_ConvertObjectToTnL(KX_Object* object) { ConvertObject(object, KX_ConvertSegmentToTnL); }
void KX_ConvertObjectToTnLFast(KX_Object* object) { ConvertObject(object, KX_ConvertSegmentToTnLFast); }
