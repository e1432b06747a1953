// The player's hero moving through a small world with collision: jumps and
// a ceiling, falls and their damage, running keys that do not move, water
// hiding and showing the weapon.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "CCharacter.h"
#include "ControlMgr.h"
#include "GameGlobals.h"
#include "Hero.h"
#include "InputMgr.h"
#include "Weapon.h"
#include "collision_world.h"

namespace {

using B = CCharacter::Behaviour;

// Each test builds its floor, makes the hero, then drives the character controller by hand with
// frame times of its choosing. Key flags and the environment are set directly, so a test's outcome
// hangs on the order of these calls and not on a real clock.
class PlayerMoves : public CollisionWorld {
 protected:
  void SetUp() override {
    CollisionWorld::SetUp();
    // A fresh input state drops keys that an earlier test left held.
    InputManager = InputMgr();
    factor_ = MovementTimeFactor;
    MovementTimeFactor = PlayMovementTimeFactor;
    // The type must exist before MakeHero, whose base weapon names it as a component and needs an
    // entity to show.
    SolidType("Sword");
  }
  void TearDown() override {
    router.Clear();
    MovementTimeFactor = factor_;
    CollisionWorld::TearDown();
  }

  // The hero with its feet at (x, y, z): a box 20 wide and 40 high above
  // them, and a base weapon shown by a sword entity.
  void MakeHero(float x, float y, float z) {
    // The box runs from -20 to 20 around a centre raised by 20, so it covers 0 to 40 above the
    // feet. The ceiling test counts on that height.
    auto* gbHero = new gb::Hero;
    gbHero->TypeItemId = "Prince";
    gbHero->WalkSpeed = 2.0;
    gbHero->RunSpeed = 5.0;
    gbHero->UseBBox = true;
    gbHero->MinX = gbHero->MinZ = -10;
    gbHero->MaxX = gbHero->MaxZ = 10;
    gbHero->MinY = -20;
    gbHero->MaxY = 20;
    gbHero->OffY = 20;
    gbHero->BaseWeapon->TypeItemId = "Fist";
    gbHero->BaseWeapon->Components.insert("Sword");
    hero = new RecordingItem(&router);
    hero->Init(gbHero, {Solid("Prince", x, y, z)});
    router.SetPlayerByObject(hero->GetFirstNode());
    control = hero->Control->GetPlayerController();
    // A failed assertion returns from this helper alone, not from the test that called it; gtest's
    // fatal assertions also need the helper to return void.
    ASSERT_NE(control, nullptr);
    ASSERT_EQ(hero->Children.size(), 1u);
    weapon = router.FindItem(hero->Children[0]);
    ASSERT_NE(weapon, nullptr);
    // The hook runs before the hero handles the message, so a damage is noted whatever the
    // handling then does with it.
    hero->onMessage = [this](RecordingItem*, Message* m) {
      if (auto* d = m->MsgCode == MSG_DAMAGES ? m->Data<IntMsgData>() : nullptr) damages.push_back(d->Value);
    };
  }

  // Replaces the whole key state: actions not listed are released, and an empty list lets go of
  // everything.
  static void Hold(std::initializer_list<int> actions) {
    InputManager.actions = {};
    for (int a : actions) InputManager.actions[static_cast<size_t>(a)] = true;
  }

  float Y() const { return hero->GetFirstNode()->Pos[1]; }

  // MakeHero sets these three anew, so a test that clears the router must call it again before
  // using them.
  RecordingItem* hero = nullptr;
  CCharacter* control = nullptr;
  BridgeItem* weapon = nullptr;
  std::vector<std::int32_t> damages;

