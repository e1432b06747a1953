// The creatures' state machine: perception, the states' steps, the chase on
// the navigation mesh, damage and dying, and the saved form.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <set>

#include "BoundingBox.h"
#include "CharMotion.h"
#include "MotionMgr.h"
#include "NaviMesh.h"
#include "ai_fixture.h"
#include "navi_test_mesh.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Adds nothing to AITest but a name for the suite. Most tests set CurrentState and its duration by
// hand, run Update for one step, and check the next state, the target and the motions or messages
// asked for. Damage and announced attacks arrive through Post between the steps.
class AIStateMachine : public AITest {};

TEST_F(AIStateMachine, PerceivesByViewRangeHearingAndFieldOfView) {
  // ViewRange 100, HearRange 50, AngleOfView 30; the creature faces -z.
  const struct Case {
    const char* what;
    double distance, bearing, viewRange;
    bool perceived;
  } cases[] = {
      {"seen at 90, 29 degrees off", 90, 29, 100, true},
      {"not seen at 90, 31 degrees off", 90, 31, 100, false},
      {"seen at 90, 29 degrees off to the other side", 90, -29, 100, true},
      {"heard at 40 behind it", 40, 180, 100, true},
      {"never at 110, straight ahead", 110, 0, 100, false},
      {"a negative view range sees nothing", 40, 0, -100, false},
  };
  RecordingItem* hero = AddPlayer();
  RecordingItem* wolf = AddCreature();
  FSM* ai = Ai(wolf);
  ASSERT_NE(ai, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Backend(wolf)->AIData.ViewRange = c.viewRange;
    const double b = c.bearing * kPi / 180.0;
    // Bearing 0 is the creature's own facing, -z, so the hero lands at (0, -distance); 180 puts it
    // at (0, +distance), right behind.
    MoveTo(hero, float(-c.distance * std::sin(b)), 0, float(-c.distance * std::cos(b)));
    ASSERT_TRUE(ai->SensePlayer());
    // The target distance is kept squared: 90 away reads as 8100. The tolerance covers positions
    // stored as floats.
    EXPECT_NEAR(ai->GetTargetDistance(), c.distance * c.distance, 0.01);
    EXPECT_EQ(ai->IsPerceived(), c.perceived);
  }
}

TEST_F(AIStateMachine, StartsInItsDefaultStateAndSensesNothingWithoutAPlayer) {
  RecordingItem* wolf = AddCreature(0, 0, [](gb::Creature* c) { c->AIData.AngleSpeed = 2.5; });
  RecordingItem* guard = AddCreature(5, 0, [](gb::Creature* c) { c->AIData.GuardianMode = true; });
  EXPECT_EQ(Ai(wolf)->CurrentState, FSM::StateWait);
  EXPECT_EQ(Ai(wolf)->DefaultState, FSM::StateWait);
  // The sweep speed is taken from the creature's pattern when the machine starts.
  EXPECT_EQ(Ai(wolf)->CurrentAngleSpeed, 2.5);
  EXPECT_EQ(Ai(guard)->CurrentState, FSM::StateGuard);
  EXPECT_EQ(Ai(guard)->DefaultState, FSM::StateGuard);
  // No hero: the frame step does nothing at all.
  wolf->heard.clear();
  Ai(wolf)->Update(1.0);
  EXPECT_FALSE(Ai(wolf)->SensePlayer());
  EXPECT_TRUE(wolf->heard.empty());
  // A hero in hearing range pulls both into the chase, which without a mesh
  // sends them straight back.
  AddPlayer(0, 0, 20);
  Ai(wolf)->Update(1.0);
  EXPECT_EQ(Ai(wolf)->CurrentState, FSM::StateEngage);
  Ai(wolf)->Update(1.0);
  EXPECT_EQ(Ai(wolf)->CurrentState, FSM::StateWait);
  Ai(guard)->Update(1.0);
  Ai(guard)->Update(1.0);
  // A guardian falls back to guarding, not to waiting, since the return goes to its own default
  // state.
  EXPECT_EQ(Ai(guard)->CurrentState, FSM::StateGuard);
}

