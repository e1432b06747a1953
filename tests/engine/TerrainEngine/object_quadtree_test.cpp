/*
 * Builds the object quadtree over terrains of known size and checks the node layout, the search
 * for the node holding a box, the linking of instances and the culling against the camera. The
 * terrain is made before the tree, because the nodes are laid out from its cells, and instances
 * added afterwards are linked as they are created. An instance has two nodes: VisNode follows its
 * drawn extent, CollisionNode its collision extent, and the latter holds the list the instance is
 * on. After an entity is moved or a flag changed directly, OM_LinkToQuadTree has to run again to
 * bring both up to date.
 */
#include <functional>
#include <limits>

#include "CHR_Character.h"
#include "KX_Entity.h"
#include "object_fixture.h"

namespace {

using ObjectQuadTreeTest = ObjectTest;

// Visits a node before its children, so the whole subtree is covered from the top down. Leaves
// have null children, which end the recursion; a null start visits nothing.
void ForEachNode(OM_QuadNode* node, const std::function<void(OM_QuadNode*)>& visit) {
  if (!node) return;
  visit(node);
  for (OM_QuadNode* child : node->Children) ForEachNode(child, visit);
}

// Walks the node's list and compares instance pointers. A null node counts as an empty list, so a
// false result does not show that the node exists.
bool Linked(const OM_QuadNode* node, const OM_Entity* e) {
  for (const OM_QuadLink* l = node ? node->Links : nullptr; l; l = l->Next)
    if (l->Instance == e) return true;
  return false;
}

TEST_F(ObjectQuadTreeTest, SixtyFourCellsSplitInto33ThenInto17) {
  MakeTerrain(64, 64, 100);
  OM_BuildQuadTree();
  OM_QuadNode* root = ObjectQuadTree;
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->Size, 65);
  EXPECT_EQ(root->LastColumn, 64);
  const int32_t rects[4][4] = {{0, 0, 32, 32}, {32, 0, 64, 32}, {0, 32, 32, 64}, {32, 32, 64, 64}};
  for (int i = 0; i < 4; ++i) {
    OM_QuadNode* c = root->Children[i];
    ASSERT_NE(c, nullptr);
    const int32_t got[4] = {c->FirstColumn, c->FirstRow, c->LastColumn, c->LastRow};
    EXPECT_EQ(std::memcmp(got, rects[i], sizeof got), 0) << i;
    EXPECT_EQ(c->Size, 33);
    EXPECT_EQ(c->Parent, root);
    EXPECT_EQ(c->Depth, 1);
    for (OM_QuadNode* g : c->Children) {
      ASSERT_NE(g, nullptr);
      EXPECT_EQ(g->Size, 17);
      EXPECT_EQ(g->Depth, 2);
      for (OM_QuadNode* leaf : g->Children) EXPECT_EQ(leaf, nullptr);
    }
  }
  // The box: cells times the cell size across, the game's extent up.
  const OM_QuadNode* c1 = root->Children[1];
  // Bounds come in low and high pairs for x, y and z. Child 1 covers columns 32 to 64 and rows 0
  // to 32, so with cells of 100 x runs from 3200 to 6400 and z from 0 to 3200.
  const float box[6] = {3200, 6400, 0, 60000, 0, 3200};
  EXPECT_EQ(std::memcmp(c1->Box, box, sizeof box), 0);
  const float corner2[3] = {6400, 60000, 0}, corner4[3] = {3200, 0, 3200};
  EXPECT_EQ(std::memcmp(c1->Corners[2], corner2, sizeof corner2), 0);
  EXPECT_EQ(std::memcmp(c1->Corners[4], corner4, sizeof corner4), 0);
  EXPECT_EQ(c1->Centre[0], 4800.0f);
  EXPECT_EQ(c1->Centre[1], 30000.0f);
}

// Nineteen cells give 20 grid lines. The root is still split into quarters, but the quarters get
// no children of their own.
TEST_F(ObjectQuadTreeTest, ARootOfTwentySplitsOnce) {
  MakeTerrain(19, 19, 10);
  OM_BuildQuadTree();
  ASSERT_EQ(ObjectQuadTree->Size, 20);
  for (OM_QuadNode* c : ObjectQuadTree->Children) {
    ASSERT_NE(c, nullptr);
    for (OM_QuadNode* g : c->Children) EXPECT_EQ(g, nullptr);
  }
  EXPECT_EQ(OM_NewQuadNode(5, 5, 4, 9), nullptr) << "no columns";
}

