// The 3D Studio reader: meshes, materials of the palette, cameras and the
// keyframer's hierarchy and tracks of a .3ds file, into one new object.
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include <kxp/byte_order.h>

#include "KXLIB.h"
#include "KX_Camera.h"
#include "KX_CameraInternal.h"
#include "KX_Globals.h"
#include "KX_LogInternal.h"
#include "KX_Material.h"
#include "KX_MaterialInternal.h"
#include "KX_Math.h"
#include "KX_Memory.h"
#include "KX_ModelFiles.h"
#include "KX_ModelInternal.h"
#include "KX_Object.h"
#include "KX_Surface.h"
#include "KX_SurfaceInternal.h"
#include "KX_Texture.h"
#include "KX_Transform.h"

namespace {

// Chunk ids of the file.
enum : uint16_t {
  // The reader follows this nesting: kMain holds kEditor and kKeyframer; kEditor holds named
  // objects and material blocks; a named object holds a mesh or a camera; kKeyframer holds one
  // node per animated thing. An id that a level does not expect is skipped by its length, so new
  // chunks can be added without touching the rest.
  kMain = 0x4D4D,
  kEditor = 0x3D3D,
  kNamedObject = 0x4000,
  kTriangleMesh = 0x4100,
  kVertexList = 0x4110,
  kFaceList = 0x4120,
  kFaceMaterial = 0x4130,
  kMappingCoords = 0x4140,
  kLocalAxes = 0x4160,
  kCamera = 0x4700,
  kMaterialBlock = 0xAFFF,
  kMaterialName = 0xA000,
  kDiffuse = 0xA020,
  kColorFloats = 0x0010,
  kColorBytes = 0x0011,
  kTextureMap = 0xA200,
  kReflectionMap = 0xA220,
  kMapName = 0xA300,
  kKeyframer = 0xB000,
  kKeyframerHeader = 0xB00A,
  kObjectNode = 0xB002,
  kCameraNode = 0xB003,
  kTargetNode = 0xB004,
  kNodeId = 0xB030,
  kNodeHeader = 0xB010,
  kPivot = 0xB013,
  kPositionTrack = 0xB020,
  kRotationTrack = 0xB021,
  kScaleTrack = 0xB022,
  kFovTrack = 0xB023,
  kRollTrack = 0xB024,
};

// 3D Studio face flags: which edges are drawn in wireframe.
enum : uint16_t { kEdgeCA = 1, kEdgeBC = 2, kEdgeAB = 4 };

constexpr size_t kChunkHeader = 6;
// Also the length at which NewSegment stops growing the list and starts reusing its last record.
constexpr int32_t kMaxSegments = 32000;
constexpr int32_t kNoNode = -1;
constexpr uint32_t kSegmentEnvMapped = 0x20;  // a reflection map's mark
constexpr uint32_t kSplineFields = 5;         // tension, continuity, bias, ease to, ease from
constexpr float kDegreesToRadians = 3.14159265f / 180.0f;
constexpr char kCaption[] = "KX_Load3DS";
constexpr char kKeyframerError[] = "Error parsing the keyframe animation\n";
constexpr int32_t kKeyframerExitCode = 1;

// A bounded little-endian reader over part of the file; reads past the end
// give zeros and clear ok.
struct Cursor {
  const uint8_t* data;
  // An absolute offset into the whole file, as is end. The invariant pos <= end must hold, because
  // Has subtracts them unsigned and would wrap to a huge number otherwise.
  size_t pos;
  size_t end;
  bool ok = true;

  bool Has(size_t n) const { return end - pos >= n; }
  uint16_t U16() {
    if (!Has(2)) return Fail(), 0;
    const uint16_t v = kxp::LE16(data + pos);
    pos += 2;
    return v;
  }
  uint32_t U32() {
    if (!Has(4)) return Fail(), 0;
    const uint32_t v = kxp::LE32(data + pos);
    pos += 4;
    return v;
  }
  float F32() {
    const uint32_t bits = U32();
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
  }
  // Zero-terminated, up to kModelStringMax characters kept; an unterminated
  // string runs to the end of the chunk.
  void String(char* out) {
    // Stores at most kModelStringMax characters and then a zero, so the caller's buffer needs one
    // byte more than that. Characters past the limit are still consumed, which leaves pos on the
    // data that follows the string.
    size_t n = 0;
    while (pos < end && data[pos] != 0) {
      if (n < kModelStringMax) out[n++] = char(data[pos]);
      ++pos;
    }
    if (pos < end) ++pos;
    out[n] = 0;
  }
  void Fail() {
    ok = false;
    // Moving to the end makes later reads fail too, so a caller may read a whole group of fields
    // and test ok once afterwards.
    pos = end;
  }
};

// One key as ReadTrack delivers it, before axes are exchanged or scale is applied. Position and
// scale use three values, rotation four (angle, then axis), field of view and roll one.
struct TrackKey {
  int32_t frame;
  float spline[kSplineFields];
  float value[4];
};

struct Loader {
  // Held by reference: the byte vector must outlive the loader, as the local one in KX_Load3DS
  // does.
  const std::vector<uint8_t>& file;
  float scale;
  int32_t flags;
  KX_Object* object = nullptr;
  // Separately allocated records keep their addresses while the vector grows, so links, current
  // and local pointers stay valid during reading. A segment's Number equals its index here, which
  // the two maps and MoveSegments depend on.
  std::vector<KX_Segment*> segments;  // working records, moved into the object at the end
  std::vector<int32_t> nodeIds;       // per segment: the keyframer's node id, -1 = none
  // The segments holding each node id and the first segment of each name,
  // so that a node finds its segment and its parent without a search.
  std::unordered_map<int32_t, std::set<int32_t>> segmentsOfNode;
  std::unordered_map<std::string, int32_t> firstOfName;
  KX_SegmentLinks links;
  KX_Segment* current = nullptr;      // the mesh or node read last
  char objectName[kModelNameSize] = {};
  KX_Camera* camera = nullptr;        // the camera read last
  KX_Camera** cameraEnd = nullptr;    // where the next camera joins the list
  int32_t lastFrame = -1;
  // ForEachChunk tests this before each chunk, so setting it at any depth ends the enclosing
  // levels as well.
  bool failed = false;                // end the load with null

