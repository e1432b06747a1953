// Building collision data from a model: the flat triangle set of all its
// segments and the octree over it.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "KXOCT_OctreeInternal.h"
#include "KX_Globals.h"
#include "KX_Log.h"
#include "KX_LogInternal.h"
#include "KX_Memory.h"
#include "KX_Object.h"

namespace {

constexpr float kFlatFloorDepth = 100;  // a flat mesh's box reaches this far down

// Both passes of BuildTriangleSet must use this same test, or the number of faces written would
// differ from the number allocated.
bool HasValidCorners(const KX_Face& face, int32_t numVertices) {
  for (int32_t index : face.CornerIndex)
    if (index < 0 || index >= numVertices) return false;
  return true;
}

class OctreeBuilder {
 public:
  OctreeBuilder(const KXOCT_CollisionData& set, int32_t maxFaces, float minSize)
      : set_(set), maxFaces_(maxFaces), minSize_(minSize) {}

  // The whole tree in pre-order; false when the box cannot hold nodes.
  bool Build() {
    OctFlatNode root = {};
    for (int a = 0; a < 3; ++a) {
      root.Min[a] = set_.NumVertices ? std::numeric_limits<float>::max() : 0;
      root.Max[a] = set_.NumVertices ? -std::numeric_limits<float>::max() : 0;
    }
    for (uint32_t v = 0; v < set_.NumVertices; ++v)
      for (int a = 0; a < 3; ++a) {
        root.Min[a] = std::fmin(root.Min[a], set_.Vertices[v * 3 + a]);
        root.Max[a] = std::fmax(root.Max[a], set_.Vertices[v * 3 + a]);
      }
    // A mesh flat in y, such as a floor, still gets a box with volume: y from 5 to 5 becomes -95
    // to 5. Flat x or z is not widened and fails the next check.
    if (root.Min[1] == root.Max[1] || set_.NumVertices == 0) root.Min[1] -= kFlatFloorDepth;
    // Written as a negated comparison so that a NaN extent is refused too; the second test refuses
    // extents that overflow to infinity.
    for (int a = 0; a < 3; ++a)
      if (!(root.Max[a] - root.Min[a] > 0) || !std::isfinite(root.Max[a] - root.Min[a]))
        return false;
    for (int c = 0; c < 8; ++c) root.Children[c] = -1;
    nodes_.push_back(root);
    std::vector<uint32_t> all(set_.NumFaces);
    for (uint32_t f = 0; f < set_.NumFaces; ++f) all[f] = f;
    // The root is split whatever its face count, so it never holds faces itself, and a set without
    // faces yields a lone root.
    Split(0, all, 0);
    return true;
  }

  std::vector<OctFlatNode> nodes_;
  std::vector<uint32_t> faces_;

 private:
  // Sorts the faces of one node into its eight octants and appends the resulting children. Nodes
  // are reached by index and the box is copied first, because push_back may move nodes_ while the
  // recursion runs.
  void Split(size_t index, const std::vector<uint32_t>& faces, int depth) {
    float min[3], max[3], centre[3];
    // The limit concerns the box being split: its children are still made, but all become leaves.
    // The last split happens at depth 159, which puts the deepest leaves at 160, the depth the
    // tree walks still accept.
    bool tooSmall = depth + 1 >= kOctMaxDepth;
    for (int a = 0; a < 3; ++a) {
      min[a] = nodes_[index].Min[a];
      max[a] = nodes_[index].Max[a];
      centre[a] = (min[a] + max[a]) / 2;
      // A box too narrow to halve in floats is as small as a box can get.
      if (max[a] - min[a] < minSize_ || !(centre[a] > min[a] && centre[a] < max[a]))
        tooSmall = true;
    }

    std::vector<uint32_t> lists[8];
    for (uint32_t f : faces) {
      uint32_t mask = 0xFF;
      // Per axis: the children on the sides a face does not reach.
      static const struct {
        int axis;
        uint32_t upper;  // children on the upper side of that axis
      } kAxes[] = {{1, 0xF0}, {0, 0xAA}, {2, 0xCC}};
      // A corner on the centre plane counts as upper, and a face with corners on both sides keeps
      // both halves, so it can land in several children. With x all upper, z all lower and y
      // mixed, 0xFF becomes 0xAA, then 0x22: children 1 and 5.
      for (const auto& axis : kAxes) {
        int above = 0;
        for (int k = 0; k < 3; ++k)
          if (set_.Vertices[set_.Faces[f * 3 + k] * 3 + axis.axis] >= centre[axis.axis]) ++above;
        if (above == 3) mask &= axis.upper;
        if (above == 0) mask &= ~axis.upper;
      }
      for (int c = 0; c < 8; ++c)
        if (mask & (1u << c)) lists[c].push_back(f);
    }

    for (int c = 0; c < 8; ++c) {
      if (lists[c].empty()) continue;
      OctFlatNode child = {};
      for (int a = 0; a < 3; ++a) {
        const int bit = a == 0 ? KXOCT_CHILD_UPPER_X : (a == 1 ? KXOCT_CHILD_UPPER_Y : KXOCT_CHILD_UPPER_Z);
        child.Min[a] = (c & bit) ? centre[a] : min[a];
        child.Max[a] = (c & bit) ? max[a] : centre[a];
      }
      for (int k = 0; k < 8; ++k) child.Children[k] = -1;
      const size_t childIndex = nodes_.size();
      nodes_[index].Children[c] = (int32_t)childIndex;
      const int32_t count = (int32_t)lists[c].size();
      // A child holding as many faces as its parent is not split further, since the split
      // separated nothing. With maxFaces_ 10 and a parent of 40 faces, a child with 10 is split
      // again and one with 9 becomes a leaf.
      if (count >= maxFaces_ && count != (int32_t)faces.size() && !tooSmall) {
        // Pushing the child before descending, and finishing its subtree before the next sibling,
        // gives the pre-order that CreateNodeBlock needs for its offsets.
        nodes_.push_back(child);
        Split(childIndex, lists[c], depth + 1);
      } else {
        child.FirstFace = (uint32_t)faces_.size();
        child.NumFaces = count;
        faces_.insert(faces_.end(), lists[c].begin(), lists[c].end());
        nodes_.push_back(child);
      }
    }
  }

