// Level data files: read as a plain file and as a package member; a level
// that is read has every index the module follows walked (the sanitizers
// see any that leaves its array), is written again, has its face meshes
// built on a windowless device and is freed.
#include <cstring>
#include <vector>

#include "KXBSP_Internal.h"
#include "KX_Globals.h"
#include "KX_Material.h"
#include "KX_Memory.h"
#include "KXLIB.h"
#include "KX_NTKInternal.h"
#include "fuzz_input.h"

namespace {

// Read stores its sums here. The store is volatile, so the compiler must keep it and the array
// reads that feed it.
volatile uint32_t g_sink;

template <class T>
uint32_t TouchArray(const T* array, uint32_t count) {
  // An empty array gives 0 before its pointer is used, so the pointer may be null when the count
  // is 0.
  return count ? kxfuzz::Touch(array, size_t(count) * sizeof(T)) : 0;
}

// Follows every index the check promises lands inside its array.
uint32_t Walk(const KXBSP_Level& l) {
  uint32_t sum = 0;
  for (uint32_t n = 0; n < l.NumNodes; ++n) {
    sum += uint32_t(l.Planes[l.Nodes[n].Plane].Distance != 0);
    // A child of 0 or more is a node index; a negative one names leaf -1 - c, so -1 is leaf 0 and
    // -3 is leaf 2.
    for (int32_t c : {l.Nodes[n].Front, l.Nodes[n].Back})
      sum += c >= 0 ? uint32_t(l.Nodes[c].Plane) : uint32_t(l.Leaves[-1 - c].Cluster);
  }
  int32_t clusters = 0, rowBytes = 0;
  if (l.NumVisibilityUnits) {
    // The data opens with two little-endian 32-bit numbers, the cluster count and the bytes per
    // row: 2C 01 00 00 reads as 300. The top byte is widened to unsigned before its shift, since a
    // byte of 128 or more would reach the sign bit of an int.
    clusters = int32_t(l.Visibility[0] | l.Visibility[1] << 8 | l.Visibility[2] << 16 | uint32_t(l.Visibility[3]) << 24);
    rowBytes = int32_t(l.Visibility[4] | l.Visibility[5] << 8 | l.Visibility[6] << 16 | uint32_t(l.Visibility[7]) << 24);
  }
  for (uint32_t i = 0; i < l.NumLeaves; ++i) {
    const KXBSP_Leaf& leaf = l.Leaves[i];
    for (int32_t f = 0; f < leaf.NumLeafFaces; ++f) sum += uint32_t(l.Faces[l.LeafFaces[leaf.FirstLeafFace + f]].Type);
    for (int32_t b = 0; b < leaf.NumLeafBrushes; ++b) {
      const KXBSP_Brush& brush = l.Brushes[l.LeafBrushes[leaf.FirstLeafBrush + b]];
      sum += uint32_t(l.Textures[brush.Texture].SurfaceFlags);
      for (int32_t s = 0; s < brush.NumSides; ++s) sum += uint32_t(l.Planes[l.BrushSides[brush.FirstSide + s].Plane].Distance != 0);
    }
    // Rows start at byte 8, one per cluster with one bit per other cluster. With 4-byte rows,
    // cluster 2 and c = 11 touch byte 8 + 2 * 4 + 1 = 17. A leaf with a negative cluster has no
    // row.
    if (leaf.Cluster >= 0 && l.NumVisibilityUnits)
      for (int32_t c = 0; c < clusters; ++c) sum += l.Visibility[8 + size_t(leaf.Cluster) * size_t(rowBytes) + size_t(c) / 8];
  }
  for (uint32_t i = 0; i < l.NumFaces; ++i) {
    const KXBSP_Face& f = l.Faces[i];
    for (int32_t v = 0; v < f.NumVertices; ++v) sum += l.Vertices[f.FirstVertex + v].Color[0];
    // Mesh vertex entries count from the face's own first vertex: entry 5 of a face starting at
    // 100 is vertex 105.
    if (f.Type == KXBSP_FACE_POLYGON || f.Type == KXBSP_FACE_MESH)
      for (int32_t m = 0; m < f.NumMeshVertices; ++m)
        sum += l.Vertices[f.FirstVertex + l.MeshVertices[f.FirstMeshVertex + m]].Color[1];
  }
  return sum;
}

// Face meshes of a level read: no pictures, shaders or lightmap textures.
void BuildMeshes(KXBSP_Level& read) {
  auto* level = (KXBSP_Level*)KX_malloc(sizeof(KXBSP_Level));
  if (!level) return;
  std::memcpy(level, &read, sizeof read);
  // The arrays now belong to the heap copy. Emptying the caller's record keeps Read's closing
  // KXBSP_FreeLevelData from freeing them a second time; if the allocation above failed, they stay
  // with the caller.
  read = KXBSP_Level{};
  level->FaceDraws = (KXBSP_FaceDraw*)KX_malloc(level->NumFaces * sizeof(KXBSP_FaceDraw));
  level->TextureImages = (int32_t*)KX_malloc(level->NumTextures * sizeof(int32_t));
  level->TextureShaders = (int32_t*)KX_malloc(level->NumTextures * sizeof(int32_t));
  for (uint32_t t = 0; level->TextureShaders && t < level->NumTextures; ++t) level->TextureShaders[t] = KXBSP_NO_SHADER;
  if (level->FaceDraws && level->TextureImages && level->TextureShaders) KXBSP_BuildFaceMeshes(level);
  KXBSP_Free(level);
}

void Read(const char* name, bool meshes) {
  KXBSP_Level level{};
  if (!KXBSP_ReadLevelData(&level, name)) return;
  g_sink = TouchArray(level.Planes, level.NumPlanes) + TouchArray(level.Nodes, level.NumNodes) +
           TouchArray(level.Leaves, level.NumLeaves) + TouchArray(level.LeafFaces, level.NumLeafFaces) +
           TouchArray(level.Textures, level.NumTextures) + TouchArray(level.Vertices, level.NumVertices) +
           TouchArray(level.Brushes, level.NumBrushes) + TouchArray(level.LeafBrushes, level.NumLeafBrushes) +
           TouchArray(level.BrushSides, level.NumBrushSides) + TouchArray(level.Faces, level.NumFaces) +
           TouchArray(level.MeshVertices, level.NumMeshVertices) +
           TouchArray(level.Visibility, level.NumVisibilityUnits * KXBSP_VISIBILITY_UNIT) + Walk(level);
  // Written before the meshes are built, because BuildMeshes takes the arrays and leaves this
  // record empty.
  KXBSP_WriteLevelData(&level, "out.dat");
  if (meshes) BuildMeshes(level);
  KXBSP_FreeLevelData(&level);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kxfuzz::StartEngineOnce();
  kxfuzz::OpenDeviceOnce();
  // Materials are made once per picture and lightmap: a few serve every run.
  if (!KX_Globals.MaterialTable) KX_AllocMaterials(64);
  Read(kxfuzz::InputFile(data, size, "BSP.DAT").c_str(), true);
  std::vector<uint8_t> package;
  const NTK_WriteMember member = {"BSP.DAT", data, uint32_t(size)};
  // The same bytes become the only member of a package, so the second Read takes them by member
  // name; it skips the meshes, which the plain read has already covered.
  if (NTK_EncodeLibrary(package, NTK_LONG_FORM, NTK_DEFAULT_SEED, &member, 1)) {
    const std::string archive = kxfuzz::InputFile(package.data(), package.size(), "in.pbs");
    KXLIB_OpenLibrary(archive.c_str());
    Read("BSP.DAT", false);
    KXLIB_CloseLibrary();
  }
  return 0;
}
