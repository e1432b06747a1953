// The AI's weapons and fighting: reach and promise, the weapon chosen, the
// way to fight by behaviour, and what an attack delivers.
#include <gtest/gtest.h>

#include <set>

#include "ControlMgr.h"
#include "MissileCtrl.h"
#include "ai_fixture.h"

namespace {

// Supplies the patterns that the fights below fire from: an arrow that flies 500 at speed 10 and
// rolls one die of six, and a potion that is an item but no missile. Tests arm a creature, let it
// sense the hero, then call the choosing or attacking step directly and read the result from the
// machine, the backend creature or the messages sent.
class AIFight : public AITest {
 protected:
  void SetUp() override {
    AITest::SetUp();
    auto arrow = std::make_unique<gb::Missile>();
    arrow->TypeItemId = "Arrow";
    arrow->MissileMaxDistance = 500;
    arrow->MissileSpeed = 10;
    arrow->MissileDicesNum = 1;
    arrow->MissileFacesNum = 6;
    auto potion = std::unique_ptr<gb::BackendItem>(WorldTest::Item(gb::ItemClassPowerUp, "Potion"));
    // Both source items are freed when SetUp returns, so what the tests later find in patterns_
    // must not point back at them.
    LoadMissilePatterns(patterns_, {arrow.get(), potion.get()});
    router.SetItemPatterns(&patterns_);
  }

  // A creature holding the weapons; its base weapon promises nothing and
  // reaches nowhere unless the test says otherwise.
  RecordingItem* Armed(const std::vector<WeaponSpec>& weapons, float z = 0) {
    // The inventory is put in place before the weapons are added to it. Zero dice give the base
    // weapon a promise of 0, so it cannot outbid the weapons under test.
    return AddCreature(0, z, [&](gb::Creature* c) {
      c->Inventory = std::make_unique<gb::Inventory>(8, 8, c);
      for (const WeaponSpec& w : weapons) c->AddToInventory(MakeWeapon(w));
      c->BaseWeapon->WeaponDicesNum = 0;
    });
  }

  // Objects and entities gone, the patterns kept.
  void Restart() {
    // Tables that build a new world for each row call this at the end of the row, so the next hero
    // and creature are the only ones there. The patterns are handed over again after Clear so that
    // the next bow can still find its arrow.
    router.Clear();
    while (Terrain_Globals.Entities) OM_DeleteEntity(0, &Terrain_Globals.Entities);
    router.SetItemPatterns(&patterns_);
  }