TEST_F(AIStateMachine, TurnsToFaceItsTargetButNotByLessThanADegree) {
  // At 200 the hero is beyond both view and hearing, so no chase begins to replace the target set
  // by the test.
  AddPlayer(0, 0, 200);  // out of sight
  RecordingItem* wolf = AddCreature();
  FSM* ai = Ai(wolf);
  // Heading 270 faces +x.
  ai->CurrentTarget[0] = 10;
  ai->Update(1.0);
  EXPECT_NEAR(Backend(wolf)->AIData.AnglePivot, 270.0, 1e-4);
  // The turn has to reach both the backend's pivot and the drawn entity.
  EXPECT_NEAR(GetEntityRotY(wolf->GetFirstNode()), 270.0, 1e-4);
  wolf->heard.clear();
  // Half a degree off: no turn, no message.
  ai->CurrentTarget[0] = 10;
  // Ten times the tangent of half a degree is about 0.087, which puts the target just that far off
  // the present heading.
  ai->CurrentTarget[2] = float(10 * std::tan(0.5 * kPi / 180.0));
  ai->Update(1.0);
  EXPECT_NEAR(Backend(wolf)->AIData.AnglePivot, 270.0, 1e-4);
  const std::vector<std::int32_t> codes = wolf->Codes();
  EXPECT_EQ(std::count(codes.begin(), codes.end(), MSG_ROTATE_ABSOLUTE), 0);
}

TEST_F(AIStateMachine, TheGuardSweepTurnsBackAtItsRange) {
  AddPlayer(0, 0, 200);
  RecordingItem* guard = AddCreature(0, 0, [](gb::Creature* c) {
    c->AIData.GuardianMode = true;
    c->AIData.AngleRange = 10;
    c->AIData.AngleSpeed = 4;
  });
  FSM* ai = Ai(guard);
  gb::AIData& data = Backend(guard)->AIData;
  // The sweep runs ten degrees to either side of 0, so its limits are 10 and 350.
  data.AnglePivot = 0;
  const struct Step {
    // From 8 a step of 4 would pass the limit, so the pivot stops at 10 and the speed changes
    // sign. Going down, 2 - 4 wraps to 358. Landing exactly on 350 does not turn it yet; the
    // following step would reach 346, is held at 350 and turns there, which is why 350 appears
    // twice.
    double pivot, speed;
  } steps[] = {{4, 4}, {8, 4}, {10, -4}, {6, -4}, {2, -4}, {358, -4}, {354, -4}, {350, -4}, {350, 4}, {354, 4}};
  for (const Step& s : steps) {
    ai->Sweep(1.0);
    EXPECT_NEAR(data.AnglePivot, s.pivot, 1e-9);
    EXPECT_EQ(ai->CurrentAngleSpeed, s.speed);
  }
}

