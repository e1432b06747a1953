// The octree module's record, collision data life cycle and tree stats.
#include "KXOCT_Octree.h"

#include <cstddef>

#include "KXOCT_OctreeInternal.h"
#include "KX_Memory.h"
#include "KX_Object.h"

KXOCT_GlobalsRecord KXOCT_Globals;

KXOCT_GlobalsRecord* KX_GetOctreeGlobals(void) { return &KXOCT_Globals; }

// Child links and face lists point into the one allocation, so a single KX_free of the root
// releases the whole tree and no node may be freed by itself.
KXOCT_Node* CreateNodeBlock(const std::vector<OctFlatNode>& nodes,
                            const std::vector<uint32_t>& faces) {
  const size_t nodeBytes = nodes.size() * sizeof(KXOCT_Node);
  auto* block = (uint8_t*)KX_malloc(nodeBytes + faces.size() * sizeof(uint32_t));
  if (!block) return nullptr;
  auto* out = (KXOCT_Node*)block;
  auto* indices = (uint32_t*)(block + nodeBytes);
  uint32_t offset = 0;
  for (size_t i = 0; i < nodes.size(); ++i) {
    const OctFlatNode& in = nodes[i];
    KXOCT_Node& node = out[i];
    for (int a = 0; a < 3; ++a) {
      node.Min[a] = in.Min[a];
      node.Max[a] = in.Max[a];
    }
    for (int c = 0; c < 8; ++c) node.Children[c] = in.Children[c] < 0 ? nullptr : &out[in.Children[c]];
    node.NumFaces = in.NumFaces;
    node.Faces = nullptr;
    if (in.NumFaces > 0) {
      node.Faces = indices + in.FirstFace;
      for (int32_t f = 0; f < in.NumFaces; ++f) node.Faces[f] = faces[in.FirstFace + f];
    }
    // Offsets count file bytes, not bytes of this block: a root without faces sits at 0, a leaf
    // with 3 faces next at 68, and the node after it at 68 + 68 + 12 = 148.
    node.Offset = offset;
    offset += kOctNodeFileSize + kOctFaceIndexSize * (uint32_t)in.NumFaces;
  }
  return out;
}

void FreeCollisionRecord(KXOCT_CollisionData* data) {
  if (!data) return;
  if (data->Vertices) KX_free(data->Vertices);
  if (data->Faces) KX_free(data->Faces);
  if (data->Marks) KX_free(data->Marks);
  if (data->Root) KX_free(data->Root);
  KX_free(data);
}

KXOCT_Node* KXOCT_CreateCollisionData(KX_Object* object, int32_t maxFacesPerLeaf,
                                      float minNodeSize) {
  if (!object) return nullptr;
  KXOCT_CollisionData* data = BuildTriangleSet(object);
  if (!data) return nullptr;
  // The old data goes only once the new triangle set exists, so a failed BuildTriangleSet leaves
  // the object as it was.
  KXOCT_FreeCollisionData(object);
  object->Collision = data;
  return BuildOctree(data, maxFacesPerLeaf, minNodeSize);
}

void KXOCT_FreeCollisionData(KX_Object* object) {
  if (!object || !object->Collision) return;
  FreeCollisionRecord(object->Collision);
  object->Collision = nullptr;
}

namespace {

void CountNodes(const KXOCT_Node* node, int32_t depth, int64_t* bytes, int32_t* nodes) {
  if (!node || depth > kOctMaxDepth) return;
  ++*nodes;
  *bytes += kOctNodeFileSize + kOctFaceIndexSize * (int64_t)node->NumFaces;
  for (const KXOCT_Node* child : node->Children) CountNodes(child, depth + 1, bytes, nodes);
}

}  // namespace

// The byte total must equal what PutNode emits, because KXOCT_SaveOctTree stores it as the block
// size and the loader checks it. A root with leaves of 3 and 5 faces gives 3 * 68 + 8 * 4 = 236
// bytes and 3 nodes.
void KXOCT_GetStats(KXOCT_Node* root, int32_t* bytes, int32_t* nodes) {
  int64_t total = 0;
  int32_t count = 0;
  CountNodes(root, 0, &total, &count);
  if (bytes) *bytes = (int32_t)total;
  if (nodes) *nodes = count;
}