  const KXOCT_CollisionData& set_;
  int32_t maxFaces_;
  float minSize_;
};

}  // namespace

// Counts first, then allocates exactly and fills in a second pass.
KXOCT_CollisionData* BuildTriangleSet(KX_Object* object) {
  uint64_t numVertices = 0, numFaces = 0;
  bool dropped = false;
  for (int32_t s = 0; s < object->NumSegments; ++s) {
    const KX_Segment& segment = object->Segments[s];
    numVertices += (uint32_t)std::max(segment.NumVertices, 0);
    for (int32_t f = 0; f < segment.NumFaces; ++f) {
      if (HasValidCorners(segment.Faces[f], segment.NumVertices)) ++numFaces;
      else dropped = true;
    }
  }
  // A vertex and a face each take 12 bytes, so this bound of 357913941 keeps either array's byte
  // size within 32 bits.
  if (numVertices > UINT32_MAX / 12 || numFaces > UINT32_MAX / 12) return nullptr;
  if (dropped)
    KX_LOG("Collision data of %s: faces with corners outside their segment left out",
           object->Name ? object->Name : "(unnamed)");

  auto* data = (KXOCT_CollisionData*)KX_malloc(sizeof(KXOCT_CollisionData));
  if (!data) return nullptr;
  // Root is not assigned in this method, yet FreeCollisionRecord reads it on the failure path
  // below, so the record has to come from KX_malloc with Root null.
  data->NumVertices = (uint32_t)numVertices;
  data->NumFaces = (uint32_t)numFaces;
  data->Vertices = (float*)KX_malloc(numVertices * 3 * sizeof(float));
  data->Faces = (uint32_t*)KX_malloc(numFaces * 3 * sizeof(uint32_t));
  data->Marks = (uint8_t*)KX_malloc(numFaces);
  if (!data->Vertices || !data->Faces || !data->Marks) {
    FreeCollisionRecord(data);
    return nullptr;
  }
  uint32_t vertexBase = 0, face = 0;
  for (int32_t s = 0; s < object->NumSegments; ++s) {
    const KX_Segment& segment = object->Segments[s];
    for (int32_t v = 0; v < segment.NumVertices; ++v)
      for (int a = 0; a < 3; ++a)
        data->Vertices[(vertexBase + v) * 3 + a] = segment.Vertices[v].Position[a];
    for (int32_t f = 0; f < segment.NumFaces; ++f) {
      if (!HasValidCorners(segment.Faces[f], segment.NumVertices)) continue;
      // Corner indices count from the start of their segment. After a first segment of 100
      // vertices, corner 7 of the second becomes 107.
      for (int k = 0; k < 3; ++k)
        data->Faces[face * 3 + k] = vertexBase + (uint32_t)segment.Faces[f].CornerIndex[k];
      ++face;
    }
    vertexBase += (uint32_t)std::max(segment.NumVertices, 0);
  }
  return data;
}

KXOCT_Node* BuildOctree(KXOCT_CollisionData* set, int32_t maxFacesPerLeaf, float minNodeSize) {
  // The limits are recorded before building, so they change even when no octree results.
  KXOCT_Globals.MaxFacesPerLeaf = maxFacesPerLeaf;
  KXOCT_Globals.MinNodeSize = minNodeSize;
  OctreeBuilder builder(*set, maxFacesPerLeaf, minNodeSize);
  if (!builder.Build()) return nullptr;
  set->Root = CreateNodeBlock(builder.nodes_, builder.faces_);
  return set->Root;
}
