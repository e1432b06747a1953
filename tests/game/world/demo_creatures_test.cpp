// The demo's creature patterns as the game reads them: a guardian with a
// sword and an archer with a bow whose arrow names spells of the demo's
// spell file, and the archer's choice of its bow from them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "DemoContent.h"
#include "IOArchive.h"
#include "ai_fixture.h"

namespace {

// The fixture reads the demo's pattern file from the directory that KX_DEMO_DATA names and hands
// the loaded patterns to the router before each test. The tests then look items up by name, cast
// them to the type the game expects, and compare them with the tables in demodata, so a rename on
// one side alone fails here.
class DemoCreatures : public AITest {
 protected:
  void SetUp() override {
    AITest::SetUp();
    const char* demo = std::getenv("KX_DEMO_DATA");
    // A fatal failure in SetUp makes gtest skip the test body, and it returns before the null
    // pointer could reach std::string.
    ASSERT_NE(demo, nullptr);
    TextFileIOArchive file(std::string(demo) + "/Data/Logic/" + demodata::kCreaturePatternFile);
    file.Read();
    patterns_.Load(file.root.get());
    router.SetItemPatterns(&patterns_);
  }

  // Compares names exactly and returns a pointer into the static table, or null when no spell
  // matches, so callers check for null before reading a field.
  static const demodata::DemoSpell* FindSpell(const std::string& name) {
    for (const demodata::DemoSpell& s : demodata::kSpells)
      if (name == s.name) return &s;
    return nullptr;
  }

  gb::Patterns patterns_;
};

TEST_F(DemoCreatures, EachCreatureFightsAsItsPatternSays) {
  for (const demodata::DemoCreature& c : demodata::kCreatures) {
    SCOPED_TRACE(c.name);
    auto* creature = dynamic_cast<const gb::Creature*>(patterns_.FindItemPattern(c.name));
    ASSERT_NE(creature, nullptr);
    EXPECT_TRUE(creature->Enabled);
    EXPECT_TRUE(creature->ControledByAI);
    EXPECT_TRUE(creature->HasComponent(c.name));
    EXPECT_EQ(creature->AIData.ViewRange, c.viewRange);
    EXPECT_EQ(creature->AIData.GuardianMode, c.guardian);
    EXPECT_EQ(creature->AIData.Behaviour, c.behaviour);
    EXPECT_EQ(creature->GetStatValue("HITPOINTS"), c.hitPoints);
    EXPECT_EQ(creature->GetMotionName(gb::DefaultWeaponName, gb::MT_DIE), "DIE");
    ASSERT_NE(creature->Inventory, nullptr);
    auto* held = dynamic_cast<const gb::Weapon*>(creature->Inventory->FindItem(c.weapon.name));
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->WeaponAction, c.weapon.action);
    EXPECT_TRUE(held->HasComponent(c.weapon.name)) << "shown by the level's object type of its name";
    auto* loose = dynamic_cast<const gb::Weapon*>(patterns_.FindItemPattern(c.weapon.name));
    ASSERT_NE(loose, nullptr) << "the weapon lies in the world too";
  }
}

TEST_F(DemoCreatures, TheArrowFliesWithTheDemosSpells) {
  auto* arrow = dynamic_cast<const gb::Missile*>(patterns_.FindItemPattern(demodata::kArrow.name));
  ASSERT_NE(arrow, nullptr);
  EXPECT_GT(arrow->MissileSpeed, 0.0);
  const demodata::DemoSpell* fly = FindSpell(arrow->MissileFlyEffect);
  // Has to be fatal, since the next two checks read through the pointer.
  ASSERT_NE(fly, nullptr);
  EXPECT_EQ(fly->emitterMovement, 1) << "the engine moves the fly effect's emitter";
  // Distance over speed is the flight time: a range of 500 at speed 10 would need an emitter life
  // of at least 50.
  EXPECT_GE(fly->emitterLife, arrow->MissileMaxDistance / arrow->MissileSpeed) << "it lasts the whole flight";
  EXPECT_NE(FindSpell(arrow->MissileBurstEffect), nullptr);
}

TEST_F(DemoCreatures, TheArcherTakesItsBowAtADistance) {
  // The hero stands 200 up the z axis, and the archer must perceive it before a weapon is chosen,
  // which is why SensePlayer comes first.
  AddPlayer(0, 0, 200);
  auto* archer = new RecordingItem(&router);
  archer->Init(patterns_.CreateItem("Archer"), {Place("Archer")});
  FSM* ai = Ai(archer);
  ASSERT_NE(ai, nullptr);
  ASSERT_TRUE(ai->SensePlayer());
  ai->ChooseWeapon();
  ASSERT_NE(ai->CurrentWeapon, nullptr);
  EXPECT_EQ(ai->CurrentWeapon->TypeItemId, "Bow");
}

}  // namespace
