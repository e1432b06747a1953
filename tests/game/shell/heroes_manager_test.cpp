// The heroes manager: heroes and forms read from a rule file, enabling,
// the player made for a hero's form, switching heroes, the shape-shifter's
// morphs and the state kept in a saved game.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "../world/world_fixture.h"
#include "CCharacter.h"
#include "DemoContent.h"
#include "ControlMgr.h"
#include "Exception.h"
#include "HeroesManager.h"
#include "IOArchive.h"
#include "Inventory.h"
#include "OM_Types.h"
#include "Patterns.h"
#include "PowerUp.h"
#include "Section.h"
#include "Stat.h"

namespace {

// One hero as WriteHeroesFile lays it out: a section called key that holds the name, the default
// form and a Forms subsection. The key still matters when two heroes share a name, because the
// later key wins.
struct HeroEntry {
  std::string key;  // under "HeroesList"; carries nothing
  std::string name;
  std::string defForm;
  std::vector<std::string> forms;
};

// Heroes.desc written by the game's archive writer; `extra` adds to the list.
template <class Extra>
void WriteHeroesFile(const std::string& path, const std::vector<HeroEntry>& heroes, Extra extra) {
  TextFileIOArchive archive(path);
  Section* list = archive.root->AddSection("HeroesList");
  for (const HeroEntry& h : heroes) {
    Section* hero = list->AddSection(h.key);
    hero->AddString("HeroName", h.name);
    hero->AddString("DefForm", h.defForm);
    Section* forms = hero->AddSection("Forms");
    int i = 0;
    // The keys run k0, k7, k14, so a reader that counted k0, k1, k2 would miss forms. The form's
    // name is the value, not the key.
    for (const std::string& f : h.forms) forms->AddString("k" + std::to_string(i++ * 7), f);
  }
  // Runs after the heroes are added and before the write, so the callback can reach into their
  // sections and its changes still get into the file.
  extra(*list);
  archive.Write();
}
void WriteHeroesFile(const std::string& path, const std::vector<HeroEntry>& heroes) {
  WriteHeroesFile(path, heroes, [](Section&) {});
}

// A row of the pattern table that SetUp turns into a hero pattern under the same name.
struct FormPattern {
  std::string name;
  std::int32_t hitPoints;  // base; current at full
  std::int32_t mana;
  bool inventory;
  bool box;
  double startSpin;
};

// The first two heroes share their name with their only form. The third does not, so mixing up a
// hero's name with a form's name shows up there.
const std::vector<HeroEntry> kHeroes = {
    {"0", "Prince", "Prince", {"Prince"}},
    {"1", "Warrior", "Warrior", {"Warrior"}},
    {"2", "ShapeShifter", "Man", {"Man", "Wolf", "Ghost"}},
};
// "Ghost" has a pattern but no engine type: it cannot be made.
const FormPattern kForms[] = {
    {"Prince", 100, 40, true, true, 90.0},
    {"Warrior", 150, 0, true, true, 0.0},
    {"Man", 100, 40, true, true, 0.0},
    {"Wolf", 250, 80, true, false, 0.0},
    {"Ghost", 10, 10, true, true, 0.0},
};

// Each test starts with the patterns and Heroes.desc loaded, no hero enabled and no player made.
class Heroes : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    Section root;
    root.AddString("Format", "ITEMS_P");
    Section* items = root.AddSection("ItemsPatterns");
    for (const FormPattern& f : kForms) {
      gb::Hero hero;
      hero.TypeItemId = f.name;
      hero.Components.insert(f.name);
      hero.BaseWeapon.reset();
      hero.UseBBox = f.box;
      // Every form gets the same extents, the wolf too, so UseBBox alone decides whether a player
      // has a box.
      hero.MinX = hero.MinY = hero.MinZ = -1;
      hero.MaxX = hero.MaxY = hero.MaxZ = 1;
      hero.StartSpinRot = f.startSpin;
      SetStat(&hero, "HITPOINTS", f.hitPoints, f.hitPoints);
      SetStat(&hero, "MANA", f.mana, f.mana);
      if (f.inventory) hero.Inventory = std::make_unique<gb::Inventory>(8, 8, &hero);
      Section* s = items->AddSection(f.name);
      s->AddInt("ItemClass", gb::ItemClassHero);
      hero.Save(s);
      if (f.name != "Ghost") Type(f.name);
    }
    // The bottles get patterns but no engine type, as the tests only ever hold them in an
    // inventory.
    for (const char* bottle : {"HEALTH_BOTTLE", "MANA_BOTTLE", "ELIXIR"}) {
      gb::PowerUp p;
      p.TypeItemId = bottle;
      Section* s = items->AddSection(bottle);
      s->AddInt("ItemClass", gb::ItemClassPowerUp);
      p.Save(s);
    }
    patterns_.Load(&root);
    router.SetItemPatterns(&patterns_);
    WriteHeroesFile("Heroes.desc", kHeroes);
    heroes.Load("Heroes.desc", false);
  }

  // The current value comes before the base value. A stat already stored under the name is
  // replaced.
  static void SetStat(gb::BackendItem* item, const char* name, std::int32_t cur, std::int32_t base) {
    auto stat = std::make_unique<gb::Stat>(name);
    stat->BaseValue = base;
    stat->CurValue = cur;
    item->Stats[name] = std::move(stat);
  }
  // Null while there is no player. Bottles and Give use the result unchecked, so call them only
  // once a player with an inventory exists.
  gb::BackendItem* PlayerItem() const { return router.GetPlayer() ? router.GetPlayer()->Item : nullptr; }
  // Reads the form from the engine entity, not from the manager's CurForm, so the tests can check
  // one against the other. Without a player it is empty, and a comparison fails instead of
  // crashing.
  std::string PlayerForm() const {
    const BridgeItem* p = router.GetPlayer();
    return p && p->GetFirstNode() ? p->GetFirstNode()->ObjectName : "";
  }
  int Bottles(const char* name) const { return PlayerItem()->Inventory->CountItems(name); }
  // A failed ASSERT_TRUE leaves only this helper; the calling test is marked as failed but runs
  // on.
  void Give(const char* name, int count) {
    for (int i = 0; i < count; ++i) ASSERT_TRUE(PlayerItem()->AddToInventory(patterns_.CreateItem(name)));
  }
  // Engine entities not marked for deletion.
  static int LiveEntities() {
    int n = 0;
    // A removed entity can stay linked with its flag set, so counting the whole list would report
    // bodies that are already on their way out.
    for (OM_Entity* e = Terrain_Globals.Entities; e; e = e->Next)
      if (!(e->Flags & OM_DELETE_PENDING)) ++n;
    return n;
  }

  gb::Patterns patterns_;
  HeroesManager heroes{&router};
};

