// A missile's flight: its flight time and box, the hits and what they
// deliver, the fly effect it follows (or flies without), and its saved form.
// The collision move looks objects up through the program's router, so the
// missiles and their targets live there.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>

#include "ControlMgr.h"
#include "KXLIB.h"
#include "KX_Globals.h"
#include "KX_Init.h"
#include "KX_Material.h"
#include "KX_Math.h"
#include "KX_Particle.h"
#include "MissileCtrl.h"
#include "SpellMgr.h"
#include "ai_fixture.h"

namespace {

// Fixture for one missile at a time: a test describes it with Arrow, puts it in the world with
// Launch, steps it with Flight(...)->Update and reads the outcome from three places, the Damages
// messages the targets heard, the arrow's DeleteFlag and the engine's EmittersInUse count. Both
// effects loaded here have a single emitter, so that count is also the number of effects still
// alive.
class MissileFlight : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    FixAISeed(3);
    KXLIB_Initialize();
    KX_InitializeMath();
    KX_InitPath(nullptr);
    SpellManager.InitParticles();
    // Arrow names these two as its fly and burst effects. Any other name is unknown to the spell
    // manager, which is how a test gets a missile without an emitter.
    for (const char* name : {"Trail", "Burst"}) {
      Section spell;
      spell.AddSection("Material")->AddString("Texture", "spark.png");
      spell.AddSection("Particles")->AddInt("Movement", 1);
      Section* emitter = spell.AddSection("Emitter");
      emitter->AddInt("Movement", 1);
      emitter->AddInt("TimeLimit", 1000);
      ASSERT_TRUE(SpellManager.LoadEffect(name, &spell));
    }
  }
  void TearDown() override {
    // The objects go first: a missile gives its emitter back when it is removed, and for that the
    // effects and the emitter pool must still exist.
    Router.Clear();
    SpellManager.FreeEffects();
    KX_FreeParticles();
    KX_FreeEmitters();
    KX_DeleteAllMaterials();
    KXLIB_CloseLibrary();
    WorldTest::TearDown();
  }

  // A missile item flying from `at` by `speed` a frame, 8 x 2 x 2 in size.
  static gb::Missile* Arrow(const float* at, const float* speed, const std::string& fly = "Trail") {
    auto* m = new gb::Missile;
    m->TypeItemId = "Arrow";
    m->MissileSizeX = 8, m->MissileSizeY = 2, m->MissileSizeZ = 2;
    m->MissileMaxDistance = 300;
    // The speed is the length of the velocity, so the two agree unless a test overwrites one. With
    // (0, 0, 10) and a distance of 300 the flight lasts 30 frames.
    m->MissileSpeed = std::sqrt(speed[0] * speed[0] + speed[1] * speed[1] + speed[2] * speed[2]);
    // Three dice of six faces; the tests that foretell the damage call RollDice with the same two
    // numbers.
    m->MissileDicesNum = 3, m->MissileFacesNum = 6;
    m->MissileFlyEffect = fly;
    m->MissileBurstEffect = "Burst";
    m->MissileStartLocationX = at[0], m->MissileStartLocationY = at[1], m->MissileStartLocationZ = at[2];
    m->MissileCurSpeedVecX = speed[0], m->MissileCurSpeedVecY = speed[1], m->MissileCurSpeedVecZ = speed[2];
    return m;
  }
  // Launches the missile on the program's router, as the attacks do.
  static BridgeItem* Launch(gb::Missile* m, const BridgeItem* shooter = nullptr) {
    // The router keeps the object from here on: tests take it out with RemoveItem or leave it to
    // TearDown, and do not delete it themselves.
    auto* object = new BridgeItem(&Router);
    object->Init(m, {});
    // The id is cast to a signed number, so an id from 2^31 up is stored as a negative one:
    // 0x80000001 becomes -2147483647. Whoever looks the shooter up has to turn it back.
    if (shooter) object->OwnerId = static_cast<std::int32_t>(shooter->GetId());
    return object;
  }
  static MissileCtrl* Flight(BridgeItem* object) { return object->Control->GetMissileController(); }

  // An object of the class whose box spans min to max in the world.
  RecordingItem* Boxed(std::int32_t itemClass, const std::string& name, const float* min, const float* max) {
    gb::BackendItem* item = Item(itemClass, name);
    item->UseBBox = true;
    item->MinX = min[0], item->MinY = min[1], item->MinZ = min[2];
    item->MaxX = max[0], item->MaxY = max[1], item->MaxZ = max[2];
    auto* object = new RecordingItem(&Router);
    object->Init(item, {Place(name)});
    return object;
  }
};