  gb::Patterns patterns_;
};

TEST_F(AIFight, ReachAndPromiseOfAWeapon) {
  RecordingItem* wolf = AddCreature();
  FSM* ai = Ai(wolf);
  // Promise is dice times faces over the delay, with the delay taken as at least 1: 2 x 6 / 3 = 4,
  // and 2 x 6 / 1 = 12 for a delay of 0.5. A bow takes its missile's dice, 1 x 6 / 2 = 3, and its
  // own nine by nine play no part. Without a missile, or for an event weapon, the dice count as 1,
  // so a delay of 2 leaves 0.5.
  const struct Case {
    const char* what;
    WeaponSpec weapon;
    double reach, promise;
  } cases[] = {
      {"a sword: its distance; 2 dice of 6 over delay 3", {"Sword", 0, 50, 2, 6, 3}, 50, 4.0},
      {"a delay under 1 counts as 1", {"Sword", 0, 50, 2, 6, 0.5}, 50, 12.0},
      {"no delay, or a negative one, too", {"Sword", 0, 50, 2, 6, -4}, 50, 12.0},
      {"no dice promise nothing", {"Sword", 0, 50, 0, 6, 1}, 50, 0.0},
      {"a negative distance reaches nothing", {"Sword", 0, -50, 1, 1, 1}, 0, 1.0},
      {"a bow: its missile's distance and dice", {"Bow", 1, 0, 9, 9, 2, "Arrow"}, 500, 3.0},
      {"a bow whose missile is no missile", {"Bow", 1, 0, 9, 9, 2, "Potion"}, 0, 0.5},
      {"a bow without a missile pattern", {"Bow", 1, 0, 9, 9, 1, "Bolt"}, 0, 1.0},
      {"an event weapon", {"Horn", 2, 50, 9, 9, 1}, 0, 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<gb::Weapon> w(MakeWeapon(c.weapon));
    EXPECT_EQ(ai->GetReach(*w), c.reach);
    EXPECT_EQ(ai->GetPromise(*w), c.promise);
  }
  std::unique_ptr<gb::Weapon> four(MakeWeapon({"A", 0, 1, 2, 6, 3})), twelve(MakeWeapon({"B", 0, 1, 2, 6, 0.5}));
  // The result is the sign of the first promise against the second: 4 against 12 gives -1, the
  // reverse 1, and equal promises 0.
  EXPECT_EQ(ai->CompareWeapons(*four, *twelve), -1);
  EXPECT_EQ(ai->CompareWeapons(*twelve, *four), 1);
  EXPECT_EQ(ai->CompareWeapons(*four, *four), 0);
}

TEST_F(AIFight, ChoosesTheWeaponThatReachesAndPromisesMost) {
  // Sword: reach 50; bow: the arrow's 500 and 1 x 6 over the delay.
  const struct Case {
    const char* what;
    float distance;
    double swordDelay, bowDelay;
    unsigned seed;
    const char* chosen;
  } cases[] = {
      {"only the bow reaches at 200", 200, 1, 1, 1, "Bow"},
      {"the sword promises more at 40", 40, 1, 2, 1, "Sword"},
      {"the bow promises more at 40", 40, 2, 1, 1, "Bow"},
      {"nothing reaches at 600", 600, 1, 1, 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FixAISeed(c.seed);
    AddPlayer(0, 0, c.distance);
    RecordingItem* wolf = Armed({{"Sword", 0, 50, 1, 6, c.swordDelay}, {"Bow", 1, 0, 0, 0, c.bowDelay, "Arrow"}});
    FSM* ai = Ai(wolf);
    ASSERT_TRUE(ai->SensePlayer());
    ai->ChooseWeapon();
    // A null weapon is read as the empty string, which stands for no choice in the table.
    EXPECT_EQ(ai->CurrentWeapon ? ai->CurrentWeapon->TypeItemId : "", c.chosen);
    EXPECT_FALSE(ai->BaseAttackUsed);
    // With nothing chosen the character's own choice stays.
    if (*c.chosen) {
      // The choice has to arrive in the backend creature too, not just in the state machine.
      EXPECT_EQ(Backend(wolf)->CurrentWeaponId, c.chosen);
    }
    Restart();
  }
}

TEST_F(AIFight, EqualPromisesAreSettledByACoinToss) {
  std::set<std::string> chosen;
  // Both weapons promise 6 and reach the hero, so only the draw decides. With a fair toss, six
  // seeds all fall on one side about once in 32 times, so a change in how random numbers are drawn
  // may call for other seeds.
  for (unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
    FixAISeed(seed);
    AddPlayer(0, 0, 40);
    RecordingItem* wolf = Armed({{"Sword", 0, 50, 1, 6, 1}, {"Bow", 1, 0, 0, 0, 1, "Arrow"}});
    Ai(wolf)->SensePlayer();
    Ai(wolf)->ChooseWeapon();
    ASSERT_NE(Ai(wolf)->CurrentWeapon, nullptr);
    chosen.insert(Ai(wolf)->CurrentWeapon->TypeItemId);
    Restart();
  }
  EXPECT_EQ(chosen, (std::set<std::string>{"Bow", "Sword"}));
}

TEST_F(AIFight, TheBaseWeaponWinsOnItsPromiseWithoutReaching) {
  AddPlayer(0, 0, 40);
  RecordingItem* wolf = Armed({{"Sword", 0, 50, 1, 6, 1}});
  gb::Creature* c = Backend(wolf);
  // The base weapon reaches nothing while the hero is 40 away, yet its 3 x 6 outbids the sword's 1
  // x 6. The sword's reach is enough to let the creature fight, and the base weapon then wins on
  // promise alone.
  c->BaseWeapon->WeaponDistance = 0;
  c->BaseWeapon->WeaponDicesNum = 3;
  c->BaseWeapon->WeaponFacesNum = 6;
  // Set beforehand so that the check for an empty id proves the choice cleared it.
  c->CurrentWeaponId = "Sword";
  FSM* ai = Ai(wolf);
  ai->SensePlayer();
  ai->ChooseWeapon();
  EXPECT_EQ(ai->CurrentWeapon, nullptr);
  EXPECT_TRUE(ai->BaseAttackUsed);
  EXPECT_TRUE(c->UseBaseAttack);
  EXPECT_EQ(c->CurrentWeaponId, "");
  // Alone, the base weapon must reach.
  RecordingItem* bare = Armed({}, 1);
  Backend(bare)->BaseWeapon->WeaponDicesNum = 3;
  FSM* alone = Ai(bare);
  alone->SensePlayer();
  alone->ChooseWeapon();
  EXPECT_FALSE(alone->BaseAttackUsed);
  // The bare creature stands at z 1 and the hero at z 40, so a reach of 40 just covers the 39
  // between them.
  Backend(bare)->BaseWeapon->WeaponDistance = 40;
  alone->ChooseWeapon();
  EXPECT_TRUE(alone->BaseAttackUsed);
}

TEST_F(AIFight, TheFightByBehaviour) {
  // The bounds leave 50 either side of the expected count. For a chance of one half over 1000
  // draws the standard deviation is about 16, so that is some three deviations.
  const struct Case {
    const char* what;
    std::int32_t behaviour;
    bool attacked, low;
    int defendMin, defendMax;     // of 1000
    int repositionMin, repositionMax;
    bool evade;
  } cases[] = {
      {"0: defends half the announced attacks", 0, true, false, 450, 550, 0, 0, false},
      {"0 unannounced: always attacks", 0, false, false, 0, 0, 0, 0, false},
      {"0 low: evades", 0, false, true, 0, 0, 0, 0, true},
      {"1: never defends nor evades", 1, true, true, 0, 0, 0, 0, false},
      {"2: defends eight in ten", 2, true, false, 750, 850, 0, 0, false},
      {"2 low: evades", 2, true, true, 750, 850, 0, 0, true},
      {"3: repositions half the time, defends a quarter", 3, true, false, 200, 300, 450, 550, false},
  };
  AddPlayer(0, 0, 40);
  RecordingItem* wolf = AddCreature();
  FSM* ai = Ai(wolf);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Backend(wolf)->AIData.Behaviour = c.behaviour;
    // Nine of 20 counts as low and ten does not, which pins the edge at half the hit points.
    wolf->Item->Stats["HITPOINTS"]->CurValue = c.low ? 9 : 10;  // of 20
    int defend = 0, reposition = 0;
    for (int i = 0; i < 1000; ++i) {
      // Set afresh on each pass because behaviour 3 keeps a fight that is not an attack; the first
      // reposition drawn would otherwise stick and spoil the counts.
      ai->FightState = FSM::FightAttack;
      ai->IsAttacked = c.attacked;
      ai->ChooseFightState();
      EXPECT_EQ(ai->Evade, c.evade);
      defend += ai->FightState == FSM::FightDefend;
      reposition += ai->FightState == FSM::FightReposition;
    }
    EXPECT_GE(defend, c.defendMin);
    EXPECT_LE(defend, c.defendMax);
    EXPECT_GE(reposition, c.repositionMin);
    EXPECT_LE(reposition, c.repositionMax);
  }
  // 3 keeps a fight other than attacking; an unknown behaviour changes nothing.
  ai->FightState = FSM::FightDefend;
  // The behaviour is still 3 here, left by the last row of the table.
  ai->ChooseFightState();
  EXPECT_EQ(ai->FightState, FSM::FightDefend);
  Backend(wolf)->AIData.Behaviour = 7;
  // The creature is not low and 5 is none of the named fights, so any write by the choice would
  // show.
  ai->Evade = true;
  ai->FightState = 5;
  ai->ChooseFightState();
  EXPECT_TRUE(ai->Evade);
  EXPECT_EQ(ai->FightState, 5);
}

TEST_F(AIFight, TheAttackStartsItsMotionAndRunsItsTime) {
  AddPlayer(0, 0, 40);
  RecordingItem* wolf = AddCreature(0, 0, [](gb::Creature* c) {
    c->BaseWeapon->WeaponDistance = 50;
    c->BaseWeapon->WeaponDelay = 3;
    c->BaseWeapon->WeaponAttackDuration = 8;
  });
  AnimationLog log;
  log.Attach(wolf);
  FSM* ai = Ai(wolf);
  ai->Update(1.0);  // 0 -> 2
  ai->Update(1.0);  // 2: the base weapon, attack -> 5 with the delay
  ASSERT_EQ(ai->CurrentState, FSM::StateWindUp);
  // The wind-up begins with the whole delay; the frame that enters it is not taken off.
  EXPECT_EQ(ai->CurrentStateDuration, 3.0);
  EXPECT_EQ(ai->CurrentTarget[2], 40.0f) << "where the hero stood";
  // These two frames bring the delay from 3 down to 1. The log is emptied after them so that its
  // first entry is the attack's motion.
  ai->Update(1.0);
  ai->Update(1.0);
  log.entries.clear();
  ai->Update(1.0);  // the delay has run out
  ASSERT_EQ(ai->CurrentState, FSM::StateAttack);
  EXPECT_EQ(ai->CurrentStateDuration, 7.0) << "the attack's duration minus the frame";
  ASSERT_FALSE(log.entries.empty());
  EXPECT_EQ(log.entries[0].name, "ATTACK");
  EXPECT_TRUE(log.entries[0].immediate);
  EXPECT_EQ(log.entries[0].mode, 0);
}

TEST_F(AIFight, AHandWeaponHitsTheHeroOnTheLineWithItsShare) {
  // Eight dice of one face roll 8; the hero stands 10 off the line.
  const struct Case {
    const char* what;
    float heroX;
    double range, multiplier;
    int damage;  // -1: none sent
  } cases[] = {
      {"three quarters at 10 of 40", 10, 40, 1, 6},
      {"twice that with a multiplier of 2", 10, 40, 2, 12},
      {"on the line: all of it", 0, 40, 1, 8},
      {"beyond the range: no hit", 50, 40, 1, -1},
      {"no range, on the line: a hit worth nothing", 0, 0, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingItem* hero = AddPlayer(c.heroX, 0, 50);
    std::vector<int> damage;
    // The handler holds a reference to this pass's vector, so Restart must remove the hero before
    // the vector goes out of scope.
    hero->onMessage = [&damage](RecordingItem*, Message* m) {
      if (auto* v = m->Data<IntMsgData>(); v && m->MsgCode == MSG_DAMAGES) damage.push_back(v->Value);
    };
    RecordingItem* wolf = AddCreature();
    wolf->MultiplyAttack = c.multiplier;
    wolf->TicksRemain = 10;
    FSM* ai = Ai(wolf);
    ai->SensePlayer();
    // Aims past the hero, who stands at z 50, so that the hero's x is the distance from the line.
    ai->CurrentTarget[2] = 100;
    ai->CurrentWeapon = MakeWeapon({"Axe", 0, 100, 8, 1, 1, "", c.range});
    ai->PerformAttack();
    // The test made this weapon and frees it; the pointer is nulled so that the machine does not
    // keep a dangling one into Restart.
    delete ai->CurrentWeapon;
    ai->CurrentWeapon = nullptr;
    if (c.damage < 0)
      EXPECT_TRUE(damage.empty());
    else
      EXPECT_EQ(damage, std::vector<int>{c.damage});
    Restart();
  }
}

TEST_F(AIFight, AMissileAttackLaunchesAMissileTowardsTheTarget) {
  AddPlayer(0, 0, 40);
  RecordingItem* archer = AddCreature(0, 0, [](gb::Creature* c) {
    c->SpellCastHeightOff = 2;
    c->SpellCastDistOff = 3;
  });
  FSM* ai = Ai(archer);
  ai->SensePlayer();
  // (30, 40) has length 50, so the direction is (0.6, 0.8). The cast distance of 3 puts the start
  // at (1.8, 2.4), the cast height gives y 2, and the arrow's speed of 10 splits into 6 and 8.
  ai->CurrentTarget[0] = 30, ai->CurrentTarget[2] = 40;  // a 3-4-5 direction
  std::unique_ptr<gb::Weapon> bow(MakeWeapon({"Bow", 1, 0, 1, 1, 1, "Arrow"}));
  ai->CurrentWeapon = bow.get();
  const std::size_t before = router.GetItems().size();
  ai->PerformAttack();
  ASSERT_EQ(router.GetItems().size(), before + 1);
  // Picks the item with the highest key, which relies on a new item getting an id above those
  // already there.
  BridgeItem* arrow = router.GetItems().rbegin()->second;
  auto* missile = dynamic_cast<gb::Missile*>(arrow->Item);
  ASSERT_NE(missile, nullptr);
  EXPECT_EQ(arrow->OwnerId, static_cast<std::int32_t>(archer->GetId()));
  EXPECT_FLOAT_EQ(missile->MissileStartLocationX, 0.6f * 3);
  EXPECT_FLOAT_EQ(missile->MissileStartLocationY, 2.0f);
  EXPECT_FLOAT_EQ(missile->MissileStartLocationZ, 0.8f * 3);
  EXPECT_FLOAT_EQ(missile->MissileCurSpeedVecX, 6.0f);
  EXPECT_FLOAT_EQ(missile->MissileCurSpeedVecZ, 8.0f);
  ASSERT_NE(arrow->Control, nullptr);
  EXPECT_NE(arrow->Control->GetMissileController(), nullptr);

  // A pattern that is no missile launches nothing.
  bow->WeaponMissileType = "Potion";
  ai->PerformAttack();
  EXPECT_EQ(router.GetItems().size(), before + 1);
  // The bow dies with this scope, before the fixture is torn down, so the machine has to let go of
  // it first.
  ai->CurrentWeapon = nullptr;
}

TEST_F(AIFight, AnEventWeaponSendsItsMessage) {
  AddPlayer(0, 0, 40);
  RecordingItem* wolf = AddCreature();
  RecordingItem* bell = Add(gb::ItemClassPowerUp, "Bell");
  std::vector<int> heard;
  bell->onMessage = [&heard](RecordingItem*, Message* m) {
    if (auto* v = m->Data<IntMsgData>(); v && m->MsgCode == MSG_IMMORTALITY) heard.push_back(v->Value);
  };
  std::unique_ptr<gb::Weapon> horn(MakeWeapon({"Horn", 2}));
  horn->WeaponEvent.MessageCode = MSG_IMMORTALITY;
  horn->WeaponEvent.GroupName = "Bell";
  horn->WeaponEvent.MessageData = std::make_unique<IntMsgData>(1);
  // A long delay on purpose: the bell must hear the message within PerformAttack all the same.
  horn->WeaponEvent.Delayed = 5000;
  FSM* ai = Ai(wolf);
  ai->SensePlayer();
  ai->CurrentWeapon = horn.get();
  ai->PerformAttack();
  ai->CurrentWeapon = nullptr;
  EXPECT_EQ(heard, std::vector<int>{1}) << "at once, its own copy of the record";
  // The weapon still has its record after sending, as the message carried a copy.
  ASSERT_NE(horn->WeaponEvent.MessageData, nullptr);
}

}  // namespace