TEST_F(AIStateMachine, DyingBroadcastsKilledAndLeavesTheBodyOrHides) {
  for (bool body : {true, false}) {
    SCOPED_TRACE(body ? "with a BODY motion" : "without one");
    AddPlayer(0, 0, 20);
    RecordingItem* wolf = AddCreature(0, 0, [body](gb::Creature* c) {
      c->UseBBox = true;
      c->MaxX = c->MaxY = c->MaxZ = 1;
      // Without a BODY motion there is nothing to show after death, which leads to the hiding
      // branch below.
      if (!body) c->Animations->Motions[gb::MT_BODY].clear();
    });
    RecordingItem* witness = Add(gb::ItemClassPowerUp, "Barrel");
    AnimationLog log;
    log.Attach(wolf);
    FSM* ai = Ai(wolf);
    // Makes sure there is a box at the start, so that finding none later proves that death removed
    // it.
    ASSERT_NE(wolf->BBox, nullptr);
    // The hit points are already at zero when the damage message arrives, and that is what makes
    // it fatal.
    wolf->Item->Stats["HITPOINTS"]->CurValue = 0;
    Post(MSG_DAMAGES, "", wolf->GetId(), new IntMsgData(5));
    EXPECT_EQ(ai->CurrentState, FSM::StateDying);
    ASSERT_EQ(log.entries.size(), 1u);
    EXPECT_EQ(log.entries[0].name, "DIE");
    EXPECT_TRUE(log.entries[0].immediate);
    EXPECT_EQ(log.entries[0].mode, 0);
    // No dying motion runs in this world: the next step ends it.
    ai->Update(1.0);
    EXPECT_EQ(ai->CurrentState, FSM::StateDead);
    // The barrel is neither killer nor victim, so hearing the message shows that it went out to
    // others; the count of one guards against sending it on every frame.
    const std::vector<std::int32_t> codes = witness->Codes();
    EXPECT_EQ(std::count(codes.begin(), codes.end(), MSG_KILLED), 1);
    if (body) {
      EXPECT_EQ(wolf->BBox, nullptr);
      ASSERT_EQ(log.entries.size(), 2u);
      EXPECT_EQ(log.entries[1].name, "BODY");
      EXPECT_TRUE(log.entries[1].immediate);
      EXPECT_EQ(log.entries[1].mode, 2);
      EXPECT_TRUE(wolf->Item->Enabled);
    } else {
      EXPECT_EQ(log.entries.size(), 1u);
      EXPECT_FALSE(wolf->Item->Enabled) << "hidden";
    }
    // Dead is final: later damage and frames change nothing.
    wolf->Item->Stats["HITPOINTS"]->CurValue = 0;
    // The same pair of steps that killed the creature above, repeated to show that the final state
    // does not start dying again.
    Post(MSG_DAMAGES, "", wolf->GetId(), new IntMsgData(5));
    wolf->heard.clear();
    ai->Update(1.0);
    EXPECT_EQ(ai->CurrentState, FSM::StateDead);
    EXPECT_TRUE(wolf->heard.empty());
    EXPECT_EQ(log.entries.size(), body ? 2u : 1u);
    // The second pass needs a world without the first pass's hero and creature, so both items and
    // entities go.
    router.Clear();
    while (Terrain_Globals.Entities) OM_DeleteEntity(0, &Terrain_Globals.Entities);
  }
}

TEST_F(AIStateMachine, DyingWaitsForItsTimeWhileTheMotionRuns) {
  AddPlayer(0, 0, 20);
  RecordingItem* wolf = AddCreature();
  FSM* ai = Ai(wolf);
  // Replaces the current motion, freeing the old one first because the pointer owns it.
  const auto current = [wolf](std::int32_t type) {
    delete wolf->Motions->CurrentMotion;
    wolf->Motions->CurrentMotion = new CharMotion(type, "M", -1, false, false);
  };
  // The dying motion is current; with no frames left of it and a step of
  // half a unit it still counts as running (0 > 0.5 - 1).
  current(gb::MT_DIE);
  ai->CurrentState = FSM::StateDying;
  ai->CurrentStateDuration = 3.0;
  // The half step matters: with a whole one the comparison would be 0 > 0, and the wait would end
  // at once.
  ai->Update(0.5);
  EXPECT_EQ(ai->CurrentState, FSM::StateDying);
  EXPECT_EQ(ai->CurrentStateDuration, 2.5);
  // Another motion ends the wait, time left or not.
  current(gb::MT_IDLE);
  // There are still 2.5 units left on the timer, so only the change of motion can end the wait.
  ai->Update(0.5);
  EXPECT_EQ(ai->CurrentState, FSM::StateDead);
  // So does an endless time.
  current(gb::MT_DIE);
  ai->CurrentState = FSM::StateDying;
  // The dying motion is current again, which leaves the infinite time as the one reason to stop
  // waiting.
  ai->CurrentStateDuration = INFINITY;
  ai->Update(0.5);
  EXPECT_EQ(ai->CurrentState, FSM::StateDead);
}