  Loader(const std::vector<uint8_t>& bytes, float s, int32_t f) : file(bytes), scale(s), flags(f) {}

  Cursor At(size_t begin, size_t end) const { return Cursor{file.data(), begin, end}; }

  // Calls visit(id, body, end) for each chunk between begin and end; a chunk
  // shorter than its header ends the level, one longer than its parent is cut.
  template <typename Visit>
  void ForEachChunk(size_t begin, size_t end, Visit visit) {
    size_t pos = begin;
    // The unsigned difference needs begin <= end from the caller. Testing failed here rather than
    // in the visitors is what unwinds nested levels after an error.
    while (!failed && end - pos >= kChunkHeader) {
      Cursor c = At(pos, end);
      const uint16_t id = c.U16();
      const uint32_t length = c.U32();
      // The length counts the header itself. Without this test a length of 0 would leave pos where
      // it is and the loop would never end.
      if (length < kChunkHeader) return;
      // Comparing with the room left, instead of adding first, avoids overflow. With pos 6 and end
      // 100, a length of 200 exceeds the 94 bytes left and the chunk ends at 100, while a length
      // of 20 ends it at 26.
      const size_t chunkEnd = length > end - pos ? end : pos + length;
      visit(id, pos + kChunkHeader, chunkEnd);
      // Progress depends on the length alone, so a visitor may read as little of the body as it
      // likes.
      pos = chunkEnd;
    }
  }

  // --- Segments ---

  KX_Segment* NewSegment(const char* name) {
    KX_Segment* segment;
    if (int32_t(segments.size()) >= kMaxSegments) {
      // The list is full: the last segment is dropped and its record reused.
      // It leaves the trees first, so nothing links to the new segment in
      // its place. Being the last, it is first of its name only when alone
      // with it.
      segment = segments.back();
      links.Drop(segment);
      if (segment->Name) {
        const auto named = firstOfName.find(segment->Name);
        if (named != firstOfName.end() && named->second == segment->Number) firstOfName.erase(named);
      }
      // Releases what the record owns but not the record, which stays in the list at the same
      // address and is cleared for its new use.
      KX_FreeSegment(segment);
      std::memset(segment, 0, sizeof *segment);
      segment->Flags = KX_SEGMENT_NEW;
      // The old node id must go as well, or a later node naming it as parent would find the new
      // segment.
      SetNodeId(int32_t(segments.size()) - 1, kNoNode);
    } else {
      segment = KX_AllocSegment();
      if (!segment) {
        KX_FatalError("Unable to allocate segment!", kCaption);
        failed = true;
        return nullptr;
      }
      segments.push_back(segment);
      nodeIds.push_back(kNoNode);
      // Only the segment in the last place can ever be dropped, so the links are told about it
      // once, at the moment the list becomes full.
      if (int32_t(segments.size()) == kMaxSegments) links.AllowDrop(segment);
    }
    segment->Number = int32_t(segments.size()) - 1;
    segment->Name = KX_CopyModelString(name);
    // try_emplace leaves an existing entry alone, so with two segments of one name the earlier
    // keeps it and node headers resolve to that one.
    if (segment->Name) firstOfName.try_emplace(segment->Name, segment->Number);
    KX_MatrixIdentity(segment->WorldMatrix);
    KX_MatrixIdentity(segment->Matrix);
    return segment;
  }

  // Keeps nodeIds and segmentsOfNode in step; changing either one elsewhere would break the parent
  // lookup. Passing kNoNode only takes the segment out of the map.
  void SetNodeId(int32_t index, int32_t nodeId) {
    int32_t& held = nodeIds[size_t(index)];
    if (held == nodeId) return;
    if (held != kNoNode) {
      const auto old = segmentsOfNode.find(held);
      old->second.erase(index);
      if (old->second.empty()) segmentsOfNode.erase(old);
    }
    held = nodeId;
    if (nodeId != kNoNode) segmentsOfNode[nodeId].insert(index);
  }

