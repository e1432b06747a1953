/*
 * Moves instances into posts, octree geometry and BSP floors, and checks how far they get, what is
 * returned and who is told. Each case makes its obstacles and a mover, puts the mover in place,
 * then calls OM_MoveEntityWithCollision, which hands the allowed move back through its pointers,
 * or OM_MoveEntity, which also applies it to the instance. In these cases 0 means the mover came
 * to rest on something below it, and 1 covers the other outcomes, a dead stop included. A stopped
 * mover with OM_SLIDE keeps the part of its move along the surface; one without it loses the whole
 * move.
 */
#include <cmath>

#include "BspLevels.h"
#include "KXBSP.h"
#include "move_fixture.h"

namespace {

using ObjectMove = MoveTest;

constexpr float kNear = 0.02f;  // cylinder contacts are reported a hair before the touch

TEST_F(ObjectMove, CylinderContactsStopSlideOrLand) {
  // Each post has radius 1: touching centres are 2 apart, so a post at x = 7
  // is met half way through a move of 10 along x, with normal (-1, 0, 0).
  const struct {
    const char* what;
    uint16_t moverFlags;
    // Gives both the mover and the post a touch callback, so a contact is reported twice; passing
    // a post that cannot be hit still reports nothing.
    bool listens;
    float start[3];
    float post[3];
    uint16_t postFlags;
    float move[3];
    int32_t result;
    // The stretch up to the contact is not included. For the post at (7, 0, 5) and a move of (10,
    // 0, 10), the touch comes half way, at (5, 0, 5); of the remaining (5, 0, 5), the part along
    // the normal (-1, 0, 0) is taken out and (0, 0, 5) is left.
    float left[3];  // the move that may be made
    size_t touches;
  } cases[] = {
      {"no slide response stops dead", 0, false, {0, 0, 0}, {7, 0, 0}, OM_COLLISION_SOLID, {10, 0, 0}, 1, {0, 0, 0}, 0},
      {"stops dead with touch callbacks", 0, true, {0, 0, 0}, {7, 0, 0}, OM_COLLISION_SOLID, {10, 0, 0}, 1, {0, 0, 0}, 2},
      {"a post that is not solid is passed", 0, true, {0, 0, 0}, {7, 0, 0}, 0, {10, 0, 0}, 1, {10, 0, 0}, 0},
      {"a post with no collision is passed", 0, true, {0, 0, 0}, {7, 0, 0},
       OM_COLLISION_SOLID | OM_NO_COLLISION, {10, 0, 0}, 1, {10, 0, 0}, 0},
      {"head on, the slide leaves nothing", OM_SLIDE, false, {0, 0, 0}, {7, 0, 0}, OM_COLLISION_SOLID, {10, 0, 0}, 1,
       {0, 0, 0}, 0},
      {"at an angle, the slide keeps the part along", OM_SLIDE, false, {0, 0, 0}, {7, 0, 5}, OM_COLLISION_SOLID,
       {10, 0, 10}, 1, {0, 0, 5}, 0},
      {"landing on the top gives 0 and rests there", OM_SLIDE, false, {0, 20, 0}, {0, 0, 0}, OM_COLLISION_SOLID,
       {0, -20, 0}, 0, {0, 0, 0}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    OM_Entity* post = Post(c.post[0], c.post[1], c.post[2], 1, 10, c.postFlags);
    if (c.listens) Listen(post->Object);
    OM_Entity* mover = Mover(c.moverFlags, c.listens);
    OM_PositionEntity(mover, c.start[0], c.start[1], c.start[2]);
    Touches().clear();
    // A copy, because the call overwrites the move in place.
    float d[3] = {c.move[0], c.move[1], c.move[2]};
    EXPECT_EQ(OM_MoveEntityWithCollision(mover, &d[0], &d[1], &d[2]), c.result);
    for (int a = 0; a < 3; ++a) EXPECT_NEAR(d[a], c.left[a], kNear) << a;
    ASSERT_EQ(Touches().size(), c.touches);
    if (c.touches == 2) {
      // The mover is told first, with kind 1, and then the post, with kind 2 and the mover as the
      // other party.
      EXPECT_EQ(Touches()[0].receiver, mover);
      EXPECT_EQ(Touches()[0].contact.Kind, 1);
      EXPECT_EQ(Touches()[1].receiver, post);
      EXPECT_EQ(Touches()[1].other, mover);
      EXPECT_EQ(Touches()[1].contact.Kind, 2);
      EXPECT_NEAR(Touches()[1].contact.Fraction, 0.5f, kNear);
      EXPECT_FLOAT_EQ(Touches()[1].contact.Normal[0], -1.0f);
      // The position is the mover's centre at the touch, 7 - 2 = 5, not the point where the
      // surfaces meet, which would be 6.
      EXPECT_NEAR(Touches()[1].contact.Position[0], 5.0f, 2 * kNear);
    }
    // Both go before the next case, whose mover would otherwise meet this post as well.
    OM_RemoveEntity(post);
    OM_RemoveEntity(mover);
  }
}

TEST_F(ObjectMove, AnUnsupportedFallClearsTheGroundEntityAndTheMoveIsMade) {
  OM_Entity* mover = Mover(OM_SLIDE, false);
  // Far off and not solid, so it can only serve as the remembered ground and never affects the
  // move.
  OM_Entity* ground = Post(500, 0, 500, 1, 10, 0);
  mover->GroundEntity = ground;
  mover->SlideVelocity[1] = -3;
  // The last argument turns collision on; the last move of this test passes 0 and so leaves the
  // ground entity alone even at the faster fall.
  EXPECT_EQ(OM_MoveEntity(mover, 1, -2, 3, 1), 1);
  EXPECT_EQ(mover->GroundEntity, nullptr);
  EXPECT_FLOAT_EQ(mover->Pos[0], 1);
  EXPECT_FLOAT_EQ(mover->Pos[1], -2);
  EXPECT_FLOAT_EQ(mover->Entity->Transform.Position[2], 3);
  // A slow fall, or a move without collision, keeps it.
  mover->GroundEntity = ground;
  mover->SlideVelocity[1] = -1;
  OM_MoveEntity(mover, 0, -1, 0, 1);
  EXPECT_EQ(mover->GroundEntity, ground);
  mover->SlideVelocity[1] = -3;
  OM_MoveEntity(mover, 0, -1, 0, 0);
  EXPECT_EQ(mover->GroundEntity, ground);
}

TEST_F(ObjectMove, ABSPKindMoverIsNotTested) {
  Post(7, 0, 0, 1, 10, OM_COLLISION_SOLID);
  OM_Entity* mover = Mover(OM_BSP, false);
  // The same post stops an ordinary mover half way; here the full 10 is made.
  EXPECT_EQ(OM_MoveEntity(mover, 10, 0, 0, 1), 1);
  EXPECT_FLOAT_EQ(mover->Pos[0], 10.0f);
}

TEST_F(ObjectMove, AMissileTouchesOctreeGeometryOrPassesThroughWithoutATouchCallback) {
  OM_Entity* wall = Wall(5);
  for (bool listens : {true, false}) {
    SCOPED_TRACE(listens ? "with a touch callback" : "without");
    OM_Entity* missile = Mover(0, listens);
    Touches().clear();
    const int32_t result = OM_MoveEntity(missile, 10, 0, 0, 1);
    // The result is 1 whether the missile is stopped or passes through, so only the position and
    // the touches tell the two apart.
    EXPECT_EQ(result, 1);
    if (listens) {
      ASSERT_EQ(Touches().size(), 1u);
      EXPECT_EQ(Touches()[0].receiver, missile);
      EXPECT_EQ(Touches()[0].other, wall);
      EXPECT_EQ(Touches()[0].contact.Kind, 1);
      EXPECT_EQ(Touches()[0].contact.Fraction, 0.0f) << "each move starts from an empty contact";
      // The wall at 5 less the mover's radius of 1.
      EXPECT_NEAR(Touches()[0].contact.Position[0], 4, kNear);
      EXPECT_FLOAT_EQ(missile->Pos[0], 0) << "stopped where it was";
    } else {
      EXPECT_TRUE(Touches().empty());
      EXPECT_FLOAT_EQ(missile->Pos[0], 10);
    }
    OM_RemoveEntity(missile);
  }
}

TEST_F(ObjectMove, SlidingOntoAnOctreeFloorRestsOnItAndKeepsTheSlideVelocity) {
  Floor(0);
  OM_Entity* mover = Mover(OM_SLIDE, false);
  // The ellipsoid is 10 high around the instance's position.
  OM_PositionEntity(mover, 0, 15, 0);
  EXPECT_EQ(OM_MoveEntity(mover, 3, -20, 0, 1), 0) << "the vertical slide touched the floor";
  // The fall from 15 meets the floor after 5 of its 20, with the centre 10 above it, while the 3
  // along x are still made.
  EXPECT_NEAR(mover->Pos[1], 10, 0.05f);
  EXPECT_NEAR(mover->Pos[0], 3, 0.05f);
  EXPECT_NEAR(mover->SlideVelocity[1], 0, 0.05f) << "nothing is left of the fall";
  // Across the floor with no fall there is nothing below to touch, and the
  // whole move is the slide velocity.
  EXPECT_EQ(OM_MoveEntity(mover, 4, 0, 0, 1), 1);
  EXPECT_NEAR(mover->Pos[0], 7, 0.05f);
  EXPECT_NEAR(mover->SlideVelocity[0], 4, 0.05f);
}

TEST_F(ObjectMove, WithATreeOnlyTheMoversNodeAndItsParentsAreSearched) {
  MakeTerrain(64, 64, 100);
  LevelInfo.NoWrap = 1;
  OM_BuildQuadTree();
  OM_Entity* near = Post(500, 0, 507, 1, 10, OM_COLLISION_SOLID);
  OM_Entity* mover = Mover(0, false);
  OM_PositionEntity(mover, 500, 0, 500);
  // OM_PositionEntity leaves the instance in its old node, as the stale post below relies on. This
  // empty move without collision links the mover where it now stands, so that the search starts
  // from the right node.
  OM_MoveEntity(mover, 0, 0, 0, 0);
  ASSERT_NE(mover->CollisionNode, nullptr);
  EXPECT_EQ(OM_MoveEntity(mover, 0, 0, 10, 1), 1);
  EXPECT_NEAR(mover->Pos[2], 500, kNear) << "the post in its node stops it";
  // A post placed in the way without being relinked is still listed in a
  // node of another branch, which the search never looks at.
  OM_Entity* stale = Post(5500, 0, 5500, 1, 10, OM_COLLISION_SOLID);
  OM_PositionEntity(stale, 500, 0, 507);
  ASSERT_NE(stale->CollisionNode, mover->CollisionNode);
  // With the near post no longer solid, the stale one is the only thing that could stop the mover.
  near->Flags = uint16_t(near->Flags & ~OM_COLLISION_SOLID);
  EXPECT_EQ(OM_MoveEntity(mover, 0, 0, 10, 1), 1);
  EXPECT_NEAR(mover->Pos[2], 510, kNear);
}

}  // namespace

namespace {

// A BSP-kind instance over a floor brush: level axes (z up) from -1024 to
// 1024 across, its top at height 0.
class ObjectMoveBSP : public MoveTest {
 protected:
  void SetUp() override {
    MoveTest::SetUp();
    KX_InitializeMath();
    builder_.Texture("solid");
    const std::vector<int32_t> brushes = {builder_.BoxBrush({-1024, -1024, -64}, {1024, 1024, 0}, 0)};
    const int32_t leaf = builder_.Leaf(0, {-1024, -1024, -64}, {1024, 1024, 256}, {}, brushes);
    const int32_t empty = builder_.Leaf(-1, {0, 0, 0}, {0, 0, 0}, {}, {});
    // A child that is a leaf is written as -1 minus its index, so leaf 0 becomes -1 and cannot be
    // mistaken for node 0. The plane at height 512 puts the empty leaf above and the floor's leaf
    // below.
    builder_.Node(builder_.Plane({0, 0, 1}, 512), -1 - empty, -1 - leaf, {-1024, -1024, -64}, {1024, 1024, 512});
    level_ = builder_.View();
    shaders_.assign(1, KXBSP_NO_SHADER);
    // The level keeps a bare pointer into the vector, so shaders_ must not be resized while the
    // level is in use. Its one entry is for the one texture.
    level_.TextureShaders = shaders_.data();
    hallType_ = AddType("Hall");
    hallType_->Flags = OM_BSP;
    hallType_->BSPLevel = &level_;
    hall_ = Add(hallType_, 0, 0, 0);
  }
  void TearDown() override {
    // This has to come before the base teardown, which deletes the world's types.
    hallType_->BSPLevel = nullptr;  // the builder owns the level
    MoveTest::TearDown();
  }