TEST_F(AIStateMachine, AboutOneHitInTenInterrupts) {
  AddPlayer(0, 0, 20);
  RecordingItem* wolf = AddCreature();
  AnimationLog log;
  log.Attach(wolf);
  FSM* ai = Ai(wolf);
  int interrupted = 0;
  for (int i = 0; i < 1000; ++i) {
    // Restored on each pass, because an interrupted creature has moved on to deciding with its
    // timer at zero.
    ai->CurrentState = FSM::StateDefend;
    ai->CurrentStateDuration = 10;
    ai->IsDamaged = false;
    Post(MSG_DAMAGES, "", wolf->GetId(), new IntMsgData(0));  // the hit points stay
    // Each hit sets the flag, whether it interrupts or not.
    EXPECT_TRUE(ai->IsDamaged);
    if (ai->CurrentState == FSM::StateDecide) {
      ++interrupted;
      EXPECT_EQ(ai->CurrentStateDuration, 0.0);
    } else {
      EXPECT_EQ(ai->CurrentState, FSM::StateDefend);
    }
  }
  // A chance of one in ten gives 100 of 1000 with a standard deviation near 9.5, so the bounds lie
  // about three deviations out.
  EXPECT_GE(interrupted, 70);
  EXPECT_LE(interrupted, 130);
  // One DAMAGE motion for each interruption and none for the hits that were shrugged off.
  EXPECT_EQ(static_cast<int>(log.entries.size()), interrupted);
  for (const AnimationLog::Entry& e : log.entries) EXPECT_EQ(e.name, "DAMAGE");
}

TEST_F(AIStateMachine, OnlyTheHerosAnnouncedAttackCounts) {
  // The hero is out of view and hearing here, so the announcement counts even when its sender is
  // not perceived.
  RecordingItem* hero = AddPlayer(0, 0, 200);
  RecordingItem* wolf = AddCreature();
  RecordingItem* other = Add(gb::ItemClassPowerUp, "Barrel");
  FSM* ai = Ai(wolf);
  // The last argument names the sender; the barrel's message is the same as the hero's in all
  // other respects.
  Post(MSG_SENDER_ATTACKS, "", wolf->GetId(), nullptr, 0, "", other->GetId());
  EXPECT_FALSE(ai->IsAttacked);
  Post(MSG_SENDER_ATTACKS, "", wolf->GetId(), nullptr, 0, "", hero->GetId());
  EXPECT_TRUE(ai->IsAttacked);
  ai->Update(1.0);
  EXPECT_FALSE(ai->IsAttacked) << "cleared by the frame step";
}

TEST_F(AIStateMachine, ChaseRoundsTheHoleAndStopsAtOnceWhenTheHeroIsLost) {
  NaviMesh mesh;
  ASSERT_TRUE(navitest::LoadDesc(mesh, navitest::RingWithHole(), "ai_ring.nmd"));
  // The hero stands across the hole, within hearing.
  RecordingItem* hero = AddPlayer(15, 0, 25);
  // With no reach the creature cannot stop to attack, so it keeps chasing all the way to the hero.
  RecordingItem* wolf = AddCreature(5, 5, [](gb::Creature* c) { c->BaseWeapon->WeaponDistance = 0; });
  wolf->SetNaviMesh(&mesh);
  FSM* ai = Ai(wolf);
  float at[3];
  bool arrived = false;
  // Sixty frames is a ceiling that keeps a broken path from looping forever; arrival normally ends
  // the loop.
  for (int frame = 0; frame < 60 && !arrived; ++frame) {
    ai->Update(1.0);
    GetEntityPosition(wolf->GetFirstNode(), at);
    // Half a unit of margin lets the path brush the hole's edges and corners without failing.
    EXPECT_FALSE(at[0] > 10.5f && at[0] < 19.5f && at[2] > 10.5f && at[2] < 19.5f)
        << "in the hole at " << at[0] << ", " << at[2] << " in frame " << frame;
    // Squared distance below 4 means within 2 units of the hero.
    arrived = SquaredDistance(at, ai->GetTargetPosition()) < 4.0;
  }
  EXPECT_TRUE(arrived);
  EXPECT_EQ(ai->CurrentState, FSM::StateEngage);

  // Chasing again from the start, the hero vanishes halfway.
  MoveTo(wolf, 5, 0, 5);
  // The entity and the backend creature each hold a position, so both are set back to the start.
  Backend(wolf)->SetPosition(NaviVector3{5, 0, 5});
  MoveTo(hero, 25, 0, 15);
  for (int frame = 0; frame < 3; ++frame) ai->Update(1.0);
  ASSERT_EQ(ai->CurrentState, FSM::StateEngage);
  float before[3];
  GetEntityPosition(wolf->GetFirstNode(), before);
  // Out of view and hearing in one jump. The very next step must drop the chase before it moves,
  // hence the exact zero expected below.
  MoveTo(hero, 25, 0, 400);
  ai->Update(1.0);
  EXPECT_EQ(ai->CurrentState, FSM::StateWait);
  GetEntityPosition(wolf->GetFirstNode(), at);
  EXPECT_EQ(SquaredDistance(at, before), 0.0) << "not one more step";
}

