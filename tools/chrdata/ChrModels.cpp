// Character models built as engine objects and saved through KX_SaveKXO,
// with the engine's tables set aside for the save.
#include "ChrModels.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "KX_Bounds.h"
#include "KX_Globals.h"
#include "KX_KXO.h"
#include "KX_Material.h"
#include "KX_Memory.h"
#include "KX_Object.h"
#include "KX_VertexShader.h"

namespace kxchr {

namespace {

// Turns a Model description into the bytes of a KXO file. KxoFile first builds a heap-allocated
// KX_Object from the segments, then points the material, texture, shader and camera fields of
// KX_Globals at temporary tables, has the engine save to a scratch file and reads that file back.
// Faces refer to materials by number only, so the temporary table keeps the model's material
// order. Calls must not overlap, because they share both KX_Globals and the one scratch file name.
constexpr char kScratch[] = "chrdata-model.tmp";

// The copy comes from the engine's allocator because it becomes part of an object that ends in
// KX_FreeObject. The extra byte holds the terminator, so an empty string still takes one byte.
char* Copy(const std::string& text) {
  auto* s = static_cast<char*>(KX_malloc(uint32_t(text.size() + 1)));
  std::memcpy(s, text.c_str(), text.size() + 1);
  return s;
}

// A corner's colour as faces keep it: red in the lowest byte, then green, then blue.
uint32_t PackedColour(const std::array<float, 3>& colour) {
  uint32_t packed = 0;
  for (int c = 0; c < 3; ++c) {
    // Clamping comes before rounding so that a channel can't spill into the next byte: 300 is
    // stored as 255. The colour {255, 128, 0} packs to 0x0080FF.
    const float channel = std::clamp(colour[size_t(c)], 0.0f, 255.0f);
    packed |= uint32_t(std::lround(channel)) << (8 * c);
  }
  return packed;
}

KX_Object* BuildObject(const Model& m) {
  KX_Object* object = KX_AllocObject();
  object->Name = Copy(m.name);
  object->LastFrame = -1;
  object->NumSegments = int32_t(m.segments.size());
  object->Segments = static_cast<KX_Segment*>(KX_malloc(uint32_t(sizeof(KX_Segment) * m.segments.size())));
  for (size_t s = 0; s < m.segments.size(); ++s) {
    const ModelSegment& given = m.segments[s];
    KX_Segment& seg = object->Segments[s];
    seg.Name = Copy(given.name);
    seg.Number = int32_t(s);
    seg.Flags = KX_SEGMENT_NEW;
    KX_MatrixIdentity(seg.Matrix);
    for (int c = 0; c < 3; ++c) {
      seg.Matrix[12 + c] = given.origin[size_t(c)];
      seg.Pivot[c] = given.pivot[size_t(c)];
    }
    seg.NumVertices = int32_t(given.vertices.size());
    seg.NumFaces = int32_t(given.faces.size());
    seg.Vertices = static_cast<KX_Vertex*>(KX_malloc(uint32_t(sizeof(KX_Vertex) * given.vertices.size())));
    seg.Faces = static_cast<KX_Face*>(KX_malloc(uint32_t(sizeof(KX_Face) * given.faces.size())));
    for (size_t v = 0; v < given.vertices.size(); ++v)
      std::memcpy(seg.Vertices[v].Position, given.vertices[v].data(), sizeof(float) * 3);
    for (size_t f = 0; f < given.faces.size(); ++f) {
      KX_Face& face = seg.Faces[f];
      // The per-face list counts only as far as it reaches. With three faces, material 0 and
      // faceMaterials {1}, the faces get 1, 0 and 0.
      const int32_t material = f < given.faceMaterials.size() ? given.faceMaterials[f] : given.material;
      face.Material = face.Material2 = uint16_t(material);
      // The lookup uses the signed number, not the 16-bit one stored in the face, so -1 or a
      // number past the list finds no material and the face falls back to plain intensities.
      const ModelMaterial* named =
          material >= 0 && size_t(material) < m.materials.size() ? &m.materials[size_t(material)] : nullptr;
      const bool cornerColours = named && named->method == kCornerColourMethod;
      for (int c = 0; c < 3; ++c) {
        face.CornerIndex[c] = given.faces[f][size_t(c)];
        // Corners point straight into the segment's vertex array, which therefore has to stay
        // where it was allocated. The face's vertex numbers are used unchecked and must lie within
        // that array.
        face.Corners[c] = &seg.Vertices[given.faces[f][size_t(c)]];
        if (cornerColours)
          face.Shade[c].Color = PackedColour(named->colour);
        else
          face.Shade[c].Intensity = 1.0f;
      }
    }
  }
  // Parents are linked in a second pass, so a segment may name a parent with a higher number than
  // its own. If segments 1 and 2 both name 0, then 0's Child is 1 and 1's Sibling is 2. A parent
  // number must be below the segment count.
  for (size_t s = 0; s < m.segments.size(); ++s) {
    const int32_t parent = m.segments[s].parent;
    if (parent < 0) continue;
    KX_Segment& child = object->Segments[s];
    KX_Segment& up = object->Segments[parent];
    child.Parent = &up;
    child.Flags |= KX_SEGMENT_CHILD;
    // A new child goes last among its siblings.
    KX_Segment** link = &up.Child;
    while (*link) link = &(*link)->Sibling;
    *link = &child;
  }
  // These work from the object alone, so the vertices, corners and parent links must all be in
  // place by now.
  KX_InitializeFaceNormals(object);
  KX_InitializeVertexNormals(object);
  KX_ObjectCalcBoundingBox(object);
  return object;
}

// The model's materials and shaders in tables of their own for the save.
class ScratchTables {
 public:
  explicit ScratchTables(const Model& m) : saved_(KX_Globals) {
    // One blank entry stands in when the model has no materials, so the table pointer is never
    // null; the count set below still says 0.
    materials_.resize(m.materials.size() > 0 ? m.materials.size() : 1);
    for (size_t i = 0; i < m.materials.size(); ++i) {
      const ModelMaterial& given = m.materials[i];
      KX_Material& r = materials_[i];
      // snprintf cuts a name that is too long for the record's field and still terminates it.
      std::snprintf(r.Name, sizeof r.Name, "%s", given.name.c_str());
      r.Method = given.method;
      r.Texture = -1;
      for (int32_t& t : r.StageTextures) t = -1;
      for (int c = 0; c < 3; ++c) r.Color[c] = given.colour[size_t(c)];
      r.Alpha = 255;
      r.TexLayers = 1;
      r.TwoSided = given.twoSided ? 1 : 0;
      std::snprintf(r.VertexShaderName, sizeof r.VertexShaderName, "%s", given.vertexShader.c_str());
    }
    shaders_.resize(m.shaders.size());
    // Room for source, format and declaration of each shader. The records keep raw pointers into
    // these strings, and a growing vector would move them; a short string can hold its characters
    // inside itself, so its pointer would then dangle.
    texts_.reserve(m.shaders.size() * 3);
    constants_.resize(m.shaders.size());
    for (size_t i = 0; i < m.shaders.size(); ++i) {
      const VertexShader& given = m.shaders[i];
      KX_VertexShader& r = shaders_[i];
      std::snprintf(r.Name, sizeof r.Name, "%s", given.name.c_str());
      r.Kind = given.kind;
      r.Source = Text(given.source);
      r.FormatText = Text(given.format);
      r.DeclarationText = Text(given.declaration);
      for (const ShaderConstant& c : given.constants) {
        KX_ShaderConstant k{};
        k.Register = c.reg;
        k.Kind = c.kind;
        std::memcpy(k.Value, c.value.data(), sizeof k.Value);
        std::snprintf(k.Name, sizeof k.Name, "%s", c.name.c_str());
        constants_[i].push_back(k);
      }
      r.NumConstants = int32_t(constants_[i].size());
      // Taken only after the last push_back, since growing the vector could move the constants.
      r.Constants = constants_[i].data();
      // The list runs through the vector itself, which already has its final size, so these
      // addresses hold.
      r.Next = i + 1 < m.shaders.size() ? &shaders_[i + 1] : nullptr;
    }
    KX_GlobalsRecord& g = KX_Globals;
    g.MaterialTable = materials_.data();
    g.MaterialCount = int32_t(m.materials.size());
    g.Textures = nullptr;
    g.NumTextures = 0;
    g.VertexShaderList = shaders_.empty() ? nullptr : shaders_.data();
    g.CameraList = nullptr;  // the writer would save the engine's camera too
  }
  // Puts back just the six fields the constructor replaced; a change the save makes to another
  // global stays in place.
  ~ScratchTables() {
    KX_GlobalsRecord& g = KX_Globals;
    g.MaterialTable = saved_.MaterialTable;
    g.MaterialCount = saved_.MaterialCount;
    g.Textures = saved_.Textures;
    g.NumTextures = saved_.NumTextures;
    g.VertexShaderList = saved_.VertexShaderList;
    g.CameraList = saved_.CameraList;
  }
  // A copy would restore the globals a second time, and its records would still point into the
  // first object's strings and constants.
  ScratchTables(const ScratchTables&) = delete;
  ScratchTables& operator=(const ScratchTables&) = delete;

 private:
  char* Text(const std::string& text) {
    if (text.empty()) return nullptr;
    texts_.push_back(text);
    return texts_.back().data();
  }

  KX_GlobalsRecord saved_;
  std::vector<KX_Material> materials_;
  std::vector<KX_VertexShader> shaders_;
  std::vector<std::string> texts_;
  std::vector<std::vector<KX_ShaderConstant>> constants_;
};

}  // namespace

Bytes KxoFile(const Model& model) {
  KX_Object* object = BuildObject(model);
  Bytes bytes;
  {
    ScratchTables tables(model);
    // When the save fails, the bytes stay empty, and that is the caller's sign of failure. Leaving
    // this scope restores the engine's tables before the object is freed.
    if (KX_SaveKXO(kScratch, object, 0)) {
      std::ifstream in(kScratch, std::ios::binary);
      bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
  }
  KX_FreeObject(object);
  std::error_code ignored;
  // The error_code overload keeps a missing scratch file, as after a failed save, from throwing.
  std::filesystem::remove(kScratch, ignored);
  return bytes;
}

}  // namespace kxchr