  // Gives a segment both vertex arrays or neither. NumVertices is set only on success, so a
  // segment without vertices keeps a count that makes the face check refuse its faces.
  bool AllocVertices(KX_Segment* seg, int32_t count) {
    seg->Vertices = static_cast<KX_Vertex*>(KX_malloc(sizeof(KX_Vertex) * size_t(count)));
    seg->Transformed =
        static_cast<KX_TransformedVertex*>(KX_malloc(sizeof(KX_TransformedVertex) * size_t(count)));
    if (!seg->Vertices || !seg->Transformed) {
      if (seg->Vertices) KX_free(seg->Vertices);
      if (seg->Transformed) KX_free(seg->Transformed);
      seg->Vertices = nullptr;
      seg->Transformed = nullptr;
      return false;
    }
    seg->NumVertices = count;
    KX_LinkSegmentVertices(seg);
    return true;
  }

  // --- Editor block ---

  void ReadEditor(size_t begin, size_t end) {
    ForEachChunk(begin, end, [&](uint16_t id, size_t body, size_t chunkEnd) {
      if (id == kNamedObject) ReadNamedObject(body, chunkEnd);
      else if (id == kMaterialBlock) ReadMaterial(body, chunkEnd);
    });
  }

  void ReadNamedObject(size_t begin, size_t end) {
    Cursor c = At(begin, end);
    // The name goes to the member because the mesh or camera inside the object takes it from
    // there. The child chunks begin right after its zero, at c.pos.
    c.String(objectName);
    KX_CleanModelName(objectName);
    ForEachChunk(c.pos, end, [&](uint16_t id, size_t body, size_t chunkEnd) {
      if (id == kTriangleMesh) ReadMesh(body, chunkEnd);
      else if (id == kCamera) ReadCamera(body, chunkEnd);
      // Lights (0x4600) have no effect on the model.
    });
  }

  void ReadMesh(size_t begin, size_t end) {
    KX_Segment* seg = NewSegment(objectName);
    if (!seg) return;
    current = seg;
    std::vector<float> uv;  // per vertex u and 1 - v, until the faces take them
    // The sub-chunks depend on each other: faces are checked against the vertex list and mapping
    // coordinates are sized by it, so the vertex list has to come first. Texturing waits until the
    // whole mesh is read, since it needs both faces and coordinates.
    ForEachChunk(begin, end, [&](uint16_t id, size_t body, size_t chunkEnd) {
      Cursor c = At(body, chunkEnd);
      switch (id) {
        case kVertexList: ReadVertices(seg, c); break;
        case kFaceList: ReadFaces(seg, c, chunkEnd); break;
        case kMappingCoords: {
          // Coordinates for more vertices than the mesh has are dropped.
          const uint32_t count = c.U16();
          // Vertices the list does not reach keep 0 for both values. With no vertices yet, the
          // array stays empty and TextureFaces does nothing.
          uv.resize(2 * size_t(seg->NumVertices), 0.0f);
          for (uint32_t i = 0; i < count && c.Has(8); ++i) {
            const float u = c.F32(), v = c.F32();
            if (int32_t(i) < seg->NumVertices) {
              uv[2 * i] = u;
              uv[2 * i + 1] = 1.0f - v;
            }
          }
          break;
        }
        case kLocalAxes: {
          // The file stores four rows of three floats, the last row being the origin. The fourth
          // column is filled in as 0, 0, 0, 1 to make an invertible 4x4 matrix; the inverse is
          // what FinishSegment applies to the vertices.
          float* m = seg->WorldMatrix;
          for (int row = 0; row < 4; ++row) {
            for (int col = 0; col < 3; ++col) m[row * 4 + col] = c.F32();
            m[row * 4 + 3] = row == 3 ? 1.0f : 0.0f;
          }
          KX_MatrixInverse(seg->Matrix, seg->WorldMatrix);
          break;
        }
        default: break;
      }
    });
    if (!failed) TextureFaces(seg, uv);
  }

  void ReadVertices(KX_Segment* seg, Cursor& c) {
    if (seg->Vertices) return;  // a second list would strand the faces' corners
    const uint32_t count = c.U16();
    // All or nothing: each vertex takes 12 bytes, so 100 vertices need 1200 bytes left in the
    // chunk, and a shorter list leaves the mesh without vertices.
    if (count == 0 || !c.Has(size_t(count) * 12)) return;
    if (!AllocVertices(seg, int32_t(count))) return;
    for (uint32_t i = 0; i < count; ++i)
      for (float& p : seg->Vertices[i].Position) p = c.F32();
  }

