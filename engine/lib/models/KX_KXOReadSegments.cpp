// The KXO reader's segment block: names, flags, vertices, faces, extra
// coordinate sets, transforms, key tracks, links, progressive-mesh tables
// and boxes of every segment.
#include <bit>
#include <cstring>
#include <initializer_list>
#include <utility>
#include <vector>

#include "KX_Globals.h"
#include "KX_KXOReadInternal.h"
#include "KX_Memory.h"
#include "KX_Object.h"
#include "KX_Transform.h"

namespace {

// These are read in one run starting at a key's Tension, so the five spline fields must stay
// adjacent floats in the key structs.
constexpr int32_t kSplineFloats = 5;
// The smallest bytes a segment takes in a file: its name chunk.
constexpr int32_t kMinSegmentBytes = kKXOHeaderSize + 1;

// No constructor runs on this memory. The handlers test a new segment's pointers for null before
// anything sets them, so they count on KX_malloc giving zeroed memory.
template <typename T>
T* Allocate(int64_t count) {
  return static_cast<T*>(KX_malloc(sizeof(T) * size_t(count)));
}

// A count of records whose bytes the chunk holds.
bool CountFits(const KXO_Span& span, uint32_t count, int64_t recordSize) {
  // The product is taken in 64 bits: 0x10000000 records of 32 bytes would wrap to 0 in 32 bits and
  // pass. A count that passes is also small enough for the int32_t fields it is stored in.
  return span.Has(uint64_t(count) * uint64_t(recordSize));
}

// Little-endian words of a record copied into an array of the host's: as
// they are on a little-endian host.
template <typename T>
void CopyWords(T* out, const uint8_t* in, int32_t n) {
  static_assert(sizeof(T) == 2 || sizeof(T) == 4);
  if constexpr (std::endian::native == std::endian::little) {
    // A byte copy also copes with records that lie unaligned in the file.
    std::memcpy(out, in, sizeof(T) * size_t(n));
  } else {
    for (int32_t i = 0; i < n; ++i, in += sizeof(T)) {
      const uint32_t v = sizeof(T) == 2 ? kxp::LE16(in) : kxp::LE32(in);
      std::memcpy(&out[i], &v, sizeof(T));
    }
  }
}

// The chunk's next n records of size bytes, whose bytes CountFits found in
// the chunk: the view moves past them.
const uint8_t* TakeRecords(KXO_Span& in, uint32_t n, int32_t size) {
  const uint8_t* records = in.Data + in.Pos;
  in.Pos += int32_t(n * uint32_t(size));
  return records;
}

bool ReadVertices(KXO_Load& load, KX_Segment& seg, KXO_Span& in) {
  // A second chunk would replace the array that face corners may already point into.
  if (seg.Vertices) return load.Fail("a segment's vertices given twice");
  const uint32_t n = in.U32();
  if (!CountFits(in, n, kKXOVertexSize)) return load.Fail("more vertices than the chunk holds");
  seg.NumVertices = int32_t(n);
  seg.Vertices = Allocate<KX_Vertex>(n);
  seg.Transformed = Allocate<KX_TransformedVertex>(n);
  if (!seg.Vertices || !seg.Transformed) return load.Fail("no memory for the vertices");
  // The chunk holds every record: each is copied whole, without a check a field.
  const uint8_t* r = TakeRecords(in, n, kKXOVertexSize);
  for (uint32_t i = 0; i < n; ++i, r += kKXOVertexSize) {
    KX_Vertex& v = seg.Vertices[i];
    CopyWords(v.Position, r, 3);
    CopyWords(v.Normal, r + 12, 3);
    // Vertices and Transformed run in parallel, vertex i owning entry i, so neither array can be
    // moved or reordered alone.
    v.Transformed = &seg.Transformed[i];
  }
  return true;
}

// The scales of a face's coordinates: by the texture of its material's base
// slot, kept for the last material asked, as faces come in runs of one.
class FaceScales {
 public:
  void For(uint16_t material, float* su, float* sv) {
    if (material != material_) {
      material_ = material;
      const int32_t texture = KXO_MaterialSlotTexture(material, 0);
      su_ = KXO_FaceTextureScale(texture, false);
      sv_ = KXO_FaceTextureScale(texture, true);
    }
    *su = su_;
    *sv = sv_;
  }