TEST_F(AIStateMachine, DefendTimesAreWholeNumbersFrom30To60) {
  AddPlayer(0, 0, 20);
  RecordingItem* wolf = AddCreature(0, 0, [](gb::Creature* c) {
    c->AIData.Behaviour = 2;
    c->BaseWeapon->WeaponDistance = 100;
  });
  FSM* ai = Ai(wolf);
  std::set<double> seen;
  for (int i = 0; i < 400; ++i) {
    // Both fields are set on each pass: the step leaves the engaged state, and it also clears the
    // announced attack without which the creature would not defend.
    ai->CurrentState = FSM::StateEngage;
    ai->IsAttacked = true;
    ai->Update(1.0);
    // Behaviour 2 defends about eight times in ten; the other passes go on to an attack and carry
    // no defend time.
    if (ai->CurrentState != FSM::StateDefend) continue;
    const double d = ai->CurrentStateDuration;
    EXPECT_EQ(d, std::floor(d));
    seen.insert(d);
  }
  ASSERT_FALSE(seen.empty());
  // Both ends belong to the range. Some 320 draws over 31 values make missing either end very
  // unlikely.
  EXPECT_EQ(*seen.begin(), 30.0);
  EXPECT_EQ(*seen.rbegin(), 60.0);
}

TEST_F(AIStateMachine, RepositioningStepsAwayFromTheHeroByItsWalkingSpeed) {
  AddPlayer(0, 0, 20);
  RecordingItem* wolf = AddCreature(0, 0, [](gb::Creature* c) { c->WalkSpeed = 6; });
  FSM* ai = Ai(wolf);
  std::set<std::pair<float, float>> targets;
  // The direction is drawn at random, so thirty tries are collected in a set that must hold the
  // three allowed targets and nothing else.
  for (int i = 0; i < 30; ++i) {
    ai->CurrentState = FSM::StateRepositionStart;
    ai->Update(1.0);
    EXPECT_EQ(ai->CurrentState, FSM::StateReposition);
    targets.insert({ai->CurrentTarget[0], ai->CurrentTarget[2]});
  }
  // Away from the hero (at +z): -x when level with it, -z, or both.
  EXPECT_EQ(targets, (std::set<std::pair<float, float>>{{-6, 0}, {0, -6}, {-6, -6}}));
  // A speed beyond any float stops at the largest one.
  Backend(wolf)->WalkSpeed = 1e300;
  ai->CurrentState = FSM::StateRepositionStart;
  ai->Update(1.0);
  // The draw may move one axis or both, so it is enough for either to hold the limit. A plain
  // conversion of 1e300 to float would not give a usable position.
  EXPECT_TRUE(ai->CurrentTarget[0] == -FLT_MAX || ai->CurrentTarget[2] == -FLT_MAX);
}