// With cells of 100 the first quarter ends at 3200 and its first leaf at 1600. A low bound may lie
// on a node's edge, a high bound may not: a box from 3200 goes down into child 1, while one ending
// at 3200 fits neither side and stays at the root. A box outside the terrain also yields the root,
// not null.
TEST_F(ObjectQuadTreeTest, FindLooksForTheDeepestNodeHoldingTheBoxUpperBoundsStrict) {
  MakeTerrain(64, 64, 100);
  OM_BuildQuadTree();
  OM_QuadNode* root = ObjectQuadTree;
  const struct {
    const char* what;
    float box[6];
    OM_QuadNode* want;
  } cases[] = {
      {"inside a leaf", {100, 200, 0, 0, 100, 200}, root->Children[0]->Children[0]},
      {"across the middle line stays", {3100, 3300, 0, 0, 100, 200}, root},
      {"on the middle line belongs to the high side", {3200, 3300, 0, 0, 100, 200}, root->Children[1]->Children[0]},
      {"ending on a child's upper bound stays above it", {100, 3200, 0, 0, 100, 200}, root},
      {"outside the terrain", {-50, 10, 0, 0, 100, 200}, root},
  };
  for (const auto& c : cases) EXPECT_EQ(OM_FindQuadNode(root, c.box), c.want) << c.what;
}

TEST_F(ObjectQuadTreeTest, LinkingWrapsThePositionIntoTheWorld) {
  MakeTerrain(100, 100, 10);  // a world 1000 wide
  OM_BuildQuadTree();
  OM_Object* t = AddType("T", Mesh(1));
  OM_Entity* west = Add(t, -10, 0, 250);
  // The world is 1000 wide, so x = -10 wraps to 990, and the mesh reaches 1 to either side.
  const float box[6] = {989, 991, 0, 0, 249, 251};
  EXPECT_EQ(west->VisNode, OM_FindQuadNode(ObjectQuadTree, box));
  // The search answers with the root for a box outside the terrain, so a node below the root shows
  // that the position really was wrapped.
  EXPECT_NE(west->VisNode, ObjectQuadTree);
  EXPECT_EQ(west->Pos[0], -10.0f) << "the instance itself is not moved";
}

TEST_F(ObjectQuadTreeTest, LinkingTakesAnyPositionAndAWorldWithoutCells) {
  MakeTerrain(100, 100, 10);
  OM_BuildQuadTree();
  OM_Object* t = AddType("T", Mesh(1));
  const float inf = std::numeric_limits<float>::infinity();
  // NaN, the infinities and values far beyond the integer range must still end in some node; which
  // one is left open.
  for (float x : {std::numeric_limits<float>::quiet_NaN(), inf, -inf, 1e30f, -1e30f}) {
    OM_Entity* e = Add(t, x, 0, 250);
    EXPECT_NE(e->VisNode, nullptr) << x;
  }
  // 1000010 is 1000 worlds of 1000 plus 10, so the instance belongs where one at x = 10 would be,
  // with a box from 9 to 11.
  OM_Entity* far = Add(t, 1e6f + 10, 0, 250);
  const float box[6] = {9, 11, 0, 0, 249, 251};
  EXPECT_EQ(far->VisNode, OM_FindQuadNode(ObjectQuadTree, box)) << "a million is a whole number of worlds";

  while (Terrain_Globals.Entities) OM_DeleteEntity(0, &Terrain_Globals.Entities);
  FreeTerrain();
  // Without cells there is no world width to wrap by. The tree still has a root, and the instance
  // is put there.
  MakeTerrain(0, 0, 0);
  OM_BuildQuadTree();
  ASSERT_NE(ObjectQuadTree, nullptr);
  EXPECT_EQ(Add(t, 5, 0, 5)->VisNode, ObjectQuadTree);
}

