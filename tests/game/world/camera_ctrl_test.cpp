// The follow camera and the game's collision moves in a small world: wall
// entities with octree collision data built in memory, game objects with
// boxes in the global router, the engine camera driven by the controller.
#include <array>
#include <cmath>
#include <vector>

#include "CCharacter.h"
#include "CameraCtrl.h"
#include "CollisionMove.h"
#include "collision_world.h"

namespace {

// --- Octree sweep -------------------------------------------------------------

TEST_F(CollisionWorld, SweepStopsBlockedAxesAndMovesTheOthers) {
  OM_Entity* wall = Wall(50, false);  // x = 50, facing -x
  // The wall is at x = 50 and the box reaches 10 from its centre, so a slide into it covers 50 -
  // 10 = 40. A trace only answers whether something is in the way, so it reports no movement even
  // when nothing is hit.
  struct Case {
    const char* name;
    Vec from;
    Vec move;
    bool slide;
    bool hit;
    Vec moved;  // what really moved
  } cases[] = {
      {"zero move", {0, 0, 0}, {0, 0, 0}, true, false, {0, 0, 0}},
      {"below one sub-step", {0, 0, 0}, {0.1f, 0, 0}, true, false, {0.1f, 0, 0}},
      {"along the wall", {0, 0, 0}, {0, 20, 100}, true, false, {0, 20, 100}},
      {"into the wall", {0, 0, 0}, {100, 0, 0}, true, true, {40, 0, 0}},
      // A trace leaves the box where it is; the wall lies beyond the first step.
      {"trace into the wall", {0, 0, 0}, {100, 0, 0}, false, true, {0, 0, 0}},
      {"trace along the wall", {0, 0, 0}, {0, 0, 100}, false, false, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    // The sweep writes to both arrays, replacing move with the distance covered and advancing
    // position by it, so each row works on copies and keeps its start for the check below.
    float position[3] = {c.from[0], c.from[1], c.from[2]};
    float move[3] = {c.move[0], c.move[1], c.move[2]};
    EXPECT_EQ(SweepBoxAgainstOctree(kBox, position, move, c.slide, wall), c.hit) << c.name;
    ExpectNear(move, c.moved, 0.05f, c.name);
    ExpectNear(position, {c.from[0] + c.moved[0], c.from[1] + c.moved[1], c.from[2] + c.moved[2]}, 0.05f, c.name);
  }
}

TEST_F(CollisionWorld, SweepOfAnUnusableMoveMovesNothing) {
  OM_Entity* wall = Wall(50, false);
  const float inf = INFINITY;
  // Each row spoils a different axis. The zero tolerance demands that position keeps its exact
  // value, because a NaN added to it would stay there.
  const Vec moves[] = {{NAN, 0, 0}, {0, inf, 0}, {0, 0, -inf}};
  for (const Vec& m : moves) {
    float position[3] = {1, 2, 3};
    float move[3] = {m[0], m[1], m[2]};
    EXPECT_FALSE(SweepBoxAgainstOctree(kBox, position, move, true, wall));
    ExpectNear(move, {0, 0, 0}, 0, "move");
    ExpectNear(position, {1, 2, 3}, 0, "position");
  }
  // A move of 1e30 takes a bounded number of steps.
  float position[3] = {0, 0, 0};
  // The move runs parallel to the wall, so no hit cuts it short. Only a finite result is asked
  // for, not a certain distance.
  float move[3] = {0, 0, 1e30f};
  SweepBoxAgainstOctree(kBox, position, move, true, wall);
  EXPECT_TRUE(std::isfinite(move[2]));
}

// --- Moving a box -------------------------------------------------------------

TEST_F(CollisionWorld, BoxMoveIsShortenedOnlyByWallsThatCount) {
  // A wall counts only when it was drawn last frame, is not ignored and the world flag is on. Each
  // row after the first breaks one of these, so the box goes the full 100 instead of 50 - 10 = 40.
  struct Case {
    const char* name;
    bool drawn;
    bool ignored;
    bool world;
    bool hit;
    float movedX;
  } cases[] = {
      {"drawn wall", true, false, true, true, 40},
      {"not drawn last frame", false, false, true, false, 100},
      {"ignored", true, true, true, false, 100},
      {"world flag off", true, false, false, false, 100},
  };
  for (const Case& c : cases) {
    OM_Entity* wall = Wall(50, false, 200, c.drawn);
    BoundingBox box(-10, -10, -10, 10, 10, 10);
    float move[3] = {100, 0, 0};
    std::vector<OM_Entity*> hits = {wall, wall};  // emptied first
    std::vector<OM_Entity*> ignore;
    if (c.ignored) ignore.push_back(wall);
    KX_Globals.D3DPipeline = 1;
    EXPECT_EQ(MoveBoxWithCollision(&box, move, true, hits, ignore, c.world), c.hit) << c.name;
    EXPECT_EQ(KX_Globals.D3DPipeline, 1) << c.name << ": the pipeline switch is put back";
    EXPECT_NEAR(move[0], c.movedX, 0.05f) << c.name;
    EXPECT_EQ(hits, c.hit ? std::vector<OM_Entity*>{wall} : std::vector<OM_Entity*>{}) << c.name;
    OM_RemoveEntity(wall);
  }
}

TEST_F(CollisionWorld, AnotherObjectsBoxIsReportedButNeverShortensTheMove) {
  OM_Entity* node = Place("Crate", 50, 0, 0);
  // MoveBoxWithCollision takes no router, so the crate goes into the global Router and not the
  // fixture's own; CollisionWorld::TearDown clears it.
  auto* crate = new BridgeItem(&Router);
  crate->Init(Item(gb::ItemClassPowerUp, "Crate"), {node});
  crate->DeleteBoundingBox();
  crate->BBox = new BoundingBox(40, -10, -10, 60, 10, 10);
  node->Flags |= OM_WAS_VISIBLE;

  BoundingBox box(-10, -10, -10, 10, 10, 10);
  std::vector<OM_Entity*> hits;
  float into[3] = {100, 0, 0};
  // Contact gives true and a hit entry while the move stays exactly 100. Reacting to the touched
  // object is left to the caller.
  EXPECT_TRUE(MoveBoxWithCollision(&box, into, true, hits, {}, true));
  EXPECT_EQ(hits, std::vector<OM_Entity*>{node});
  ExpectNear(into, {100, 0, 0}, 0, "move into the crate");

  float past[3] = {0, 0, 100};
  EXPECT_FALSE(MoveBoxWithCollision(&box, past, true, hits, {}, true));
  EXPECT_TRUE(hits.empty());
}

TEST_F(CollisionWorld, BoxMoveOfUnusableNumbersMovesNothing) {
  Wall(50, false);
  BoundingBox box(-10, -10, -10, 10, 10, 10);
  std::vector<OM_Entity*> hits;
  float move[3] = {NAN, 0, INFINITY};
  EXPECT_FALSE(MoveBoxWithCollision(&box, move, true, hits, {}, true));
  EXPECT_TRUE(hits.empty());
}

// --- Follow camera ------------------------------------------------------------

class FollowCamera : public CollisionWorld {
 protected:
  // The base comes first so that its copy of KX_Globals is taken before AttachCamera makes view_
  // the active camera.
  void SetUp() override {
    CollisionWorld::SetUp();
    hero_ = AddPlayer(0, 0, 0);
    character_ = new CCharacter(hero_);
    view_ = KX_AllocCamera();
    KX_InitializeCamera(view_);
    camera_ = new CameraCtrl;
    camera_->AttachCamera(view_);
    camera_->SetTarget(character_);
  }
  // The controller goes before the character and view it is linked to. The base runs last and puts
  // the saved KX_Globals back, so ActiveCamera does not keep pointing at the freed view.
  void TearDown() override {
    delete camera_;
    delete character_;
    KX_FreeCamera(view_);
    CollisionWorld::TearDown();
  }
  // Moves the player's node.
  void Teleport(float x, float y, float z) {
    OM_Entity* node = hero_->GetFirstNode();
    node->Pos[0] = x, node->Pos[1] = y, node->Pos[2] = z;
  }

  RecordingItem* hero_ = nullptr;
  CCharacter* character_ = nullptr;
  KX_Camera* view_ = nullptr;
  CameraCtrl* camera_ = nullptr;
};

TEST_F(FollowCamera, AttachedAndLinked) {
  EXPECT_EQ(character_->Camera, camera_);
  EXPECT_EQ(KX_Globals.ActiveCamera, view_);
  EXPECT_EQ(view_->Mode, 1);
  EXPECT_FLOAT_EQ(view_->Near, 10.0f);
  EXPECT_FLOAT_EQ(view_->FOV, 1.57075f);
}

TEST_F(FollowCamera, FrameTimeZeroChangesNothing) {
  // The mouse deltas and the marker 7 make any work visible: turning would change the angles, and
  // placing the camera would overwrite the marker.
  InputManager.mouseDeltaX = 30;
  InputManager.mouseDeltaY = 30;
  view_->Source[0] = 7;
  camera_->Update(0);
  EXPECT_EQ(camera_->Yaw, 0);
  EXPECT_EQ(camera_->Pitch, 180);
  EXPECT_EQ(camera_->BlendFactor, 0);
  EXPECT_EQ(view_->Source[0], 7);
  EXPECT_EQ(character_->DirectionZ, -1.0f);
}

TEST_F(FollowCamera, MouseTurnsYawFreelyAndPitchWithinItsLimits) {
  // At frame time 1 a mouse unit turns one degree. Yaw is not wrapped, so 1000 stays 1000. Limited
  // pitch is held to 95..265: 180 + 100 = 280 becomes 265 and 180 - 100 = 80 becomes 95.
  struct Case {
    float dx, dy;
    bool limited;
    float yaw, pitch;
  } cases[] = {
      {1000, 100, true, 1000, 265}, {-30, -100, true, -30, 95}, {0, 100, false, 0, 280}, {0, 50, true, 0, 230}};
  for (const Case& c : cases) {
    camera_->Yaw = 0;
    camera_->Pitch = 180;
    camera_->PitchLimited = c.limited;
    InputManager.mouseDeltaX = c.dx;
    InputManager.mouseDeltaY = c.dy;
    camera_->Update(1);
    EXPECT_FLOAT_EQ(camera_->Yaw, c.yaw);
    EXPECT_FLOAT_EQ(camera_->Pitch, c.pitch);
  }
}

TEST_F(FollowCamera, ViewDirectionPlacesTheCameraAndTheAimPoint) {
  Teleport(10, 5, -20);
  // Yaw and pitch in degrees; the third number is not used. The pitches stay inside 95..265 so
  // that no limit alters them, and 400 tries a yaw beyond a full turn.
  const Vec angles[] = {{0, 180, 0}, {90, 180, 0}, {-45, 200, 0}, {400, 120, 0}, {30, 250, 0}};
  for (const Vec& a : angles) {
    camera_->Yaw = a[0];
    camera_->Pitch = a[1];
    camera_->Update(20);  // a blend factor past 1 takes the wanted place directly
    // (0, 0, 1) turned by the pitch about x, then by -yaw about y.
    const float yaw = a[0] * 3.14159265f / 180, pitch = a[1] * 3.14159265f / 180;
    // Points from the target to the camera. Yaw 90 and pitch 180 give (1, 0, 0), so the camera
    // stands at x = 10 + 120 = 130 and the aim point lies the other way at x = 10 - 50 = -40.
    const Vec dir = {-std::cos(pitch) * std::sin(yaw), -std::sin(pitch), std::cos(pitch) * std::cos(yaw)};
    const float d[3] = {character_->DirectionX, character_->DirectionY, character_->DirectionZ};
    ExpectNear(d, dir, 1e-4f, "direction");
    // The camera looks at a point 70 above the node: 5 + 70 = 75.
    const Vec target = {10, 75, -20};
    ExpectNear(view_->Target, target, 1e-3f, "target");
    ExpectNear(view_->Source, {target[0] + 120 * dir[0], target[1] + 120 * dir[1], target[2] + 120 * dir[2]}, 1e-2f,
               "camera");
    const float aim[3] = {character_->AimPosX, character_->AimPosY, character_->AimPosZ};
    ExpectNear(aim, {target[0] - 50 * dir[0], target[1] - 50 * dir[1], target[2] - 50 * dir[2]}, 1e-2f, "aim");
  }
  // Pitch 180, yaw 0 looks along +z from behind.
  camera_->Yaw = 0;
  camera_->Pitch = 180;
  camera_->Update(20);
  ExpectNear(view_->Source, {10, 75, -140}, 1e-3f, "behind");
}

TEST_F(FollowCamera, GlidesAfterATeleportThenSnaps) {
  camera_->Update(20);  // settled behind the player: blend factor 0.5
  ASSERT_FLOAT_EQ(camera_->BlendFactor, 0.5f);
  Teleport(100, 0, 0);
  // Each unit of frame time adds 0.1 to the factor, which starts at 0.5. The camera stands at that
  // fraction of the whole way from its place before the jump, not from the last frame: 0.6 gives
  // 60, 0.7 gives 70. The last step would reach 0.9 + 0.5 = 1.4, past 1, so the camera snaps to
  // 100 and the factor returns to 0.5.
  struct Step {
    float frame;
    float blend;
    float x;  // of the camera
  } steps[] = {{1, 0.6f, 60}, {1, 0.7f, 70}, {2, 0.9f, 90}, {5, 0.5f, 100}};
  for (const Step& s : steps) {
    camera_->Update(s.frame);
    EXPECT_NEAR(camera_->BlendFactor, s.blend, 1e-5f);
    EXPECT_NEAR(view_->Source[0], s.x, 1e-3f);
    EXPECT_NEAR(view_->Source[2], -120, 1e-3f);
  }
  ExpectNear(camera_->LastPosition, {100, 70, -120}, 1e-3f, "last position after the snap");
  // A jump of at most 60 is taken at once.
  Teleport(150, 0, 0);
  camera_->Update(0.1f);
  EXPECT_NEAR(view_->Source[0], 150, 1e-3f);
}

TEST_F(FollowCamera, WallsPullTheCameraInButCreaturesNever) {
  OM_Entity* wall = Wall(-60, true);  // z = -60, facing the player
  camera_->Update(20);
  // Unblocked, the camera would stand at z = -120; the wall at -60 stops it 10 short.
  ExpectNear(view_->Source, {0, 70, -50}, 0.05f, "in front of the wall");

  wall->Character = reinterpret_cast<CHR_CharacterEntity*>(wall);  // only its presence is read
  camera_->Update(20);
  ExpectNear(view_->Source, {0, 70, -120}, 1e-3f, "a creature does not block");
  // Cleared so that the next check depends on the visibility flag alone; a wall still taken for a
  // creature would not block in any case.
  wall->Character = nullptr;

  wall->Flags &= static_cast<uint16_t>(~OM_WAS_VISIBLE);
  camera_->Update(20);
  ExpectNear(view_->Source, {0, 70, -120}, 1e-3f, "not drawn last frame");
}

TEST_F(FollowCamera, WithoutACharacterNothingMoves) {
  camera_->SetTarget(nullptr);
  view_->Source[2] = 3;
  camera_->Update(1);
  EXPECT_EQ(view_->Source[2], 3);
}

}  // namespace
