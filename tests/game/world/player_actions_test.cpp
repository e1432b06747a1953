// The player's attacks, potions and weapon choice: the mana an attack costs,
// a hand weapon's hits and damage, the missile it launches, an event
// weapon's message, drinking a potion and cycling the weapons.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "CameraCtrl.h"
#include "BoundingBox.h"
#include "CharMotion.h"
#include "Inventory.h"
#include "KXLIB.h"
#include "KX_Globals.h"
#include "KX_Init.h"
#include "KX_Material.h"
#include "KX_Particle.h"
#include "Missile.h"
#include "MotionMgr.h"
#include "Patterns.h"
#include "PowerUp.h"
#include "Section.h"
#include "SpellMgr.h"
#include "Trigger.h"
#include "character_fixture.h"
#include "player_fixture.h"

namespace {

// Calls the hero's controller one step at a time and checks what reaches the world around it:
// damage told to recording creatures, missiles added to the router, emitters started, and changes
// to stats and inventory. The fixture gives the hero a weapon with a fixed roll, no mana cost and
// no duration, and the tests set the fields they are about. Creatures write into a damage table
// shared with the test through callbacks, so a test with several rows empties the router and adds
// its creatures again before it attacks. Potion and weapon keys go through held input and an
// update instead.
struct Spot {
  float x, y, z;
  bool enabled;
};

class PlayerActions : public PlayerTest {
 protected:
  // The base fixture comes first, then MakeHero, because control, character() and weapon() all
  // lead to the hero it makes. The weapon settings below can therefore not move above it.
  void SetUp() override {
    PlayerTest::SetUp();
    MakeHero();
    // Level with the ground: the aim follows the body alone.
    control->StartSpinRotX = 0.0f;
    character()->UseBaseAttack = true;
    weapon().WeaponAction = 0;
    // Five dice of one face give exactly 5 in total, so a different damage number comes from the
    // multiplier or the distance and not from chance.
    weapon().WeaponDicesNum = 5;
    weapon().WeaponFacesNum = 1;  // every die shows 1
    // A reach of 0 means hitting all around: enabled creatures within WeaponDamageRange are struck
    // whatever their direction. A reach above 0 looks along the aim line instead.
    weapon().WeaponDistance = 0.0;
    weapon().WeaponDamageRange = 50.0;
    // With no duration StartAttack lands the blow in the same call. Tests about waiting set a
    // duration of their own.
    weapon().WeaponAttackDuration = 0.0;
    weapon().ManaUsed = 0;
  }

  gb::Character* character() const { return hero->Character; }
  // Goes through hero at the time of the call, so after MakeHero it gives the new hero's weapon. A
  // reference kept from before would still belong to the old one.
  gb::Weapon& weapon() const { return *hero->Character->BaseWeapon; }

  // Creatures at the spots, each noting the damage it is told.
  void AddCreatures(const std::vector<Spot>& spots) {
    // Sized before any creature exists, since the callbacks index into it. A creature left from an
    // earlier, longer list could write past the end, so clear the router before calling this a
    // second time.
    damage.assign(spots.size(), {});
    for (size_t i = 0; i < spots.size(); ++i) {
      const Spot& s = spots[i];
      RecordingItem* wolf = Add(gb::ItemClassCreature, "Wolf", {Place("Wolf", s.x, s.y, s.z)});
      wolf->Item->Enabled = s.enabled;
      // The index is captured by value because the loop variable is gone when the message arrives.
      // Messages other than MSG_DAMAGES are ignored, so a creature that was not hit keeps an empty
      // list.
      wolf->onMessage = [this, i](RecordingItem*, Message* m) {
        if (m->MsgCode == MSG_DAMAGES) damage[i].push_back(m->Data<IntMsgData>()->Value);
      };
    }
  }
  // Replaces the whole stat, so it must follow MakeHero, and a pointer to the earlier MANA stat is
  // no longer valid afterwards.
  void SetMana(std::int32_t value) {
    auto stat = std::make_unique<gb::Stat>("MANA");
    stat->BaseValue = 10;
    stat->CurValue = value;
    character()->Stats["MANA"] = std::move(stat);
  }