// One frame step from a state: where it leads and the motion it then asks
// for (the creature's current motion is one no state asks for, so every
// ask shows).
TEST_F(AIStateMachine, EachStepLeadsOnAndAsksForItsMotion) {
  // In these rows a hero at -40 is seen and one at -400 is not; a reach of 100 covers the 40
  // between them and a reach of 10 does not. Each row that loses the hero has its guardian
  // counterpart or default state as the way back.
  const struct Case {
    const char* what;
    std::int32_t from;
    float heroZ;        // the hero on the creature's line of sight (it faces -z)
    bool guardian;
    double reach;       // the base weapon's
    std::int32_t behaviour;
    std::int32_t hitPoints;  // of 20
    bool atTarget;      // the creature stands on CurrentTarget
    std::int32_t to;
    const char* motion;  // "" none
    bool immediate;
    std::int32_t mode;
  } cases[] = {
      {"waiting with no hero near", FSM::StateWait, -400, false, 0, 0, 20, false, FSM::StateWait, "IDLE", false, 2},
      {"guarding with no hero near", FSM::StateGuard, -400, true, 0, 0, 20, false, FSM::StateGuard, "IDLE", false,
       2},
      {"engaged, holding its fight", FSM::StateEngage, -40, false, 100, 7, 20, false, FSM::StateEngage, "WALK", true,
       2},
      {"deciding to evade when low", FSM::StateDecide, -40, false, 100, 0, 5, false, FSM::StateEvadeStep, "", false,
       0},
      {"deciding without the hero in sight", FSM::StateDecide, -400, false, 100, 1, 20, false, FSM::StateWait, "IDLE",
       false, 2},
      {"a guardian deciding without the hero", FSM::StateDecide, -400, true, 100, 1, 20, false, FSM::StateGuard,
       "IDLE", false, 2},
      {"deciding without a weapon that reaches", FSM::StateDecide, -40, false, 10, 1, 20, false, FSM::StateWait,
       "IDLE", false, 2},
      {"deciding to attack", FSM::StateDecide, -40, false, 100, 1, 20, false, FSM::StateWindUp, "IDLE", false, 2},
      {"deciding on another fight stays", FSM::StateDecide, -40, false, 100, 7, 20, false, FSM::StateDecide, "IDLE",
       false, 2},
      {"an evade step", FSM::StateEvadeStep, -40, false, 100, 0, 20, false, FSM::StateEvadeWalk, "WALK", true, 2},
      {"evaded with the hero in sight", FSM::StateEvadeWalk, -40, false, 100, 0, 20, true, FSM::StateEvadeStep, "",
       false, 0},
      {"evaded with the hero gone", FSM::StateEvadeWalk, -400, false, 100, 0, 20, true, FSM::StateWait, "IDLE", false,
       2},
      {"repositioned", FSM::StateReposition, -40, false, 100, 0, 20, true, FSM::StateDecide, "IDLE", false, 2},
      {"winding up", FSM::StateWindUp, -40, false, 100, 0, 20, false, FSM::StateWindUp, "IDLE", false, 2},
      {"attacking", FSM::StateAttack, -40, false, 100, 0, 20, false, FSM::StateAttack, "", false, 0},
      {"defending", FSM::StateDefend, -40, false, 100, 0, 20, false, FSM::StateDefend, "DEFENSE", true, 1},
  };
  RecordingItem* hero = AddPlayer();
  // Earlier creatures stay in the world, and 1000 units between them keep them out of each other's
  // way.
  float x = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each creature stands apart, the hero on its line of sight.
    x += 1000;
    MoveTo(hero, x, 0, c.heroZ);
    RecordingItem* wolf = AddCreature(x, 0, [&c](gb::Creature* w) {
      w->AIData.GuardianMode = c.guardian;
      w->AIData.Behaviour = c.behaviour;
      w->BaseWeapon->WeaponDistance = c.reach;
      SetStat(w, "HITPOINTS", c.hitPoints, 20);
    });
    FSM* ai = Ai(wolf);
    ai->CurrentState = c.from;
    // One step leaves 9 on the timer, so the timed states, such as winding up or defending, are
    // seen while they run rather than as they end.
    ai->CurrentStateDuration = 10;
    if (c.from == FSM::StateEngage) ai->BaseAttackUsed = true;
    // Behaviour 7 changes no fight state, so one that is none of the three
    // stays.
    if (c.behaviour == 7) ai->FightState = 5;
    // Facing the hero: no turn.
    ai->CurrentTarget[0] = x;
    // Half a unit away counts as having arrived, which ends the evading or repositioning walk; -30
    // lies ahead, towards the hero.
    ai->CurrentTarget[2] = c.atTarget ? 0.5f : -30.0f;
    delete wolf->Motions->CurrentMotion;
    wolf->Motions->CurrentMotion = new CharMotion(gb::MT_DAMAGE, "DAMAGE", -1, false, false);
    AnimationLog log;
    // Attached after the setup so that only the motions asked for by the one step are counted.
    log.Attach(wolf);
    ai->Update(1.0);
    EXPECT_EQ(ai->CurrentState, c.to);
    if (!*c.motion) {
      // The name is streamed only when the check fails, so front() is never called on an empty
      // log.
      EXPECT_TRUE(log.entries.empty()) << log.entries.front().name;
      continue;
    }
    ASSERT_EQ(log.entries.size(), 1u);
    EXPECT_EQ(log.entries[0].name, c.motion);
    EXPECT_EQ(log.entries[0].immediate, c.immediate);
    EXPECT_EQ(log.entries[0].mode, c.mode);
  }
}