TEST_F(Heroes, LoadTakesSectionHeroesAndTheirStringForms) {
  WriteHeroesFile("Other.desc",
                  {{"b", "Prince", "P1", {"P1", "P2"}}, {"a", "Prince", "Old", {"Old"}}, {"c", "", "", {}}},
                  [](Section& list) {
                    list.AddString("loose", "Warrior");  // not a section: no hero
                    list.GetSection("b")->GetSection("Forms")->AddInt("n", 5);
                    list.GetSection("b")->AddString("CurForm", "P2");
                  });
  heroes.Load("Other.desc", false);
  // Sections are taken as a, b, c although b was written first: a makes Prince with the form Old,
  // b replaces it with P1 and P2, and c counts as a hero with an empty name.
  ASSERT_EQ(heroes.Heroes().size(), 2u);
  const HeroDesc* prince = heroes.FindHero("Prince");
  ASSERT_NE(prince, nullptr);
  EXPECT_EQ(prince->DefForm, "P1") << "the later hero of the name, in key order";
  EXPECT_EQ(prince->Forms.size(), 2u) << "an integer entry is no form";
  EXPECT_NE(prince->FindForm("P2"), nullptr);
  EXPECT_EQ(prince->CurForm, "") << "never read from the file";
  // Covers two rules: the loose string made no hero, and the Warrior loaded by SetUp went when the
  // second file was loaded.
  EXPECT_FALSE(heroes.HasHero("Warrior"));
  EXPECT_EQ(heroes.FindHero(static_cast<const char*>(nullptr)), nullptr);
}

