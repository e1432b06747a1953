#include "levelmake/EnvironmentPieces.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include <algorithm>

#include "KXOCT_Octree.h"
#include "KX_Globals.h"
#include "KX_Image.h"
#include "KX_KXO.h"
#include "KX_Material.h"
#include "KX_Memory.h"
#include "KX_Object.h"
#include "KX_ProgressiveMesh.h"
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

// An object of one segment of nv vertices and nf faces, zero-filled, its
// vertices linked to their transformed records.
KX_Object* OneSegmentObject(int32_t nv, int32_t nf) {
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
  for (int32_t k = 0; k < nv; ++k) seg.Vertices[k].Transformed = &seg.Transformed[k];
  seg.Matrix[0] = seg.Matrix[5] = seg.Matrix[10] = seg.Matrix[15] = 1;
  return o;
}

// The model's quads as one segment, each quad two faces wound 0-1-2, 0-2-3;
// both windings when asked.
KX_Object* QuadObject(const std::vector<Quad>& quads, bool bothWindings) {
  const int32_t sides = bothWindings ? 2 : 1;
  const int32_t nv = int32_t(quads.size()) * 4, nf = int32_t(quads.size()) * 2 * sides;
  KX_Object* o = OneSegmentObject(nv, nf);
  KX_Segment& seg = o->Segments[0];
  int32_t f = 0;
  for (size_t q = 0; q < quads.size(); ++q) {
    const int32_t base = int32_t(q) * 4;
    for (int k = 0; k < 4; ++k) {
      KX_Vertex& v = seg.Vertices[base + k];
      v.Position[0] = quads[q].c[k].x, v.Position[1] = quads[q].c[k].y, v.Position[2] = quads[q].c[k].z;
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
      }
    }
  }
  KX_InitializeFaceNormals(o);
  KX_InitializeVertexNormals(o);
  return o;
}

// The methods that draw the material's colour times each face's corner
// shade (a constant colour, flat or across the face, with or without a
// texture): the plain colour, its Gouraud form and their textured and
// cut-out forms.
bool ShadesTheMaterialColour(int32_t method) {
  return method == 2 || method == 4 || method == 42 || (method >= 12 && method <= 17) ||
         (method >= 24 && method <= 29) || (method >= 48 && method <= 51) || (method >= 56 && method <= 59);
}

// A face's corner values as the material's method reads them: a shade of 1
// for the constant-colour methods, so that the faces show the material's own
// colour; otherwise the colour packed red first, which the corner-colour
// methods read and the transform-and-light buffers carry as vertex colour.
KX_Shade CornerValue(int32_t method, uint32_t rgb) {
  KX_Shade v;
  if (ShadesTheMaterialColour(method))
    v.Intensity = 1.0f;
  else
    v.Color = (rgb >> 16 & 255) | (rgb & 0xFF00) | (rgb & 255) << 16;
  return v;
}

