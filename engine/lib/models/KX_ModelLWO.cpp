// The LightWave object reader: points, polygons cut into triangles, surface
// tags and surfaces, image clips and texture coordinates of an LWO2 file,
// into a new object of one segment.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <unordered_map>
#include <vector>

#include "KX_Globals.h"
#include "KX_Log.h"
#include "KX_Material.h"
#include "KX_Memory.h"
#include "KX_ModelFiles.h"
#include "KX_ModelInternal.h"
#include "KX_Object.h"
#include "KX_Surface.h"
#include "KX_SurfaceInternal.h"
#include "KX_Texture.h"
#include "KX_Transform.h"

namespace {

constexpr char kCaption[] = "KX_LoadLWO";
constexpr char kOldFormat[] =
    "Invalid file format!  The file is using the old LWO format which is no longer supported.";
constexpr char kUnknownFormat[] = "Unknown file format!";

constexpr uint32_t Id(const char (&s)[5]) {
  return uint32_t(uint8_t(s[0])) << 24 | uint32_t(uint8_t(s[1])) << 16 | uint32_t(uint8_t(s[2])) << 8 |
         uint32_t(uint8_t(s[3]));
}

constexpr size_t kFormHeader = 12;      // "FORM", size, form type
constexpr size_t kChunkHeader = 8;      // id, u32 size
constexpr size_t kSubChunkHeader = 6;   // id, u16 size
constexpr size_t kTagNameMax = 18;
constexpr uint32_t kVertexCountMask = 0x3FF;
constexpr uint8_t kLongIndex = 0xFF;    // first byte of a four-byte index
constexpr int32_t kSurfaceMethod = 5;
constexpr int32_t kTransparentMethod = 71;
constexpr int32_t kTexturedMethod = 8;
constexpr int32_t kTexturedLuminousAlphaMethod = 10;
constexpr int32_t kTexturedAlphaMethod = 34;
constexpr int32_t kSurfaceShades = 32;
constexpr float kLuminousThreshold = 10.0f;
constexpr float kHalfPi = 1.57075f;  // the projection rules' own value, not pi / 2 to more places
constexpr float kPi = 3.14159265f;

enum Projection : int32_t { kPlanar = 0, kCylindrical = 1, kSpherical = 2 };
enum Axis : int32_t { kAxisX = 0, kAxisY = 1, kAxisZ = 2 };

// The current texture projection: all 0 when the engine starts, kept from
// one block, surface and load to the next except where a chunk sets it.
struct ProjectionState {
  int32_t mode;
  int32_t axis;
  float centre[3];
  float size[3];
  float widthWrap;
  float heightWrap;
};
ProjectionState& LWOProjection() {
  static ProjectionState state;
  return state;
}

// A bounded big-endian reader; reads past the end give zeros and clear ok.
struct Cursor {
  const uint8_t* data;
  size_t pos;
  size_t end;
  bool ok = true;