 private:
  // Wider than the uint16_t it is compared with, so that -1 matches no material and the first call
  // does the lookup.
  int32_t material_ = -1;
  float su_ = 0, sv_ = 0;
};

float FloatAt(const uint8_t* p) {
  const uint32_t bits = kxp::LE32(p);
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

// Numbers the file never defined come out as material 0 as well, since the table starts zeroed:
// with two materials read, both 5 and 600 give 0.
int32_t FileMaterial(const KXO_Load& load, uint16_t number) {
  return number >= kKXOMaxMaterials ? 0 : load.FileMaterials[number];
}

// Materials and this segment's vertices have to come first: the former give the engine indices and
// scales, the latter the range for the corners. With no vertices read, NumVertices is 0 and any
// corner is refused.
bool ReadFaces(KXO_Load& load, KX_Segment& seg, KXO_Span& in) {
  if (seg.Faces) return load.Fail("a segment's faces given twice");
  const uint32_t n = in.U32();
  if (!CountFits(in, n, kKXOFaceSize)) return load.Fail("more faces than the chunk holds");
  seg.NumFaces = int32_t(n);
  seg.Faces = Allocate<KX_Face>(n);
  if (!seg.Faces) return load.Fail("no memory for the faces");
  // The chunk holds every record: each is copied whole, without a check a field.
  const uint8_t* r = TakeRecords(in, n, kKXOFaceSize);
  FaceScales scales;
  for (uint32_t f = 0; f < n; ++f, r += kKXOFaceSize) {
    KX_Face& face = seg.Faces[f];
    face.Material = kxp::LE16(r);
    face.Material2 = kxp::LE16(r + 2);
    // Without materials from the file there is nothing to translate through, and the numbers stand
    // as engine indices.
    if (load.NumMaterials > 0) {
      face.Material = uint16_t(FileMaterial(load, face.Material));
      face.Material2 = uint16_t(FileMaterial(load, face.Material2));
    }
    CopyWords(face.CornerIndex, r + 4, 3);
    // The coordinates are scaled by the texture of the material's base slot.
    float su, sv;
    // Asked after the translation above, because the lookup takes the engine's material index.
    scales.For(face.Material, &su, &sv);
    for (int c = 0; c < 3; ++c) {
      // The record holds three U values and then three V values, not pairs: corner 1 has U at byte
      // 20 and V at byte 32.
      face.U[c] = FloatAt(r + 16 + 4 * c) * su;
      face.V[c] = FloatAt(r + 28 + 4 * c) * sv;
      face.Shade[c].Color = kxp::LE32(r + 40 + 4 * c);
    }
    CopyWords(face.Normal, r + 52, 3);
    face.FaceFlags = r[58];
    face.SourceFlags = kxp::LE16(r + 59);
    for (int c = 0; c < 3; ++c) {
      // Tested before the pointer is formed, so Corners never points outside Vertices. The
      // pointers are direct, so Vertices must stay where it is once faces are read.
      if (face.CornerIndex[c] < 0 || face.CornerIndex[c] >= seg.NumVertices)
        return load.Fail("a face corner beyond the segment's vertices");
      face.Corners[c] = seg.Vertices + face.CornerIndex[c];
    }
  }
  return true;
}

bool ReadUVSets(KXO_Load& load, KX_Segment& seg, KXO_Span& in) {
  // Device buffers may have raised the count already; the arrays tell.
  for (const float* set : seg.UVSets)
    if (set) return load.Fail("a segment's coordinate sets given twice");
  const uint32_t sets = in.U32();
  if (sets > uint32_t(kKXOMaxUVSets)) return load.Fail("more than seven coordinate sets");
  // Faces supply both the length of each set and the material that scales it. A chunk of zero sets
  // needs neither and passes.
  if (sets > 0 && !seg.Faces) return load.Fail("coordinate sets before the faces");
  // The 32-bit product cannot wrap: sets is at most seven, and NumFaces was already held to what a
  // face chunk can contain.
  if (!CountFits(in, sets * uint32_t(seg.NumFaces), kKXOUVRecordSize))
    return load.Fail("more coordinate sets than the chunk holds");
  const bool scaled = KX_Settings.ConvertKXOColours;
  seg.NumUVSets = int32_t(sets);
  for (uint32_t k = 0; k < sets; ++k) {
    // Six floats a face, three U and then three V. Corner 1 of face 2 has its U at 2 * 6 + 1 = 13
    // and its V at 16.
    float* set = Allocate<float>(int64_t(seg.NumFaces) * 6);
    seg.UVSets[k] = set;
    if (!set) return load.Fail("no memory for a coordinate set");
    for (int32_t f = 0; f < seg.NumFaces; ++f) {
      float* uv = set + f * 6;
      in.Floats(uv, 6);
      const int32_t texture = KXO_MaterialSlotTexture(seg.Faces[f].Material, int32_t(k));
      const float su = scaled ? KXO_FaceTextureScale(texture, false) : KXO_SetTextureScale(texture, false);
      const float sv = scaled ? KXO_FaceTextureScale(texture, true) : KXO_SetTextureScale(texture, true);
      for (int c = 0; c < 3; ++c) {
        uv[c] *= su;
        uv[3 + c] *= sv;
      }
    }
  }
  return true;
}

// The calls follow the file's field order and take 4 + 2 + 20 + 16 + 64 + 16 = 122 bytes, so
// reordering them misreads every later field.
void ReadRotKey(KXO_Span& in, KX_RotKey& key) {
  key.Frame = in.I32();
  key.Flags = in.U16();
  in.Floats(&key.Tension, kSplineFloats);
  in.Floats(key.Relative, 4);
  in.Floats(key.Carried, 16);
  in.Floats(key.Absolute, 4);
}

// Serves position and scale tracks alike, with 4 + 2 + 20 + 12 + 64 = 102 bytes a key.
void ReadVectorKey(KXO_Span& in, KX_VectorKey& key) {
  key.Frame = in.I32();
  key.Flags = in.U16();
  in.Floats(&key.Tension, kSplineFloats);
  in.Floats(key.Value, 3);
  in.Floats(key.Carried, 16);
}

// One reader for the three tracks of a segment, the key's layout being left to the read function.
// The size passed must match what that function consumes, as it alone bounds the count before
// memory is taken.
template <typename Key>
bool ReadKeys(KXO_Load& load, KXO_Span& in, int32_t& count, Key*& keys, int32_t size,
              void (*read)(KXO_Span&, Key&)) {
  if (keys) return load.Fail("a key track given twice");
  const uint32_t n = in.U32();
  if (!CountFits(in, n, size)) return load.Fail("more keys than the chunk holds");
  count = int32_t(n);
  if (n == 0) return true;
  keys = Allocate<Key>(n);
  if (!keys) return load.Fail("no memory for the keys");
  for (uint32_t i = 0; i < n; ++i) {
    read(in, keys[i]);
    // The maximum runs over all tracks of all segments, and keys need not be sorted: frames 0, 30,
    // 20 give 30. It starts at -1, which remains when the file has no keys.
    if (keys[i].Frame > load.LastKeyFrame) load.LastKeyFrame = keys[i].Frame;
  }
  return true;
}

// Links may name segments whose chunks are still to come, because the whole array exists before
// the walk starts. Only the range is checked here; a segment linked to itself passes and is left
// to KXO_CheckLinks.
bool ReadLinks(KXO_Load& load, KX_Segment& seg, KXO_Span& in) {
  KX_Object* object = load.Object;
  KX_Segment** links[3] = {&seg.Child, &seg.Sibling, &seg.Parent};
  for (KX_Segment** link : links) {
    const uint32_t number = in.U32();
    // Looked at before the range check, so that the marker for no link is not refused as a segment
    // number.
    if (number == kKXONoSegment) {
      *link = nullptr;
      continue;
    }
    if (number >= uint32_t(object->NumSegments)) return load.Fail("a link beyond the segments");
    *link = &object->Segments[number];
  }
  return true;
}

bool ReadProgressiveMesh(KXO_Load& load, KX_Segment& seg, KXO_Span& in) {
  if (seg.CollapseMap) return load.Fail("a segment's progressive mesh given twice");
  const uint32_t n = in.U32();
  // A file of device buffers only leaves the vertices out, and with them
  // what their tables describe.
  if (n == 0 || !seg.Vertices) return true;
  // Both tables are indexed by vertex, so they need exactly one entry for each.
  if (n != uint32_t(seg.NumVertices)) return load.Fail("a progressive mesh of another vertex count");
  // Eight bytes are one entry in each of the two tables. The Reordered word after them is not
  // counted here; if it is missing the view turns short and ReadSegmentChunk refuses the chunk.
  if (!CountFits(in, n, 8)) return load.Fail("a progressive mesh longer than its chunk");
  seg.CollapseMap = Allocate<int32_t>(n);
  seg.VertexRank = Allocate<int32_t>(n);
  if (!seg.CollapseMap || !seg.VertexRank) return load.Fail("no memory for the progressive mesh");
  for (int32_t* table : {seg.CollapseMap, seg.VertexRank})
    for (uint32_t i = 0; i < n; ++i) {
      table[i] = in.I32();
      // Entries are held to 0 to n - 1, so they can serve as indices into the vertex arrays.
      if (table[i] < 0 || uint32_t(table[i]) >= n) return load.Fail("a progressive-mesh entry beyond the vertices");
    }
  seg.Reordered = int32_t(in.U32());
  return true;
}

bool ReadSegmentChunk(KXO_Load& load, uint16_t id, KXO_Span in) {
  KX_Object* object = load.Object;
  if (id == KXO_SEG_NAME) {
    // A name chunk opens the next segment, and the chunks after it belong to that one until
    // another name. With a count of 2, Segment goes from -1 to 0 to 1, and a third name is
    // refused.
    if (load.Segment + 1 >= object->NumSegments) return load.Fail("more segments than the block's count");
    KX_Segment& seg = object->Segments[++load.Segment];
    char name[kKXOMaxString];
    if (!in.String(name, kKXOMaxString)) return load.Fail("a segment name without its end");
    seg.Name = static_cast<char*>(KX_malloc(std::strlen(name) + 1));
    // Lack of memory for a name does not refuse the file; the segment just stays without one.
    if (seg.Name) std::strcpy(seg.Name, name);
    seg.Number = load.Segment;
    seg.NumUVSets = 0;
    return true;
  }
  const bool known = id == KXO_SEG_FLAGS || id == KXO_SEG_VERTICES || id == KXO_SEG_FACES || id == KXO_UVSETS ||
                     id == KXO_SEG_BUFFERS || id == KXO_SEG_BUFFERS_V1 || id == KXO_SEG_PIVOT ||
                     id == KXO_SEG_MATRIX || id == KXO_SEG_ROTKEYS || id == KXO_SEG_POSKEYS ||
                     id == KXO_SEG_SCALEKEYS || id == KXO_SEG_LINKS || id == KXO_SEG_PMESH || id == KXO_SEG_BOX;
  // Unknown ids are passed over before the test for an open segment, so one placed ahead of the
  // first name does no harm.
  if (!known) return true;
  if (load.Segment < 0) return load.Fail("segment data before the first segment name");
  KX_Segment& seg = object->Segments[load.Segment];
  bool ok = true;
  switch (id) {
    case KXO_SEG_FLAGS:
      seg.Flags = in.U32();
      break;
    case KXO_SEG_VERTICES:
      ok = ReadVertices(load, seg, in);
      break;
    case KXO_SEG_FACES:
      ok = ReadFaces(load, seg, in);
      break;
    case KXO_UVSETS:
      ok = ReadUVSets(load, seg, in);
      break;
    case KXO_SEG_BUFFERS:
    case KXO_SEG_BUFFERS_V1:
      ok = KXO_ReadSegmentBuffers(load, seg, id, in);
      break;
    case KXO_SEG_PIVOT:
      in.Floats(seg.Pivot, 3);
      break;
    case KXO_SEG_MATRIX:
      in.Floats(seg.Matrix, 16);
      break;
    case KXO_SEG_ROTKEYS:
      ok = ReadKeys<KX_RotKey>(load, in, seg.NumRotKeys, seg.RotKeys, kKXORotKeySize, ReadRotKey);
      break;
    case KXO_SEG_POSKEYS:
      ok = ReadKeys<KX_VectorKey>(load, in, seg.NumPosKeys, seg.PosKeys, kKXOVectorKeySize, ReadVectorKey);
      break;
    case KXO_SEG_SCALEKEYS:
      ok = ReadKeys<KX_VectorKey>(load, in, seg.NumScaleKeys, seg.ScaleKeys, kKXOVectorKeySize, ReadVectorKey);
      break;
    case KXO_SEG_LINKS:
      ok = ReadLinks(load, seg, in);
      break;
    case KXO_SEG_PMESH:
      ok = ReadProgressiveMesh(load, seg, in);
      break;
    case KXO_SEG_BOX:
      // Fills the whole box as one run of floats from its first extent, which relies on Extents
      // being contiguous.
      in.Floats(&seg.Box.Extents[0][0], kKXOBoxSize / 4);
      break;
  }
  // The plain cases above do not check their reads, so this catches them all. When a handler has
  // already failed, its own reason stands.
  if (ok && in.Short) return load.Fail("a segment chunk shorter than its fields");
  return ok;
}

}  // namespace

// Makes the whole segment array from the count, then walks the chunks that follow it,
// ReadSegmentChunk filling one segment after another. Segments beyond the last name chunk stay as
// allocated.
bool KXO_ReadSegments(KXO_Load& load, KXO_Span in) {
  const uint32_t count = in.U32();
  if (in.Short) return load.Fail("a segment block without its count");
  if (count == 0) return true;
  // Bounds the allocation by the block's real size, since even a nameless segment needs a chunk
  // header and a terminator.
  if (!CountFits(in, count, kMinSegmentBytes)) return load.Fail("more segments than the block holds");
  KX_Object* object = load.Object;
  object->Segments = Allocate<KX_Segment>(count);
  if (!object->Segments) return load.Fail("no memory for the segments");
  // Set only once the array exists, so the count never describes a null array.
  object->NumSegments = int32_t(count);
  return KXO_WalkChunks(load, in.Pos, in.End, false, ReadSegmentChunk);
}

namespace {

using SegmentLink = KX_Segment* KX_Segment::*;

// Depth-first over the given links, without recursion: a segment met again
// on the current path closes a loop.
bool LinksEnd(const KX_Object* object, std::initializer_list<SegmentLink> links) {
  enum : uint8_t { kUnseen, kOnPath, kDone };
  const size_t n = size_t(object->NumSegments);
  std::vector<uint8_t> state(n, kUnseen);
  std::vector<std::pair<int32_t, size_t>> path;  // segment, next link to follow
  // Every segment is tried as a root, since a loop may lie among segments that no other one leads
  // to.
  for (size_t root = 0; root < n; ++root) {
    if (state[root] != kUnseen) continue;
    state[root] = kOnPath;
    path.push_back({int32_t(root), 0});
    while (!path.empty()) {
      // These are references into path, which push_back may invalidate, so neither may be used
      // after the push below.
      auto& [s, next] = path.back();
      if (next == links.size()) {
        state[size_t(s)] = kDone;
        path.pop_back();
        continue;
      }
      // The position is advanced before descending, so that the walk resumes at the following link
      // when it returns here.
      const KX_Segment* to = object->Segments[s].*(links.begin()[next++]);
      if (!to) continue;
      // The subtraction is valid because ReadLinks stores only null or pointers into this same
      // array.
      const size_t t = size_t(to - object->Segments);
      // Only a segment still on the path closes a loop; a finished one is merely shared. If 0 has
      // child 1, 1 has sibling 2 and 2 has child 0, the path is 0, 1, 2 when 0 is met again.
      if (state[t] == kOnPath) return false;
      if (state[t] == kUnseen) {
        state[t] = kOnPath;
        path.push_back({int32_t(t), 0});
      }
    }
  }
  return true;
}

}  // namespace

// Parent links are walked apart from the others because they run the opposite way: child 0 to 1
// with parent 1 to 0 is a sound tree, yet would count as a loop in one walk. Child and sibling go
// together, as a loop may pass through both.
bool KXO_CheckLinks(const KX_Object* object) {
  return LinksEnd(object, {&KX_Segment::Parent}) && LinksEnd(object, {&KX_Segment::Child, &KX_Segment::Sibling});
}