// Notes the value of every Damages message.
void RecordDamage(RecordingItem* object, std::vector<int>& out) {
  // The vector is captured by reference, so it must live as long as messages can still reach the
  // object. The data pointer is tested first, because a message may carry something other than an
  // integer.
  object->onMessage = [&out](RecordingItem*, Message* m) {
    if (auto* v = m->Data<IntMsgData>(); v && m->MsgCode == MSG_DAMAGES) out.push_back(v->Value);
  };
}

// The flight time is the distance divided by the size of the speed, 300 / 10 = 30 frames, and 0
// wherever that division gives no usable number.
TEST_F(MissileFlight, FlightTimeAndBoxFromTheMissile) {
  const struct Case {
    const char* what;
    double distance, speed;
    double frames;
  } cases[] = {
      {"300 at 10", 300, 10, 30},
      {"a negative speed flies as long", 300, -10, 30},
      {"no speed, no flight", 300, 0, 0},
      {"a speed that is no number never flies", 300, NAN, 0},
      {"an endless distance never flies", INFINITY, 10, 0},
  };
  const float at[3] = {5, 6, 7}, speed[3] = {0, 0, 10};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gb::Missile* m = Arrow(at, speed);
    // Both numbers must be set before the launch, which works out FramesLeft. The velocity stays
    // (0, 0, 10), so box and fly effect come out the same in every case.
    m->MissileMaxDistance = c.distance;
    m->MissileSpeed = c.speed;
    BridgeItem* arrow = Launch(m);
    MissileCtrl* flight = Flight(arrow);
    ASSERT_NE(flight, nullptr);
    EXPECT_EQ(flight->FramesLeft, c.frames);
    const BoundingBox& box = flight->GetBox();
    // The box is centred on the start (5, 6, 7) with half sizes 4, 1 and 1: x begins at 5 - 4 = 1,
    // y ends at 6 + 1 = 7 and z at 7 + 1 = 8.
    EXPECT_EQ(box.Min[0], 1.0f);
    EXPECT_EQ(box.Max[1], 7.0f);
    EXPECT_EQ(box.Max[2], 8.0f);
    ASSERT_NE(SpellManager.Follow(flight->GetFlyEffect()), nullptr);
    EXPECT_EQ(SpellManager.Follow(flight->GetFlyEffect())->Position[2], 7.0f);
    // Removing the arrow in each round gives its emitter back, which the count after the loop
    // relies on.
    Router.RemoveItem(arrow->GetId(), false);
  }
  EXPECT_EQ(KX_Globals.EmittersInUse, 0) << "every fly effect given back";
}

// A missile that runs out of time is deleted quietly, while one that hits something leaves a burst
// behind.
TEST_F(MissileFlight, FollowsItsEmitterAndEndsWithoutBurstWhenItsTimeIsOut) {
  const float at[3] = {0, 0, 0}, speed[3] = {0, 0, 10};
  gb::Missile* m = Arrow(at, speed);
  m->MissileMaxDistance = 20;  // two frames
  BridgeItem* arrow = Launch(m);
  MissileCtrl* flight = Flight(arrow);
  KX_Emitter* emitter = SpellManager.Follow(flight->GetFlyEffect());
  ASSERT_NE(emitter, nullptr);
  // The engine moves the emitter; the missile goes where it is.
  emitter->Position[2] = 10;
  // No particle engine runs in this test, so the emitter was moved by hand. The missile copies
  // that place and counts the frame off its time, 2 - 1 = 1.
  flight->Update(1.0);
  EXPECT_EQ(flight->Location[2], 10.0f);
  EXPECT_EQ(flight->GetBox().Centre[2], 10.0f);
  EXPECT_EQ(flight->FramesLeft, 1.0);
  // This uses up the last frame, yet the object stays for now; only the next update finds no time
  // left and marks it for deletion.
  flight->Update(1.0);
  EXPECT_FALSE(arrow->DeleteFlag);
  flight->Update(1.0);
  EXPECT_TRUE(arrow->DeleteFlag);
  EXPECT_EQ(KX_Globals.EmittersInUse, 0) << "the emitter back and no burst";
}