  void ReadFaces(KX_Segment* seg, Cursor& c, size_t end) {
    if (seg->Faces) return;
    const uint32_t count = c.U16();
    // A face takes 8 bytes: three corner numbers and its flags, 16 bits each.
    if (!c.Has(size_t(count) * 8)) return;
    const size_t listStart = c.pos;
    // Faces naming a corner the vertex list does not have are refused whole.
    for (uint32_t i = 0; i < count * 4; i += 4) {
      // The index steps by four 16-bit words per face, so face 2 has i = 8 and starts 16 bytes
      // into the list. This pass uses its own cursor, leaving c at the start for the real read,
      // and runs before allocation so that a refusal has nothing to undo.
      Cursor f = At(listStart + size_t(i) * 2, end);
      for (int k = 0; k < 3; ++k)
        if (f.U16() >= uint32_t(seg->NumVertices)) {
          KX_LOG("KX_Load3DS: a face of \"%s\" names a missing vertex", seg->Name ? seg->Name : "");
          return;
        }
    }
    if (count > 0) {
      seg->Faces = static_cast<KX_Face*>(KX_malloc(sizeof(KX_Face) * count));
      if (!seg->Faces) return;
      seg->NumFaces = int32_t(count);
    }
    for (uint32_t i = 0; i < count; ++i) {
      KX_Face& face = seg->Faces[i];
      for (int k = 0; k < 3; ++k) {
        face.CornerIndex[k] = c.U16();
        // Points into the segment's vertex array, which is why that array must not be replaced
        // once faces exist.
        face.Corners[k] = KX_GetVertexPointer(seg->Vertices, face.CornerIndex[k]);
      }
      face.SourceFlags = c.U16();
      // The edges are crossed on purpose for the flip in Run. Exchanging the first and third
      // corners turns edge AB into the one between corners 2 and 3, and BC into the one between 1
      // and 2, while CA still joins the same two.
      if (face.SourceFlags & kEdgeAB) face.FaceFlags |= KX_FACE_EDGE23;
      if (face.SourceFlags & kEdgeBC) face.FaceFlags |= KX_FACE_EDGE12;
      if (face.SourceFlags & kEdgeCA) face.FaceFlags |= KX_FACE_EDGE31;
    }
    // Material groups are sub-chunks that follow the face array, so c has to stand exactly behind
    // the last face here.
    ForEachChunk(c.pos, end, [&](uint16_t id, size_t body, size_t chunkEnd) {
      if (id != kFaceMaterial) return;
      Cursor g = At(body, chunkEnd);
      char name[kModelNameSize];
      g.String(name);
      KX_CleanModelName(name);
      // The lookup is by name, so a material must be in the table before the mesh that uses it is
      // read. An unknown name gives material 0.
      int32_t material = KX_FindMaterial(name);
      if (material < 0) material = 0;
      const uint32_t n = g.U16();
      for (uint32_t i = 0; i < n && g.Has(2); ++i) {
        const uint32_t f = g.U16();
        // Face numbers outside the list are ignored one by one; the rest of the group still
        // applies. A face listed in two groups ends with the later one.
        if (f < count) seg->Faces[f].Material = seg->Faces[f].Material2 = uint16_t(material);
      }
    });
  }

  // Faces whose material has a loaded texture take the mesh's coordinates.
  void TextureFaces(KX_Segment* seg, const std::vector<float>& uv) {
    if (uv.empty()) return;
    for (int32_t f = 0; f < seg->NumFaces; ++f) {
      KX_Face& face = seg->Faces[f];
      // Turns a material number back into the palette index that ReadMaterial used. Materials
      // outside that range have no entry in the texture table, so their faces keep their
      // coordinates untouched.
      const int32_t k = int32_t(face.Material) - KX_BaseMaterialNumber;
      if (k < 0 || k >= KX_MATERIAL_COLORS) continue;
      const int32_t texture = MaterialColorTextures[k];
      if (texture < 0 || texture >= KX_Globals.NumTextures) continue;
      const KX_Texture& t = KX_Globals.Textures[texture];
      for (int c = 0; c < 3; ++c) {
        const size_t v = size_t(face.CornerIndex[c]);
        // Coordinates go from the file's 0 to 1 range to 0 to 255: u = 0.5 with a UScale of 1
        // becomes 127.5. The index needs no check, because ReadFaces refused corners beyond the
        // vertex count.
        face.U[c] = uv[2 * v] * t.UScale * 255.0f;
        face.V[c] = uv[2 * v + 1] * t.VScale * 255.0f;
      }
    }
  }

  void ReadCamera(size_t begin, size_t end) {
    Cursor c = At(begin, end);
    float eye[3], target[3];
    for (float& v : eye) v = c.F32();
    for (float& v : target) v = c.F32();
    KX_Camera* cam = KX_AllocCamera();
    if (!cam) return;
    KX_InitializeCamera(cam);
    KX_SetCameraMode(cam, KX_CAMERA_TARGET);
    KX_SetCameraName(cam, objectName);
    // The file's y and z are exchanged here as for the camera's tracks, so
    // the static pose agrees with the first key.
    KX_PositionCameraSource(cam, eye[0] * scale, eye[2] * scale, eye[1] * scale);
    KX_PositionCameraTarget(cam, target[0] * scale, target[2] * scale, target[1] * scale);
    KX_CameraDirection(cam);
    KX_AddCameraAfter(cameraEnd, cam);
    camera = cam;
  }

