// Building collision data: the triangle set, the octree's box, octants and
// split rule, the block's layout, and the box query.
#include <algorithm>
#include <set>

#include "octree_fixture.h"

namespace {

using OctreeBuild = OctreeTest;

// The second segment's vertices follow the four of the first, so its face indices are raised by 4:
// the face 0, 2, 3 becomes 4, 6, 7. Without that shift its triangles would use the first square's
// corners. The build also leaves its two limits in KXOCT_Globals and starts the marks at zero.
TEST_F(OctreeBuild, TriangleSetJoinsTheSegmentsInOrder) {
  KX_Object* object = Keep(BuildObject({FlatSquare(1, 0), FlatSquare(2, 5)}));
  ASSERT_NE(KXOCT_CreateCollisionData(object, 4, 0.1f), nullptr);
  const KXOCT_CollisionData& cd = *object->Collision;
  ASSERT_EQ(cd.NumVertices, 8u);
  ASSERT_EQ(cd.NumFaces, 4u);
  EXPECT_EQ(cd.Vertices[4 * 3 + 0], -2);
  EXPECT_EQ(cd.Vertices[4 * 3 + 1], 5);
  const uint32_t expected[] = {0, 2, 3, 0, 3, 1, 4, 6, 7, 4, 7, 5};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(cd.Faces[i], expected[i]) << i;
  for (uint32_t f = 0; f < cd.NumFaces; ++f) EXPECT_EQ(cd.Marks[f], 0);
  EXPECT_EQ(KXOCT_Globals.MaxFacesPerLeaf, 4);
  EXPECT_FLOAT_EQ(KXOCT_Globals.MinNodeSize, 0.1f);
}

TEST_F(OctreeBuild, FlatGroundReachesAHundredUnitsDown) {
  KX_Object* object = Keep(BuildObject({FlatSquare(10, 3)}));
  KXOCT_Node* root = KXOCT_CreateCollisionData(object, 1, 1);
  ASSERT_NE(root, nullptr);
  // A model with no height would give a box of no volume. The box is stretched downward only, from
  // y = 3 to y = -97, and the surface stays at its top.
  EXPECT_FLOAT_EQ(root->Min[1], 3 - 100);
  EXPECT_FLOAT_EQ(root->Max[1], 3);
  EXPECT_FLOAT_EQ(root->Min[0], -10);
}

TEST_F(OctreeBuild, BoxFlatInXOrZHasNoOctreeButKeepsTheTriangles) {
  KX_Object* object = Keep(BuildObject({{{{0, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{0, 1, 2}}}}));
  // A null result doesn't mean that nothing was built: the triangles are there while Root is null,
  // so code that wants the tree must check Root as well as Collision.
  EXPECT_EQ(KXOCT_CreateCollisionData(object, 1, 1), nullptr);
  ASSERT_NE(object->Collision, nullptr);
  EXPECT_EQ(object->Collision->Root, nullptr);
  EXPECT_EQ(object->Collision->NumFaces, 1u);
}

TEST_F(OctreeBuild, ModelWithoutFacesGetsAChildlessRoot) {
  // Two vertices and no faces: the box still comes out as [0, 1]^3, so it is taken from the
  // vertices. With nothing to put into octants the root gets no children, and unlike a flat model
  // it does get a tree.
  KX_Object* object = Keep(BuildObject({{{{0, 0, 0}, {1, 1, 1}}, {}}}));
  KXOCT_Node* root = KXOCT_CreateCollisionData(object, 1, 0.01f);
  ASSERT_NE(root, nullptr);
  for (KXOCT_Node* child : root->Children) EXPECT_EQ(child, nullptr);
  EXPECT_EQ(root->NumFaces, 0);
}

// The box [0, 2]^3 is set by two specks in opposite corners; a speck in
// one octant goes to exactly that child: bit 0 x, bit 1 z, bit 2 y.
TEST_F(OctreeBuild, FacesGoToTheirOctants) {
  auto speck = [](float x, float y, float z) {
    return std::vector<std::array<float, 3>>{{x, y, z}, {x + 0.1f, y, z}, {x, y, z + 0.1f}};
  };
  const std::array<float, 3> where[] = {{0, 0, 0}, {1.5f, 0.2f, 0.2f}, {0.2f, 0.2f, 1.5f},
                                        {0.2f, 1.5f, 0.2f}, {1.5f, 1.5f, 1.5f}};
  SegmentShape shape;
  for (const auto& w : where) {
    const int base = (int)shape.vertices.size();
    for (const auto& v : speck(w[0], w[1], w[2])) shape.vertices.push_back(v);
    shape.faces.push_back({base, base + 1, base + 2});
  }
  // Belongs to no face. It stretches the box to 2, which puts the centre at 1, well clear of the
  // specks: they end by 0.3 or begin at 1.5, so none reaches into a second octant.
  shape.vertices.push_back({2, 2, 2});
  KX_Object* object = Keep(BuildObject({shape}));
  // Five faces are far below the limit of 100, yet the root is split: the leaf limit applies from
  // its children down.
  KXOCT_Node* root = KXOCT_CreateCollisionData(object, 100, 0.01f);
  ASSERT_NE(root, nullptr);
  // Indexed by face, in the order of the specks. The last is in the upper half on every axis, so
  // its child is 1 + 2 + 4 = 7.
  const int childOfFace[] = {0, KXOCT_CHILD_UPPER_X, KXOCT_CHILD_UPPER_Z, KXOCT_CHILD_UPPER_Y, 7};
  for (uint32_t f = 0; f < 5; ++f) {
    const KXOCT_Node* child = root->Children[childOfFace[f]];
    ASSERT_NE(child, nullptr) << f;
    ASSERT_EQ(child->NumFaces, 1) << f;
    EXPECT_EQ(child->Faces[0], f);
  }
  int present = 0;
  for (KXOCT_Node* child : root->Children) present += child != nullptr;
  EXPECT_EQ(present, 5);
}

// Four large triangles through the box's centre reach every octant: each
// child would hold all four, so none is split further.
TEST_F(OctreeBuild, FacesStraddlingTheCentreStopTheSplit) {
  SegmentShape shape;
  for (int i = 0; i < 4; ++i) {
    const int base = (int)shape.vertices.size();
    shape.vertices.push_back({-10, -10 + i * 0.1f, -10});
    shape.vertices.push_back({10, 10, -10 + i * 0.1f});
    shape.vertices.push_back({-10 + i * 0.1f, 10, 10});
    shape.faces.push_back({base, base + 1, base + 2});
  }
  KX_Object* object = Keep(BuildObject({shape}));
  // One face per leaf and a tiny node size would both allow further splitting, so only the rule
  // about children that repeat their parent's faces can end it.
  KXOCT_Node* root = KXOCT_CreateCollisionData(object, 1, 0.001f);
  ASSERT_NE(root, nullptr);
  std::vector<KXOCT_Node*> nodes;
  PreOrder(root, nodes);
  // Starts at 1 to pass over the root, which is split and holds no faces of its own.
  for (size_t i = 1; i < nodes.size(); ++i) {
    EXPECT_EQ(nodes[i]->NumFaces, 4);
    for (KXOCT_Node* child : nodes[i]->Children) EXPECT_EQ(child, nullptr);
  }
}

TEST_F(OctreeBuild, SplitStopsAtTheLeafSizeAndTheNodeSize) {
  KX_Object* object = Keep(BuildObject({Heightfield(16, 1, 4, 3)}));
  KXOCT_Node* root = KXOCT_CreateCollisionData(object, 8, 2);
  ASSERT_NE(root, nullptr);
  std::vector<KXOCT_Node*> nodes;
  PreOrder(root, nodes);
  int splitBelowRoot = 0;
  for (KXOCT_Node* node : nodes) {
    int children = 0;
    for (KXOCT_Node* child : node->Children) children += child != nullptr;
    if (children) {
      // Faces live in leaves only; a node with children has passed its faces on to them.
      EXPECT_EQ(node->NumFaces, 0);
      // Split only when its parent was at least 2 units wide on every axis.
      for (int a = 0; a < 3 && node != root; ++a) EXPECT_GE(node->Max[a] - node->Min[a], 1.0f) << a;
      splitBelowRoot += node != root;
    } else {
      EXPECT_GT(node->NumFaces, 0) << "an empty octant gets no node";
    }
  }
  // Makes sure that the size check in the loop has had some nodes to look at.
  EXPECT_GT(splitBelowRoot, 0);
}

TEST_F(OctreeBuild, BlockIsPreOrderAndStatsCountTheFileLayout) {
  KX_Object* object = Keep(BuildObject({Heightfield(12, 1, 2, 5)}));
  KXOCT_Node* root = KXOCT_CreateCollisionData(object, 6, 0.5f);
  ASSERT_NE(root, nullptr);
  std::vector<KXOCT_Node*> nodes;
  PreOrder(root, nodes);
  int32_t bytes = 0, count = 0;
  KXOCT_GetStats(root, &bytes, &count);
  uint32_t offset = 0;
  int64_t indices = 0;
  for (size_t i = 0; i < nodes.size(); ++i) {
    EXPECT_EQ(nodes[i], root + i) << "one block in pre-order";
    EXPECT_EQ(nodes[i]->Offset, offset);
    // A node takes 68 bytes in a file, whatever its size in memory: 24 for the box, 32 for eight
    // child offsets and 12 for three more words. Its face indices follow at 4 bytes each, so a
    // leaf with 3 faces puts the next node 80 bytes on.
    offset += 68 + 4 * nodes[i]->NumFaces;
    indices += nodes[i]->NumFaces;
  }
  EXPECT_EQ(count, (int32_t)nodes.size());
  EXPECT_EQ(bytes, 68 * count + 4 * indices);
}

// Sample points of a triangle: it meets a box when one of them lies in it.
bool TriangleMeetsBox(const KXOCT_CollisionData& cd, uint32_t f, const float* min, const float* max) {
  const float* v[3];
  for (int k = 0; k < 3; ++k) v[k] = &cd.Vertices[cd.Faces[f * 3 + k] * 3];
  constexpr int kSteps = 12;
  for (int i = 0; i <= kSteps; ++i)
    for (int j = 0; i + j <= kSteps; ++j) {
      // u and w run along two edges from the first corner. The loops keep i + j <= 12, hence u + w
      // <= 1, which keeps the point within the triangle.
      const float u = (float)i / kSteps, w = (float)j / kSteps;
      bool inside = true;
      for (int a = 0; a < 3; ++a) {
        const float p = v[0][a] + u * (v[1][a] - v[0][a]) + w * (v[2][a] - v[0][a]);
        inside &= p >= min[a] && p <= max[a];
      }
      if (inside) return true;
    }
  return false;
}

TEST_F(OctreeBuild, EveryTriangleMeetingAQueryBoxIsInAListedLeaf) {
  KX_Object* object = Keep(BuildObject({Heightfield(24, 1, 3, 9)}));
  KXOCT_Node* root = KXOCT_CreateCollisionData(object, 16, 0.25f);
  ASSERT_NE(root, nullptr);
  const KXOCT_CollisionData& cd = *object->Collision;
  // A fixed seed repeats the same queries on each run, so a failing one can be looked at again by
  // its number.
  std::mt19937 rng(17);
  std::uniform_real_distribution<float> where(-2, 26), size(0.1f, 4);
  int full = 0;
  for (int q = 0; q < 200; ++q) {
    float min[3], max[3];
    for (int a = 0; a < 3; ++a) {
      // Heights are scaled down to the range -0.4 to 5.2, to keep the boxes near the surface
      // instead of far above it.
      min[a] = where(rng) * (a == 1 ? 0.2f : 1);
      max[a] = min[a] + size(rng);
    }
    QueryOctree(min, max, root);
    // A full list may have left leaves out; such a query proves nothing.
    if (KXOCT_Globals.NumLeaves == KXOCT_MAX_QUERY_LEAVES) {
      ++full;
      continue;
    }
    // A triangle that crosses octants is listed by several leaves, and the set joins them. Only
    // missing triangles are errors: a leaf may list others that don't touch the box.
    std::set<uint32_t> listed;
    for (int32_t l = 0; l < KXOCT_Globals.NumLeaves; ++l)
      for (int32_t i = 0; i < KXOCT_Globals.Leaves[l]->NumFaces; ++i)
        listed.insert(KXOCT_Globals.Leaves[l]->Faces[i]);
    for (uint32_t f = 0; f < cd.NumFaces; ++f)
      if (TriangleMeetsBox(cd, f, min, max)) {
        EXPECT_TRUE(listed.count(f)) << "query " << q << " face " << f;
      }
  }
  // Bounds the skipped queries, so that at least 181 of the 200 have really been checked.
  EXPECT_LT(full, 20);
}

TEST_F(OctreeBuild, QueryListsAtMostTheFirst256LeavesVisited) {
  KX_Object* object = Keep(BuildObject({Heightfield(16, 1, 4, 2)}));
  KXOCT_Node* root = KXOCT_CreateCollisionData(object, 2, 0.5f);
  ASSERT_NE(root, nullptr);
  std::vector<KXOCT_Node*> nodes, leaves;
  PreOrder(root, nodes);
  // Only leaves hold faces, so this picks them out in the order in which the query is expected to
  // visit them.
  for (KXOCT_Node* n : nodes)
    if (n->NumFaces > 0) leaves.push_back(n);
  ASSERT_GT(leaves.size(), 256u);
  // Large enough to take in the whole field, so the limit of 256 alone decides which leaves are
  // left out.
  const float min[3] = {-1, -10, -1}, max[3] = {50, 10, 50};
  QueryOctree(min, max, root);
  ASSERT_EQ(KXOCT_Globals.NumLeaves, 256);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(KXOCT_Globals.Leaves[i], leaves[i]) << i;
}

TEST_F(OctreeBuild, FreeingClearsTheObjectsCollisionData) {
  KX_Object* object = Keep(BuildObject({FlatSquare(1, 0)}));
  ASSERT_NE(KXOCT_CreateCollisionData(object, 1, 0.1f), nullptr);
  ASSERT_NE(KXOCT_CreateCollisionData(object, 2, 0.1f), nullptr) << "a rebuild replaces it";
  KXOCT_FreeCollisionData(object);
  EXPECT_EQ(object->Collision, nullptr);
  // A second call finds no collision data and must return without harm.
  KXOCT_FreeCollisionData(object);
}

}  // namespace