// The arrow starts inside its shooter's box and flies along z. It is 8 wide, so it covers x from
// -4 to 4 and meets both targets, which stand side by side at z 7 to 9, within a single step of
// 10.
TEST_F(MissileFlight, EachCharacterHitGetsItsOwnRollTimesTheShootersMultiplier) {
  const float shooterMin[3] = {-1, -1, -1}, shooterMax[3] = {1, 1, 1};
  const float leftMin[3] = {-3, -1, 7}, leftMax[3] = {-0.5f, 1, 9};
  const float rightMin[3] = {0.5f, -1, 7}, rightMax[3] = {3, 1, 9};
  RecordingItem* shooter = Boxed(gb::ItemClassCreature, "Archer", shooterMin, shooterMax);
  RecordingItem* left = Boxed(gb::ItemClassCreature, "Wolf", leftMin, leftMax);
  RecordingItem* right = Boxed(gb::ItemClassHero, "Prince", rightMin, rightMax);
  std::vector<int> leftDamage, rightDamage, shooterDamage;
  RecordDamage(left, leftDamage);
  RecordDamage(right, rightDamage);
  RecordDamage(shooter, shooterDamage);
  const float at[3] = {0, 0, 0}, speed[3] = {0, 0, 10};
  BridgeItem* arrow = Launch(Arrow(at, speed), shooter);
  MissileCtrl* flight = Flight(arrow);
  // The modificator starts after the launch and still counts.
  shooter->MultiplyAttack = 2.0;
  shooter->TicksRemain = 50;
  // The seed is set, the two rolls are drawn to learn them, and the same seed is set again so that
  // the update draws the same pair. This works only as long as Update takes no other random number
  // before the damage rolls.
  FixAISeed(9);
  const int first = RollDice(3, 6), second = RollDice(3, 6);
  FixAISeed(9);
  flight->Update(1.0);
  // One roll each, in the world's order of their entities.
  ASSERT_EQ(leftDamage.size(), 1u);
  ASSERT_EQ(rightDamage.size(), 1u);
  // Which target gets the first roll depends on the order of the entities, so the two values are
  // compared without regard to order. Each is doubled by the shooter's multiplier of 2.
  EXPECT_EQ(std::multiset<int>({leftDamage[0], rightDamage[0]}), std::multiset<int>({2 * first, 2 * second}));
  EXPECT_TRUE(shooterDamage.empty()) << "never its own shooter";
  // The damage comes from the arrow's id and not from the shooter's.
  for (const Heard& h : left->heard)
    if (h.code == MSG_DAMAGES) {
      EXPECT_EQ(h.sender, arrow->GetId());
    }
  EXPECT_TRUE(arrow->DeleteFlag);
  EXPECT_EQ(flight->FramesLeft, 0.0);
  EXPECT_EQ(KX_Globals.EmittersInUse, 1) << "the fly effect back, the burst on its own";
  // The missile still holds its old handle, but the emitter behind it was given back, so following
  // it leads nowhere.
  EXPECT_EQ(SpellManager.Follow(flight->GetFlyEffect()), nullptr);
}

// Ids past 2^31 come after a saved game that held one: the shooter is still
// found, so its own arrow spares it and its multiplier counts.
TEST_F(MissileFlight, AShooterWithAnIdPastTheSignedRangeIsFound) {
  auto* placeholder = new BridgeItem(&Router);
  placeholder->SetId(0x80000000u);
  // An object with id 0x80000000 in the router makes it hand out 0x80000001 to the next one, which
  // is the shooter.
  ASSERT_TRUE(Router.AddItem(placeholder, 0x80000000u));
  const float shooterMin[3] = {-1, -1, -1}, shooterMax[3] = {1, 1, 1};
  const float targetMin[3] = {-1, -1, 7}, targetMax[3] = {1, 1, 9};
  RecordingItem* shooter = Boxed(gb::ItemClassCreature, "Archer", shooterMin, shooterMax);
  // Checked before anything else, since with a small id the rest of the test would pass without
  // proving anything.
  ASSERT_EQ(shooter->GetId(), 0x80000001u);
  RecordingItem* target = Boxed(gb::ItemClassCreature, "Wolf", targetMin, targetMax);
  std::vector<int> targetDamage, shooterDamage;
  RecordDamage(target, targetDamage);
  RecordDamage(shooter, shooterDamage);
  shooter->MultiplyAttack = 2.0;
  shooter->TicksRemain = 50;
  const float at[3] = {0, 0, 0}, speed[3] = {0, 0, 10};
  BridgeItem* arrow = Launch(Arrow(at, speed), shooter);
  // One target, so one roll is foretold, with the seed set again before the update.
  FixAISeed(6);
  const int roll = RollDice(3, 6);
  FixAISeed(6);
  Flight(arrow)->Update(1.0);
  EXPECT_TRUE(shooterDamage.empty()) << "never its own shooter";
  EXPECT_EQ(targetDamage, std::vector<int>{2 * roll});
}

