// The player's controller: the next state and motion the held keys give in
// each environment, hurt and dying states running out, damage, teleports,
// the move vector of each behaviour, the end of a level, and the saved keys.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "CameraCtrl.h"
#include "KX_Math.h"
#include "KX_Object.h"
#include "Section.h"
#include "player_fixture.h"

namespace {

using B = CCharacter::Behaviour;
using Strings = std::vector<std::string>;

// Puts the controller into a state by writing its fields, then runs updates, posts a message to
// the hero or calls one calculation, and checks the state, motions, messages or vectors that come
// out. Rows that watch motions make a new hero, attach the watcher and then empty the two lists,
// so that what the setup started does not count. The motions and modes lists run in parallel, one
// entry for each motion started. Held keys, the time factor and the water height are globals and
// outlive a hero. The last test sends the whole state through a section and back.
class PlayerControl : public PlayerTest {};

TEST_F(PlayerControl, HeldKeysChooseTheNextStateAndItsMotion) {
  // State and motion are checked apart because a missing motion falls back to another: without
  // MT_RUN the hero is in BehRun but plays WALK. Environment 0 is land, 1 the surface and 2 under
  // water; an empty motion list means that the current motion simply goes on.
  const struct Case {
    const char* what;
    int env;
    int from;
    std::vector<int> held;
    std::set<int> without;  // motion types the hero lacks
    int to;
    Strings motions;
  } cases[] = {
      {"nothing held stays idle", 0, B::BehIdle, {}, {}, B::BehIdle, {}},
      {"forward walks", 0, B::BehIdle, {InputMgr::ActForward}, {}, B::BehWalk, {"WALK"}},
      {"walking on starts nothing", 0, B::BehWalk, {InputMgr::ActForward}, {}, B::BehWalk, {}},
      {"forward and run", 0, B::BehIdle, {InputMgr::ActForward, InputMgr::ActRun}, {}, B::BehRun, {"RUN"}},
      {"run without a run motion walks", 0, B::BehIdle, {InputMgr::ActForward, InputMgr::ActRun}, {gb::MT_RUN},
       B::BehRun, {"WALK"}},
      {"back", 0, B::BehIdle, {InputMgr::ActBackward}, {}, B::BehStepBack, {"BACK STEP"}},
      {"back without its motion", 0, B::BehIdle, {InputMgr::ActBackward}, {gb::MT_BACK_STEP}, B::BehStepBack,
       {"WALK"}},
      {"strafe left", 0, B::BehIdle, {InputMgr::ActStrafeLeft}, {}, B::BehStrafeLeft, {"STRIFE LEFT"}},
      {"strafe right", 0, B::BehIdle, {InputMgr::ActStrafeRight}, {}, B::BehStrafeRight, {"STRIFE RIGHT"}},
      {"run ignores back", 0, B::BehIdle, {InputMgr::ActBackward, InputMgr::ActRun}, {}, B::BehIdle, {}},
      {"run ignores strafing", 0, B::BehIdle, {InputMgr::ActStrafeLeft, InputMgr::ActRun}, {}, B::BehIdle, {}},
      {"a standing jump", 0, B::BehIdle, {InputMgr::ActJump}, {}, B::BehStandingJump, {"JUMP"}},
      {"a walking jump", 0, B::BehIdle, {InputMgr::ActJump, InputMgr::ActForward}, {}, B::BehWalkingJump, {"JUMP"}},
      {"a running jump", 0, B::BehIdle, {InputMgr::ActJump, InputMgr::ActForward, InputMgr::ActRun}, {},
       B::BehRunningJump, {"JUMP"}},
      {"jumping in water too", 2, B::BehIdleUnder, {InputMgr::ActJump}, {}, B::BehStandingJump, {"JUMP"}},
      {"an attack on land", 0, B::BehIdle, {InputMgr::ActAttack}, {}, B::BehAttack, {"ATTACK"}},
      {"no attack at the surface", 1, B::BehIdle, {InputMgr::ActAttack}, {}, B::BehIdleSurface, {"SWIM"}},
      {"no attack under water", 2, B::BehIdleUnder, {InputMgr::ActAttack}, {}, B::BehIdleUnder, {}},
      {"swimming at the surface", 1, B::BehIdle, {InputMgr::ActForward}, {}, B::BehSwimSurface, {"SWIM"}},
      {"diving", 2, B::BehIdle, {InputMgr::ActForward}, {}, B::BehSwimUnder, {"DIVE"}},
      {"idle under water", 2, B::BehIdle, {}, {}, B::BehIdleUnder, {"DIVE"}},
      {"no strafing under water", 2, B::BehIdleUnder, {InputMgr::ActStrafeLeft}, {}, B::BehIdleUnder, {}},
      {"an environment outside the table idles", 7, B::BehIdle, {InputMgr::ActForward}, {}, B::BehIdle, {}},
      {"a behaviour outside the table idles", 0, 99, {}, {}, B::BehIdle, {"IDLE"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    router.Clear();
    // The new hero lacks the motion types of this row, which is how the fallbacks are reached.
    MakeHero(0, 0, 0, c.without);
    WatchMotions();
    motions.clear();
    modes.clear();
    // Both modes are set alike, so the row does not begin in the middle of a change of
    // environment.
    control->EnvironmentMode = control->PreviousMode = c.env;
    control->CharacterBehaviour = c.from;
    // The input manager is global, so keys of the previous row would still be down without this.
    InputManager.actions = {};
    for (int a : c.held) InputManager.actions[static_cast<size_t>(a)] = true;
    control->Update(1.0);
    EXPECT_EQ(control->CharacterBehaviour, c.to);
    EXPECT_EQ(motions, c.motions);
    // Entry i of modes belongs to entry i of motions: a jump is started with mode 0, the other
    // motions here with mode 2.
    for (size_t i = 0; i < modes.size(); ++i) EXPECT_EQ(modes[i], motions[i] == "JUMP" ? 0 : 2) << motions[i];
  }
}

TEST_F(PlayerControl, HurtAndDyingStatesRunOut) {
  // A state ends once its time has reached 0: 1.5 still has 0.5 left after one tick and is over
  // after two, while 1.0 ends on the first. Hurt leads back to idling in the same environment,
  // dying to the dead state with its body motion. A dying time of 0.0 ends in the first update.
  const struct Case {
    int from, env;
    double duration;
    int frames;  // of 1 tick each
    int to;
    Strings motions;
    bool killed;
  } cases[] = {
      {B::BehHurt, 0, 1.5, 1, B::BehHurt, {}, false},
      {B::BehHurt, 0, 1.5, 2, B::BehIdle, {}, false},
      {B::BehHurt, 1, 1.0, 1, B::BehIdleSurface, {}, false},
      {B::BehHurtUnder, 2, 0.5, 1, B::BehIdleUnder, {}, false},
      {B::BehDying, 0, 2.0, 1, B::BehDying, {}, false},
      {B::BehDying, 0, 2.0, 2, B::BehDead, {"BODY"}, true},
      {B::BehDyingUnder, 2, 0.0, 1, B::BehDeadUnder, {"SWIM BODY"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " for " << c.duration << " over " << c.frames);
    router.Clear();
    // The flag sits in the router, not in the hero, so it would carry over from a row that killed
    // the player.
    router.PlayerKilled = false;
    MakeHero();
    WatchMotions();
    motions.clear();
    modes.clear();
    control->EnvironmentMode = control->PreviousMode = c.env;
    control->CharacterBehaviour = c.from;
    control->ActionDuration = c.duration;
    for (int f = 0; f < c.frames; ++f) control->Update(1.0);
    EXPECT_EQ(control->CharacterBehaviour, c.to);
    EXPECT_EQ(motions, c.motions);
    EXPECT_EQ(router.PlayerKilled, c.killed) << "Killed reaches the manager from the player";
  }
  // The dead read no input any more.
  hero->heard.clear();
  // Goes on with the hero of the last row, dead under water. A held key must neither change the
  // state nor send a message, not even a turn of the body.
  Hold({InputMgr::ActForward});
  control->Update(1.0);
  EXPECT_EQ(control->CharacterBehaviour, B::BehDeadUnder);
  EXPECT_TRUE(hero->heard.empty());
}

TEST_F(PlayerControl, NoHitPointsLeftIsDeath) {
  const struct Case {
    std::int32_t code;
    int env;
    int to;
    Strings motions;
  } cases[] = {
      {MSG_DAMAGES, 0, B::BehDying, {"DIE"}},
      {MSG_DAMAGES, 1, B::BehDying, {"DIE"}},
      {MSG_CHANGE_STAT, 2, B::BehDyingUnder, {"SWIM DIE"}},
  };
  for (const Case& c : cases) {
    router.Clear();
    MakeHero();
    WatchMotions();
    motions.clear();
    modes.clear();
    control->EnvironmentMode = c.env;
    // The stat is emptied directly and the blow below carries 0 damage, so death comes from
    // looking at the hit points and not from the amount in the message.
    hero->Item->Stats["HITPOINTS"]->CurValue = 0;
    // The cast gives both branches the common base type, which the conditional expression needs.
    BaseMsgData* data = c.code == MSG_DAMAGES ? static_cast<BaseMsgData*>(new IntMsgData(0)) : new StatMsgData;
    // An empty group name with an id addresses this one hero.
    Post(c.code, "", hero->GetId(), data);
    EXPECT_EQ(control->CharacterBehaviour, c.to) << c.code;
    EXPECT_EQ(motions, c.motions);
    // One entry means that the death motion was started once. The second blow below must not start
    // it again.
    EXPECT_EQ(modes, std::vector<int>{0});
    // Further blows change nothing while dying.
    Post(MSG_DAMAGES, "", hero->GetId(), new IntMsgData(0));
    EXPECT_EQ(control->CharacterBehaviour, c.to);
    EXPECT_EQ(motions.size(), 1u);
  }
}

TEST_F(PlayerControl, AboutOneHitInTenInterruptsAndNeverInTheAir) {
  MakeHero();
  // A fixed seed makes the counts the same on each run, so the limits below cannot fail by chance.
  FixSeed(2024);
  auto interruptions = [this](std::int32_t code) {
    int count = 0;
    for (int i = 0; i < 1000; ++i) {
      // Back to idle before each blow; otherwise the first interruption would stay and be counted
      // for all later blows.
      control->CharacterBehaviour = B::BehIdle;
      // Zero damage keeps the hit points as they are, so a thousand blows do not kill the hero and
      // spoil the count.
      BaseMsgData* data = code == MSG_DAMAGES ? static_cast<BaseMsgData*>(new IntMsgData(0)) : new StatMsgData;
      Post(code, "", hero->GetId(), data);
      if (control->CharacterBehaviour == B::BehHurt) ++count;
    }
    return count;
  };
  const int onFoot = interruptions(MSG_DAMAGES);
  // At one in ten, 1000 blows give about 100 interruptions with a standard deviation near 9.5, so
  // 70 to 130 leaves about three deviations on either side.
  EXPECT_GE(onFoot, 70);
  EXPECT_LE(onFoot, 130);
  // Rising and falling are separate flags, and either one alone must prevent the interruption.
  // They are set one at a time to show this.
  control->JumpMode = true;
  EXPECT_EQ(interruptions(MSG_DAMAGES), 0) << "rising";
  control->JumpMode = false;
  control->FallMode = true;
  EXPECT_EQ(interruptions(MSG_DAMAGES), 0) << "falling";
  control->FallMode = false;
  EXPECT_EQ(interruptions(MSG_CHANGE_STAT), 0) << "a stat change alone never interrupts";
  control->EnvironmentMode = CCharacter::EnvUnderWater;
  int under = 0;
  // Stops at the first interruption. At one in ten, a hundred blows without any would happen about
  // three times in 100000.
  for (int i = 0; i < 100 && !under; ++i) {
    Post(MSG_DAMAGES, "", hero->GetId(), new IntMsgData(0));
    under = control->CharacterBehaviour == B::BehHurtUnder;
  }
  EXPECT_TRUE(under);
}

TEST_F(PlayerControl, TeleportAndResetBringBackIdle) {
  for (std::int32_t code : {MSG_TELEPORT, MSG_RESET_BEHAVIOUR}) {
    router.Clear();
    MakeHero();
    WatchMotions();
    motions.clear();
    modes.clear();
    // Starts from death, a state that updates alone do not leave, so the return to idle must come
    // from the message.
    control->CharacterBehaviour = B::BehDead;
    control->ActionDuration = 7;
    // Only the teleport carries a position; the reset is posted without data, and its handler must
    // manage with that.
    Post(code, "", hero->GetId(), code == MSG_TELEPORT ? new VectorMsgData(1, 2, 3) : nullptr);
    EXPECT_EQ(control->CharacterBehaviour, B::BehIdle);
    EXPECT_EQ(control->ActionDuration, 0.0);
    EXPECT_EQ(motions, Strings{"IDLE"});
    EXPECT_EQ(modes, std::vector<int>{0});
  }
}

TEST_F(PlayerControl, EachBehaviourMovesItsOwnWay) {
  MakeHero();
  // The vector has length 1, so the expected steps are plain products: walking covers 2 * 2 = 4
  // units and gives -2.4 in X and -3.2 in Z.
  const float d[3] = {0.6f, 0.0f, 0.8f};
  const float t = 2.0f;
  // The pull downwards is the same in each row, also at rest and for an unknown behaviour.
  const float fall = -PlayMovementTimeFactor * t;
  const float walk = 2.0f * t, run = 5.0f * t;
  // The direction points from the hero to the camera, so walking forward takes its negative and
  // stepping back the vector itself. Strafing swaps X and Z and turns one sign, which gives a step
  // at right angles: left is (3.2, -2.4).
  const struct Case {
    int behaviour;
    float x, y, z;
  } cases[] = {
      {B::BehWalk, -d[0] * walk, fall, -d[2] * walk},
      {B::BehRun, -d[0] * run, fall, -d[2] * run},
      {B::BehWalkingJump, -d[0] * walk, fall, -d[2] * walk},
      {B::BehStepBack, d[0] * walk, fall, d[2] * walk},
      {B::BehStrafeLeft, d[2] * walk, fall, -d[0] * walk},
      {B::BehStrafeRight, -d[2] * walk, fall, d[0] * walk},
      {B::BehAttack, 0, fall, 0},
      {B::BehIdle, 0, fall, 0},
      {99, 0, fall, 0},
  };
  for (const Case& c : cases) {
    control->DirectionX = d[0];
    control->DirectionY = d[1];
    control->DirectionZ = d[2];
    control->CharacterBehaviour = c.behaviour;
    // A marker value: it survives while the hero moves, and standing still must replace it with
    // StartSpinRotY.
    control->SpineRotY = 33;
    float v[3];
    control->ComputeMove(t, false, v);
    EXPECT_NEAR(v[0], c.x, 1e-5) << c.behaviour;
    EXPECT_NEAR(v[1], c.y, 1e-5) << c.behaviour;
    EXPECT_NEAR(v[2], c.z, 1e-5) << c.behaviour;
    const bool still = c.x == 0 && c.z == 0;
    EXPECT_EQ(control->SpineRotY, still ? control->StartSpinRotY : 33.0f) << "the body turns back at rest";
  }
  // The direction alone, and a zero direction.
  control->CharacterBehaviour = B::BehWalk;
  float v[3];
  // With the flag set, the result is the bare direction: no speed, no time and no pull downwards.
  control->ComputeMove(t, true, v);
  EXPECT_NEAR(v[0], -0.6f, 1e-6);
  EXPECT_NEAR(v[2], -0.8f, 1e-6);
  EXPECT_EQ(v[1], 0.0f);
  // A vector without length cannot be normalised. The result must be a plain 0 sideways, not NaN
  // from a division, while the fall goes on.
  control->DirectionX = control->DirectionY = control->DirectionZ = 0;
  control->ComputeMove(t, false, v);
  EXPECT_EQ(v[0], 0.0f);
  EXPECT_EQ(v[1], fall);
  EXPECT_EQ(v[2], 0.0f);
  MovementTimeFactor = 0;  // paused
  control->ComputeMove(t, false, v);
  // A time factor of 0 takes away the fall as well, so a hero does not sink during a pause.
  EXPECT_EQ(v[1], 0.0f);
}

TEST_F(PlayerControl, SwimmingNeverRisesAboveTheWater) {
  MakeHero(0, 0, 0);
  // The hero stands at height 0, so 5 is the largest rise that is allowed.
  LevelInfo.WaterHeight = 5;
  // In 2.0 ticks the hero swims 10 units, as the free way down shows. The last row has a direction
  // of length 0.2, which is normalised first: it wants 10 up and is held at 5, while an unscaled
  // direction would give only 2.
  const struct {
    int env;
    float dirY;  // towards the camera; swimming goes the other way
    float y;
  } cases[] = {
      {CCharacter::EnvSurface, -1, 5.0f},     // wanted 10 up, clamped at the water
      {CCharacter::EnvUnderWater, -1, 5.0f},
      {CCharacter::EnvUnderWater, 1, -10.0f},  // down is free
      {CCharacter::EnvUnderWater, -0.2f, 5.0f},
  };
  for (const auto& c : cases) {
    control->EnvironmentMode = c.env;
    control->CharacterBehaviour = B::BehSwimUnder;
    control->DirectionX = control->DirectionZ = 0;
    control->DirectionY = c.dirY;
    float v[3];
    control->ComputeMove(2.0, false, v);
    EXPECT_FLOAT_EQ(v[1], c.y) << c.env << " " << c.dirY;
  }
}

TEST_F(PlayerControl, AfterTheLevelEndsOnlyTheCameraAndBodyFollow) {
  // Must come before the hero is made, because its engine entity relies on the maths procedures.
  KX_InitializeMath();
  // The hero's node backed by an engine entity of an empty model, so that
  // its turn reaches the engine and comes back; the type frees the model.
  Type("Prince")->LODMeshes[0] = KX_AllocObject();
  MakeHero();
  CameraCtrl camera;
  camera.SetTarget(control);
  router.LevelEnded = true;
  // Forward is held during both updates: with the level ended it must do nothing, and once the
  // flag is cleared the same key starts the walk.
  Hold({InputMgr::ActForward});
  InputManager.mouseDeltaX = 10;
  const OM_Entity* node = hero->GetFirstNode();
  // Copied, because node points at the live hero and would show a changed position on both sides
  // of the comparison.
  const float at[3] = {node->Pos[0], node->Pos[1], node->Pos[2]};
  control->Update(1.0);
  EXPECT_EQ(control->CharacterBehaviour, B::BehIdle);
  EXPECT_EQ(camera.Yaw, 10.0f);
  EXPECT_EQ(hero->Codes(), std::vector<std::int32_t>{MSG_ROTATE_ABSOLUTE}) << "no move, only the body's turn";
  for (int i = 0; i < 3; ++i) EXPECT_EQ(node->Pos[i], at[i]) << "the hero stays where it stood";
  // The mouse moved the camera's yaw by 10, and the body takes the opposite sign.
  EXPECT_EQ(node->Rot[1], -10.0f) << "the body turns with the camera";
  router.LevelEnded = false;
  hero->heard.clear();
  control->Update(1.0);
  EXPECT_EQ(control->CharacterBehaviour, B::BehWalk);
}

TEST_F(PlayerControl, TheBodyTurnsTowardsItsTargetAtFiveDegreesATick) {
  MakeHero();
  // A negative angle on the node, to show that the roll is sent as 330, brought into the range of
  // a full turn.
  hero->GetFirstNode()->Rot[2] = -30;
  // The target is 12 away and 2.0 ticks allow 10, so the first call stops at 10 and the second has
  // only 2 left to go. The other axis needs exactly 10 and arrives at once.
  control->SpineRotY = 12;
  control->CurSpinRotY = 0;
  control->SpineRotX = -190;
  control->CurSpinRotX = -180;
  double yaw = 0, pitch = 0, roll = 0;
  // Keeps the angles of the latest turn message; other messages are skipped, as their data may be
  // of another type.
  hero->onMessage = [&](RecordingItem*, Message* m) {
    if (auto* r = m->MsgCode == MSG_ROTATE_ABSOLUTE ? m->Data<VectorMsgData>() : nullptr) {
      pitch = r->X;
      yaw = r->Y;
      roll = r->Z;
    }
  };
  control->UpdateBodyRotation(100, 20, 2.0);
  EXPECT_EQ(control->CurSpinRotY, 10.0f);
  EXPECT_EQ(control->CurSpinRotX, -190.0f);
  // The first argument is subtracted from the yaw and the second from the pitch. Unlike the roll,
  // these two are sent as they come out, here -90 and -210.
  EXPECT_DOUBLE_EQ(yaw, 10 - 100);
  EXPECT_DOUBLE_EQ(pitch, -190 - 20);
  EXPECT_DOUBLE_EQ(roll, 330);
  control->UpdateBodyRotation(100, 20, 2.0);
  EXPECT_EQ(control->CurSpinRotY, 12.0f) << "never past the target";
}

TEST_F(PlayerControl, SavedKeysRoundTripAndBadOnesReadZero) {
  MakeHero();
  // The floating-point values below all differ and are exact in binary, so two mixed-up keys would
  // show and the comparisons need no tolerance.
  control->DirectionX = 0.25f;
  control->DirectionY = -0.5f;
  control->DirectionZ = 0.75f;
  control->AimPosX = 10;
  control->AimPosY = 20;
  control->AimPosZ = 30;
  control->Height = 4.5f;
  control->StartSpinRotX = -170;
  control->StartSpinRotY = 15;
  control->SpineRotX = -160;
  control->SpineRotY = 25;
  control->CurSpinRotX = -150;
  control->CurSpinRotY = 35;
  control->ActionDuration = 12.125;
  control->EnvironmentMode = 2;
  control->PreviousMode = 1;
  control->CharacterBehaviour = B::BehSwimUnder;
  control->FallMode = true;
  control->JumpMode = false;
  control->JumpSpeedX = 1.5f;
  control->JumpSpeedY = -8;
  control->JumpSpeedZ = 2.5f;
  Section saved;
  // Saving goes through the hero's control object, which puts the controller's keys into a
  // sub-section of their own.
  hero->Control->Save(&saved);
  Section* keys = saved.GetSection("ControlType");
  ASSERT_NE(keys, nullptr);
  Section::KeyList names;
  keys->GetKeyNames(names);
  // The count also catches a key added to the controller; such a key belongs in the list below and
  // in the comparisons as well.
  EXPECT_EQ(names.size(), 22u);
  // The keys as the controller writes them; the section keeps them in key
  // order.
  Section::KeyList written{"DirectionX", "DirectionY", "DirectionZ", "AimPosX", "AimPosY", "AimPosZ",
                           "Height", "StartSpinRotY", "SpineRotY", "CurSpinRotY", "StartSpinRotX", "SpineRotX",
                           "CurSpinRotX", "ActionDuration", "EnvironmentMode", "PreviousMode",
                           "CharacterBehaviour", "FallMode", "JumpMode", "JumpSpeedX", "JumpSpeedY", "JumpSpeedZ"};
  written.sort();
  EXPECT_EQ(names, written);

  RecordingItem* first = hero;
  // Taken before MakeHero points control at the new hero. The router is not cleared here, so the
  // first hero stays alive to be compared with.
  CCharacter* original = control;
  MakeHero();
  hero->Control->Load(&saved);
  const CCharacter& a = *original;
  const CCharacter& b = *control;
  EXPECT_EQ(b.DirectionX, a.DirectionX);
  EXPECT_EQ(b.DirectionY, a.DirectionY);
  EXPECT_EQ(b.DirectionZ, a.DirectionZ);
  EXPECT_EQ(b.AimPosX, a.AimPosX);
  EXPECT_EQ(b.AimPosY, a.AimPosY);
  EXPECT_EQ(b.AimPosZ, a.AimPosZ);
  EXPECT_EQ(b.Height, a.Height);
  EXPECT_EQ(b.StartSpinRotX, a.StartSpinRotX);
  EXPECT_EQ(b.StartSpinRotY, a.StartSpinRotY);
  EXPECT_EQ(b.SpineRotX, a.SpineRotX);
  EXPECT_EQ(b.SpineRotY, a.SpineRotY);
  EXPECT_EQ(b.CurSpinRotX, a.CurSpinRotX);
  EXPECT_EQ(b.CurSpinRotY, a.CurSpinRotY);
  EXPECT_EQ(b.ActionDuration, a.ActionDuration);
  EXPECT_EQ(b.EnvironmentMode, a.EnvironmentMode);
  EXPECT_EQ(b.PreviousMode, a.PreviousMode);
  EXPECT_EQ(b.CharacterBehaviour, a.CharacterBehaviour);
  EXPECT_EQ(b.FallMode, a.FallMode);
  EXPECT_EQ(b.JumpMode, a.JumpMode);
  EXPECT_EQ(b.JumpSpeedX, a.JumpSpeedX);
  EXPECT_EQ(b.JumpSpeedY, a.JumpSpeedY);
  EXPECT_EQ(b.JumpSpeedZ, a.JumpSpeedZ);
  (void)first;

  // Missing and unusable numbers read 0; a section without the controller's
  // sub-section leaves it alone.
  Section bad;
  Section* type = bad.AddSection("ControlType");
  // NaN, infinity and a number too large for a float are the unusable cases, and DirectionZ is a
  // missing one. The controller still holds the values loaded above, such as 0.75 and 12.125, so a
  // 0 shows that they were overwritten and not just left alone.
  type->AddDouble("DirectionX", std::numeric_limits<double>::quiet_NaN());
  type->AddDouble("ActionDuration", std::numeric_limits<double>::infinity());
  type->AddDouble("JumpSpeedY", 1e300);
  // Whole numbers are not checked against the tables: -5 and 1000 are loaded as they stand, so the
  // code that uses them must cope.
  type->AddInt("CharacterBehaviour", -5);
  type->AddInt("EnvironmentMode", 1000);
  hero->Control->Load(&bad);
  EXPECT_EQ(control->DirectionX, 0.0f);
  EXPECT_EQ(control->DirectionZ, 0.0f);
  EXPECT_EQ(control->ActionDuration, 0.0);
  EXPECT_EQ(control->JumpSpeedY, 0.0f);
  EXPECT_EQ(control->StartSpinRotX, 0.0f);
  Section empty;
  hero->Control->Load(&empty);
  // Still the -5 from the section before: without the sub-section, nothing is reset to 0.
  EXPECT_EQ(control->CharacterBehaviour, -5);
  // Behaviour and environment are now both outside their tables, and three updates must run
  // without indexing by them. Forward with jump still gives the walking jump, as on land.
  Hold({InputMgr::ActForward, InputMgr::ActJump, InputMgr::ActAttack});
  for (int f = 0; f < 3; ++f) control->Update(1.0);  // the "any other value" branches
  EXPECT_EQ(control->CharacterBehaviour, B::BehWalkingJump) << "an environment outside the table";
}

}  // namespace