TEST_F(ObjectQuadTreeTest, CollisionUsesTheCylinderWithoutOctreeAndNoCollisionIsNeverLinked) {
  MakeTerrain(64, 64, 100);
  OM_BuildQuadTree();
  OM_Object* t = AddType("T", Mesh(1));
  // A radius of 700 around 1000 covers 300 to 1700. That passes the leaf's end at 1600, so the
  // collision node is the parent, which ends at 3200, while the small mesh still fits the leaf for
  // drawing.
  t->CollisionRadius = 700;
  OM_Entity* wide = Add(t, 1000, 0, 1000);
  EXPECT_EQ(wide->VisNode, ObjectQuadTree->Children[0]->Children[0]);
  EXPECT_EQ(wide->CollisionNode, ObjectQuadTree->Children[0]);
  EXPECT_TRUE(Linked(wide->CollisionNode, wide));

  t->Flags = OM_NO_COLLISION;
  OM_Entity* ghost = Add(t, 1000, 0, 1000);
  // The instance still has a collision node, taken from its drawn extent rather than the radius of
  // 700, but no list in the tree holds it.
  EXPECT_EQ(ghost->CollisionNode, ghost->VisNode);
  ForEachNode(ObjectQuadTree, [&](OM_QuadNode* n) { EXPECT_FALSE(Linked(n, ghost)); });

  // Set later, the flag takes the instance out of the list it was in.
  wide->Flags |= OM_NO_COLLISION;
  OM_LinkToQuadTree(wide);
  ForEachNode(ObjectQuadTree, [&](OM_QuadNode* n) { EXPECT_FALSE(Linked(n, wide)); });
  wide->Flags &= uint16_t(~OM_NO_COLLISION);
  OM_LinkToQuadTree(wide);
  EXPECT_TRUE(Linked(wide->CollisionNode, wide));
}

TEST_F(ObjectQuadTreeTest, ACharacterReachesAsFarAsItsTypesModelAtTheTypesScale) {
  // 256 cells of 64: nodes of 33 cells span 2048 units, of 17 cells 1024.
  MakeTerrain(256, 256, 64);
  OM_BuildQuadTree();
  // The type's model spans 200 across; at the type's scale 2 it reaches 400
  // around x = z = 1000, which needs a 33-cell node. The layer entity shows
  // a small mesh at scale 1, which would fit 17 cells.
  KX_Object* model = Mesh(100);
  KX_Object* shown = Mesh(1);
  CHR_CharacterLayer layer{};
  layer.Mesh = model;
  CHR_CharacterType type{};
  type.NumLayers = 1;
  type.Layers = &layer;
  type.Scale[0] = type.Scale[2] = 1, type.Scale[1] = 2;
  KX_Entity* entity = KX_CreateEntity(shown, "Hero");
  KX_PositionEntity(entity, 1000, 0, 1000);
  KX_Entity* layers[1] = {entity};
  CHR_CharacterEntity character{};
  character.Type = &type;
  character.LayerEntities = layers;

  OM_Entity* e = Add(AddType("Hero"), 0, 0, 0);
  e->Character = &character;
  // The character was attached after Add had already linked the instance, so it is linked again to
  // take the character's extent into account.
  OM_QuadNode* node = OM_LinkToQuadTree(e);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->Size, 33);
  EXPECT_EQ(node->FirstColumn, 0);
  e->Character = nullptr;  // not the object manager's to free
  KX_FreeEntity(entity);
  KX_FreeObject(shown);
  KX_FreeObject(model);
}

TEST_F(ObjectQuadTreeTest, ARelinkedInstanceGoesToTheHeadOfItsNewList) {
  MakeTerrain(64, 64, 100);
  OM_BuildQuadTree();
  OM_Object* t = AddType("T", Mesh(1));
  OM_Entity* a = Add(t, 100, 0, 100);
  OM_Entity* b = Add(t, 120, 0, 100);
  OM_QuadNode* leaf = a->CollisionNode;
  ASSERT_EQ(b->CollisionNode, leaf);
  EXPECT_EQ(leaf->Links->Instance, b);
  // Linking goes by the position of the engine entity, so moving that alone is enough to change
  // the node on the next link.
  KX_PositionEntity(a->Entity, 5000, 0, 5000);
  OM_LinkToQuadTree(a);
  EXPECT_NE(a->CollisionNode, leaf);
  EXPECT_EQ(a->CollisionNode->Links->Instance, a);
  EXPECT_FALSE(Linked(leaf, a));
  KX_PositionEntity(a->Entity, 100, 0, 100);
  OM_LinkToQuadTree(a);
  EXPECT_EQ(leaf->Links->Instance, a);
  EXPECT_EQ(leaf->Links->Next->Instance, b);
  // The list ends after two links: going away and coming back left no second link for the same
  // instance.
  EXPECT_EQ(leaf->Links->Next->Next, nullptr);
}