  // --- Materials ---

  void ReadMaterial(size_t begin, size_t end) {
    // The block's number is fixed here and the counter moves on at the end, even when the name
    // could not be stored. Names, colors and maps of one material therefore share one index.
    const int32_t k = NumMaterialColors;
    const bool inPalette = k >= 0 && k < KX_MATERIAL_COLORS;
    ForEachChunk(begin, end, [&](uint16_t id, size_t body, size_t chunkEnd) {
      Cursor c = At(body, chunkEnd);
      switch (id) {
        case kMaterialName: {
          char name[kModelNameSize];
          c.String(name);
          if (flags & KX_MODEL_KEEP_MATERIALS) break;
          KX_CleanModelName(name);
          const int32_t slot = KX_BaseMaterialNumber + k;
          if (slot < 0) break;
          // Grows until at least one entry remains behind the slot: with 256 entries, slot 254
          // fits and slot 255 grows the table. If growing fails only this name is lost; the
          // block's other chunks are still read.
          while (slot > KX_Globals.MaterialCount - 2)
            if (!KX_GrowMaterialTable()) return;
          KX_SetMaterialName(&KX_Globals.MaterialTable[slot], name);  // cut to its field
          break;
        }
        case kDiffuse: ReadDiffuse(k, body, chunkEnd); break;
        case kTextureMap:
          if (inPalette) MaterialColorTextures[k] = LoadMap(body, chunkEnd);
          break;
        case kReflectionMap:
          if (inPalette) MaterialColorEnvMaps[k] = LoadMap(body, chunkEnd);
          // Before any mesh there is no segment to mark.
          if (current) current->Flags |= kSegmentEnvMapped;
          break;
        default: break;
      }
    });
    ++NumMaterialColors;
  }

  void ReadDiffuse(int32_t k, size_t begin, size_t end) {
    const int32_t entry = KX_BaseMaterialColor + k;
    if (entry < 0 || entry >= KX_MATERIAL_COLORS) return;
    ForEachChunk(begin, end, [&](uint16_t id, size_t body, size_t chunkEnd) {
      Cursor c = At(body, chunkEnd);
      if (id == kColorBytes && c.Has(3)) {
        // A quarter of the byte gives the palette's 6-bit range, so 255 becomes 63.
        for (int i = 0; i < 3; ++i) MaterialColors[entry][i] = uint8_t(c.data[c.pos + size_t(i)] / 4);
      } else if (id == kColorFloats && c.Has(12)) {
        // 0 to 1 scaled like the byte form: to 0-255, then to 6 bits.
        for (int i = 0; i < 3; ++i) {
          float f = c.F32();
          // Written so that a NaN fails the first comparison and becomes 0, since converting it to
          // an integer would be undefined. As an example, 0.5 gives 127 and then 31.
          f = f > 0.0f ? (f < 1.0f ? f : 1.0f) : 0.0f;
          MaterialColors[entry][i] = uint8_t(int32_t(f * 255.0f) / 4);
        }
      }
    });
  }

  // The texture of a map chunk's file name, or -1 (none, not loaded, flag 4).
  int32_t LoadMap(size_t begin, size_t end) {
    int32_t texture = -1;
    ForEachChunk(begin, end, [&](uint16_t id, size_t body, size_t chunkEnd) {
      if (id != kMapName || (flags & KX_MODEL_NO_TEXTURES)) return;
      Cursor c = At(body, chunkEnd);
      char name[kModelNameSize], file[kModelNameSize];
      c.String(name);
      KX_ReplaceTextureExtension(name, file, sizeof file);
      KX_SetTextureStage(0);
      const int32_t loaded = KX_LoadTexture(file);
      texture = loaded >= 0 ? loaded : -1;
    });
    return texture;
  }

  // --- Keyframer ---

  void ReadKeyframer(size_t begin, size_t end) {
    // The header has to be the first chunk; later ones are not checked for order. A keyframer with
    // no chunks at all raises no error.
    bool first = true;
    ForEachChunk(begin, end, [&](uint16_t id, size_t body, size_t chunkEnd) {
      if (first && id != kKeyframerHeader) {
        std::fputs(kKeyframerError, stdout);
        // Flushed at once, so the message is out before the exit call can end the process.
        std::fflush(stdout);
        KX_ModelExit(kKeyframerExitCode);
        // Reached only when the exit call returns; the load then ends with null.
        failed = true;
        return;
      }
      first = false;
      if (id == kObjectNode) ReadObjectNode(body, chunkEnd);
      else if (id == kCameraNode) ReadCameraNode(body, chunkEnd, false);
      else if (id == kTargetNode) ReadCameraNode(body, chunkEnd, true);
    });
  }