  bspmake::LevelBuilder builder_{"floor"};
  KXBSP_Level level_{};
  std::vector<int32_t> shaders_;
  OM_Object* hallType_ = nullptr;
  OM_Entity* hall_ = nullptr;
};

TEST_F(ObjectMoveBSP, ASliderLandsOnTheFloorWhichBecomesItsGround) {
  ASSERT_NE(hall_->BSPEntity, nullptr);
  OM_Entity* mover = Mover(OM_SLIDE, false);
  OM_PositionEntity(mover, 0, 100, 0);
  EXPECT_EQ(OM_MoveEntity(mover, 0, -200, 0, 1), 0);
  EXPECT_EQ(mover->GroundEntity, hall_);
  EXPECT_GT(mover->Pos[1], 0.0f);
  EXPECT_LT(mover->Pos[1], 2.0f);
}

TEST_F(ObjectMoveBSP, AtMost512BSPModelsAreTestedInOneMove) {
  // The hall's floor lent to meshes: 511 more far away, then one under the
  // mover, which is the 513th and so is not tested.
  OM_Object* lender = AddType("Lender", Mesh(1));
  lender->CollisionBSPLevel = &level_;
  // With the hall, which is first in the list, these make 512 models. They stand 5000 apart and
  // far along x, so none is in the mover's way.
  for (int i = 0; i < 511; ++i) Add(lender, 100000, 0, float(i) * 5000);
  OM_Entity* under = Add(lender, 0, -500, 0);
  ASSERT_NE(under->CollisionBSPEntity, nullptr);
  OM_Entity* mover = Mover(OM_SLIDE, false);
  OM_PositionEntity(mover, 0, -400, 0);
  EXPECT_EQ(OM_MoveEntity(mover, 0, -200, 0, 1), 1);
  EXPECT_FLOAT_EQ(mover->Pos[1], -600.0f) << "fell through the floor it never met";
  // With one fewer far away, the floor under it holds it.
  OM_RemoveEntity(Terrain_Globals.Entities->Next);
  // The head of the list is the hall, so the one after it is the first far lender; without it the
  // model under the mover is the 512th and is tested.
  OM_PositionEntity(mover, 0, -400, 0);
  EXPECT_EQ(OM_MoveEntity(mover, 0, -200, 0, 1), 0);
  EXPECT_EQ(mover->GroundEntity, under);
}

TEST_F(ObjectMoveBSP, AMissileHittingTheFloorIsTouchedAndStops) {
  OM_Entity* missile = Mover(0, true);
  OM_PositionEntity(missile, 0, 100, 0);
  EXPECT_EQ(OM_MoveEntity(missile, 0, -200, 0, 1), 1);
  ASSERT_EQ(Touches().size(), 1u);
  EXPECT_EQ(Touches()[0].other, hall_);
  EXPECT_EQ(Touches()[0].contact.Kind, 1);
  // The floor's normal points up the level's z axis and arrives here as the world's y.
  EXPECT_NEAR(Touches()[0].contact.Normal[1], 1.0f, 1e-4f);
  EXPECT_FLOAT_EQ(missile->Pos[1], 100.0f);
}

}  // namespace