  bool Has(size_t n) const { return end - pos >= n; }
  uint32_t U8() {
    if (!Has(1)) return Fail(), 0;
    return data[pos++];
  }
  uint32_t U16() {
    if (!Has(2)) return Fail(), 0;
    const uint32_t v = uint32_t(data[pos]) << 8 | data[pos + 1];
    pos += 2;
    return v;
  }
  uint32_t U32() {
    const uint32_t hi = U16();
    return hi << 16 | U16();
  }
  float F32() {
    const uint32_t bits = U32();
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
  }
  // A variable-length index: two bytes, or 0xFF and three more.
  uint32_t Index() {
    if (!Has(2)) return Fail(), 0;
    if (data[pos] != kLongIndex) return U16();
    if (!Has(4)) return Fail(), 0;
    ++pos;
    const uint32_t hi = U8();
    return hi << 16 | U16();
  }
  // Zero-terminated and padded to an even length; kModelStringMax kept.
  void String(char* out) {
    const size_t start = pos;
    size_t n = 0;
    while (pos < end && data[pos] != 0) {
      if (n < kModelStringMax) out[n++] = char(data[pos]);
      ++pos;
    }
    if (pos < end) ++pos;
    if ((pos - start) % 2 && pos < end) ++pos;
    out[n] = 0;
  }
  void Fail() {
    ok = false;
    pos = end;
  }
};

// Fractions from a file held to 0..1 (NaN as 0) before they become bytes.
float ClampUnit(float f) { return f >= 0.0f ? (f <= 1.0f ? f : 1.0f) : 0.0f; }

struct Polygon {
  int32_t firstFace;  // -1: no faces (another type, or refused)
  int32_t numFaces;
};

// What an image block writes into the faces of its material, kept until
// the faces take it (see "Deferred coordinates").
struct Mapping {
  int64_t time;
  float uScale, vScale;          // of the block's texture
  int64_t projectedAt;           // the last projection of every point by then; -1 none
  ProjectionState projection;    // its state
};

// Working coordinates a point had before a UV map overwrote them.
struct OlderCoords {
  int64_t time;
  float u, v;
};

struct Loader {
  const std::vector<uint8_t>& file;
  float scale;
  int32_t flags;
  std::vector<float> points;     // x, y, z per point, every layer appended
  std::vector<float> uv;         // u, 1 - v per point as PNTS and VMAP wrote them
  std::vector<KX_Face> faces;    // corners as numbers; references made at the end
  std::vector<Polygon> polygons; // every POLS chunk's polygons, in file order
  size_t layerPoints = 0;        // first point of the layer read last
  size_t polsStart = 0;          // first polygon of the POLS chunk read last
  bool polsAreFaces = false;     // the POLS chunk read last was of type FACE
  std::vector<int32_t> tags;     // tag number to material index
  std::unordered_map<uint32_t, std::string> clips;  // clip index to the file of the last clip with it
  bool luminous = false;
  // Deferred coordinates: chunks and image blocks are numbered in file
  // order by clock, and every write carries its number.
  int64_t clock = 0;
  std::vector<int64_t> uvTime;   // per point: when uv was written
  std::unordered_map<size_t, std::vector<OlderCoords>> olderUV;  // per point, oldest first
  int64_t projectedAt = -1;      // the last projection of every point; -1 none
  ProjectionState projection{};  // its state
  std::unordered_map<int32_t, Mapping> mappings;  // per material: its last image block
  int64_t lastMapping = -1;
  std::vector<int64_t> joined;   // per face: when it took its material
  bool failed = false;

  Loader(const std::vector<uint8_t>& bytes, float s, int32_t f) : file(bytes), scale(s), flags(f) {}

  Cursor At(size_t begin, size_t end) const { return Cursor{file.data(), begin, end}; }

  // Sub-chunks (u16 sizes, padded to even) between begin and end.
  template <typename Visit>
  void ForEachSubChunk(size_t begin, size_t end, Visit visit) {
    size_t pos = begin;
    while (end - pos >= kSubChunkHeader) {
      Cursor c = At(pos, end);
      const uint32_t id = c.U32();
      const size_t size = c.U16();
      const size_t body = pos + kSubChunkHeader;
      const size_t bodyEnd = size > end - body ? end : body + size;
      visit(id, body, bodyEnd);
      pos = bodyEnd + (size % 2 && bodyEnd < end ? 1 : 0);
    }
  }

  // --- Geometry ---

  void ReadPoints(Cursor c) {
    layerPoints = points.size() / 3;
    const size_t count = (c.end - c.pos) / 12;
    for (size_t i = 0; i < count * 3; ++i) points.push_back(c.F32() * scale);
    uv.resize(points.size() / 3 * 2, 0.0f);
    uvTime.resize(points.size() / 3, ++clock);
  }

  // The triangles a polygon of n corners gives: (p0, p1, p2), (p2, p3, p0)
  // for a quad, (p0, p1, p0) for two points, a fan of n - 2 from five up.
  static int32_t TriangleCount(uint32_t n) {
    if (n < 2) return 0;
    if (n <= 3) return 1;
    return n == 4 ? 2 : int32_t(n - 2);
  }
  static void Triangle(const std::vector<uint32_t>& p, int32_t k, uint32_t out[3]) {
    const size_t n = p.size();
    if (n == 2) {
      out[0] = p[0], out[1] = p[1], out[2] = p[0];
    } else if (n <= 4) {
      const size_t a = size_t(k) * 2;
      out[0] = p[a], out[1] = p[a + 1], out[2] = p[(a + 2) % n];
    } else {
      out[0] = p[0], out[1] = p[size_t(k) + 1], out[2] = p[size_t(k) + 2];
    }
  }