// Instances outlive the tree, so freeing it has to clear their node pointers, which would
// otherwise point at freed nodes. Linking without a tree returns null.
TEST_F(ObjectQuadTreeTest, FreeingTheTreeLeavesNoInstanceWithANode) {
  MakeTerrain(64, 64, 100);
  OM_BuildQuadTree();
  OM_Entity* e = Add(AddType("T", Mesh(1)), 100, 0, 100);
  ASSERT_NE(e->CollisionNode, nullptr);
  OM_FreeQuadTree();
  EXPECT_EQ(ObjectQuadTree, nullptr);
  EXPECT_EQ(e->VisNode, nullptr);
  EXPECT_EQ(e->CollisionNode, nullptr);
  EXPECT_EQ(OM_LinkToQuadTree(e), nullptr);
}

TEST_F(ObjectQuadTreeTest, ANodeBehindTheCameraHidesItsSubtree) {
  MakeTerrain(64, 64, 100);
  OM_BuildQuadTree();
  // Everything starts out visible, so a 0 found below can only have been written by the culling.
  ForEachNode(ObjectQuadTree, [](OM_QuadNode* n) { n->Visible = 1; });
  // From the middle of the world looking towards +z: the low rows lie behind.
  LevelInfo.NoWrap = 1;
  Look({3200, 500, 3300}, {3200, 500, 6000});
  OM_CullQuadTree(ObjectQuadTree);
  EXPECT_EQ(ObjectQuadTree->Visible, 1);
  // These two cover z from 0 to 3200, wholly behind the camera at 3300. The whole subtree is
  // checked, since nodes below a hidden one must not keep their old 1.
  for (int i : {0, 1}) ForEachNode(ObjectQuadTree->Children[i], [](OM_QuadNode* n) { EXPECT_EQ(n->Visible, 0); });
  EXPECT_EQ(ObjectQuadTree->Children[2]->Visible, 1);
  EXPECT_EQ(ObjectQuadTree->Children[3]->Visible, 1);
}

TEST_F(ObjectQuadTreeTest, CullingSeesANodeWhereItRepeatsNearestTheCamera) {
  MakeTerrain(64, 64, 100);  // 6400 across
  OM_BuildQuadTree();
  // Near the low edge looking towards -x: the high columns lie ahead once
  // they are brought next to the camera.
  Look({300, 500, 1600}, {-1000, 500, 1600});
  // Its x range is 4800 to 6400, behind a camera at 300 that looks towards -x. One world width
  // lower it is -1600 to 0, which lies ahead, so the result depends on NoWrap alone.
  OM_QuadNode* far = ObjectQuadTree->Children[1]->Children[1];  // columns 48-64
  LevelInfo.NoWrap = 1;
  OM_CullQuadTree(far);
  EXPECT_EQ(far->Visible, 0);
  LevelInfo.NoWrap = 0;
  OM_CullQuadTree(far);
  EXPECT_EQ(far->Visible, 1);
}

// A root of 32 cells or fewer is split once: its quarters are culled with
// it, as the children of a larger node are.
TEST_F(ObjectQuadTreeTest, ASmallRootsQuartersAreCulled) {
  MakeTerrain(19, 19, 100);
  OM_BuildQuadTree();
  // 7 is neither of the values expected below, so a quarter the culling passed over would show up.
  for (OM_QuadNode* c : ObjectQuadTree->Children) c->Visible = 7;
  LevelInfo.NoWrap = 1;
  // From beyond the high rows looking towards -z: the whole terrain lies
  // ahead, and then from the middle of the high rows towards +z: the low
  // rows lie behind.
  Look({950, 500, 3000}, {950, 500, 950});
  OM_CullQuadTree(ObjectQuadTree);
  EXPECT_EQ(ObjectQuadTree->Visible, 1);
  for (OM_QuadNode* c : ObjectQuadTree->Children) EXPECT_EQ(c->Visible, 1);
  Look({950, 500, 1500}, {950, 500, 3000});
  OM_CullQuadTree(ObjectQuadTree);
  EXPECT_EQ(ObjectQuadTree->Visible, 1);
  const int32_t quarters[4] = {0, 0, 1, 1};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(ObjectQuadTree->Children[i]->Visible, quarters[i]) << i;
}

}  // namespace
