// The player's hero on a small world: a hero game object with walk and run
// speeds, hit points and a motion for every motion type but the ones a test
// leaves out, the router's player, and the input state's flags set by the
// test. The input state, the movement time factor and the random generator's
// seed are put back afterwards.
#pragma once

#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "AnimSystem.h"
#include "CCharacter.h"
#include "ControlMgr.h"
#include "GameGlobals.h"
#include "GameMath.h"
#include "InputMgr.h"
#include "Stat.h"
#include "world_fixture.h"

class PlayerTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    input_ = InputManager;
    InputManager = InputMgr();
    factor_ = MovementTimeFactor;
    MovementTimeFactor = PlayMovementTimeFactor;
  }
  void TearDown() override {
    router.Clear();
    InputManager = input_;
    MovementTimeFactor = factor_;
    WorldTest::TearDown();
  }

  // The hero at (x, y, z) with a motion named after each motion type but
  // those left out.
  RecordingItem* MakeHero(float x = 0, float y = 0, float z = 0, std::set<int> without = {}) {
    auto* gbHero = new gb::Hero;
    gbHero->TypeItemId = "Prince";
    gbHero->WalkSpeed = 2.0;
    gbHero->RunSpeed = 5.0;
    gbHero->Stats["HITPOINTS"] = std::make_unique<gb::Stat>("HITPOINTS");
    gbHero->Stats["HITPOINTS"]->BaseValue = 100;
    gbHero->Stats["HITPOINTS"]->CurValue = 100;
    gbHero->Animations = std::make_unique<gb::AnimSystem>(gbHero);
    for (int type = 0; type < gb::MT_COUNT; ++type)
      if (!without.count(type)) gbHero->Animations->Motions[type][gb::DefaultWeaponName] = {gb::MotionTypeNames[type]};
    hero = new RecordingItem(&router);
    hero->Init(gbHero, {Place("Prince", x, y, z)});
    router.SetPlayerByObject(hero->GetFirstNode());
    control = hero->Control->GetPlayerController();
    return hero;
  }

  // Only these action flags are set.
  static void Hold(std::initializer_list<int> actions) {
    InputManager.actions = {};
    for (int a : actions) InputManager.actions[static_cast<size_t>(a)] = true;
  }

  // Notes the name of every motion the hero is told to start, and its mode.
  void WatchMotions() {
    hero->onMessage = [this](RecordingItem*, Message* m) {
      if (const auto* data = m->MsgCode == MSG_START_ANIMATION ? m->Data<AnimationMsgData>() : nullptr) {
        motions.push_back(data->AnimationName);
        modes.push_back(data->AnimationMode);
      }
    };
  }

  // Draws once so the generator has taken its own seed, then fixes it.
  static void FixSeed(unsigned seed) {
    RandomInt(0, 0);
    std::srand(seed);
  }

  RecordingItem* hero = nullptr;
  CCharacter* control = nullptr;
  std::vector<std::string> motions;
  std::vector<int> modes;

 private:
  InputMgr input_;
  float factor_ = 0;
};