TEST_F(Heroes, LoadFailuresThrowWithTheirTexts) {
  // Caught by hand because the message is compared too. ADD_FAILURE covers a Load that returns
  // normally.
  try {
    heroes.Load("", false);
    ADD_FAILURE() << "no archive for an empty path";
  } catch (const EInvalidFileRead& e) {
    EXPECT_EQ(e.message, " doesn't exist!");
  }
  EXPECT_THROW(heroes.Load("Missing.desc", false), EInvalidFileRead);
  EXPECT_THROW(heroes.Load("Missing.desc", true), EInvalidFileRead);
  // Prince comes from SetUp, so Load must not drop the heroes it has before the new file has been
  // read.
  EXPECT_TRUE(heroes.HasHero("Prince")) << "a failed load loses nothing";
}

TEST_F(Heroes, EnablingListsTheEnabledInNameOrder) {
  heroes.EnableHero("Warrior", true);
  heroes.EnableHero("Prince", true);
  // Enabling an unknown name is ignored and must not create a hero.
  heroes.EnableHero("Nobody", true);
  std::list<std::string> names;
  heroes.GetEnabledHeroes(names);
  EXPECT_EQ(names, (std::list<std::string>{"Prince", "Warrior"}));
  EXPECT_FALSE(heroes.IsHeroEnabled("Nobody"));
  heroes.DisableAllHeroes();
  // The list belongs to the caller. Emptying it here keeps names from the first call from being
  // taken for enabled heroes.
  names.clear();
  heroes.GetEnabledHeroes(names);
  EXPECT_TRUE(names.empty());
  EXPECT_EQ(heroes.FindHeroByForm("Wolf"), heroes.FindHero("ShapeShifter"));
  EXPECT_EQ(heroes.FindForm("Wolf")->Name, "Wolf");
  EXPECT_EQ(heroes.FindForm("Nothing"), nullptr);
}

TEST_F(Heroes, ActivatingMakesThePlayerInTheDefaultForm) {
  // ActivateHero does not ask whether the hero is enabled; SwitchHero does.
  ASSERT_TRUE(heroes.ActivateHero("Prince"));
  EXPECT_EQ(heroes.FindHero("Prince")->CurForm, "Prince");
  BridgeItem* player = router.GetPlayer();
  ASSERT_NE(player, nullptr);
  EXPECT_EQ(PlayerForm(), "Prince");
  EXPECT_EQ(heroes.FindForm("Prince")->ItemID, player->GetId());
  const std::uint16_t flags = player->GetFirstNode()->Flags;
  // Masking all four bits checks at once that the body is visible and that the dynamic shadow is
  // the only shadow mode set.
  EXPECT_EQ(flags & (OM_HIDDEN | OM_SHADOW_NONE | OM_SHADOW_STATIC | OM_SHADOW_DYNAMIC), OM_SHADOW_DYNAMIC);
  ASSERT_NE(player->Control->GetPlayerController(), nullptr);
  EXPECT_EQ(player->Control->GetPlayerController()->StartSpinRotY, 90.0f);
}

TEST_F(Heroes, ActivationFailuresMakeNoPlayerAndLeaveNoBody) {
  struct Case {
    const char* what;
    const char* hero;
    const char* curForm;  // set before; null: untouched
  };
  // CurForm stays changed after a case, so each case uses a different hero to keep them
  // independent.
  const Case cases[] = {
      {"hero not loaded", "Nobody", nullptr},
      {"form the hero lacks", "Warrior", "Prince"},
      {"no engine type", "ShapeShifter", "Ghost"},
      {"an empty default form", "Prince", ""},
  };
  for (const Case& c : cases) {
    if (c.curForm) heroes.FindHero(c.hero)->CurForm = c.curForm;
    // An empty CurForm makes activation fall back to DefForm, so both must be empty for the hero
    // to have no form to take.
    if (c.curForm && !*c.curForm) heroes.FindHero(c.hero)->DefForm = "";
    const int before = LiveEntities();
    EXPECT_FALSE(heroes.ActivateHero(c.hero)) << c.what;
    EXPECT_EQ(router.GetPlayer(), nullptr) << c.what;
    EXPECT_EQ(LiveEntities(), before) << c.what;
  }
  // An engine type without a pattern: the body made goes again.
  Type("Stray");
  // The form is added to the hero directly, so activation gets past the check for a form the hero
  // lacks and fails only at the missing pattern.
  heroes.FindHero("Warrior")->Forms["Stray"] = std::make_unique<HeroForm>("Stray");
  heroes.FindHero("Warrior")->CurForm = "Stray";
  EXPECT_FALSE(heroes.ActivateHero("Warrior"));
  EXPECT_EQ(LiveEntities(), 0);
  EXPECT_FALSE(heroes.SwitchHero("Prince")) << "not enabled";
}