  std::vector<TrackKey> ReadTrack(size_t begin, size_t end, int values) {
    Cursor c = At(begin, end);
    // Ten bytes before the key count are stepped over without being used.
    c.U16();
    c.U32();
    c.U32();
    uint32_t count = c.U32();
    // A key takes at least its frame and spline flags: larger counts are damage.
    constexpr size_t kKeyMinimum = 6;
    // Bounds the reserve below by the chunk's size: with 40 bytes left at most 6 keys are
    // possible, whatever count the file claims.
    if (count > (end - c.pos) / kKeyMinimum) count = uint32_t((end - c.pos) / kKeyMinimum);
    std::vector<TrackKey> keys;
    keys.reserve(count);
    for (uint32_t i = 0; i < count && c.ok; ++i) {
      TrackKey key{};
      key.frame = int32_t(c.U32());
      const uint16_t present = c.U16();
      for (uint32_t b = 0; b < kSplineFields; ++b)
        if (present & (1u << b)) key.spline[b] = c.F32();
      for (int v = 0; v < values; ++v) key.value[v] = c.F32();
      // A key cut off by the end of the chunk is discarded; the complete ones before it are kept.
      if (!c.ok) break;
      keys.push_back(key);
      // The maximum over the tracks read, including those whose node matched no segment. It stays
      // -1 when there are no keys.
      if (key.frame > lastFrame) lastFrame = key.frame;
    }
    return keys;
  }

  template <typename Key>
  static void CopySpline(Key& out, const TrackKey& in) {
    out.Frame = in.frame;
    out.Tension = in.spline[0];
    out.Continuity = in.spline[1];
    out.Bias = in.spline[2];
    out.Unused[0] = in.spline[3];
    out.Unused[1] = in.spline[4];
  }

  template <typename Key>
  static Key* NewKeys(Key*& array, int32_t& count, size_t n) {
    // A repeated track replaces the earlier one. On a failed allocation the count becomes 0 along
    // with the null array, so the two never disagree.
    if (array) KX_free(array);
    array = static_cast<Key*>(KX_malloc(sizeof(Key) * n));
    count = array ? int32_t(n) : 0;
    return array;
  }

  // The parent is the first segment holding the id; an id naming no node
  // falls back to segment 0; a node met twice keeps its first parent, and a
  // loop links nothing.
  void LinkToParent(KX_Segment* seg, int32_t parentId) {
    KX_Segment* parent = segments.empty() ? nullptr : segments[0];
    const auto holders = segmentsOfNode.find(parentId);
    if (holders != segmentsOfNode.end()) parent = segments[size_t(*holders->second.begin())];
    if (parent) links.Link(parent, seg);
  }

  void ReadNodeHeader(size_t begin, size_t end, int32_t nodeId, KX_Segment*& seg) {
    Cursor c = At(begin, end);
    char name[kModelNameSize];
    c.String(name);
    KX_CleanModelName(name);
    c.U16();
    c.U16();
    // Read as signed 16 bits, so 0xFFFF becomes -1, the value for no parent.
    const int32_t parentId = int16_t(c.U16());
    seg = nullptr;
    if (std::strcmp(name, "___dummy") == 0 || std::strcmp(name, "___DUMMY") == 0) {
      // Dummy nodes have no mesh in the editor block, so each gets a fresh segment with a single
      // vertex. Other names must match a segment that already exists; otherwise seg stays null and
      // the node's tracks are read but not stored.
      seg = NewSegment(name);
      if (!seg) return;
      if (!AllocVertices(seg, 1)) return;
      seg->Flags = 0;
    } else {
      const auto named = firstOfName.find(name);
      if (named != firstOfName.end()) seg = segments[size_t(named->second)];
    }
    if (!seg) return;
    current = seg;
    // Registered before the parent is looked up, so children read later can find this segment by
    // its id.
    SetNodeId(seg->Number, nodeId);
    if (parentId != kNoNode) LinkToParent(seg, parentId);
  }