  void ReadPolygons(Cursor c) {
    polsStart = polygons.size();
    polsAreFaces = c.U32() == Id("FACE");
    if (!polsAreFaces) return;
    const size_t numPoints = points.size() / 3;
    const int64_t now = ++clock;
    std::vector<uint32_t> corners;
    while (c.Has(2)) {
      const uint32_t n = c.U16() & kVertexCountMask;
      corners.clear();
      bool valid = true;
      for (uint32_t i = 0; i < n && c.ok; ++i) {
        const size_t index = layerPoints + c.Index();
        if (index >= numPoints) valid = false;
        corners.push_back(uint32_t(index));
      }
      if (!c.ok) break;
      Polygon polygon{-1, 0};
      const int32_t count = valid ? TriangleCount(n) : 0;
      if (count > 0) polygon = {int32_t(faces.size()), count};
      for (int32_t k = 0; k < count; ++k) {
        uint32_t t[3];
        Triangle(corners, k, t);
        KX_Face face{};
        for (int i = 0; i < 3; ++i) face.CornerIndex[i] = int32_t(t[i]);
        faces.push_back(face);
        joined.push_back(now);
      }
      polygons.push_back(polygon);
    }
  }

  void ReadPolygonTags(Cursor c) {
    if (c.U32() != Id("SURF") || !polsAreFaces) return;
    const int64_t now = ++clock;
    while (c.Has(4)) {
      const size_t polygon = polsStart + c.Index();
      const uint32_t tag = c.U16();
      if (!c.ok || polygon >= polygons.size() || tag >= tags.size()) continue;
      const Polygon& p = polygons[polygon];
      for (int32_t f = 0; f < p.numFaces; ++f) {
        const size_t face = size_t(p.firstFace + f);
        if (faces[face].Material == uint16_t(tags[tag])) continue;
        TakeMapping(face);
        faces[face].Material = uint16_t(tags[tag]);
        joined[face] = now;
      }
    }
  }

  void ReadUVMap(Cursor c) {
    if (c.U32() != Id("TXUV")) return;
    c.U16();
    char name[kModelNameSize];
    c.String(name);
    const size_t numPoints = points.size() / 3;
    const int64_t now = ++clock;
    while (c.Has(2)) {
      const size_t point = layerPoints + c.Index();
      const float u = c.F32(), v = c.F32();
      if (!c.ok) break;
      if (point >= numPoints) continue;
      // Kept while an image block before this map may still want them.
      if (lastMapping > uvTime[point]) olderUV[point].push_back({uvTime[point], uv[point * 2], uv[point * 2 + 1]});
      uv[point * 2] = u;
      uv[point * 2 + 1] = 1.0f - v;
      uvTime[point] = now;
    }
  }

  // --- Tags, clips ---

  void ReadTags(Cursor c) {
    tags.clear();
    while (c.pos < c.end) {
      char name[kModelNameSize];
      c.String(name);
      KX_CleanModelName(name);
      name[kTagNameMax] = 0;
      int32_t material = KX_FindMaterial(name);
      if (material < 0) {
        KX_Material m{};
        KX_SetMaterialName(&m, name);
        m.Method = kSurfaceMethod;
        m.Color[0] = m.Color[1] = m.Color[2] = 255.0f;
        material = KX_AddMaterial(&m);
      }
      if (material < 0) material = 0;
      tags.push_back(material);
    }
    NumMaterialColors = int32_t(tags.size());
  }

  void ReadClip(Cursor c) {
    const uint32_t index = c.U32();
    ForEachSubChunk(c.pos, c.end, [&](uint32_t id, size_t body, size_t end) {
      if (id != Id("STIL")) return;
      char path[kModelNameSize];
      At(body, end).String(path);
      const char* slash = std::strrchr(path, '/');
      const char* backslash = std::strrchr(path, '\\');
      const char* colon = std::strrchr(path, ':');
      const char* base = path;
      for (const char* sep : {slash, backslash, colon})
        if (sep && sep + 1 > base) base = sep + 1;
      clips[index] = base;
    });
  }

  // --- Surfaces ---

