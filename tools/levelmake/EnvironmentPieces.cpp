#include "levelmake/EnvironmentPieces.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "KX_Globals.h"
#include "KX_Image.h"
#include "KX_KXO.h"
#include "KX_Material.h"
#include "KX_Memory.h"
#include "KX_Object.h"
#include "KX_Surface.h"
#include "KX_Texture.h"
#include "levelmake/WorkFile.h"

namespace levelmake {
namespace {

// The file the engine's writers write, taken back at once.
const char* kWorkFile = "environment-piece.work";

Bytes ReadBack() { return TakeWorkFile(kWorkFile); }

char* CopyName(const char* text) {
  char* s = static_cast<char*>(KX_malloc(uint32_t(std::strlen(text) + 1)));
  std::strcpy(s, text);
  return s;
}

struct Corner {
  float x, y, z, u, v;
};
struct Quad {
  Corner c[4];
};

// The model's quads as one segment, each quad two faces wound 0-1-2, 0-2-3;
// both windings when asked. The material is two-sided either way. The material goes into a table of its own
// and the textures it names into name-only records, so the engine's writer
// stores their names and nothing of the caller's tables changes.
Bytes SaveQuads(const std::vector<Quad>& quads, bool bothWindings, const ModelMaterial& mat) {
  KX_GlobalsRecord& g = KX_Globals;
  KX_Material* savedMaterials = g.MaterialTable;
  const int32_t savedMaterialCount = g.MaterialCount;
  KX_Texture* savedTextures = g.Textures;
  const int32_t savedTextureCount = g.NumTextures;

  KX_Texture textures[2] = {};
  char names[2][64] = {};
  int32_t count = 0;
  auto addTexture = [&](const std::string& name) {
    if (name.empty()) return -1;
    std::snprintf(names[count], sizeof names[count], "%s", name.c_str());
    textures[count].Name = names[count];
    textures[count].UScale = textures[count].VScale = 1.0f / 255.0f;
    return count++;
  };
  g.Textures = textures;
  g.NumTextures = 2;
  g.MaterialTable = nullptr;
  g.MaterialCount = 0;
  KX_AllocMaterials(1);
  KX_Material& m = g.MaterialTable[0];
  std::snprintf(m.Name, sizeof m.Name, "%s", mat.Name.c_str());
  m.Method = mat.Method;
  m.Texture = addTexture(mat.Texture);
  for (int32_t& t : m.StageTextures) t = -1;
  m.StageTextures[0] = addTexture(mat.SecondTexture);
  m.TexLayers = 1;
  m.Color[0] = float((mat.Rgb >> 16) & 255), m.Color[1] = float((mat.Rgb >> 8) & 255), m.Color[2] = float(mat.Rgb & 255);
  m.Alpha = mat.Alpha;
  for (int i = 0; i < 4; ++i) m.BumpMatrix[i] = mat.BumpMatrix[i];
  m.BumpScale = mat.BumpScale;
  m.TwoSided = 1;

  const int32_t sides = bothWindings ? 2 : 1;
  const int32_t nv = int32_t(quads.size()) * 4, nf = int32_t(quads.size()) * 2 * sides;
  KX_Object* o = KX_AllocObject();
  o->Name = CopyName("environment");
  o->NumSegments = 1;
  o->Segments = static_cast<KX_Segment*>(KX_malloc(sizeof(KX_Segment)));
  std::memset(o->Segments, 0, sizeof(KX_Segment));
  KX_Segment& seg = o->Segments[0];
  seg.Name = CopyName("environment");
  seg.NumVertices = nv;
  seg.NumFaces = nf;
  seg.Vertices = static_cast<KX_Vertex*>(KX_malloc(uint32_t(sizeof(KX_Vertex) * size_t(nv))));
  seg.Transformed = static_cast<KX_TransformedVertex*>(KX_malloc(uint32_t(sizeof(KX_TransformedVertex) * size_t(nv))));
  seg.Faces = static_cast<KX_Face*>(KX_malloc(uint32_t(sizeof(KX_Face) * size_t(nf))));
  std::memset(seg.Vertices, 0, sizeof(KX_Vertex) * size_t(nv));
  std::memset(seg.Faces, 0, sizeof(KX_Face) * size_t(nf));
  const uint32_t corner = (mat.Rgb >> 16 & 255) | (mat.Rgb & 0xFF00) | (mat.Rgb & 255) << 16;
  int32_t f = 0;
  for (size_t q = 0; q < quads.size(); ++q) {
    const int32_t base = int32_t(q) * 4;
    for (int k = 0; k < 4; ++k) {
      KX_Vertex& v = seg.Vertices[base + k];
      v.Position[0] = quads[q].c[k].x, v.Position[1] = quads[q].c[k].y, v.Position[2] = quads[q].c[k].z;
      v.Transformed = &seg.Transformed[base + k];
    }
    const int windings[4][3] = {{0, 1, 2}, {0, 2, 3}, {0, 2, 1}, {0, 3, 2}};
    for (int w = 0; w < 2 * sides; ++w, ++f) {
      KX_Face& face = seg.Faces[f];
      for (int k = 0; k < 3; ++k) {
        const int c = windings[w][k];
        face.CornerIndex[k] = base + c;
        face.Corners[k] = &seg.Vertices[base + c];
        face.U[k] = quads[q].c[c].u;
        face.V[k] = quads[q].c[c].v;
        face.Shade[k].Color = corner;
      }
    }
  }
  if (mat.SecondSet) {
    seg.NumUVSets = 1;
    seg.UVSets[0] = static_cast<float*>(KX_malloc(uint32_t(sizeof(float) * 6 * size_t(nf))));
    for (int32_t k = 0; k < nf; ++k)
      for (int c = 0; c < 3; ++c) {
        seg.UVSets[0][k * 6 + c] = seg.Faces[k].U[c];
        seg.UVSets[0][k * 6 + 3 + c] = seg.Faces[k].V[c];
      }
  }
  KX_InitializeFaceNormals(o);
  KX_InitializeVertexNormals(o);
  seg.Matrix[0] = seg.Matrix[5] = seg.Matrix[10] = seg.Matrix[15] = 1;
  const bool ok = KX_SaveKXO(kWorkFile, o, 0) == 1;
  KX_FreeObject(o);
  KX_DeleteAllMaterials();
  g.MaterialTable = savedMaterials;
  g.MaterialCount = savedMaterialCount;
  g.Textures = savedTextures;
  g.NumTextures = savedTextureCount;
  return ok ? ReadBack() : Bytes{};
}

}  // namespace

Bytes SquareModel(float half, float y, const ModelMaterial& material, bool bothWindings) {
  const float h = half;
  return SaveQuads({{{{-h, y, -h, 0, 0}, {h, y, -h, 1, 0}, {h, y, h, 1, 1}, {-h, y, h, 0, 1}}}}, bothWindings,
                   material);
}

Bytes SkyBoxModel(float half, const ModelMaterial& material) {
  const float h = half;
  const std::vector<Quad> sides = {
      {{{-h, h, -h, 0, 0}, {-h, h, h, 0, 1}, {h, h, h, 1, 1}, {h, h, -h, 1, 0}}},      // top
      {{{-h, -h, -h, 0, 0}, {h, -h, -h, 1, 0}, {h, -h, h, 1, 1}, {-h, -h, h, 0, 1}}},  // bottom
      {{{-h, -h, h, 0, 0}, {h, -h, h, 1, 0}, {h, h, h, 1, 1}, {-h, h, h, 0, 1}}},      // far z
      {{{-h, -h, -h, 0, 0}, {-h, h, -h, 0, 1}, {h, h, -h, 1, 1}, {h, -h, -h, 1, 0}}},  // near z
      {{{h, -h, -h, 0, 0}, {h, h, -h, 0, 1}, {h, h, h, 1, 1}, {h, -h, h, 1, 0}}},      // far x
      {{{-h, -h, -h, 0, 0}, {-h, -h, h, 1, 0}, {-h, h, h, 1, 1}, {-h, h, -h, 0, 1}}},  // near x
  };
  return SaveQuads(sides, true, material);
}

Bytes StandingBoxModel(float half, const ModelMaterial& material) {
  const float h = half;
  // Each side: its corners around (x, y, z, u, v) and its outward normal.
  struct Side {
    Quad q;
    float out[3];
  };
  std::vector<Side> sides = {
      {{{{-h, 2 * h, -h, 0, 0}, {h, 2 * h, -h, 1, 0}, {h, 2 * h, h, 1, 1}, {-h, 2 * h, h, 0, 1}}}, {0, 1, 0}},
      {{{{-h, 0, -h, 0, 0}, {h, 0, -h, 1, 0}, {h, 0, h, 1, 1}, {-h, 0, h, 0, 1}}}, {0, -1, 0}},
      {{{{-h, 0, h, 0, 0}, {h, 0, h, 1, 0}, {h, 2 * h, h, 1, 1}, {-h, 2 * h, h, 0, 1}}}, {0, 0, 1}},
      {{{{-h, 0, -h, 0, 0}, {h, 0, -h, 1, 0}, {h, 2 * h, -h, 1, 1}, {-h, 2 * h, -h, 0, 1}}}, {0, 0, -1}},
      {{{{h, 0, -h, 0, 0}, {h, 0, h, 1, 0}, {h, 2 * h, h, 1, 1}, {h, 2 * h, -h, 0, 1}}}, {1, 0, 0}},
      {{{{-h, 0, -h, 0, 0}, {-h, 0, h, 1, 0}, {-h, 2 * h, h, 1, 1}, {-h, 2 * h, -h, 0, 1}}}, {-1, 0, 0}},
  };
  std::vector<Quad> quads;
  for (Side& side : sides) {
    // Both triangles of a quad (0-1-2, 0-2-3) turn the way its corners run:
    // reverse the corners when (c - b) x (b - a) of the first points in.
    const Corner &a = side.q.c[0], &b = side.q.c[1], &c = side.q.c[2];
    const float cb[3] = {c.x - b.x, c.y - b.y, c.z - b.z}, ba[3] = {b.x - a.x, b.y - a.y, b.z - a.z};
    const float n[3] = {cb[1] * ba[2] - cb[2] * ba[1], cb[2] * ba[0] - cb[0] * ba[2], cb[0] * ba[1] - cb[1] * ba[0]};
    if (n[0] * side.out[0] + n[1] * side.out[1] + n[2] * side.out[2] < 0) std::swap(side.q.c[1], side.q.c[3]);
    quads.push_back(side.q);
  }
  return SaveQuads(quads, false, material);
}

Bytes PicturePCX(int w, int h, const std::vector<uint32_t>& palette, const std::function<int(int, int)>& index) {
  KX_Surface* s = KX_AllocateSurface(w, h, 41);
  if (!s) return {};
  int32_t pitch = 0;
  auto* bits = static_cast<uint8_t*>(KX_LockSurface(s, &pitch));
  if (bits)
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) bits[y * pitch + x] = uint8_t(index(x, y));
  KX_UnlockSurface(s);
  // The writer takes six bits a channel.
  uint8_t six[768];
  for (int i = 0; i < 256; ++i) {
    const uint32_t c = i < int(palette.size()) ? palette[size_t(i)] : uint32_t(i * 0x010101);
    six[3 * i] = uint8_t((c >> 16 & 255) >> 2);
    six[3 * i + 1] = uint8_t((c >> 8 & 255) >> 2);
    six[3 * i + 2] = uint8_t((c & 255) >> 2);
  }
  const bool ok = bits && KX_SavePCX(kWorkFile, s, six) == 0;
  KX_FreeSurface(s);
  return ok ? ReadBack() : Bytes{};
}

Bytes FlatPicturePCX(int w, int h, uint32_t rgb) {
  return PicturePCX(w, h, {rgb}, [](int, int) { return 0; });
}

Bytes RipplePCX(int side) {
  const float c = float(side) / 2.0f;
  return PicturePCX(side, side, {}, [c](int x, int y) {
    const float r = std::hypot(float(x) + 0.5f - c, float(y) + 0.5f - c);
    return int(127.5f + 127.5f * std::sin(r * 0.8f));
  });
}

}  // namespace levelmake