// Writes the object through the engine's writer with its faces in one
// material. The material goes into a table of its own and the textures it
// names into name-only records, so the engine's writer stores their names
// and nothing of the caller's tables changes. Frees the object.
Bytes SaveObject(KX_Object* o, const ModelMaterial& mat) {
  KX_GlobalsRecord& g = KX_Globals;
  KX_Material* savedMaterials = g.MaterialTable;
  const int32_t savedMaterialCount = g.MaterialCount;
  KX_Texture* savedTextures = g.Textures;
  const int32_t savedTextureCount = g.NumTextures;

  KX_Texture textures[3] = {};
  char names[3][64] = {};
  int32_t count = 0;
  auto addTexture = [&](const std::string& name, int32_t stage, int32_t format) {
    if (name.empty()) return -1;
    std::snprintf(names[count], sizeof names[count], "%s", name.c_str());
    textures[count].Name = names[count];
    textures[count].UScale = textures[count].VScale = 1.0f / 255.0f;
    textures[count].Stage = uint8_t(stage);
    textures[count].Format = uint8_t(format < 0 ? 0 : format);
    return count++;
  };
  g.Textures = textures;
  g.NumTextures = 3;
  g.MaterialTable = nullptr;
  g.MaterialCount = 0;
  KX_AllocMaterials(1);
  KX_Material& m = g.MaterialTable[0];
  std::snprintf(m.Name, sizeof m.Name, "%s", mat.Name.c_str());
  m.Method = mat.Method;
  m.Texture = addTexture(mat.Texture, 0, 0);
  for (int32_t& t : m.StageTextures) t = -1;
  m.StageTextures[0] = addTexture(mat.SecondTexture, 1, mat.SecondFormat);
  m.StageTextures[1] = addTexture(mat.ThirdTexture, 2, 0);
  for (int i = 0; i < 4; ++i) m.Specular[i] = mat.Specular[i];
  m.SpecularPower = mat.SpecularPower;
  std::snprintf(m.VertexShaderName, sizeof m.VertexShaderName, "%s", mat.VertexShader.c_str());
  std::snprintf(m.PixelShaderName, sizeof m.PixelShaderName, "%s", mat.PixelShader.c_str());
  m.TexLayers = uint8_t(1 + mat.ExtraSets);
  m.Color[0] = float((mat.Rgb >> 16) & 255), m.Color[1] = float((mat.Rgb >> 8) & 255), m.Color[2] = float(mat.Rgb & 255);
  m.Alpha = mat.Alpha;
  for (int i = 0; i < 4; ++i) m.BumpMatrix[i] = mat.BumpMatrix[i];
  m.BumpScale = mat.BumpScale;
  m.TwoSided = 1;

  KX_Segment& seg = o->Segments[0];
  const KX_Shade corner = CornerValue(mat.Method, mat.Rgb);
  for (int32_t k = 0; k < seg.NumFaces; ++k) {
    seg.Faces[k].Material = 0;
    for (KX_Shade& shade : seg.Faces[k].Shade) shade = corner;
  }
  const int32_t sets = std::max(mat.SecondSet ? 1 : 0, mat.ExtraSets);
  for (int32_t set = 0; set < sets; ++set) {
    const int32_t nf = seg.NumFaces;
    seg.NumUVSets = set + 1;
    seg.UVSets[set] = static_cast<float*>(KX_malloc(uint32_t(sizeof(float) * 6 * size_t(nf))));
    for (int32_t k = 0; k < nf; ++k)
      for (int c = 0; c < 3; ++c) {
        seg.UVSets[set][k * 6 + c] = seg.Faces[k].U[c];
        seg.UVSets[set][k * 6 + 3 + c] = seg.Faces[k].V[c];
      }
  }
  const bool ok = KX_SaveKXO(kWorkFile, o, 0) == 1;
  KX_FreeObject(o);
  KX_DeleteAllMaterials();
  g.MaterialTable = savedMaterials;
  g.MaterialCount = savedMaterialCount;
  g.Textures = savedTextures;
  g.NumTextures = savedTextureCount;
  return ok ? ReadBack() : Bytes{};
}

Bytes SaveQuads(const std::vector<Quad>& quads, bool bothWindings, const ModelMaterial& mat) {
  return SaveObject(QuadObject(quads, bothWindings), mat);
}

// The sides of a closed block standing on the ground (x from -hx to hx, y
// from 0 to height, z from -hz to hz), each wound as the engine's faces are:
// (b - a) x (c - b), the face normal of its triangles, points out of the
// block, so that the device's culling keeps the sides that face the camera,
// light falls on the sides that face it and collision meets the sides from
// outside.
std::vector<Quad> BlockSides(float hx, float height, float hz) {
  const float x = hx, y = height, z = hz;
  struct Side {
    Quad q;
    float out[3];
  };
  std::vector<Side> sides = {
      {{{{-x, y, -z, 0, 0}, {x, y, -z, 1, 0}, {x, y, z, 1, 1}, {-x, y, z, 0, 1}}}, {0, 1, 0}},
      {{{{-x, 0, -z, 0, 0}, {x, 0, -z, 1, 0}, {x, 0, z, 1, 1}, {-x, 0, z, 0, 1}}}, {0, -1, 0}},
      {{{{-x, 0, z, 0, 0}, {x, 0, z, 1, 0}, {x, y, z, 1, 1}, {-x, y, z, 0, 1}}}, {0, 0, 1}},
      {{{{-x, 0, -z, 0, 0}, {x, 0, -z, 1, 0}, {x, y, -z, 1, 1}, {-x, y, -z, 0, 1}}}, {0, 0, -1}},
      {{{{x, 0, -z, 0, 0}, {x, 0, z, 1, 0}, {x, y, z, 1, 1}, {x, y, -z, 0, 1}}}, {1, 0, 0}},
      {{{{-x, 0, -z, 0, 0}, {-x, 0, z, 1, 0}, {-x, y, z, 1, 1}, {-x, y, -z, 0, 1}}}, {-1, 0, 0}},
  };
  std::vector<Quad> quads;
  for (Side& side : sides) {
    // Each side's u runs a whole repeat on from the last one's: the texture
    // looks the same, and the device buffers, which share a corner between
    // faces only where position and texture coordinates agree, give each
    // side corners of its own with the side's normal.
    for (Corner& corner : side.q.c) corner.u += float(quads.size());
    // Both triangles of a quad (0-1-2, 0-2-3) turn the way its corners run:
    // reverse the corners when (b - a) x (c - b) of the first points in.
    const Corner &a = side.q.c[0], &b = side.q.c[1], &c = side.q.c[2];
    const float ba[3] = {b.x - a.x, b.y - a.y, b.z - a.z}, cb[3] = {c.x - b.x, c.y - b.y, c.z - b.z};
    const float n[3] = {ba[1] * cb[2] - ba[2] * cb[1], ba[2] * cb[0] - ba[0] * cb[2], ba[0] * cb[1] - ba[1] * cb[0]};
    if (n[0] * side.out[0] + n[1] * side.out[1] + n[2] * side.out[2] < 0) std::swap(side.q.c[1], side.q.c[3]);
    quads.push_back(side.q);
  }
  return quads;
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
  return SaveQuads(BlockSides(half, 2 * half, half), false, material);
}

