// Engine-internal parts of the octree: the file's node layout, the flat
// pre-order form from which node blocks are made, building and querying,
// and the collider list the octree's faces are gathered into.
#pragma once

#include <cstdint>
#include <vector>

#include "KXOCT_CollidePolygon.h"
#include "KXOCT_Octree.h"

constexpr uint32_t kOctNodeFileSize = 68;     // one node record in a file's block
constexpr uint32_t kOctFaceIndexSize = 4;     // one face index behind it
constexpr uint32_t kOctNoChild = 0xFFFFFFFF;  // child offset of an absent child
// Deeper trees are neither built nor read: no real model needs boxes 2^-160
// of its size, and the tree walks recurse once per level.
constexpr int kOctMaxDepth = 160;

// A node of a tree in pre-order, before it becomes a node block.
struct OctFlatNode {
  float Min[3];
  float Max[3];
  int32_t Children[8];  // index in the flat list; -1 = none
  uint32_t FirstFace;   // into the flat face indices
  int32_t NumFaces;
};

// One allocation holding the nodes in the order given (which must be
// pre-order) and their face lists; own offsets follow the file's layout.
// Null when memory runs out.
KXOCT_Node* CreateNodeBlock(const std::vector<OctFlatNode>& nodes,
                            const std::vector<uint32_t>& faces);

// A new triangle set of every segment of the object, no octree; null when
// memory runs out.
KXOCT_CollisionData* BuildTriangleSet(KX_Object* object);
// Builds the octree over the set into set->Root (also returned); null when
// its box is flat in x or z or memory runs out. Records the limits in
// KXOCT_Globals.
KXOCT_Node* BuildOctree(KXOCT_CollisionData* set, int32_t maxFacesPerLeaf, float minNodeSize);
// Frees a collision data record and everything it holds; nothing for null.
void FreeCollisionRecord(KXOCT_CollisionData* data);

// Fills the leaf list of KXOCT_Globals with the leaves near the box.
void QueryOctree(const float* min, const float* max, KXOCT_Node* root);

// The collider list, in ellipse space, in the order the faces were added.
const std::vector<KXOCT_Collider>& GetColliderList();