  void ReadObjectNode(size_t begin, size_t end) {
    // The id and the segment carry over from chunk to chunk: the id chunk has to precede the
    // header, which stores it, and the header has to precede the pivot and the tracks, which need
    // the segment.
    int32_t nodeId = kNoNode;
    KX_Segment* seg = nullptr;
    ForEachChunk(begin, end, [&](uint16_t id, size_t body, size_t chunkEnd) {
      switch (id) {
        case kNodeId: nodeId = int16_t(At(body, chunkEnd).U16()); break;
        case kNodeHeader: ReadNodeHeader(body, chunkEnd, nodeId, seg); break;
        case kPivot: {
          Cursor c = At(body, chunkEnd);
          const float x = c.F32(), y = c.F32(), z = c.F32();
          if (seg && nodeId >= 0) {
            seg->Pivot[0] = x * scale;
            seg->Pivot[1] = z * scale;
            seg->Pivot[2] = y * scale;
          }
          break;
        }
        case kPositionTrack: {
          const auto keys = ReadTrack(body, chunkEnd, 3);
          if (!seg || !NewKeys(seg->PosKeys, seg->NumPosKeys, keys.size())) break;
          // The parent's pivot must already be known, so a parent's node has to come before its
          // children's. A key of (10, 20, 30) with scale 0.5 and a parent pivot of (1, 2, 3)
          // becomes (5 + 1, 15 + 2, 10 + 3) = (6, 17, 13).
          const float* pivot = seg->Parent ? seg->Parent->Pivot : nullptr;
          for (size_t i = 0; i < keys.size(); ++i) {
            KX_VectorKey& k = seg->PosKeys[i];
            CopySpline(k, keys[i]);
            k.Value[0] = keys[i].value[0] * scale;
            k.Value[1] = keys[i].value[2] * scale;
            k.Value[2] = keys[i].value[1] * scale;
            if (pivot)
              for (int a = 0; a < 3; ++a) k.Value[a] += pivot[a];
          }
          break;
        }
        case kRotationTrack: {
          const auto keys = ReadTrack(body, chunkEnd, 4);
          if (!seg || !NewKeys(seg->RotKeys, seg->NumRotKeys, keys.size())) break;
          for (size_t i = 0; i < keys.size(); ++i) {
            KX_RotKey& k = seg->RotKeys[i];
            CopySpline(k, keys[i]);
            // The first value is the angle and the next three are the axis. Exchanging y and z
            // mirrors the space and reverses the sense of a turn, so the angle is negated to keep
            // the same motion.
            const float axis[3] = {keys[i].value[1], keys[i].value[3], keys[i].value[2]};
            KX_QuaternionFromVector(k.Relative, axis, -keys[i].value[0]);
          }
          break;
        }
        case kScaleTrack: {
          const auto keys = ReadTrack(body, chunkEnd, 3);
          if (!seg || !NewKeys(seg->ScaleKeys, seg->NumScaleKeys, keys.size())) break;
          for (size_t i = 0; i < keys.size(); ++i) {
            KX_VectorKey& k = seg->ScaleKeys[i];
            CopySpline(k, keys[i]);
            // Scale factors are ratios: they follow the exchange of y and z but are not multiplied
            // by the load scale.
            k.Value[0] = keys[i].value[0];
            k.Value[1] = keys[i].value[2];
            k.Value[2] = keys[i].value[1];
          }
          break;
        }
        default: break;
      }
    });
  }

  // The current camera's keys, grown (new entries zeroed) to hold n.
  KX_CameraKey* CameraKeys(size_t n) {
    if (!camera) return nullptr;
    // The tracks of a camera share one array, with key i of each filling its own fields of entry
    // i. Growing therefore copies the old entries instead of replacing them, and a shorter track
    // leaves the array's length alone.
    if (n > size_t(camera->NumKeys)) {
      auto* keys = static_cast<KX_CameraKey*>(KX_malloc(sizeof(KX_CameraKey) * n));
      if (!keys) return nullptr;
      if (camera->Keys) {
        std::memcpy(keys, camera->Keys, sizeof(KX_CameraKey) * size_t(camera->NumKeys));
        KX_free(camera->Keys);
      }
      camera->Keys = keys;
      camera->NumKeys = int32_t(n);
    }
    return camera->Keys;
  }

  void ReadCameraNode(size_t begin, size_t end, bool target) {
    ForEachChunk(begin, end, [&](uint16_t id, size_t body, size_t chunkEnd) {
      const int values = id == kPositionTrack ? 3 : 1;
      // A target node contributes only its position; field of view and roll are taken from the
      // camera node.
      if (id != kPositionTrack && (target || (id != kFovTrack && id != kRollTrack))) return;
      const auto keys = ReadTrack(body, chunkEnd, values);
      KX_CameraKey* out = CameraKeys(keys.size());
      if (!out) return;
      for (size_t i = 0; i < keys.size(); ++i) {
        KX_CameraKey& k = out[i];
        CopySpline(k, keys[i]);
        const float* v = keys[i].value;
        if (id == kPositionTrack) {
          float* p = target ? k.Target : k.Source;
          p[0] = v[0] * scale;
          p[1] = v[2] * scale;
          p[2] = v[1] * scale;
        } else if (id == kFovTrack) {
          // Degrees in the file, radians in the key: 45 becomes about 0.785. Roll is passed on
          // unchanged.
          k.FOV = v[0] * kDegreesToRadians;
        } else {
          k.Roll = v[0];
        }
      }
    });
  }

  // --- Finishing ---