// The crate spans z 5 to 6, right in the path of the step from 0 to 10. The hit ends the flight
// and starts the burst as it does with a creature, but no Damages message is sent.
TEST_F(MissileFlight, AThingThatIsNoCharacterStopsItWithoutDamage) {
  const float wallMin[3] = {-5, -5, 5}, wallMax[3] = {5, 5, 6};
  RecordingItem* wall = Boxed(gb::ItemClassPowerUp, "Crate", wallMin, wallMax);
  std::vector<int> damage;
  RecordDamage(wall, damage);
  const float at[3] = {0, 0, 0}, speed[3] = {0, 0, 10};
  BridgeItem* arrow = Launch(Arrow(at, speed));
  Flight(arrow)->Update(1.0);
  EXPECT_TRUE(damage.empty());
  EXPECT_TRUE(arrow->DeleteFlag);
  EXPECT_EQ(KX_Globals.EmittersInUse, 1) << "the burst";
}

// Target and shooter share the same box, and the shooter is gone before the arrow moves. The arrow
// still carries an owner id, but nobody answers to it.
TEST_F(MissileFlight, AVanishedShooterCountsOnceAndIgnoresNothing) {
  const float min[3] = {-1, -1, 7}, max[3] = {1, 1, 9};
  RecordingItem* target = Boxed(gb::ItemClassCreature, "Wolf", min, max);
  std::vector<int> damage;
  RecordDamage(target, damage);
  RecordingItem* shooter = Boxed(gb::ItemClassCreature, "Archer", min, max);
  shooter->MultiplyAttack = 3.0;
  shooter->TicksRemain = 50;
  const float at[3] = {0, 0, 0}, speed[3] = {0, 0, 10};
  BridgeItem* arrow = Launch(Arrow(at, speed), shooter);
  // Removed after the launch, so OwnerId is already set and now names a missing object. Had the
  // multiplier of 3 survived, the damage would be three times the roll.
  Router.RemoveItem(shooter->GetId(), false);
  FixAISeed(4);
  const int roll = RollDice(3, 6);
  FixAISeed(4);
  Flight(arrow)->Update(1.0);
  EXPECT_EQ(damage, std::vector<int>{roll});
}

// With no emitter to follow, the missile adds its own velocity times the frame time to its
// location.
TEST_F(MissileFlight, WithoutAFlyEmitterItMovesBySpeedTimesTime) {
  const float at[3] = {0, 0, 0}, speed[3] = {0, 2, 10};
  BridgeItem* arrow = Launch(Arrow(at, speed, "NoSuchSpell"));
  MissileCtrl* flight = Flight(arrow);
  EXPECT_EQ(flight->GetFlyEffect().Emitter, nullptr);
  // Read instead of written out, because the speed is the root of 104 and the flight time is no
  // round number.
  const double frames = flight->FramesLeft;
  flight->Update(0.5);
  flight->Update(1.0);
  // Two updates make 1.5 frames: y is 2 * 1.5 = 3 and z is 10 * 1.5 = 15. The time left shrinks by
  // the same 1.5.
  EXPECT_EQ(flight->Location[1], 3.0f);
  EXPECT_EQ(flight->Location[2], 15.0f);
  EXPECT_EQ(flight->GetBox().Centre[2], 15.0f);
  EXPECT_EQ(flight->FramesLeft, frames - 1.5);
}

// An emitter can end before its missile does, and its record can then serve another effect. The
// missile has to notice that, or it would jump to the stranger's place and later take the emitter
// away from it.
TEST_F(MissileFlight, AStaleEmitterIsNeitherFollowedNorGivenBack) {
  const float at[3] = {0, 0, 0}, speed[3] = {0, 0, 10};
  gb::Missile* m = Arrow(at, speed);
  m->MissileMaxDistance = 20;
  BridgeItem* arrow = Launch(m);
  MissileCtrl* flight = Flight(arrow);
  KX_Emitter* emitter = SpellManager.Follow(flight->GetFlyEffect());
  ASSERT_NE(emitter, nullptr);
  // The engine ends the emitter by its time and the next effect gets it.
  KX_RemoveEmitter(emitter->PoolIndex);
  const float far[3] = {500, 500, 500}, still[3] = {0, 0, 0};
  EffectHandle other = SpellManager.CreateEffect("Trail", far, still);
  // Both handles now point to the same record, so the address alone cannot tell the effects apart.
  // The test needs this reuse to happen, hence the assert.
  ASSERT_EQ(other.Emitter, emitter) << "the same record";
  flight->Update(1.0);
  EXPECT_EQ(flight->Location[0], 0.0f) << "not the other effect's place";
  // The missile goes on by its own speed, 0 + 10 * 1.
  EXPECT_EQ(flight->Location[2], 10.0f);
  flight->Update(1.0);
  flight->Update(1.0);
  EXPECT_TRUE(arrow->DeleteFlag);
  EXPECT_EQ(SpellManager.Follow(other), emitter) << "the other effect keeps its emitter";
  // Ending the flight and removing the object are two separate moments at which an emitter could
  // be given back, so the other effect is checked after each.
  Router.RemoveItem(arrow->GetId(), false);
  EXPECT_EQ(SpellManager.Follow(other), emitter);
}