 private:
  float factor_ = 0;
};

TEST_F(PlayerMoves, AJumpRisesByShrinkingStepsAndHoldingJumpJumpsAgain) {
  Floor(0);
  MakeHero(0, 0, 0);
  control->Update(1.0);  // stands on the floor
  ASSERT_NEAR(Y(), 0, 0.05);
  Hold({InputMgr::ActJump});
  std::vector<float> heights;
  for (int f = 0; f < 30; ++f) {
    control->Update(1.0);
    heights.push_back(Y());
  }
  // The start is worked back from the first step of 36, because the hero rests within 0.05 of the
  // floor and not exactly on it. The nine rising steps then add up to 36 + 32 + ... + 4 = 180.
  const float start = heights[0] - 36;
  EXPECT_NEAR(start, 0, 0.05);
  EXPECT_NEAR(heights[1] - heights[0], 32, 1e-3);
  EXPECT_NEAR(heights[2] - heights[1], 28, 1e-3);
  EXPECT_NEAR(heights[8], start + 36 + 32 + 28 + 24 + 20 + 16 + 12 + 8 + 4, 1e-3) << "the top";
  EXPECT_EQ(hero->GetFirstNode()->Pos[0], 0.0f) << "a standing jump goes straight up";
  // Down again: 4, 8, ... until the floor; still held, the hero takes off at once.
  bool landedAndRose = false;
  // Begins after the top at index 8. A height below 1 followed by one above 30 can only be a new
  // takeoff, as its first step is 36.
  for (size_t i = 9; i + 1 < heights.size(); ++i)
    if (heights[i] < 1 && heights[i + 1] > 30) landedAndRose = true;
  EXPECT_TRUE(landedAndRose);
}

TEST_F(PlayerMoves, ACeilingEndsTheRiseAndTheFallStartsAtMinusFour) {
  Floor(0);
  // A ceiling facing down at 100: the hero's top, 40 above its feet, meets
  // it with the feet at 60.
  Panel({{{-200, 100, -200}, {200, 100, -200}, {-200, 100, 200}, {200, 100, 200}}}, true);
  MakeHero(0, 0, 0);
  control->Update(1.0);
  Hold({InputMgr::ActJump});
  control->Update(1.0);
  EXPECT_NEAR(Y(), 36, 0.05);
  EXPECT_TRUE(control->JumpMode);
  // The second step of 32 would bring the feet to 68 and the head to 108, past the ceiling at 100,
  // so the hero must end lower than that.
  control->Update(1.0);
  const float blocked = Y();
  EXPECT_LT(blocked, 68 - 0.5) << "stopped under the ceiling";
  EXPECT_FALSE(control->JumpMode);
  EXPECT_TRUE(control->FallMode);
  EXPECT_EQ(control->JumpSpeedY, 0.0f);
  // With jump released, the next frame shows the fall alone: the speed goes from 0 to -4 and the
  // feet drop by the same 4.
  Hold({});
  control->Update(1.0);
  EXPECT_EQ(control->JumpSpeedY, -4.0f);
  EXPECT_NEAR(Y(), blocked - 4, 1e-3);
}

TEST_F(PlayerMoves, FallsAbove300UnitsHurt) {
  const struct {
    float height;
    // Both hurting falls fit one point for every 5 units above 300: (355 - 300) / 5 = 11 and (600
    // - 300) / 5 = 60. Exactly 300 is still free.
    std::vector<std::int32_t> damages;
  } cases[] = {{300, {}}, {355, {11}}, {250, {}}, {600, {60}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.height);
    router.Clear();
    damages.clear();
    Floor(0);
    MakeHero(0, c.height, 0);
    // The hero is created in mid-air and never left a ledge, so the height its fall counts from is
    // given by hand.
    control->FallStartHeight = c.height;
    for (int f = 0; f < 12; ++f) control->Update(5.0);
    EXPECT_NEAR(Y(), 0, 0.05);
    // Comparing the whole list also proves that a landing reports its damage once, not again in
    // the frames spent lying on the floor.
    EXPECT_EQ(damages, c.damages);
  }
}

TEST_F(PlayerMoves, RunningWithBackOrStrafeStandsStill) {
  Floor(0);
  MakeHero(0, 0, 0);
  control->Update(1.0);
  // The same hero serves all three keys, so a step made by one of them would still show in the
  // checks of the next.
  for (int key : {InputMgr::ActBackward, InputMgr::ActStrafeLeft, InputMgr::ActStrafeRight}) {
    Hold({key, InputMgr::ActRun});
    control->Update(1.0);
    EXPECT_EQ(control->CharacterBehaviour, B::BehIdle);
    EXPECT_EQ(hero->GetFirstNode()->Pos[0], 0.0f);
    EXPECT_EQ(hero->GetFirstNode()->Pos[2], 0.0f);
  }
  // Without the run key the same backward key does move: one frame of 1.0 at the walk speed of 2.0
  // gives 2 units.
  Hold({InputMgr::ActBackward});
  control->Update(1.0);
  EXPECT_NEAR(hero->GetFirstNode()->Pos[2], -2.0f, 1e-4) << "a step back, towards the camera behind at -z";
}

TEST_F(PlayerMoves, WaterHidesTheWeaponAndLandShowsItAgain) {
  Floor(0);
  MakeHero(0, 0, 0);
  control->Update(1.0);
  ASSERT_TRUE(weapon->Item->Enabled) << "the base weapon is in use";
  ASSERT_FALSE(weapon->GetFirstNode()->Flags & OM_HIDDEN);
  control->EnvironmentMode = CCharacter::EnvSurface;
  control->Update(1.0);
  EXPECT_EQ(control->CharacterBehaviour, B::BehIdleSurface);
  EXPECT_FALSE(weapon->Item->Enabled);
  EXPECT_TRUE(weapon->GetFirstNode()->Flags & OM_HIDDEN);
  // Moved while the weapon is hidden, so the last check can tell a weapon placed afresh from one
  // left where it vanished.
  hero->GetFirstNode()->Pos[0] = 7;  // the hero drifted
  control->EnvironmentMode = CCharacter::EnvLand;
  control->Update(1.0);
  EXPECT_EQ(control->CharacterBehaviour, B::BehIdle);
  EXPECT_TRUE(weapon->Item->Enabled);
  ExpectNear(weapon->GetFirstNode()->Pos, {7, Y(), 0}, 1e-4f, "shown where the hero is");
}

}  // namespace
