// The one check of a level's arrays, after reading and after conversion:
// every index that drawing, collision and the dynamic lights follow must
// land inside its array, and the tree must be a tree.
#include <cstring>
#include <vector>

#include <kxp/byte_order.h>

#include "KXBSP_Internal.h"

namespace {

// Deeper trees than this in a file are damage, not a level: the walks over
// the tree recurse once per level.
constexpr int32_t kMaxTreeDepth = 1024;
// A polygon or mesh face must fit one mesh batch.
constexpr int32_t kMaxFaceMeshVertices = 4000;

// first .. first + count - 1 inside an array of size elements.
bool InRange(int32_t first, int32_t count, uint32_t size) {
  // The sum is formed in 64 bits, so a first and a count that are both near the 32-bit limit
  // cannot wrap round to a small number. An empty run may start just past the end: first 10, count
  // 0, size 10 passes, while count 1 fails.
  return first >= 0 && count >= 0 && (uint64_t)first + (uint64_t)count <= size;
}

// The sign is tested before the cast, since -1 cast to unsigned would be a huge number.
bool IsIndex(int32_t i, uint32_t size) { return i >= 0 && (uint32_t)i < size; }

const char* CheckTree(const KXBSP_Level& l) {
  if (l.NumNodes == 0 || l.NumLeaves == 0) return "the level has no tree";
  for (uint32_t n = 0; n < l.NumNodes; ++n) {
    const KXBSP_Node& node = l.Nodes[n];
    if (!IsIndex(node.Plane, l.NumPlanes)) return "a node's plane is out of range";
    for (int32_t child : {node.Front, node.Back}) {
      // A child of 0 or more is a node, a negative one a leaf stored as -1 - index: -1 is leaf 0
      // and -5 is leaf 4.
      if (child >= 0 ? !IsIndex(child, l.NumNodes) : !IsIndex(-1 - child, l.NumLeaves))
        return "a node's child is out of range";
    }
  }
  // Walk from the root: a node reached twice closes a loop.
  std::vector<uint8_t> seen(l.NumNodes, 0);
  // Pairs of node and depth, with the root at depth 1. The pending list stands in for recursion,
  // so a damaged tree cannot exhaust the stack here. The loop above must come first: it proved the
  // child indexes that this walk uses.
  std::vector<std::pair<int32_t, int32_t>> pending{{0, 1}};
  while (!pending.empty()) {
    const auto [n, depth] = pending.back();
    pending.pop_back();
    // Two parents that share a node are refused here as well, so no node is expanded twice and the
    // walk ends.
    if (seen[(size_t)n]) return "the tree has a loop";
    if (depth > kMaxTreeDepth) return "the tree is too deep";
    seen[(size_t)n] = 1;
    for (int32_t child : {l.Nodes[n].Front, l.Nodes[n].Back})
      if (child >= 0) pending.push_back({child, depth + 1});
  }
  return nullptr;
}

// Hands the cluster count to CheckLeaves through clusters. It stays -1 when the level has no
// visibility data, which is valid and turns the cluster test there off.
const char* CheckVisibility(const KXBSP_Level& l, int32_t& clusters) {
  clusters = -1;
  if (l.NumVisibilityUnits == 0) return nullptr;
  if (!l.Visibility) return "the visibility data is missing";
  const uint64_t bytes = (uint64_t)l.NumVisibilityUnits * KXBSP_VISIBILITY_UNIT;
  const int32_t count = (int32_t)kxp::LE32(l.Visibility);
  const int32_t rowBytes = (int32_t)kxp::LE32(l.Visibility + 4);
  if (count < 0 || rowBytes < 0) return "the visibility header is negative";
  // A row holds one bit per cluster: 17 clusters need 3 bytes, as 2 bytes give only 16 bits.
  if ((uint64_t)rowBytes * 8 < (uint64_t)count) return "the visibility rows are shorter than the clusters";
  // The 8 is the header of two words read above. With 17 clusters and 3-byte rows the data must
  // have 8 + 51 = 59 bytes.
  if (8 + (uint64_t)count * (uint64_t)rowBytes > bytes) return "the visibility data is shorter than its rows";
  clusters = count;
  return nullptr;
}

const char* CheckLeaves(const KXBSP_Level& l, int32_t clusters) {
  for (uint32_t i = 0; i < l.NumLeaves; ++i) {
    const KXBSP_Leaf& leaf = l.Leaves[i];
    // A leaf names a run of LeafFaces, and those entries name the faces. The run is tested here
    // and the entries once below, however many leaves share them.
    if (!InRange(leaf.FirstLeafFace, leaf.NumLeafFaces, l.NumLeafFaces)) return "a leaf's faces are out of range";
    if (!InRange(leaf.FirstLeafBrush, leaf.NumLeafBrushes, l.NumLeafBrushes))
      return "a leaf's brushes are out of range";
    // A negative cluster passes, so code that looks up a row must test for it first.
    if (clusters >= 0 && leaf.Cluster >= clusters) return "a leaf's cluster has no visibility row";
  }
  for (uint32_t i = 0; i < l.NumLeafFaces; ++i)
    if (!IsIndex(l.LeafFaces[i], l.NumFaces)) return "a leaf face is out of range";
  for (uint32_t i = 0; i < l.NumLeafBrushes; ++i)
    if (!IsIndex(l.LeafBrushes[i], l.NumBrushes)) return "a leaf brush is out of range";
  return nullptr;
}

const char* CheckBrushes(const KXBSP_Level& l) {
  for (uint32_t i = 0; i < l.NumBrushes; ++i) {
    const KXBSP_Brush& brush = l.Brushes[i];
    if (!InRange(brush.FirstSide, brush.NumSides, l.NumBrushSides)) return "a brush's sides are out of range";
    if (!IsIndex(brush.Texture, l.NumTextures)) return "a brush's texture is out of range";
  }
  for (uint32_t i = 0; i < l.NumBrushSides; ++i)
    if (!IsIndex(l.BrushSides[i].Plane, l.NumPlanes)) return "a brush side's plane is out of range";
  return nullptr;
}

const char* CheckFaces(const KXBSP_Level& l) {
  for (uint32_t i = 0; i < l.NumFaces; ++i) {
    const KXBSP_Face& face = l.Faces[i];
    if (!InRange(face.FirstVertex, face.NumVertices, l.NumVertices)) return "a face's vertices are out of range";
    if (face.Type == KXBSP_FACE_POLYGON || face.Type == KXBSP_FACE_MESH) {
      if (!InRange(face.FirstMeshVertex, face.NumMeshVertices, l.NumMeshVertices))
        return "a face's mesh vertices are out of range";
      // The limit itself is refused: 3999 mesh vertices is the most a face may have.
      if (face.NumMeshVertices >= kMaxFaceMeshVertices) return "a face has too many mesh vertices";
      for (int32_t j = 0; j < face.NumMeshVertices; ++j) {
        // Mesh vertices are offsets from the face's first vertex: first vertex 100 and offset 5
        // give vertex 105. The result is held to the level's whole vertex array, not to the face's
        // own run.
        const int64_t v = (int64_t)face.FirstVertex + l.MeshVertices[face.FirstMeshVertex + j];
        if (v < 0 || v >= (int64_t)l.NumVertices) return "a mesh vertex is out of range";
      }
    } else if (face.Type == KXBSP_FACE_PATCH) {
      const int32_t w = face.PatchSize[0], h = face.PatchSize[1];
      if (w < 3 || h < 3 || w % 2 == 0 || h % 2 == 0) return "a patch's size is not odd and at least 3";
      // A 5 x 3 patch needs 15 control points, taken from the face's own vertices.
      if ((int64_t)w * h > face.NumVertices) return "a patch has fewer vertices than control points";
    }
    // A negative lightmap index means the face has none, and its rectangle is then left untested.
    if (face.Lightmap >= 0) {
      for (int k = 0; k < 2; ++k)
        if (!InRange(face.LightmapCorner[k], face.LightmapSize[k], KXBSP_LIGHTMAP_SIZE))
          return "a face's lightmap rectangle is out of range";
    }
  }
  return nullptr;
}

}  // namespace

// Returns the first problem found as a string literal, which the caller must not free.
// CheckVisibility has to run before CheckLeaves, which needs its cluster count.
const char* KXBSP_CheckLevel(const KXBSP_Level* level) {
  const KXBSP_Level& l = *level;
  if (!memchr(l.Id, 0, KXBSP_ID_SIZE)) return "the level id is not terminated";
  for (uint32_t i = 0; i < l.NumTextures; ++i)
    if (!memchr(l.Textures[i].Name, 0, KXBSP_TEXTURE_NAME_SIZE)) return "a texture name is not terminated";
  int32_t clusters = -1;
  const char* problem = CheckTree(l);
  if (!problem) problem = CheckVisibility(l, clusters);
  if (!problem) problem = CheckLeaves(l, clusters);
  if (!problem) problem = CheckBrushes(l);
  if (!problem) problem = CheckFaces(l);
  return problem;
}