// Evading on the mesh: the step picks the neighbouring cell's centre
// farthest from the hero, the walk goes there, and on arrival it steps again
// while the hero is perceived, else it falls back to its default state.
TEST_F(AIStateMachine, EvadingWalksToTheCellFarthestFromTheHero) {
  NaviMesh mesh;
  ASSERT_TRUE(navitest::LoadDesc(mesh, navitest::Squares({{0, 0}, {1, 0}, {2, 0}, {3, 0}}), "ai_row.nmd"));
  RecordingItem* hero = AddPlayer(45, 0, 5);
  RecordingItem* wolf = AddCreature(26, 3, [](gb::Creature* c) { SetStat(c, "HITPOINTS", 5, 20); });
  wolf->SetNaviMesh(&mesh);
  FSM* ai = Ai(wolf);
  // With 5 of 20 hit points the creature is below half, so deciding leads to evading.
  ai->CurrentState = FSM::StateDecide;
  ai->Update(1.0);
  ASSERT_EQ(ai->CurrentState, FSM::StateEvadeStep) << "low on hit points";
  float at[3];
  // The second round starts in the evade step that the first one ended in, so the order of the two
  // values matters.
  for (const bool heroStays : {true, false}) {
    SCOPED_TRACE(heroStays ? "the hero stays" : "the hero leaves");
    GetEntityPosition(wolf->GetFirstNode(), at);
    const double before = SquaredDistance(at, ai->GetTargetPosition());
    ai->Update(1.0);
    ASSERT_EQ(ai->CurrentState, FSM::StateEvadeWalk);
    // Copied because the machine may choose another target while the loop below runs.
    const float target[3] = {ai->CurrentTarget[0], ai->CurrentTarget[1], ai->CurrentTarget[2]};
    EXPECT_NE(mesh.FindCell(NaviVector3{target[0], target[1], target[2]}), nullptr) << "a cell's centre";
    EXPECT_GT(SquaredDistance(target, ai->GetTargetPosition()), before) << "away from the hero";
    // The hero goes only once the target has been picked, so its absence is noticed on arrival and
    // not when choosing where to walk.
    if (!heroStays) MoveTo(hero, 45, 0, 400);
    int frames = 0;
    while (ai->CurrentState == FSM::StateEvadeWalk && frames < 60) {
      ai->Update(1.0);
      ++frames;
    }
    GetEntityPosition(wolf->GetFirstNode(), at);
    // Less than 2 squared is within about 1.4 units of the cell's centre.
    EXPECT_LT(SquaredDistance(at, target), 2.0);
    EXPECT_EQ(ai->CurrentState, heroStays ? FSM::StateEvadeStep : FSM::StateWait);
  }
}

