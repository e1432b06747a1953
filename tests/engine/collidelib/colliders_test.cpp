// The collider list: the ellipse radii, which faces of an entity's octree
// are gathered and how they are taken into ellipse space, and the slide and
// trace through them.
#include <filesystem>
#include <set>

#include "KX_KXO.h"
#include "datawriters/DataFile.h"
#include "levelmake/EnvironmentPieces.h"

#include "octree_fixture.h"
#include "temp_folder.h"

namespace {

// Fixture for tests that turn shapes into entities with collision data and run traces and slides
// against them. The ellipse radii and the collider list are global and outlive a call, so a test
// sets the radii first, then clears the list, adds entities and finally traces. The radii must
// come first because faces are scaled by them when they are added.
class Colliders : public OctreeTest {
 protected:
  // KX_TransformEntity, which rebuilds World, needs a camera. The files a
  // case writes go into a folder of its own, made current for the case.
  void SetUp() override {
    OctreeTest::SetUp();
    ActivateCamera({0, 50, -200}, {0, 0, 0});
    dir_ = kxtest::FreshTempFolder("kx_colliders_");
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    // The old folder is made current again before the removal, so that the process does not stand
    // in a deleted folder.
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(dir_);
    OctreeTest::TearDown();
  }

  // An entity of a new object with collision data, its World rebuilt.
  KX_Entity* Place(const std::vector<SegmentShape>& shapes, std::array<float, 3> at = {0, 0, 0},
                   float turnY = 0, int32_t maxFaces = 4) {
    KX_Object* object = Keep(BuildObject(shapes));
    KXOCT_CreateCollisionData(object, maxFaces, 0.25f);
    KX_Entity* entity = EntityOf(object);
    KX_PositionEntity(entity, at[0], at[1], at[2]);
    KX_RotateEntityAbs(entity, 0, turnY, 0);
    // Position and rotation reach World here, so this has to follow both calls above.
    KX_TransformEntity(entity);
    return entity;
  }

  // A square wall in the plane x = 5, facing -x, 20 wide and high.
  static SegmentShape WallAtX5() {
    // The corner order decides the facing: the first triangle's edges (0, 0, 20) and (0, 20, 0)
    // have the cross product (-400, 0, 0), which points along -x.
    return {{{5, -10, -10}, {5, -10, 10}, {5, 10, -10}, {5, 10, 10}}, {{0, 1, 3}, {0, 3, 2}}};
  }

