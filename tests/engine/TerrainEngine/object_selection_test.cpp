/*
 * Exercises the operations on selected instances: duplicating, moving, turning, selecting by type
 * and deleting, together with the highlight state used for drawing. The selection is a flag bit on
 * each instance, not a list of its own, so the operations find their targets by walking the
 * world's instances. Duplicating hands the flag from the sources to the copies, so a move or
 * delete that follows acts on the copies. Where a quadtree is built, the tests also check that
 * these operations keep its links in step.
 */
#include <cmath>

#include "KX_Entity.h"
#include "KX_Globals.h"
#include "OM_Draw.h"
#include "kxp/d3d_test.h"
#include "move_fixture.h"

namespace {

using ObjectSelection = MoveTest;

OM_Entity* Selected(OM_Entity* e) {
  e->Flags = uint16_t(e->Flags | OM_SELECTED);
  return e;
}

bool IsSelected(const OM_Entity* e) { return (e->Flags & OM_SELECTED) != 0; }

// Two trees exist, so the copies become Tree3 and Tree4, appended in the order of their sources.
// Each stands 30 further along x: 0 becomes 30 and 100 becomes 130.
TEST_F(ObjectSelection, DuplicatesAreNumberedOnMovedAlongXAndBecomeTheSelection) {
  OM_Object* tree = AddType("Tree", Mesh(2));
  tree->CustomSize = 8;
  OM_Entity* t1 = Selected(Add(tree, 0, 0, 0));
  OM_Entity* t2 = Selected(Add(tree, 100, 5, 0));
  OM_Entity* bush = Add(AddType("Bush", Mesh(1)), 0, 0, 0);
  t1->CustomData[0] = 42;
  t1->PlayerData = static_cast<TW_PlayerData*>(KX_malloc(64));
  OM_DuplicateSelectedEntities();
  ASSERT_EQ(CountEntities(), 5);
  OM_Entity* t3 = OM_FindEntityName("Tree3", Terrain_Globals.Entities);
  OM_Entity* t4 = OM_FindEntityName("Tree4", Terrain_Globals.Entities);
  ASSERT_NE(t3, nullptr);
  ASSERT_NE(t4, nullptr);
  EXPECT_EQ(OM_FindLastEntity(Terrain_Globals.Entities), t4);
  EXPECT_FLOAT_EQ(t3->Pos[0], 30.0f);
  EXPECT_FLOAT_EQ(t4->Pos[0], 130.0f);
  EXPECT_FLOAT_EQ(t4->Entity->Transform.Position[0], 130.0f);
  EXPECT_FLOAT_EQ(t4->Entity->Transform.Position[1], 5.0f);
  EXPECT_TRUE(IsSelected(t3) && IsSelected(t4));
  EXPECT_FALSE(IsSelected(t1) || IsSelected(t2) || IsSelected(bush));
  EXPECT_EQ(OM_CountSelectedEntities(Terrain_Globals.Entities), 2);
  EXPECT_EQ(OM_GetFirstSelectedEntity(), t3);
  // Nothing the source owns is shared.
  EXPECT_NE(t3->Entity, t1->Entity);
  ASSERT_NE(t3->CustomData, t1->CustomData);
  EXPECT_EQ(t3->CustomData[0], 42);
  EXPECT_EQ(t3->PlayerData, nullptr);
  EXPECT_EQ(t3->CollisionNode, nullptr);
}

// The copy at x = 530 falls in the same node as its source at 500. It must start without a
// collision node: if it took over the source's, a move inside that node could look like no change
// and the copy would never be listed.
TEST_F(ObjectSelection, ADuplicateMovedWithinItsNodeCollides) {
  MakeTerrain(64, 64, 100);
  LevelInfo.NoWrap = 1;
  OM_BuildQuadTree();
  OM_Entity* post = Selected(Post(500, 0, 500, 1, 10, OM_COLLISION_SOLID));
  OM_DuplicateSelectedEntities();
  OM_Entity* copy = OM_GetFirstSelectedEntity();
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(copy, post);
  EXPECT_EQ(copy->CollisionNode, nullptr) << "not listed in its source's node, so not taken to be there";
  OM_MoveSelectedEntities(0, 0, 2);  // to (530, 0, 502), still in the post's node
  EXPECT_EQ(copy->CollisionNode, post->CollisionNode);

  OM_Entity* mover = Mover(0, false);
  OM_PositionEntity(mover, 530, 0, 495);
  OM_MoveEntity(mover, 0, 0, 0, 0);
  // Unhindered, this would take the mover from z = 495 to 505, past the copy standing at 502.
  OM_MoveEntity(mover, 0, 0, 10, 1);
  EXPECT_NEAR(mover->Pos[2], 495, 0.02f) << "stopped by the copy";
  // Freeing the copy takes it out of the node's list again.
  OM_DeleteSelectedEntities();
  int32_t links = 0;
  // The copy has been freed by now, so its address is only compared, never followed.
  for (const OM_QuadLink* l = post->CollisionNode->Links; l; l = l->Next) links += l->Instance == copy;
  EXPECT_EQ(links, 0);
}

// The middle of the two is x = 50. A quarter turn carries each from 50 along x to 50 along z, on
// opposite sides, and adds 90 to its own yaw as well. Which of them ends in front is left open.
TEST_F(ObjectSelection, TurningTwoInstancesSwingsThemAboutTheirMiddle) {
  OM_Object* t = AddType("Pillar", Mesh(1));
  OM_Entity* a = Selected(Add(t, 0, 0, 0));
  OM_Entity* b = Selected(Add(t, 100, 0, 0));
  OM_Entity* other = Add(t, 1000, 0, 0);
  OM_RotateSelectedEntities(0, 90, 0);
  EXPECT_NEAR(a->Pos[0], 50, 1e-3f);
  EXPECT_NEAR(b->Pos[0], 50, 1e-3f);
  EXPECT_NEAR(std::fabs(a->Pos[2]), 50, 1e-3f);
  EXPECT_NEAR(a->Pos[2], -b->Pos[2], 1e-3f) << "one before and one behind the centre";
  EXPECT_FLOAT_EQ(a->Rot[1], 90.0f);
  EXPECT_FLOAT_EQ(b->Entity->Transform.Angles[1], 90.0f);
  EXPECT_FLOAT_EQ(other->Pos[0], 1000.0f);
  EXPECT_FLOAT_EQ(other->Rot[1], 0.0f);
}

TEST_F(ObjectSelection, SelectingByTypeAllAndSimilarAndDeletingEverything) {
  OM_Object* rock = AddType("Rock", Mesh(1));
  OM_Object* tree = AddType("Tree", Mesh(1));
  OM_Entity* r1 = Add(rock, 0, 0, 0);
  OM_Entity* t1 = Selected(Add(tree, 0, 0, 0));
  OM_Entity* r2 = Add(rock, 0, 0, 0);
  // Selecting by type adds to the selection, so the tree selected earlier stays selected, also
  // when the name matches no type.
  OM_SelectEntitiesByType("Nothing");
  EXPECT_EQ(OM_CountSelectedEntities(Terrain_Globals.Entities), 1) << "selects nothing, clears nothing";
  OM_SelectEntitiesByType("Rock");
  EXPECT_TRUE(IsSelected(r1) && IsSelected(r2) && IsSelected(t1));
  OM_DeselectAllEntities();
  EXPECT_EQ(OM_GetFirstSelectedEntity(), nullptr);
  Selected(r2);
  OM_SelectAllSimilar();
  EXPECT_TRUE(IsSelected(r1));
  EXPECT_FALSE(IsSelected(t1));
  // The count starts at the instance passed in. r1 is selected too but stands earlier in the list,
  // so it is left out.
  EXPECT_EQ(OM_CountSelectedEntities(r2), 1) << "counted from r2 on";
  OM_DeleteSelectedEntities();
  EXPECT_EQ(Terrain_Globals.Entities, t1);
  EXPECT_EQ(CountEntities(), 1);
  OM_SelectAllEntities();
  OM_DeleteSelectedEntities();
  EXPECT_EQ(Terrain_Globals.Entities, nullptr);
}

TEST_F(ObjectSelection, MovingNothingStillRelinksEveryInstance) {
  MakeTerrain(64, 64, 100);
  LevelInfo.NoWrap = 1;
  OM_BuildQuadTree();
  OM_Object* t = AddType("Crate", Mesh(1));
  OM_Entity* a = Add(t, 500, 0, 500);
  OM_Entity* b = Selected(Add(t, 600, 0, 600));
  ASSERT_NE(a->VisNode, nullptr);
  // Clearing the node by hand serves as a marker: it can be set again only if the move links this
  // unselected instance too.
  a->VisNode = nullptr;
  OM_MoveSelectedEntities(5, 0, 0);
  EXPECT_NE(a->VisNode, nullptr);
  EXPECT_FLOAT_EQ(a->Pos[0], 500.0f);
  EXPECT_FLOAT_EQ(b->Pos[0], 605.0f);
  b->Flags = uint16_t(b->Flags & ~OM_SELECTED);
  a->VisNode = nullptr;
  // Nothing is selected any more, yet the relinking still takes place.
  OM_MoveSelectedEntities(5, 0, 0);
  EXPECT_NE(a->VisNode, nullptr);
}

TEST_F(ObjectSelection, TheHighlightChangesTheFogOnlyWhenItsStateChanges) {
  ASSERT_NO_FATAL_FAILURE(StartWithMode());
  namespace d3d = kxp::d3dtest;
  IDirect3DDevice8* device = KX_Globals.Device;
  Terrain_Globals.SelectionHighlight = 0;
  d3d::ResetCounters(device);
  OM_SetSelectionHighlight(1);
  // The counter runs on without a reset, so an equal value later means that the repeated request
  // sent nothing to the device.
  const uint64_t once = d3d::GetCounters(device).stateChanges;
  EXPECT_GT(once, 0u);
  OM_SetSelectionHighlight(1);
  EXPECT_EQ(d3d::GetCounters(device).stateChanges, once);
  // The world frame leaves a state no request equals.
  Terrain_Globals.SelectionHighlight = -5;
  OM_SetSelectionHighlight(1);
  EXPECT_GT(d3d::GetCounters(device).stateChanges, once);
}

TEST_F(ObjectSelection, TheDrawModeIsStored) {
  OM_SetDrawMode(2);
  EXPECT_EQ(Terrain_Globals.DrawMode, 2);
}

}  // namespace