  void ReadSurface(Cursor c) {
    char name[kModelNameSize], source[kModelNameSize];
    c.String(name);
    c.String(source);
    KX_CleanModelName(name);
    name[kTagNameMax] = 0;
    const int32_t index = KX_FindMaterial(name);
    if (index < 0) return;
    KX_Material& m = KX_Globals.MaterialTable[index];
    m = KX_Material{};
    KX_SetMaterialName(&m, name);
    m.Method = kSurfaceMethod;
    m.Alpha = 255.0f;
    m.PaletteShades = kSurfaceShades;
    luminous = false;
    ProjectionState& proj = LWOProjection();
    ForEachSubChunk(c.pos, c.end, [&](uint32_t id, size_t body, size_t end) {
      Cursor s = At(body, end);
      switch (id) {
        case Id("COLR"):
          for (float& channel : m.Color) channel = s.F32() * 255.0f;
          if (index < KX_MATERIAL_COLORS)
            for (int i = 0; i < 3; ++i) MaterialColors[index][i] = uint8_t(int32_t(ClampUnit(m.Color[i] / 255.0f) * 255.0f) / 4);
          break;
        case Id("TSIZ"):
          for (float& v : proj.size) v = s.F32();
          proj.widthWrap = proj.heightWrap = 1.0f;
          for (float& v : proj.centre) v = 0.0f;
          break;
        case Id("TCTR"):
          for (float& v : proj.centre) v = s.F32();
          break;
        case Id("TIMG"):
          if (!(flags & KX_MODEL_NO_TEXTURES)) LoadSurfaceImage(s);
          break;
        case Id("TRAN"):
          m.Alpha = std::trunc(255.0f - ClampUnit(s.F32()) * 255.0f);
          m.Method = kTransparentMethod;
          break;
        case Id("LUMI"): luminous = s.F32() * 255.0f > kLuminousThreshold; break;
        case Id("BLOK"): ReadBlock(index, body, end); break;
        default: break;
      }
    });
  }

  // The old-style surface image: loaded (upper-cased, extension replaced)
  // so that it is in the texture table; the material does not take it.
  void LoadSurfaceImage(Cursor s) {
    char path[kModelNameSize];
    s.String(path);
    for (char* p = path; *p; ++p) *p = char(std::toupper(static_cast<unsigned char>(*p)));
    const char* base = path;
    for (const char* p = path; *p; ++p)
      if (*p == '/' || *p == '\\' || *p == ':') base = p + 1;
    char file[kModelNameSize];
    KX_ReplaceTextureExtension(base, file, sizeof file);
    if (!std::strchr(file, '.')) {
      // No extension of its own: the replacement one is added.
      const size_t length = std::strlen(file);
      if (length + 1 + sizeof L3DS_TextureExtension < sizeof file) {
        file[length] = '.';
        std::memcpy(file + length + 1, L3DS_TextureExtension, sizeof L3DS_TextureExtension);
        file[length + 1 + sizeof L3DS_TextureExtension] = 0;
      }
    }
    KX_LoadTexture(file);
  }

  void ReadBlock(int32_t material, size_t begin, size_t end) {
    ProjectionState& proj = LWOProjection();
    for (float& v : proj.centre) v = 0.0f;
    bool header = true, imageMap = false;
    ForEachSubChunk(begin, end, [&](uint32_t id, size_t body, size_t subEnd) {
      if (header) {
        header = false;
        imageMap = id == Id("IMAP");
        return;
      }
      if (!imageMap) return;
      Cursor s = At(body, subEnd);
      switch (id) {
        case Id("PROJ"): proj.mode = int32_t(s.U16()); break;
        case Id("AXIS"): proj.axis = int32_t(s.U16()); break;
        case Id("TMAP"):
          ForEachSubChunk(body, subEnd, [&](uint32_t tid, size_t tbody, size_t tend) {
            Cursor t = At(tbody, tend);
            if (tid == Id("CNTR")) {
              for (float& v : proj.centre) v = t.F32();
            } else if (tid == Id("SIZE")) {
              for (float& v : proj.size) v = t.F32();
              proj.widthWrap = proj.heightWrap = 1.0f;
            }
          });
          break;
        case Id("IMAG"): ApplyImage(material, s.Index()); break;
        default: break;
      }
    });
  }