  std::vector<std::vector<std::int32_t>> damage;  // by creature, in order
};

TEST_F(PlayerActions, HandWeaponsHitWhatTheirReachAndRangeGive) {
  struct Case {
    const char* what;
    double distance, range, multiplier;
    int dice;
    std::vector<Spot> creatures;
    std::vector<std::vector<std::int32_t>> expected;
  };
  // Creatures are placed relative to a hero at the origin who looks along +Z. With a reach, the
  // damage falls with the distance from the line: 25 aside in a range of 50 leaves 1 - 25/50, so a
  // roll of 10 gives 5. With reach 0 there is no such loss, as 30 away still takes 5. Fractions
  // are cut off: 5 * 1.5 = 7.5 is told as 7.
  const Case cases[] = {
      {"distance 0: every enabled creature within the range",
       0, 50, 1.0, 5,
       {{30, 0, 0, true}, {0, 0, -49, true}, {0, 0, 60, true}, {10, 0, 0, false}},
       {{5}, {5}, {}, {}}},
      {"distance 100: the nearest on the line only",
       100, 50, 1.0, 5,
       {{10, 0, 80, true}, {0, 0, 40, true}, {0, 0, 130, true}},
       {{}, {5}, {}}},
      {"half the damage at 25 of a range of 50", 100, 50, 1.0, 10, {{25, 0, 50, true}}, {{5}}},
      {"a multiplier of 1.5 on a roll of 5", 0, 50, 1.5, 5, {{0, 0, 10, true}}, {{7}}},
      {"nothing in reach", 100, 20, 1.0, 5, {{50, 0, 50, true}}, {{}}},
  };
  for (const Case& c : cases) {
    // Removes the last row's creatures, which would otherwise be hit again and report under this
    // row's indexes. The hero goes too, hence the new one and the repeated weapon settings.
    router.Clear();
    MakeHero();
    control->StartSpinRotX = 0.0f;
    character()->UseBaseAttack = true;
    weapon().WeaponAction = 0;
    weapon().WeaponDicesNum = c.dice;
    weapon().WeaponFacesNum = 1;
    weapon().WeaponDistance = c.distance;
    weapon().WeaponDamageRange = c.range;
    hero->MultiplyAttack = c.multiplier;
    hero->TicksRemain = 100.0;
    AddCreatures(c.creatures);
    // Called directly, so mana and duration, which StartAttack deals with, play no part here.
    control->PerformAttack();
    EXPECT_EQ(damage, c.expected) << c.what;
  }
}

TEST_F(PlayerActions, EveryCreatureHitGetsARollOfItsOwn) {
  weapon().WeaponDicesNum = 1;
  weapon().WeaponFacesNum = 1000;
  AddCreatures({{10, 0, 0, true}, {-10, 0, 0, true}, {0, 0, 10, true}});
  // The expected rolls are drawn first from the same seed, which is then set again for the attack.
  // This holds as long as the attack draws one roll for each creature, in the order they were
  // added, and nothing else in between. A single shared roll would give three equal numbers.
  FixSeed(7);
  std::vector<std::vector<std::int32_t>> expected;
  for (int i = 0; i < 3; ++i) expected.push_back({RollDice(1, 1000)});
  FixSeed(7);
  control->PerformAttack();
  EXPECT_EQ(damage, expected);
  EXPECT_NE(expected[0], expected[1]) << "the seed must tell the rolls apart";
}

TEST_F(PlayerActions, AnAttackCostsManaAndLandsWhenItsTimeRunsOut) {
  AddCreatures({{0, 0, 10, true}});
  SetMana(7);
  weapon().ManaUsed = 5;
  weapon().WeaponAttackDuration = 3.0;
  EXPECT_TRUE(control->CanStartAction(CCharacter::ActionAttack));
  // The starting frame already counts: 3.0 less 1.0 leaves 2.0, so the first update leaves 1.0 and
  // the second lands the blow. The mana is taken at the start, 7 - 5 = 2, not at the landing.
  control->StartAttack(1.0);
  EXPECT_EQ(character()->GetStatValue("MANA"), 2);
  EXPECT_DOUBLE_EQ(control->ActionDuration, 2.0);
  control->UpdateAction(1.0);
  EXPECT_EQ(damage[0].size(), 0u);
  control->UpdateAction(1.0);
  EXPECT_EQ(damage[0].size(), 1u);
  EXPECT_EQ(control->ActionDuration, 0.0);
  control->UpdateAction(1.0);
  EXPECT_EQ(damage[0].size(), 1u) << "nothing while no attack runs";

  // The cost is still 5 and the mana is set to exactly 5, so this also shows that having just
  // enough is enough.
  weapon().WeaponAttackDuration = 0.5;
  SetMana(5);
  control->StartAttack(1.0);
  EXPECT_EQ(damage[0].size(), 2u) << "an attack of at most a frame lands at once";
}

TEST_F(PlayerActions, WithoutManaTheAttackMotionStops) {
  AddCreatures({{0, 0, 10, true}});
  SetMana(3);
  weapon().ManaUsed = 5;
  EXPECT_FALSE(control->CanStartAction(CCharacter::ActionAttack));
  // The mana check belongs to the attack action alone; another action number passes with the same
  // 3 mana.
  EXPECT_TRUE(control->CanStartAction(CCharacter::ActionAttack + 1));
  // CurrentMotion is a plain pointer, so the old motion is deleted before its place is taken. An
  // attack motion is put there to see whether the refused attack removes it.
  delete hero->Motions->CurrentMotion;
  hero->Motions->CurrentMotion = new CharMotion(gb::MT_ATTACK, "ATTACK", -1, true, true);
  // A leftover time, so that the 0 below shows the refusal clearing it. If it stayed, later
  // updates would count it down and land a blow that was not paid for.
  control->ActionDuration = 4.0;
  control->StartAttack(1.0);
  const CharMotion* now = hero->Motions->CurrentMotion;
  // Either outcome is accepted: no motion at all, or one of another type.
  EXPECT_TRUE(!now || now->MotionType != gb::MT_ATTACK);
  EXPECT_EQ(control->ActionDuration, 0.0);
  EXPECT_EQ(character()->GetStatValue("MANA"), 3);
  EXPECT_EQ(damage[0].size(), 0u);

  character()->UseBaseAttack = false;  // no weapon in use: always allowed
  EXPECT_TRUE(control->CanStartAction(CCharacter::ActionAttack));
}

// The spells around an attack: the one during it starts at the hero when
// the attack starts, the one after it at the hero's box when it lands; an
// attack without the mana for it starts neither.
class AttackSpells : public PlayerActions {
 protected:
  void SetUp() override {
    PlayerActions::SetUp();
    // The engine library, its paths and maths are ready before the particles, and the particles
    // before the effects that are loaded into them.
    KXLIB_Initialize();
    KX_InitPath(nullptr);
    KX_InitializeMath();  // the box and the spells' emitters use the engine's maths procedures
    SpellManager.InitParticles();
    for (const char* name : {"Spark", "Flash"}) {
      Section spell;
      spell.AddSection("Material")->AddString("Texture", "spark.png");
      spell.AddSection("Particles")->AddInt("Movement", 1);
      Section* emitter = spell.AddSection("Emitter");
      emitter->AddInt("EmitDelay", 4);
      emitter->AddInt("TimeLimit", 1000);
      // A failed load returns from SetUp at once; gtest then skips the test body but still runs
      // TearDown.
      ASSERT_TRUE(SpellManager.LoadEffect(name, &spell));
    }
  }
  // Goes backwards through SetUp: items first, then effects, particles, emitters and materials
  // while the library is still open, and the base fixture last.
  void TearDown() override {
    router.Clear();
    SpellManager.FreeEffects();
    KX_FreeParticles();
    KX_FreeEmitters();
    KX_DeleteAllMaterials();
    KXLIB_CloseLibrary();
    PlayerActions::TearDown();
  }
  // Where the running emitters stand, in coordinate order.
  static std::vector<std::vector<float>> EmitterSpots() {
    std::vector<std::vector<float>> spots;
    // Running emitters are linked by their index in the pool, and a negative index ends the chain.
    // With none running the result is empty. The sorting below frees the comparison from the order
    // in which they were started.
    for (int32_t i = KX_Globals.ActiveEmitterHead; i >= 0; i = KX_Globals.EmitterPool[i].Next) {
      const float* p = KX_Globals.EmitterPool[i].Position;
      spots.push_back({p[0], p[1], p[2]});
    }
    std::sort(spots.begin(), spots.end());
    return spots;
  }
};

TEST_F(AttackSpells, TheDuringSpellStartsAtTheHeroAndTheAfterSpellAtItsBox) {
  router.Clear();
  MakeHero(10, 0, 4);
  character()->UseBaseAttack = true;
  weapon().WeaponAttackDuration = 3.0;
  weapon().DuringSpellName = "Spark";
  weapon().AfterSpellName = "Flash";
  hero->Item->UseBBox = true;
  hero->Item->MinX = hero->Item->MinY = hero->Item->MinZ = -5;
  hero->Item->MaxX = hero->Item->MaxY = hero->Item->MaxZ = 5;
  // Shifts the box up from the node, so its centre and the hero's position differ. The limits and
  // the offset are set before CreateBoundingBox reads them.
  hero->Item->OffY = 20;
  hero->CreateBoundingBox();
  ASSERT_NE(hero->BBox, nullptr);
  // Copies the three floats of the centre, to be compared after the attack has landed.
  const std::vector<float> box(hero->BBox->Centre, hero->BBox->Centre + 3);
  ASSERT_NE(box, (std::vector<float>{10, 0, 4})) << "the box must stand apart from the node";

  SetMana(3);
  weapon().ManaUsed = 5;
  control->StartAttack(1.0);
  EXPECT_TRUE(EmitterSpots().empty()) << "no mana, no attack, no spell";

  // A free attack starts although only 3 mana are there. Of its 3.0 duration the start takes 1.0,
  // so the first update below still shows one emitter and the second adds the one at the box.
  weapon().ManaUsed = 0;
  control->StartAttack(1.0);
  EXPECT_EQ(EmitterSpots(), (std::vector<std::vector<float>>{{10, 0, 4}})) << "during: at the hero";
  control->UpdateAction(1.0);
  EXPECT_EQ(EmitterSpots().size(), 1u);
  control->UpdateAction(1.0);
  std::vector<std::vector<float>> both{{10, 0, 4}, box};
  std::sort(both.begin(), both.end());
  EXPECT_EQ(EmitterSpots(), both) << "after: at the box";
}

TEST_F(PlayerActions, AMissileWeaponLaunchesOneMissileAtTheComputedStart) {
  gb::Patterns patterns;
  {
    // The section and the sample arrow live only inside this block; afterwards the attack works
    // from the loaded patterns.
    Section root;
    root.AddString("Format", "ITEMS_P");
    gb::Missile arrow;
    arrow.TypeItemId = "Arrow";
    arrow.MissileSpeed = 8.0;
    arrow.MissileMaxDistance = 300.0;
    Section* s = root.AddSection("ItemsPatterns")->AddSection("Arrow");
    s->AddInt("ItemClass", gb::ItemClassMissile);
    // Missile writes its own keys here, so the test need not repeat their names.
    arrow.Save(s);
    patterns.Load(&root);
  }
  router.SetItemPatterns(&patterns);
  weapon().WeaponAction = 1;
  weapon().WeaponMissileType = "Arrow";
  hero->Item->SpellCastHeightOff = 6.0;
  hero->Item->SpellCastDistOff = 2.0;
  OM_Entity* node = hero->GetFirstNode();
  node->Pos[0] = 10, node->Pos[1] = 20, node->Pos[2] = 30;
  CameraCtrl camera;
  control->Camera = &camera;
  control->StartSpinRotX = -180.0f;
  struct Case {
    const char* what;
    float nodeY, spinY, cameraPitch, nodeX;
    float n[3];  // the unit aim
  };
  const float half = 0.5f, root3 = std::sqrt(3.0f) / 2;
  // First row: 60 + 30 turns the aim by 90 degrees to +X, and 180 - 180 + 0 leaves it level.
  // Second row: 200 - 180 + 10 tips it by 30 degrees, giving -sin 30 = -0.5 in Y and cos 30 =
  // 0.866 in Z.
  const Case cases[] = {
      {"body and spin turn the aim", 60, 30, 180, 0, {1, 0, 0}},
      {"camera and body tip it", 0, 0, 200, 10, {0, -half, root3}},
  };
  for (const Case& c : cases) {
    node->Rot[0] = c.nodeX;
    node->Rot[1] = c.nodeY;
    control->StartSpinRotY = c.spinY;
    camera.Pitch = c.cameraPitch;
    // Missiles of earlier rows stay in the router, so the growth is checked and not the total.
    const size_t before = router.GetItems().size();
    control->PerformAttack();
    ASSERT_EQ(router.GetItems().size(), before + 1) << c.what;
    // The items are ordered by their key, and the last one is taken as the missile just launched.
    const BridgeItem* flying = router.GetItems().rbegin()->second;
    const auto* arrow = dynamic_cast<const gb::Missile*>(flying->Item);
    ASSERT_NE(arrow, nullptr) << c.what;
    EXPECT_TRUE(flying->Nodes.empty()) << c.what;
    EXPECT_EQ(flying->OwnerId, static_cast<std::int32_t>(hero->GetId())) << c.what;
    // The start is the node's position raised by 6 and moved 2 along the aim. In the second row Y
    // is 20 + 6 - 1 = 25, and the speed of 8 becomes -4 in Y.
    EXPECT_NEAR(arrow->MissileStartLocationX, 10 + 2 * c.n[0], 1e-3) << c.what;
    EXPECT_NEAR(arrow->MissileStartLocationY, 20 + 6 + 2 * c.n[1], 1e-3) << c.what;
    EXPECT_NEAR(arrow->MissileStartLocationZ, 30 + 2 * c.n[2], 1e-3) << c.what;
    EXPECT_NEAR(arrow->MissileCurSpeedVecX, 8 * c.n[0], 1e-3) << c.what;
    EXPECT_NEAR(arrow->MissileCurSpeedVecY, 8 * c.n[1], 1e-3) << c.what;
    EXPECT_NEAR(arrow->MissileCurSpeedVecZ, 8 * c.n[2], 1e-3) << c.what;
  }
  // The camera is a local variable, so the controller must let go of it before the test ends.
  control->Camera = nullptr;
  weapon().WeaponMissileType = "Nothing";
  const size_t before = router.GetItems().size();
  control->PerformAttack();
  EXPECT_EQ(router.GetItems().size(), before) << "no pattern, no missile";
  router.Clear();
}

TEST_F(PlayerActions, AnEventWeaponSendsItsOwnCopyEveryTime) {
  // At 500 the creature is far outside the range of 50, so the damage can only come from the
  // event. Its value of 4 also differs from the weapon's roll of 5.
  AddCreatures({{500, 0, 0, true}});
  weapon().WeaponAction = 2;
  weapon().WeaponEvent.MessageCode = MSG_DAMAGES;
  weapon().WeaponEvent.GroupName = "Wolf";
  weapon().WeaponEvent.MessageData = std::make_unique<IntMsgData>(4);
  control->PerformAttack();
  control->PerformAttack();
  EXPECT_EQ(damage[0], (std::vector<std::int32_t>{4, 4}));
  // The weapon keeps its data. Were it handed over with the first message, the second attack would
  // have nothing to send.
  ASSERT_NE(weapon().WeaponEvent.MessageData, nullptr);
}

TEST_F(PlayerActions, APotionUsesOnlyTheFirstFittingPowerUp) {
  character()->Stats["HITPOINTS"]->CurValue = 50;
  character()->Inventory = std::make_unique<gb::Inventory>(4, 4, character());
  // Two equal bottles, so drinking both at once would show in the count as well as in the hit
  // points: 50 + 20 = 70 is one bottle.
  for (int i = 0; i < 2; ++i) {
    auto* potion = new gb::PowerUp;
    potion->TypeItemId = "HEALTH_BOTTLE";
    potion->PowerUpSec["HITPOINTS"] = 20;
    ASSERT_TRUE(character()->AddToInventory(potion));
  }
  control->UsePotion(false);  // no mana potion: nothing
  EXPECT_EQ(character()->Inventory->CountItems("HEALTH_BOTTLE"), 2);
  control->UsePotion(true);
  EXPECT_EQ(character()->GetStatValue("HITPOINTS"), 70);
  EXPECT_EQ(character()->Inventory->CountItems("HEALTH_BOTTLE"), 1);
}

// The potion keys drink in every state but dying: heal first, then mana,
// one bottle each a press.
TEST_F(PlayerActions, ThePotionKeysDrinkUnlessTheHeroIsDying) {
  const struct Case {
    int behaviour;
    int env;
    bool drinks;
  } cases[] = {{CCharacter::BehIdle, 0, true},   {CCharacter::BehSwimUnder, 2, true},
               {CCharacter::BehHurt, 0, true},   {CCharacter::BehDying, 0, false},
               {CCharacter::BehDyingUnder, 2, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.behaviour);
    router.Clear();
    MakeHero();
    character()->Stats["HITPOINTS"]->CurValue = 50;
    SetMana(2);
    character()->Inventory = std::make_unique<gb::Inventory>(4, 4, character());
    for (const char* stat : {"HITPOINTS", "MANA"}) {
      auto* potion = new gb::PowerUp;
      potion->TypeItemId = std::string(stat) + "_BOTTLE";
      potion->PowerUpSec[stat] = 5;
      ASSERT_TRUE(character()->AddToInventory(potion));
    }
    control->EnvironmentMode = control->PreviousMode = c.env;
    control->CharacterBehaviour = c.behaviour;
    control->ActionDuration = 100;  // the hurt and dying states run on
    // Both keys are down in the same update, so one call must drink both bottles: 50 + 5 and 2 +
    // 5. While dying, stats and bottles stay as they were.
    Hold({InputMgr::ActHealPotion, InputMgr::ActManaPotion});
    control->Update(1.0);
    EXPECT_EQ(character()->GetStatValue("HITPOINTS"), c.drinks ? 55 : 50);
    EXPECT_EQ(character()->GetStatValue("MANA"), c.drinks ? 7 : 2);
    EXPECT_EQ(character()->Inventory->CountItems("HITPOINTS_BOTTLE"), c.drinks ? 0 : 1);
  }
}

TEST_F(PlayerActions, WeaponChoiceCyclesOnLandOnly) {
  auto* gbHero = dynamic_cast<gb::Hero*>(character());
  ASSERT_NE(gbHero, nullptr);
  gbHero->WeaponsList = {"", "Sword", "Axe"};
  // Matches the length of the list filled above; stepping on from position 2 wraps to 0.
  gbHero->NextWeaponIndex = 3;
  gbHero->SelectWeapon(0);
  // Returns the starting position and the three after it. Three steps through three weapons end
  // where they began, so the second walk starts from 0 again.
  const auto walk = [&](void (CCharacter::*step)()) {
    std::vector<int> seen = {gbHero->GetCurrentWeaponIndex()};
    for (int i = 0; i < 3; ++i) {
      (control->*step)();
      seen.push_back(gbHero->GetCurrentWeaponIndex());
    }
    return seen;
  };
  EXPECT_EQ(walk(&CCharacter::NextWeapon), (std::vector<int>{0, 1, 2, 0}));
  EXPECT_EQ(walk(&CCharacter::PreviousWeapon), (std::vector<int>{0, 2, 1, 0}));
  control->SelectWeapon(2);
  EXPECT_EQ(gbHero->GetCurrentWeaponIndex(), 2);
  EXPECT_EQ(gbHero->CurrentWeaponId, "Axe");

  struct Case {
    const char* what;
    int environment;
    int action;
    int expected;  // from position 2
  };
  // Positions count from 0, so the second weapon key selects position 1. In water the keys must
  // leave position 2 alone.
  const Case keys[] = {
      {"next on land", CCharacter::EnvLand, InputMgr::ActNextWeapon, 0},
      {"previous on land", CCharacter::EnvLand, InputMgr::ActPreviousWeapon, 1},
      {"weapon 2 on land", CCharacter::EnvLand, InputMgr::ActWeapon1 + 1, 1},
      {"next at the surface", CCharacter::EnvSurface, InputMgr::ActNextWeapon, 2},
      {"weapon 1 under water", CCharacter::EnvUnderWater, InputMgr::ActWeapon1, 2},
  };
  for (const Case& c : keys) {
    // Back to position 2 before each key, since an earlier row may have moved it.
    gbHero->SelectWeapon(2);
    control->EnvironmentMode = c.environment;
    control->PreviousMode = c.environment;
    Hold({c.action});
    control->ProcessInput(1.0);
    EXPECT_EQ(gbHero->GetCurrentWeaponIndex(), c.expected) << c.what;
  }
}

// A weapon that lasts as long as its motion: the attack lands when the
// motion's frames have run out.
class PlayerAttackMotion : public CharacterTest {};

TEST_F(PlayerAttackMotion, TheAttackLastsWhatIsLeftOfItsMotion) {
  auto* item = new gb::Hero;
  item->TypeItemId = "Figure";
  item->UseBaseAttack = true;
  item->BaseWeapon->WeaponUseAnimDuration = true;
  item->BaseWeapon->WeaponAttackDuration = 100.0;  // not used
  Motions(item, gb::MT_ATTACK, {"WAVE"});  // frames 5 to 35
  OM_Entity* node = Place("Figure");
  node->Character = &character_;
  auto* hero = new RecordingItem(&router);
  hero->Init(item, {node});
  hero->Motions->PlayAnimation("WAVE", true, false, true);
  // Set after the motion has been started, so that starting it cannot overwrite the frame.
  character_.Frame = 20.0f;  // 15 frames left
  CCharacter* control = hero->Control->GetPlayerController();
  ASSERT_NE(control, nullptr);
  control->StartAttack(1.0);
  // The motion ends at frame 35, so 35 - 20 = 15 are left, and the starting frame takes 1.0 of
  // them. The weapon's own duration of 100 would have given 99.
  EXPECT_DOUBLE_EQ(control->ActionDuration, 14.0);
}

}  // namespace
