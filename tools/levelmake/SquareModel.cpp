#include "levelmake/SquareModel.h"

#include <cstdio>
#include <cstring>

#include "KXOCT_Octree.h"
#include "KX_Globals.h"
#include "KX_KXO.h"
#include "KX_Material.h"
#include "KX_Memory.h"
#include "KX_Object.h"
#include "levelmake/WorkFile.h"

namespace levelmake {
namespace {

namespace fs = std::filesystem;

constexpr int32_t kPlainColourMethod = 2;  // the material's colour, unlit

char* CopyName(const char* text) {
  char* s = static_cast<char*>(KX_malloc(uint32_t(std::strlen(text) + 1)));
  std::strcpy(s, text);
  return s;
}

// The square in material 0: four corners, two faces a side.
KX_Object* Square(float half) {
  KX_Object* o = KX_AllocObject();
  o->Name = CopyName("square");
  o->NumSegments = 1;
  o->Segments = static_cast<KX_Segment*>(KX_malloc(sizeof(KX_Segment)));
  std::memset(o->Segments, 0, sizeof(KX_Segment));
  KX_Segment& seg = o->Segments[0];
  seg.Name = CopyName("square");
  seg.NumVertices = 4;
  seg.NumFaces = 4;
  seg.Vertices = static_cast<KX_Vertex*>(KX_malloc(sizeof(KX_Vertex) * 4));
  seg.Transformed = static_cast<KX_TransformedVertex*>(KX_malloc(sizeof(KX_TransformedVertex) * 4));
  seg.Faces = static_cast<KX_Face*>(KX_malloc(sizeof(KX_Face) * 4));
  const float corners[4][2] = {{-half, -half}, {half, -half}, {half, half}, {-half, half}};
  for (int v = 0; v < 4; ++v) {
    std::memset(&seg.Vertices[v], 0, sizeof(KX_Vertex));
    seg.Vertices[v].Position[0] = corners[v][0];
    seg.Vertices[v].Position[2] = corners[v][1];
    seg.Vertices[v].Normal[1] = 1024;
    seg.Vertices[v].Transformed = &seg.Transformed[v];
  }
  const int faces[4][3] = {{0, 1, 2}, {0, 2, 3}, {0, 2, 1}, {0, 3, 2}};
  for (int f = 0; f < 4; ++f) {
    KX_Face& face = seg.Faces[f];
    std::memset(&face, 0, sizeof face);
    face.Normal[1] = f < 2 ? 1024 : -1024;
    for (int k = 0; k < 3; ++k) {
      face.CornerIndex[k] = faces[f][k];
      face.Corners[k] = &seg.Vertices[faces[f][k]];
      face.U[k] = corners[faces[f][k]][0] > 0 ? 1.0f : 0.0f;
      face.V[k] = corners[faces[f][k]][1] > 0 ? 1.0f : 0.0f;
      face.Shade[k].Intensity = 1.0f;  // the plain colour method shows the colour times this
    }
  }
  seg.Matrix[0] = seg.Matrix[5] = seg.Matrix[10] = seg.Matrix[15] = 1;
  return o;
}

}  // namespace

Bytes SquareKXOBytes(float half, uint32_t rgb, const fs::path& work) {
  // The writer names the materials of the engine's table: a table of the
  // square's one material stands in for the caller's while it writes.
  KX_Material* savedTable = KX_Globals.MaterialTable;
  const int32_t savedCount = KX_Globals.MaterialCount;
  KX_Globals.MaterialTable = nullptr;
  KX_Globals.MaterialCount = 0;
  KX_AllocMaterials(1);
  KX_Material& m = KX_Globals.MaterialTable[0];
  std::snprintf(m.Name, sizeof m.Name, "c%06X", rgb & 0xFFFFFF);
  m.Method = kPlainColourMethod;
  m.Texture = -1;
  m.Color[0] = float((rgb >> 16) & 255), m.Color[1] = float((rgb >> 8) & 255), m.Color[2] = float(rgb & 255);
  m.Alpha = 255;
  m.TwoSided = 1;

  KX_Object* o = Square(half);
  const bool ok = KX_SaveKXO(work.c_str(), o, 0) == 1;
  KX_FreeObject(o);
  KX_DeleteAllMaterials();
  KX_Globals.MaterialTable = savedTable;
  KX_Globals.MaterialCount = savedCount;
  return ok ? TakeWorkFile(work) : Bytes{};
}

Bytes SquareOctreeBytes(float half, const fs::path& work) {
  KX_Object* o = Square(half);
  // Leaves of at most two faces, none smaller than an eighth of the square.
  const bool ok = KXOCT_CreateCollisionData(o, 2, half / 4) && KXOCT_SaveOctTree(work.c_str(), o) == 1;
  KX_FreeObject(o);
  return ok ? TakeWorkFile(work) : Bytes{};
}

}  // namespace levelmake