TEST_F(Heroes, SwitchingBackRestoresTheHeroAsItWasLeft) {
  heroes.EnableHero("Prince", true);
  heroes.EnableHero("Warrior", true);
  ASSERT_TRUE(heroes.SwitchHero("Prince"));
  PlayerItem()->GetStat("HITPOINTS")->CurValue = 44;
  Give("ELIXIR", 2);
  // Taken before the switch, because afterwards PlayerId names the Warrior.
  const std::uint32_t princeId = router.PlayerId;
  ASSERT_TRUE(heroes.SwitchHero("Warrior"));
  router.RemoveItem(princeId, true);  // as a level start frees the old player
  EXPECT_EQ(PlayerForm(), "Warrior");
  EXPECT_EQ(PlayerItem()->GetStatValue("HITPOINTS"), 150);
  // The first Prince item is freed by now, so the 44 hit points and two elixirs can only come from
  // the copy kept when the hero was left.
  ASSERT_TRUE(heroes.SwitchHero("Prince"));
  EXPECT_EQ(PlayerForm(), "Prince");
  EXPECT_EQ(PlayerItem()->GetStatValue("HITPOINTS"), 44);
  EXPECT_EQ(Bottles("ELIXIR"), 2);
  EXPECT_NE(PlayerItem(), heroes.FindForm("Prince")->BackendItemCopy.get()) << "a copy of the copy";
  EXPECT_NE(heroes.FindForm("Warrior")->BackendItemCopy, nullptr);
  // Resetting drops the kept copies, the item ids and the enabled flags, but the heroes and their
  // forms stay loaded.
  heroes.ResetHeroes();
  EXPECT_EQ(heroes.FindForm("Prince")->BackendItemCopy, nullptr);
  EXPECT_EQ(heroes.FindForm("Prince")->ItemID, 0u);
  EXPECT_FALSE(heroes.IsHeroEnabled("Prince"));
}

TEST_F(Heroes, MorphKeepsTheFillAndExactlyTheCountedBottles) {
  ASSERT_TRUE(heroes.ActivateHero("ShapeShifter"));
  Give("ELIXIR", 1);
  heroes.MorphPlayer("Wolf");
  ASSERT_EQ(PlayerForm(), "Wolf");
  Give("ELIXIR", 2);  // the wolf's own power-ups go at the next morph into it
  heroes.MorphPlayer("Man");
  ASSERT_EQ(PlayerForm(), "Man");
  // The two stats get different shares, a half and a quarter, so scaling one by the other's share
  // would fail below.
  PlayerItem()->GetStat("HITPOINTS")->CurValue = 50;
  PlayerItem()->GetStat("MANA")->CurValue = 10;
  Give("HEALTH_BOTTLE", 3);
  Give("MANA_BOTTLE", 1);
  heroes.MorphPlayer("Wolf");
  ASSERT_EQ(PlayerForm(), "Wolf");
  EXPECT_EQ(PlayerItem()->GetStatValue("HITPOINTS"), 125);  // 50 % of 250
  EXPECT_EQ(PlayerItem()->GetStatValue("MANA"), 20);        // 25 % of 80
  EXPECT_EQ(Bottles("HEALTH_BOTTLE"), 3);
  EXPECT_EQ(Bottles("MANA_BOTTLE"), 1);
  // One elixir went to the man and two to the wolf, and none is left: health and mana bottles are
  // carried over, other power-ups are not.
  EXPECT_EQ(Bottles("ELIXIR"), 0);
  EXPECT_EQ(router.GetPlayer()->BBox, nullptr) << "the wolf has no box";
  EXPECT_EQ(LiveEntities(), 1) << "the old player went";
  heroes.MorphPlayer("Man");
  // Carried bottles replace those the form was left with. Adding them to the man's earlier three
  // would give six.
  EXPECT_EQ(Bottles("HEALTH_BOTTLE"), 3);
}