  std::filesystem::path dir_, old_;
};

TEST_F(Colliders, SmallRadiiBecomeOne) {
  struct Case {
    // A radius of 0.001 or less, zero and negatives included, is replaced by 1, while 0.0011 is
    // kept. Ellipse space divides by the radii, so a zero must not get through.
    float in[3], out[3];
  } cases[] = {{{0.001f, 2, 0}, {1, 2, 1}}, {{0.0011f, -5, 3}, {0.0011f, 1, 3}}};
  for (const Case& c : cases) {
    KXOCT_SetCollisionEllipse(c.in[0], c.in[1], c.in[2]);
    EXPECT_FLOAT_EQ(KXOCT_Globals.EllipseX, c.out[0]);
    EXPECT_FLOAT_EQ(KXOCT_Globals.EllipseY, c.out[1]);
    EXPECT_FLOAT_EQ(KXOCT_Globals.EllipseZ, c.out[2]);
  }
}

TEST_F(Colliders, TraceWithNothingInTheWayMovesFreelyAndCopiesTheMove) {
  KXOCT_SetCollisionEllipse(1, 1, 1);
  KXOCT_ClearColliders();
  float position[3] = {1, 2, 3}, normal[3] = {0, 0, 0};
  const float move[3] = {4, -5, 6};
  EXPECT_EQ(KXOCT_TraceCheck(position, move, normal), 0);
  EXPECT_FLOAT_EQ(position[0], 5);
  EXPECT_FLOAT_EQ(position[1], -3);
  EXPECT_FLOAT_EQ(position[2], 9);
  // Without a hit the normal receives the move itself, here y = -5, so a caller has to check the
  // return value before using it as a surface normal.
  EXPECT_EQ(normal[1], -5);
}

TEST_F(Colliders, TallEllipsoidDroppedOnAFloorEntityStopsAtHeightTwo) {
  KX_Entity* floor = Place({FlatSquare(50, 0)});
  KXOCT_SetCollisionEllipse(1, 2, 1);
  KXOCT_ClearColliders();
  const float start[3] = {3, 5, -2}, drop[3] = {0, -10, 0};
  KXOCT_AddEntityToColliders(floor, start, drop);
  // The square floor consists of two triangles.
  ASSERT_EQ(GetColliderList().size(), 2u);

  float position[3] = {3, 5, -2}, normal[3];
  EXPECT_EQ(KXOCT_TraceCheck(position, drop, normal), 1);
  // In ellipse space the fall starts at 5 / 2 = 2.5 and stops at 1, which scales back to 2.
  EXPECT_NEAR(position[1], 2, 1e-5);
  EXPECT_NEAR(normal[1], 1, 1e-6);

  // The trace has overwritten position, so the slide starts from fresh arrays; it changes both
  // position and move in place. The colliders stay listed and are used again.
  float slid[3] = {3, 5, -2}, move[3] = {0, -10, 0};
  EXPECT_EQ(KXOCT_SlidePosition(slid, move), 1);
  EXPECT_NEAR(slid[1], 2, 1e-5);
  EXPECT_NEAR(slid[0], 3, 1e-5);
}

// Turned 90 degrees about y, the wall at x = 5 facing -x stands at z = -5
// facing +z (x' = x cos a + z sin a, z' = -x sin a + z cos a).
TEST_F(Colliders, TurnedEntityIsHitWhereItsTurnedTrianglesAre) {
  KX_Entity* wall = Place({WallAtX5()}, {0, 0, 0}, 90);
  KXOCT_SetCollisionEllipse(1, 1, 1);
  const float origin[3] = {0, 0, 0};
  // The wall's middle (5, 0, 0) turns to (0, 0, -5), so a sphere of radius 1 stops at z = -4. The
  // second move passes through x = 5, where the wall stood before the turn, and must meet nothing.
  struct Case {
    float move[3];
    int32_t hit;
    float end[3];
  } cases[] = {
      {{0, 0, -10}, 1, {0, 0, -4}},
      {{10, 0, 0}, 0, {10, 0, 0}},
  };
  for (const Case& c : cases) {
    // The faces gathered depend on the move, so the list is rebuilt for each case.
    KXOCT_ClearColliders();
    KXOCT_AddEntityToColliders(wall, origin, c.move);
    float position[3] = {0, 0, 0}, normal[3];
    EXPECT_EQ(KXOCT_TraceCheck(position, c.move, normal), c.hit);
    for (int a = 0; a < 3; ++a) EXPECT_NEAR(position[a], c.end[a], 1e-4) << a;
  }
}

TEST_F(Colliders, WorldComesBeforeTheEllipseScale) {
  KX_Entity* wall = Place({WallAtX5()}, {10, 0, 0});
  KXOCT_SetCollisionEllipse(2, 1, 1);
  KXOCT_ClearColliders();
  const float at[3] = {14, 0, 0}, move[3] = {1, 0, 0};
  KXOCT_AddEntityToColliders(wall, at, move);
  ASSERT_FALSE(GetColliderList().empty());
  // Moving first and scaling second gives 15 / 2 = 7.5; the other order would give 5 / 2 + 10 =
  // 12.5.
  EXPECT_FLOAT_EQ(GetColliderList()[0].Vertices[0].Position.x, (5 + 10) / 2.0f);
}

TEST_F(Colliders, SameEntityTwiceGivesTwoCopiesThatSlideAsOne) {
  KX_Entity* floor = Place({FlatSquare(50, 0)});
  KXOCT_SetCollisionEllipse(1, 1, 1);
  const float start[3] = {0, 3, 0}, move[3] = {2, -4, 1};
  float once[3] = {0, 3, 0}, onceMove[3] = {2, -4, 1};
  KXOCT_ClearColliders();
  KXOCT_AddEntityToColliders(floor, start, move);
  EXPECT_EQ(KXOCT_SlidePosition(once, onceMove), 1);

  float twice[3] = {0, 3, 0}, twiceMove[3] = {2, -4, 1};
  KXOCT_ClearColliders();
  KXOCT_AddEntityToColliders(floor, start, move);
  KXOCT_AddEntityToColliders(floor, start, move);
  // Adding does not look for duplicates, so two faces become four. The slide still matches because
  // the sweep keeps a plane it meets twice just once; two hits would otherwise look like a crease.
  EXPECT_EQ(GetColliderList().size(), 4u);
  EXPECT_EQ(KXOCT_SlidePosition(twice, twiceMove), 1);
  for (int a = 0; a < 3; ++a) {
    EXPECT_FLOAT_EQ(twice[a], once[a]);
    EXPECT_FLOAT_EQ(twiceMove[a], onceMove[a]);
  }
}

// Faces in face order, each once, exactly those of the leaves a cube around
// the start meets: half-width 2|move| plus the unscaled radii.
TEST_F(Colliders, GathersTheListedLeavesFacesOnceInFaceOrder) {
  KX_Entity* ground = Place({Heightfield(16, 1, 1, 6)}, {0, 0, 0}, 0, 8);
  const KXOCT_CollisionData& cd = *ground->Object->Collision;
  ASSERT_NE(cd.Root, nullptr);
  KXOCT_SetCollisionEllipse(1, 1, 1);
  KXOCT_ClearColliders();
  const float start[3] = {6, 1, 7}, move[3] = {1, 0, 0};
  KXOCT_AddEntityToColliders(ground, start, move);

  // The half-width is 2 * 1 + 1 = 3 on each axis.
  const float min[3] = {6 - 3, 1 - 3, 7 - 3}, max[3] = {6 + 3, 1 + 3, 7 + 3};
  QueryOctree(min, max, cd.Root);
  // A face can lie in several leaves. The set keeps it once and iterates in ascending order, which
  // is the order the collider list must have.
  std::set<uint32_t> expected;
  for (int32_t l = 0; l < KXOCT_Globals.NumLeaves; ++l)
    for (int32_t i = 0; i < KXOCT_Globals.Leaves[l]->NumFaces; ++i)
      expected.insert(KXOCT_Globals.Leaves[l]->Faces[i]);
  // If the box took in the whole ground, a gathering that ignored the octree would pass as well.
  ASSERT_LT(expected.size(), cd.NumFaces) << "the query must leave faces out";

  const auto& list = GetColliderList();
  ASSERT_EQ(list.size(), expected.size());
  auto it = expected.begin();
  for (const KXOCT_Collider& c : list) {
    const uint32_t f = *it++;
    for (int k = 0; k < 3; ++k) {
      const float* v = &cd.Vertices[cd.Faces[f * 3 + k] * 3];
      // Exact equality works because the entity is neither moved nor turned and the radii are 1,
      // so the corners come through unchanged.
      EXPECT_EQ(c.Vertices[k].Position, Vector(v)) << "face " << f;
    }
  }
  // Gathering must leave the marks at 0, so that a later one over the same data starts from the
  // same state.
  for (uint32_t f = 0; f < cd.NumFaces; ++f) ASSERT_EQ(cd.Marks[f], 0);
}

TEST_F(Colliders, DataWithoutAnOctreeGivesEveryFace) {
  KX_Entity* sheet = Place({{{{0, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 1, 1}}, {{0, 1, 2}, {1, 3, 2}}}});
  ASSERT_EQ(sheet->Object->Collision->Root, nullptr);
  KXOCT_SetCollisionEllipse(1, 1, 1);
  KXOCT_ClearColliders();
  // The box around this start is nowhere near the sheet. Without a root there are no leaves to
  // choose from, so both faces are taken regardless of distance.
  const float far[3] = {100, 100, 100}, move[3] = {1, 0, 0};
  KXOCT_AddEntityToColliders(sheet, far, move);
  EXPECT_EQ(GetColliderList().size(), 2u);
}

TEST_F(Colliders, EntityWithoutCollisionDataAddsNothing) {
  // Place is bypassed here because it would create the collision data this test needs to be
  // absent.
  KX_Object* object = Keep(BuildObject({FlatSquare(1, 0)}));
  KX_Entity* entity = EntityOf(object);
  KX_TransformEntity(entity);
  KXOCT_SetCollisionEllipse(1, 1, 1);
  KXOCT_ClearColliders();
  const float at[3] = {0, 1, 0}, move[3] = {0, -1, 0};
  KXOCT_AddEntityToColliders(entity, at, move);
  EXPECT_TRUE(GetColliderList().empty());
}

// The level writer's block with its octree, as a level's wall is written:
// walking into it from any side stops at its face.
TEST_F(Colliders, LevelWriterBlockStopsWhatWalksIntoItFromOutside) {
  levelmake::ModelMaterial m;
  m.Name = "wall";
  m.Method = 2;
  ASSERT_TRUE(kxdata::WriteBytes("wall.kxo", levelmake::BlockModel(20, 40, 10, m)));
  ASSERT_TRUE(kxdata::WriteBytes("wall.oct", levelmake::BlockOctree(20, 40, 10, "octree.work")));
  KX_Object* object = KX_LoadKXO("wall.kxo", 0);
  ASSERT_NE(object, nullptr);
  Keep(object);
  // The octree is attached to an object that already exists, so the model has to be loaded first.
  ASSERT_EQ(KXOCT_LoadOctTree("wall.oct", object), 1);
  KX_Entity* entity = EntityOf(object);
  KX_TransformEntity(entity);
  KXOCT_SetCollisionEllipse(2, 2, 2);
  struct Case {
    const char* from;
    float start[3], move[3];
    int axis;
    // The stops show the block spanning -20 to 20 in x, 0 to 40 in y and -10 to 10 in z, each face
    // pushed out by the radius 2: 10 + 2 = 12, 20 + 2 = 22, 40 + 2 = 42. Unhindered, each move
    // would end inside the block; from above, for instance, 60 - 30 = 30 is below the top at 40.
    float stop;
  } cases[] = {
      {"-z", {0, 20, -30}, {0, 0, 30}, 2, -12},
      {"+z", {0, 20, 30}, {0, 0, -30}, 2, 12},
      {"-x", {-40, 20, 0}, {30, 0, 0}, 0, -22},
      {"+x", {40, 20, 0}, {-30, 0, 0}, 0, 22},
      {"above", {0, 60, 0}, {0, -30, 0}, 1, 42},
  };
  for (const Case& c : cases) {
    KXOCT_ClearColliders();
    KXOCT_AddEntityToColliders(entity, c.start, c.move);
    // The trace writes the end point into its argument, so it works on a copy of the start.
    float position[3] = {c.start[0], c.start[1], c.start[2]}, normal[3];
    EXPECT_EQ(KXOCT_TraceCheck(position, c.move, normal), 1) << c.from;
    EXPECT_NEAR(position[c.axis], c.stop, 1e-3) << c.from;
  }
}

}  // namespace