// Location, time left and box come from the saved section, while the emitter is created anew at
// the saved place with the saved speed.
TEST_F(MissileFlight, SavedInFlightItFliesOnWithOneEmitter) {
  const float at[3] = {0, 0, 0}, speed[3] = {0, 0, 10};
  BridgeItem* arrow = Launch(Arrow(at, speed));
  MissileCtrl* flight = Flight(arrow);
  SpellManager.Follow(flight->GetFlyEffect())->Position[2] = 10;
  flight->Update(1.0);
  Section saved;
  arrow->Save(&saved);
  // The first arrow has to leave before the loaded one is added under the same id. With the count
  // back at 0, the one emitter seen later can only be the loaded missile's.
  Router.RemoveItem(arrow->GetId(), false);
  ASSERT_EQ(KX_Globals.EmittersInUse, 0);

  auto* loaded = new BridgeItem(&Router);
  loaded->Load(&saved);
  ASSERT_TRUE(Router.AddItem(loaded, loaded->GetId()));
  MissileCtrl* again = Flight(loaded);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->Location[2], 10.0f);
  // 300 / 10 = 30 frames at the launch, less the one flown before saving.
  EXPECT_EQ(again->FramesLeft, 29.0);
  EXPECT_EQ(again->GetBox().Centre[2], 10.0f);
  EXPECT_EQ(KX_Globals.EmittersInUse, 1);
  KX_Emitter* emitter = SpellManager.Follow(again->GetFlyEffect());
  ASSERT_NE(emitter, nullptr);
  EXPECT_EQ(emitter->Position[2], 10.0f);
  EXPECT_EQ(emitter->Velocity[2], 10.0f);

  // No flight left: no new emitter; no saved box: the one there stays.
  Section ended;
  // Loaded over a missile that is still flying. LocationZ changes to 50, but without a saved box
  // the centre stays at 10.
  ended.AddDouble("FramesLeft", 0);
  ended.AddDouble("LocationZ", 50);
  again->Load(&ended);
  EXPECT_EQ(again->GetBox().Centre[2], 10.0f);
  EXPECT_EQ(KX_Globals.EmittersInUse, 1);
  // With 0 frames left the next update ends the flight and gives the emitter back, without a
  // burst.
  again->Update(1.0);
  EXPECT_TRUE(loaded->DeleteFlag);
  EXPECT_EQ(KX_Globals.EmittersInUse, 0);
}

// A time that is NaN compares false with every number, so a plain test for "no time left" would
// never come true and the missile would fly forever. Infinity is no better: it never counts down.
TEST_F(MissileFlight, NumbersThatAreNoNumbersEndTheFlight) {
  const float at[3] = {0, 0, 0}, speed[3] = {0, 0, 10};
  for (const char* key : {"FramesLeft", "CurSpeedX", "LocationY"}) {
    for (double bad : {NAN, INFINITY}) {
      SCOPED_TRACE(key);
      BridgeItem* arrow = Launch(Arrow(at, speed));
      Section saved;
      Flight(arrow)->Save(&saved);
      Section broken;
      // Copies the good saved values and spoils just the one under test. The keys are compared as
      // strings, since comparing the pointers would not be reliable.
      for (const char* k : {"FramesLeft", "CurSpeedX", "CurSpeedY", "CurSpeedZ", "LocationX", "LocationY", "LocationZ"})
        broken.AddDouble(k, std::string(k) == key ? bad : saved.GetDouble(k));
      Flight(arrow)->Load(&broken);
      Flight(arrow)->Update(1.0);
      EXPECT_TRUE(arrow->DeleteFlag);
      Router.RemoveItem(arrow->GetId(), false);
    }
  }
  // Six rounds have passed and nothing is in use: each fly emitter came back, and no ending
  // started a burst, which would have outlived its arrow.
  EXPECT_EQ(KX_Globals.EmittersInUse, 0);
}

}  // namespace