TEST_F(Heroes, AFailedMorphLeavesThePlayerInItsForm) {
  ASSERT_TRUE(heroes.ActivateHero("ShapeShifter"));
  // Below the full 100, so a player rebuilt from the pattern after the failure would be noticed.
  PlayerItem()->GetStat("HITPOINTS")->CurValue = 70;
  struct Case {
    const char* what;
    const char* form;
  };
  // The first form could be made but belongs to another hero. The second belongs to the
  // shape-shifter but cannot be made, so CurForm must still read Man after that attempt.
  for (const Case& c : {Case{"a form the shape-shifter lacks", "Prince"}, Case{"a form with no engine type", "Ghost"}}) {
    heroes.MorphPlayer(c.form);
    EXPECT_EQ(PlayerForm(), "Man") << c.what;
    ASSERT_NE(PlayerItem(), nullptr) << c.what;
    EXPECT_EQ(PlayerItem()->GetStatValue("HITPOINTS"), 70) << c.what;
    EXPECT_EQ(heroes.FindHero("ShapeShifter")->CurForm, "Man") << c.what;
    EXPECT_EQ(LiveEntities(), 1) << c.what;
  }
  // Clearing the manager forgets the heroes but leaves the player standing.
  heroes.Clear();
  heroes.MorphPlayer("Wolf");  // no shape-shifter: nothing
  EXPECT_EQ(PlayerForm(), "Man");
}

TEST_F(Heroes, SavedStateBringsTheFormBackWithItsStats) {
  heroes.EnableHero("ShapeShifter", true);
  ASSERT_TRUE(heroes.ActivateHero("ShapeShifter"));
  heroes.MorphPlayer("Wolf");
  PlayerItem()->GetStat("HITPOINTS")->CurValue = 99;
  Section saved;
  // The 99 was set on the live player after the morph, so saving must take the player's present
  // item, not a copy made earlier.
  heroes.SaveState(&saved);
  Section* desc = saved.GetSection("HeroesDesc");
  ASSERT_NE(desc, nullptr);
  // This hero and the form Bat below are unknown to the rule file. LoadState must skip them, not
  // create them.
  desc->AddSection("Nobody")->AddString("CurForm", "X");
  Section* forms = desc->GetSection("ShapeShifter")->GetSection("Forms");
  forms->AddSection("Bat")->AddInt("ItemID", 7);
  // A saved copy of another class still comes back as a hero.
  gb::PowerUp stranger;
  stranger.TypeItemId = "Stranger";
  // The old copy goes first, so that the power-up is the only section of that name. Ghost has a
  // saved section although it was never played.
  forms->GetSection("Ghost")->RemoveKey("BackendItemCopy");
  stranger.Save(forms->GetSection("Ghost")->AddSection("BackendItemCopy"));

  router.Clear();
  router.SetItemPatterns(&patterns_);
  HeroesManager loaded(&router);
  // The rule file comes first: LoadState only fills in heroes and forms that are already loaded.
  loaded.Load("Heroes.desc", false);
  // Without this value CurForm would be empty anyway, and the check below could not tell whether
  // the saved blank was applied.
  loaded.FindHero("Prince")->CurForm = "Kept";
  loaded.LoadState(&saved);
  EXPECT_FALSE(loaded.HasHero("Nobody"));
  EXPECT_EQ(loaded.FindHero("ShapeShifter")->FindForm("Bat"), nullptr);
  EXPECT_EQ(loaded.FindHero("Prince")->CurForm, "") << "saved as never played";
  EXPECT_TRUE(loaded.IsHeroEnabled("ShapeShifter"));
  EXPECT_EQ(loaded.FindHero("ShapeShifter")->CurForm, "Wolf");
  ASSERT_NE(loaded.FindForm("Ghost")->BackendItemCopy, nullptr);
  EXPECT_EQ(loaded.FindForm("Ghost")->BackendItemCopy->ItemClass, gb::ItemClassHero);
  // Takes the restored CurForm instead of the default Man, and the saved copy instead of the
  // pattern with its 250 hit points.
  ASSERT_TRUE(loaded.ActivateHero("ShapeShifter"));
  EXPECT_EQ(PlayerForm(), "Wolf");
  EXPECT_EQ(PlayerItem()->GetStatValue("HITPOINTS"), 99);

  Section empty;
  loaded.LoadState(&empty);
  EXPECT_EQ(loaded.FindHero("ShapeShifter")->CurForm, "Wolf") << "no heroes saved: nothing changes";
}