Bytes BlockModel(float hx, float height, float hz, const ModelMaterial& material) {
  return SaveQuads(BlockSides(hx, height, hz), false, material);
}

Bytes BlockOctree(float hx, float height, float hz, const std::filesystem::path& work) {
  KX_Object* o = QuadObject(BlockSides(hx, height, hz), false);
  // Leaves of at most four faces, none smaller than a quarter of the
  // block's shortest side.
  const float smallest = std::min(std::min(hx, hz), height / 2) / 2;
  const bool ok = KXOCT_CreateCollisionData(o, 4, smallest) && KXOCT_SaveOctTree(work.c_str(), o) == 1;
  KX_FreeObject(o);
  return ok ? TakeWorkFile(work) : Bytes{};
}

Bytes DomeModel(float radius, int rings, int segments, const ModelMaterial& material) {
  if (rings < 1 || segments < 3) return {};
  // Vertex 0 the top; then rings of `segments` vertices from the top down
  // to the ground ring, shared by the faces around them.
  const int32_t nv = 1 + rings * segments, nf = segments + (rings - 1) * segments * 2;
  KX_Object* o = OneSegmentObject(nv, nf);
  KX_Segment& seg = o->Segments[0];
  constexpr float kPi = 3.14159265358979f;
  seg.Vertices[0].Position[1] = radius;
  for (int r = 1; r <= rings; ++r)
    for (int k = 0; k < segments; ++k) {
      const float polar = kPi / 2 * float(r) / float(rings), around = 2 * kPi * float(k) / float(segments);
      KX_Vertex& v = seg.Vertices[1 + (r - 1) * segments + k];
      v.Position[0] = radius * std::sin(polar) * std::cos(around);
      v.Position[1] = radius * std::cos(polar);
      v.Position[2] = radius * std::sin(polar) * std::sin(around);
    }
  int32_t f = 0;
  auto face = [&](int a, int b, int c) {
    KX_Face& out = seg.Faces[f++];
    const int idx[3] = {a, b, c};
    for (int k = 0; k < 3; ++k) {
      out.CornerIndex[k] = uint32_t(idx[k]);
      out.Corners[k] = &seg.Vertices[idx[k]];
      out.U[k] = 0.5f + seg.Vertices[idx[k]].Position[0] / (2 * radius);
      out.V[k] = 0.5f + seg.Vertices[idx[k]].Position[2] / (2 * radius);
    }
  };
  auto at = [segments](int r, int k) { return 1 + (r - 1) * segments + (k % segments); };
  // Wound so that (b - a) x (c - b) points out of the dome, as the boxes.
  for (int k = 0; k < segments; ++k) face(0, at(1, k + 1), at(1, k));
  for (int r = 1; r < rings; ++r)
    for (int k = 0; k < segments; ++k) {
      face(at(r, k), at(r, k + 1), at(r + 1, k + 1));
      face(at(r, k), at(r + 1, k + 1), at(r + 1, k));
    }
  KX_InitializeFaceNormals(o);
  KX_InitializeVertexNormals(o);
  // The collapse order goes into the file (the software form: vertices in
  // rank order), so the engine draws fewer of them as the level drops.
  const int32_t pipeline = KX_Globals.D3DPipeline;
  KX_Globals.D3DPipeline = 0;
  KX_CalculateProgressiveMapping(o);
  KX_Globals.D3DPipeline = pipeline;
  return SaveObject(o, material);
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