  static void FinishSegment(KX_Segment* seg, float scale) {
    const float* m = seg->Matrix;
    const float* w = seg->WorldMatrix;
    // The cross product of the second and third axes; its dot product with the first is the
    // determinant of the 3x3 part. A negative sign means the axes are mirrored: with a first axis
    // of (-1, 0, 0) and the others unchanged it is -1, and x is negated below.
    const float cross[3] = {w[5] * w[10] - w[6] * w[9], w[6] * w[8] - w[4] * w[10], w[4] * w[9] - w[5] * w[8]};
    const bool mirrored = w[0] * cross[0] + w[1] * cross[1] + w[2] * cross[2] < 0.0f;
    for (int32_t i = 0; i < seg->NumVertices; ++i) {
      float* p = seg->Vertices[i].Position;
      float out[3];
      // Takes the vertex into the mesh's own space through the inverse matrix. The result goes to
      // a separate array because each component needs all three old ones.
      for (int a = 0; a < 3; ++a) out[a] = p[0] * m[a] + p[1] * m[4 + a] + p[2] * m[8 + a] + m[12 + a];
      const float h = p[0] * m[3] + p[1] * m[7] + p[2] * m[11] + m[15];
      if (h != 0.0f)
        for (float& o : out) o /= h;
      if (mirrored) out[0] = -out[0];
      p[0] = out[0] * scale;
      // The exchange of y and z comes last, since the matrix is still in the file's axis order.
      // With an identity matrix and scale 2, (1, 2, 3) becomes (2, 6, 4).
      p[1] = out[2] * scale;
      p[2] = out[1] * scale;
    }
    const float y = seg->Matrix[13];
    // The translation's y and z are exchanged to match. This happens after the vertex loop, which
    // needs the original order.
    seg->Matrix[13] = seg->Matrix[14];
    seg->Matrix[14] = y;
  }

  // Moves the working records into the object's array, their links with them.
  bool MoveSegments() {
    const size_t n = segments.size();
    // Asks for at least one record, so a null result means failure even for a file without
    // segments.
    object->Segments = static_cast<KX_Segment*>(KX_malloc(sizeof(KX_Segment) * (n ? n : 1)));
    if (!object->Segments) return false;
    // Translates a link by the target's Number, which is its index in both lists; the old pointers
    // would dangle after the records are freed.
    auto moved = [&](KX_Segment* s) { return s ? &object->Segments[s->Number] : nullptr; };
    for (size_t i = 0; i < n; ++i) {
      KX_Segment& out = object->Segments[i];
      out = *segments[i];
      out.Child = moved(segments[i]->Child);
      out.Sibling = moved(segments[i]->Sibling);
      out.Parent = moved(segments[i]->Parent);
    }
    // Only the records are freed. What they own, such as vertices and keys, now belongs to the
    // copies in the object.
    for (KX_Segment* s : segments) KX_free(s);
    segments.clear();
    object->NumSegments = int32_t(n);
    return true;
  }

  // For failed loads: frees contents and records alike. After a successful move the list is empty,
  // so nothing could be freed twice.
  void FreeWorking() {
    for (KX_Segment* s : segments) {
      KX_FreeSegment(s);
      KX_free(s);
    }
    segments.clear();
  }

  KX_Object* Run() {
    Cursor c = At(0, file.size());
    if (c.U16() != kMain) return nullptr;
    const uint32_t length = c.U32();
    if (!c.ok) return nullptr;
    object = KX_AllocObject();
    if (!object) return nullptr;
    // Clears entries from an earlier load, so TextureFaces cannot pick up a texture that this file
    // did not name.
    for (int32_t i = 0; i < KX_MATERIAL_COLORS; ++i) MaterialColorTextures[i] = MaterialColorEnvMaps[i] = -1;
    // A main length that is too small or exceeds the file is replaced by the file's size. The six
    // header bytes were read successfully, so end is never below the starting offset.
    const size_t end = length < kChunkHeader || length > file.size() ? file.size() : length;
    ForEachChunk(kChunkHeader, end, [&](uint16_t id, size_t body, size_t chunkEnd) {
      if (id == kEditor) ReadEditor(body, chunkEnd);
      else if (id == kKeyframer) ReadKeyframer(body, chunkEnd);
    });
    if (!failed) {
      // Done after all chunks, because a mesh's matrix may follow its vertices and the keyframer
      // can still add dummy segments.
      for (KX_Segment* s : segments) FinishSegment(s, scale);
      failed = !MoveSegments();
    }
    if (failed) {
      FreeWorking();
      KX_FreeObject(object);
      return nullptr;
    }
    // Must follow the move, since it works on the object's array, and precede the renumbering
    // below.
    KX_FlipFaceNormals(object);
    // The flip swaps the corner references; the corner numbers follow them so
    // that code building index lists from them sees the same winding.
    for (int32_t i = 0; i < object->NumSegments; ++i) {
      KX_Segment& seg = object->Segments[i];
      for (int32_t f = 0; f < seg.NumFaces; ++f)
        for (int c = 0; c < 3; ++c)
          seg.Faces[f].CornerIndex[c] = KX_GetVertexNumber(seg.Vertices, seg.Faces[f].Corners[c]);
    }
    object->LastFrame = lastFrame;
    if (camera) camera->LastKeyFrame = lastFrame;
    KX_FinishModel(object);
    return object;
  }
};

}  // namespace

KX_Object* KX_Load3DS(const char* name, float scale, int32_t flags) {
  std::vector<uint8_t> bytes;
  if (!name || !KX_ReadModelFile(name, bytes)) return nullptr;
  return Loader(bytes, scale, flags).Run();
}