TEST_F(AIStateMachine, SavesAndLoadsItsStateAndWeaponById) {
  RecordingItem* wolf = AddCreature(0, 0, [](gb::Creature* c) {
    c->Inventory = std::make_unique<gb::Inventory>(4, 4, c);
    c->AddToInventory(MakeWeapon({"Sword"}));
    // An item that can be found by its id and yet is no weapon, for the failing look-up further
    // down.
    c->AddToInventory(WorldTest::Item(gb::ItemClassPowerUp, "Potion"));
  });
  FSM* ai = Ai(wolf);
  ai->CurrentState = FSM::StateDefend;
  ai->CurrentStateDuration = 12.5;
  ai->CurrentAngleSpeed = -3;
  ai->CurrentTarget[0] = 1, ai->CurrentTarget[1] = 2, ai->CurrentTarget[2] = 3;
  ai->Evade = true;
  ai->FightState = 2;
  ai->CurrentWeapon = dynamic_cast<gb::Weapon*>(Backend(wolf)->Inventory->FindItem("Sword"));
  ai->IsDamaged = true;
  Section saved;
  ai->Save(&saved);
  Section::KeyList keys;
  saved.GetKeyNames(keys);
  // These names are the saved form; changing one here means that states saved earlier no longer
  // match it.
  EXPECT_EQ(keys, (Section::KeyList{"BaseAttackUsed", "CurrentAngleSpeed", "CurrentState", "CurrentStateDuration",
                                    "CurrentTargetX", "CurrentTargetY", "CurrentTargetZ", "CurrentWeapon",
                                    "DefaultState", "DyingMode", "Evade", "FightState", "IsAttacked", "IsDamaged"}));
  EXPECT_EQ(saved.GetString("CurrentWeapon"), "Sword");

  // A second machine on the same creature searches the same inventory, which is why the loaded
  // weapon can be compared by pointer.
  FSM copy(wolf);
  copy.Load(&saved);
  EXPECT_EQ(copy.CurrentState, FSM::StateDefend);
  EXPECT_EQ(copy.CurrentStateDuration, 12.5);
  EXPECT_EQ(copy.CurrentAngleSpeed, -3);
  EXPECT_EQ(copy.CurrentTarget[2], 3.0f);
  EXPECT_TRUE(copy.Evade);
  EXPECT_EQ(copy.FightState, 2);
  EXPECT_EQ(copy.CurrentWeapon, ai->CurrentWeapon);
  EXPECT_TRUE(copy.IsDamaged);

  const struct Case {
    const char* weapon;
    bool found;
  } weapons[] = {{"Sword", true}, {"Potion", false}, {"Axe", false}, {"", false}};
  // Rows load into the same copy, so the potion's failed look-up must clear the sword left by the
  // row before it.
  for (const Case& c : weapons) {
    SCOPED_TRACE(c.weapon);
    Section one;
    one.AddString("CurrentWeapon", c.weapon);
    copy.Load(&one);
    EXPECT_EQ(copy.CurrentWeapon != nullptr, c.found);
  }
}

TEST_F(AIStateMachine, ALoadedStateOutOfRangeDoesNothingAndEndlessTimersEnd) {
  AddPlayer(0, 0, 20);
  RecordingItem* wolf = AddCreature();
  FSM* ai = Ai(wolf);
  Section saved;
  // Neither number is a state. The loaded value is kept as it is, and the steps find nothing to do
  // for it instead of failing.
  saved.AddInt("CurrentState", 99);
  saved.AddInt("DefaultState", -7);
  ai->Load(&saved);
  wolf->heard.clear();
  for (int i = 0; i < 3; ++i) ai->Update(1.0);
  EXPECT_EQ(ai->CurrentState, 99);
  for (std::int32_t code : wolf->Codes()) EXPECT_NE(code, MSG_START_ANIMATION);

  // Subtracting a step from infinity or NaN never brings it down to zero, so a plain countdown
  // would hold the creature in this state for good.
  for (double endless : {INFINITY, NAN}) {
    Section timed;
    timed.AddInt("CurrentState", FSM::StateDefend);
    timed.AddDouble("CurrentStateDuration", endless);
    ai->Load(&timed);
    ai->Update(1.0);
    // Asks only that a single step leaves the defending state, not where it leads.
    EXPECT_NE(ai->CurrentState, FSM::StateDefend) << endless;
  }
}

}  // namespace