  // The block's texture for the material; under modes 0 to 2 every point's
  // working coordinates become the projection's, and the material's faces
  // get coordinates (deferred, below).
  void ApplyImage(int32_t material, uint32_t clipIndex) {
    const auto clip = clips.find(clipIndex);
    if (clip == clips.end() || (flags & KX_MODEL_NO_TEXTURES)) return;
    KX_SetTextureStage(0);
    KX_SetTextureFormat(0);
    KX_SetTextureMulti(0);
    const int32_t texture = KX_LoadTexture(clip->second.c_str());
    if (texture < 0 || texture >= KX_Globals.NumTextures) return;
    KX_Material& m = KX_Globals.MaterialTable[material];
    m.Texture = texture;
    m.Method = m.Alpha == 255.0f ? kTexturedMethod : luminous ? kTexturedLuminousAlphaMethod : kTexturedAlphaMethod;
    const int64_t now = ++clock;
    const ProjectionState& proj = LWOProjection();
    if (proj.mode >= kPlanar && proj.mode <= kSpherical) {
      projectedAt = now;
      projection = proj;
    }
    const KX_Texture& t = KX_Globals.Textures[texture];
    mappings[material] = {now, t.UScale, t.VScale, projectedAt, projection};
    lastMapping = now;
  }

  // --- Deferred coordinates ---
  // A block writes every face of its material, and a later block of that
  // material overwrites them all, so writing each time would cost the whole
  // model per block. Instead a face takes the last block of its material
  // when it leaves the material and when the object is built, if that block
  // came after the face took the material. What the block would have read
  // is found by time: the point's coordinates as PNTS or VMAP wrote them
  // before the block, unless the projection in force then is newer.

  void TakeMapping(size_t f) {
    KX_Face& face = faces[f];
    const auto found = mappings.find(int32_t(face.Material));
    if (found == mappings.end() || found->second.time < joined[f]) return;
    const Mapping& m = found->second;
    for (int c = 0; c < 3; ++c) {
      float coords[2];
      CoordsAt(size_t(face.CornerIndex[c]), m, coords);
      face.U[c] = coords[0] * m.uScale * 255.0f;
      face.V[c] = coords[1] * m.vScale * 255.0f;
    }
  }

  void CoordsAt(size_t point, const Mapping& m, float out[2]) const {
    int64_t written = uvTime[point];
    out[0] = uv[point * 2];
    out[1] = uv[point * 2 + 1];
    if (written > m.time) {
      // A map came later; the older coordinates were kept when it wrote.
      written = -1;
      out[0] = out[1] = 0.0f;
      const auto older = olderUV.find(point);
      if (older != olderUV.end()) {
        const auto& list = older->second;
        const auto after = std::partition_point(list.begin(), list.end(),
                                                [&](const OlderCoords& o) { return o.time < m.time; });
        if (after != list.begin()) {
          written = std::prev(after)->time;
          out[0] = std::prev(after)->u;
          out[1] = std::prev(after)->v;
        }
      }
    }
    if (m.projectedAt > written) Project(m.projection, &points[point * 3], out);
  }

  // --- Finishing ---

  KX_Object* Build() {
    KX_Object* object = KX_AllocObject();
    if (!object) return nullptr;
    object->Segments = static_cast<KX_Segment*>(KX_malloc(sizeof(KX_Segment)));
    if (!object->Segments) {
      KX_FreeObject(object);
      return nullptr;
    }
    object->NumSegments = 1;
    KX_Segment& seg = object->Segments[0];
    const size_t numPoints = points.size() / 3;
    seg.Vertices = static_cast<KX_Vertex*>(KX_malloc(sizeof(KX_Vertex) * numPoints));
    seg.Transformed = static_cast<KX_TransformedVertex*>(KX_malloc(sizeof(KX_TransformedVertex) * numPoints));
    seg.Faces = static_cast<KX_Face*>(KX_malloc(sizeof(KX_Face) * faces.size()));
    if (!seg.Vertices || !seg.Transformed || !seg.Faces) {
      KX_FreeObject(object);
      return nullptr;
    }
    seg.NumVertices = int32_t(numPoints);
    seg.NumFaces = int32_t(faces.size());
    for (size_t f = 0; f < faces.size(); ++f) TakeMapping(f);
    for (size_t i = 0; i < numPoints; ++i) std::memcpy(seg.Vertices[i].Position, &points[i * 3], 12);
    KX_LinkSegmentVertices(&seg);
    for (size_t f = 0; f < faces.size(); ++f) {
      seg.Faces[f] = faces[f];
      for (int c = 0; c < 3; ++c) seg.Faces[f].Corners[c] = KX_GetVertexPointer(seg.Vertices, faces[f].CornerIndex[c]);
    }
    KX_FinishModel(object);
    return object;
  }