// The demo's shape-shifter, its bodies and the potions as the game reads them.
class DemoHeroes : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    const char* demo = std::getenv("KX_DEMO_DATA");
    // KX_DEMO_DATA must name the demo's root folder. A fatal failure in SetUp keeps the test body
    // from running.
    ASSERT_NE(demo, nullptr);
    const std::string logic = std::string(demo) + "/Data/Logic/";
    // Both libraries go into the same patterns_, so the second Load must add to the first and not
    // replace it.
    for (const char* library : {demodata::kShifterPatternFile, demodata::kBottlePatternFile}) {
      TextFileIOArchive file(logic + library);
      file.Read();
      patterns_.Load(file.root.get());
    }
    router.SetItemPatterns(&patterns_);
    heroes.Load(logic + "Heroes.desc", false);
    for (const demodata::DemoForm& f : demodata::kShifterForms) Type(f.name);
  }
  gb::Patterns patterns_;
  HeroesManager heroes{&router};
};

TEST_F(DemoHeroes, TheShapeShifterMorphsIntoTheBeastWithItsBottles) {
  for (const char* name : demodata::kHeroNames) {
    ASSERT_NE(heroes.FindHero(name), nullptr) << name;
    EXPECT_EQ(heroes.FindHero(name)->DefForm, name);
  }
  // The order of kShifterForms matters: the first entry is the default form and also carries the
  // hero's name, the second is the beast.
  const demodata::DemoForm& shifter = demodata::kShifterForms[0];
  const demodata::DemoForm& beast = demodata::kShifterForms[1];
  EXPECT_EQ(heroes.FindHeroByForm(beast.name), heroes.FindHero(shifter.name));
  heroes.EnableHero(shifter.name, true);
  ASSERT_TRUE(heroes.SwitchHero(shifter.name));
  gb::BackendItem* item = router.GetPlayer()->Item;
  EXPECT_NE(router.GetPlayer()->BBox, nullptr);
  EXPECT_EQ(item->Inventory->CountItems("HEALTH_BOTTLE"), shifter.healthBottles);
  // Both halves are integer divisions, so the same share comes out exactly when the demo's hit
  // points are even.
  item->GetStat("HITPOINTS")->CurValue = shifter.hitPoints / 2;
  heroes.MorphPlayer(beast.name);
  ASSERT_NE(router.GetPlayer(), nullptr);
  EXPECT_EQ(router.GetPlayer()->GetFirstNode()->ObjectName, std::string(beast.name));
  // The morph makes a new player, so the item must be fetched again; the old pointer belongs to
  // the form that was left.
  item = router.GetPlayer()->Item;
  EXPECT_EQ(item->GetStatValue("HITPOINTS"), beast.hitPoints / 2);
  // Mana was never lowered, and a full stat stays full at the new form's own maximum.
  EXPECT_EQ(item->GetStatValue("MANA"), beast.mana);
  EXPECT_EQ(item->Inventory->CountItems("HEALTH_BOTTLE"), shifter.healthBottles);
  EXPECT_EQ(item->Inventory->CountItems("MANA_BOTTLE"), shifter.manaBottles);
  auto* potion = dynamic_cast<const gb::PowerUp*>(patterns_.FindItemPattern("MANA_BOTTLE"));
  ASSERT_NE(potion, nullptr);
  EXPECT_EQ(potion->GetStatValue("MANA"), demodata::kBottles[1].amount);
}

}  // namespace
