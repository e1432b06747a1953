// The box query: which leaves of an octree lie near a box.
#include "KXOCT_OctreeInternal.h"

namespace {

// A node is listed before its box is tested, so the list may hold leaves
// just outside the box; the collider build only gathers a few more faces.
void Visit(KXOCT_Node* node, const float* min, const float* max) {
  KXOCT_GlobalsRecord& g = KXOCT_Globals;
  if (node->NumFaces > 0 && g.NumLeaves < KXOCT_MAX_QUERY_LEAVES) g.Leaves[g.NumLeaves++] = node;
  for (int a = 0; a < 3; ++a)
    if (max[a] < node->Min[a] || min[a] > node->Max[a]) return;
  // Per axis, the child bit that selects the upper half.
  static const int kAxisBit[3] = {KXOCT_CHILD_UPPER_X, KXOCT_CHILD_UPPER_Y, KXOCT_CHILD_UPPER_Z};
  bool skipUpper[3], skipLower[3];
  for (int a = 0; a < 3; ++a) {
    const float centre = (node->Min[a] + node->Max[a]) / 2;
    skipUpper[a] = max[a] < centre;
    skipLower[a] = min[a] > centre;
  }
  for (int c = 0; c < 8; ++c) {
    KXOCT_Node* child = node->Children[c];
    if (!child) continue;
    bool skip = false;
    for (int a = 0; a < 3; ++a) skip |= (c & kAxisBit[a]) ? skipUpper[a] : skipLower[a];
    if (!skip) Visit(child, min, max);
  }
}

}  // namespace

void QueryOctree(const float* min, const float* max, KXOCT_Node* root) {
  KXOCT_Globals.NumLeaves = 0;
  if (root) Visit(root, min, max);
}