  KX_Object* Run() {
    Cursor c = At(0, file.size());
    if (c.U32() != Id("FORM")) return nullptr;
    c.U32();
    const uint32_t form = c.U32();
    if (form != Id("LWO2")) {
      KX_FatalError(form == Id("LWOB") ? kOldFormat : kUnknownFormat, kCaption);
      return nullptr;
    }
    for (int32_t i = 0; i < KX_MATERIAL_COLORS; ++i) MaterialColorTextures[i] = MaterialColorEnvMaps[i] = -1;
    size_t pos = kFormHeader;
    const size_t end = file.size();
    while (end - pos >= kChunkHeader) {
      Cursor h = At(pos, end);
      const uint32_t id = h.U32();
      const size_t size = h.U32();
      const size_t body = pos + kChunkHeader;
      const size_t bodyEnd = size > end - body ? end : body + size;
      Cursor chunk = At(body, bodyEnd);
      switch (id) {
        case Id("PNTS"): ReadPoints(chunk); break;
        case Id("TAGS"): ReadTags(chunk); break;
        case Id("POLS"): ReadPolygons(chunk); break;
        case Id("PTAG"): ReadPolygonTags(chunk); break;
        case Id("SURF"): ReadSurface(chunk); break;
        case Id("CLIP"): ReadClip(chunk); break;
        case Id("VMAP"): ReadUVMap(chunk); break;
        default: break;
      }
      pos = bodyEnd + (size % 2 && bodyEnd < end ? 1 : 0);
    }
    return Build();
  }

  // --- Projection ---

  // Heading and pitch of (a, b, c) by the image-map rules.
  static void HeadingPitch(float a, float b, float c, float& h, float& q) {
    if (a == 0.0f && c == 0.0f) {
      h = 0.0f;
      q = b == 0.0f ? 0.0f : b < 0.0f ? -kHalfPi : kHalfPi;
      return;
    }
    if (c == 0.0f) h = a < 0.0f ? kHalfPi : -kHalfPi;
    else if (c > 0.0f) h = -std::atan(a / c);
    else h = kPi - std::atan(a / c);
    q = std::atan(b / std::sqrt(a * a + c * c));
  }

  static float Wrap(float s, float count) {
    if (count == 1.0f) return s;
    return (s - std::floor(s)) * count;
  }

  static void Project(const ProjectionState& proj, const float* point, float* out) {
    float p[3];
    for (int i = 0; i < 3; ++i) p[i] = point[i] - proj.centre[i];
    float s = 0.0f, t = 0.0f;
    if (proj.mode == kPlanar) {
      switch (proj.axis) {
        case kAxisX: s = p[2] / proj.size[2] + 0.5f, t = 0.5f - p[1] / proj.size[1]; break;
        case kAxisY: s = p[0] / proj.size[0] + 0.5f, t = 0.5f - p[2] / proj.size[2]; break;
        default: s = p[0] / proj.size[0] + 0.5f, t = 0.5f - p[1] / proj.size[1]; break;
      }
    } else {
      float a, b, c;
      switch (proj.axis) {
        case kAxisX: a = p[2], b = p[0], c = -p[1]; break;
        case kAxisY: a = -p[0], b = p[1], c = p[2]; break;
        default: a = -p[0], b = p[2], c = -p[1]; break;
      }
      float h, q;
      HeadingPitch(a, b, c, h, q);
      s = 1.0f - h / (2.0f * kPi);
      if (proj.mode == kCylindrical) {
        const int axis = proj.axis >= kAxisX && proj.axis <= kAxisZ ? proj.axis : kAxisZ;
        t = 0.5f - p[axis] / proj.size[axis];
        s = Wrap(s, proj.widthWrap);
      } else {
        t = 0.5f - q / kPi;
        s = Wrap(s, proj.widthWrap);
        t = Wrap(t, proj.heightWrap);
      }
    }
    out[0] = s;
    out[1] = t;
  }
};

}  // namespace

KX_Object* KX_LoadLWO(const char* name, float scale, int32_t flags) {
  std::vector<uint8_t> bytes;
  if (!name || !KX_ReadModelFile(name, bytes)) return nullptr;
  return Loader(bytes, scale, flags).Run();
}

void KX_ResetLWOProjection(void) { LWOProjection() = {}; }
