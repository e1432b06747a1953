// The demo's level things and the first hero's weapons against the level's
// own crates package, in the started game: every object type they name is
// one the package describes, a crate placed in the world becomes the crate's
// game object, and a hero given the demo's weapons holds the last of them,
// shown by that weapon's type.
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "AnimSystem.h"
#include "BridgeItem.h"
#include "DemoContent.h"
#include "DemoItems.h"
#include "GameHUD.h"
#include "ImageList.h"
#include "Hero.h"
#include "IOArchive.h"
#include "Inventory.h"
#include "KXLIB.h"
#include "KX_Init.h"
#include "OM_ObjectManager.h"
#include "Patterns.h"
#include "Section.h"
#include "TW_Engine.h"
#include "TW_Package.h"
#include "game_fixture.h"

namespace {

class DemoThings : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    StartGame();
    // Packages load from the current folder, as the level load enters the
    // game's package folder.
    KX_GoStartPath();
    ASSERT_EQ(chdir(Terrain_Globals.PackageFolder), 0);
    TW_LoadPackage("crates.lib");
    KX_GoStartPath();
  }
  void TearDown() override {
    Router.Clear();
    KXLIB_CloseLibrary();
    while (Terrain_Globals.Entities) OM_DeleteEntity(0, &Terrain_Globals.Entities);
    while (Terrain_Globals.Objects) OM_DeleteObject(0, &Terrain_Globals.Objects);
    GameTest::TearDown();
  }

  static OM_Object* Type(const std::string& name) { return OM_FindObjectName(name.c_str(), Terrain_Globals.Objects); }
  static OM_Entity* Place(OM_Object* type) {
    const float at[3] = {100, 0, 100};
    return OM_AddInstance(type, at);
  }
};

TEST_F(DemoThings, TheThingsAreGameObjectsOfTheLevelsTypes) {
  TextFileIOArchive file((dir_ / "Data" / "Logic" / demodata::kObjectPatternFile).string());
  file.Read();
  gb::Patterns patterns;
  patterns.Load(file.root.get());
  Router.SetItemPatterns(&patterns);
  for (const char* name : demodata::kThings) {
    SCOPED_TRACE(name);
    const gb::BackendItem* pattern = patterns.FindItemPattern(name);
    ASSERT_NE(pattern, nullptr);
    ASSERT_FALSE(pattern->Components.empty());
    for (const std::string& component : pattern->Components) EXPECT_NE(Type(component), nullptr) << component;
    OM_Entity* entity = Place(Type(*pattern->Components.begin()));
    BridgeItem* object = Router.CreateItemForObject(entity);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->Item->TypeItemId, name);
    EXPECT_EQ(object->GetFirstNode(), entity);
  }
}

TEST_F(DemoThings, TheHeroHoldsTheLastOfItsWeaponsShownByItsType) {
  Section pattern;
  pattern.AddSection("Item")->AddString("TypeItemId", "Prince");
  pattern.AddBool("Enabled", true);
  demodata::AddHeroWeapons(pattern);
  auto* hero = new gb::Hero;
  hero->Load(&pattern);
  std::vector<std::string> list = {demodata::kBareHands};
  for (const demodata::DemoWeapon& w : demodata::kHeroWeapons) list.push_back(w.name);
  EXPECT_EQ(hero->WeaponsList, list);

  OM_Object* body = OM_AppendObject(&Terrain_Globals.Objects);
  std::snprintf(body->Name, sizeof body->Name, "Prince");
  auto* object = new BridgeItem(&Router);
  object->Init(hero, {Place(body)});
  // The base attack's child has no type to show; each weapon's child shows
  // the package's type of the weapon's name, the last one alone.
  ASSERT_EQ(object->Children.size(), list.size());
  const std::string held = list.back();
  EXPECT_EQ(hero->CurrentWeaponId, held);
  for (size_t i = 1; i < list.size(); ++i) {
    SCOPED_TRACE(list[i]);
    BridgeItem* child = Router.FindItem(object->Children[i]);
    ASSERT_NE(child, nullptr);
    OM_Entity* node = child->GetFirstNode();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->Object, Type(list[i]));
    EXPECT_EQ((node->Flags & OM_HIDDEN) == 0, list[i] == held);
  }
}

}  // namespace

namespace {

// Meadow as a new game starts it: its crates and bottles become game objects
// and nothing else of the level does (a hero form named like a level type
// would make that type's entities heroes); the hero holds the last weapon of
// its list; the shape-shifter, the level's other hero, plays and morphs
// with its sword and bottles.
class MeadowContent : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    SetWindowSize(320, 240);  // no picture looked at
    StartGame();
    PressSpaceThroughDialogs();
  }
  // The names of the game objects that are no player's weapons, sorted.
  std::vector<std::string> LevelObjects() const {
    std::vector<std::string> names;
    const BridgeItem* player = Router.GetPlayer();
    for (const auto& [id, object] : Router.GetItems()) {
      if (object == player) continue;
      if (player && std::find(player->Children.begin(), player->Children.end(), id) != player->Children.end()) continue;
      names.push_back(object->Item->TypeItemId);
    }
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(MeadowContent, ThingsBottlesAndHeroesWithTheirWeapons) {
  ASSERT_TRUE(game->StartLevel(0, false, &frameTime));
  std::vector<std::string> expected = {"Crate", "Crate", "Crate"};
  for (const demodata::DemoBottle& b : demodata::kBottles) expected.push_back(b.name);
  for (const demodata::DemoHotArea& a : demodata::kHotAreas) expected.push_back(a.name);
  // The creatures, each with its weapon's and its bare hands' children.
  for (const demodata::DemoCreature& c : demodata::kCreatures) expected.insert(expected.end(), {c.name, c.weapon.name, gb::DefaultWeaponName});
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(LevelObjects(), expected);

  const demodata::DemoForm& prince = demodata::kHeroForms[0];
  auto* hero = dynamic_cast<gb::Hero*>(Router.GetPlayer()->Item);
  ASSERT_NE(hero, nullptr);
  EXPECT_EQ(hero->TypeItemId, prince.name);
  EXPECT_EQ(hero->CurrentWeaponId, prince.weapons[prince.weaponCount - 1].name);
  EXPECT_EQ(Router.GetPlayer()->Children.size(), size_t(prince.weaponCount + 1)) << "the base attack's child too";
  // The HUD has an icon for the base attack and one for each weapon, and
  // shows the held one's.
  const ImageList& icons = game->hud->GetWeaponIcons();
  EXPECT_EQ(icons.Count(), prince.weaponCount + 1);
  EXPECT_EQ(icons.GetCurrentIndex(), hero->GetCurrentWeaponIndex());
  EXPECT_EQ(icons.GetCurrentIndex(), prince.weaponCount);

  const demodata::DemoForm& shifter = demodata::kShifterForms[0];
  const demodata::DemoForm& beast = demodata::kShifterForms[1];
  game->heroes.EnableHero(shifter.name, true);
  ASSERT_TRUE(game->heroes.SwitchHero(shifter.name));
  hero = dynamic_cast<gb::Hero*>(Router.GetPlayer()->Item);
  ASSERT_NE(hero, nullptr);
  EXPECT_EQ(hero->CurrentWeaponId, shifter.weapons[0].name);
  game->heroes.MorphPlayer(beast.name);
  ASSERT_NE(Router.GetPlayer(), nullptr);
  ASSERT_NE(Router.GetPlayer()->GetFirstNode(), nullptr);
  EXPECT_EQ(Router.GetPlayer()->GetFirstNode()->ObjectName, std::string(beast.name));
  EXPECT_NE(Router.GetPlayer()->GetFirstNode()->Character, nullptr) << "the form wears a loaded body";
  EXPECT_EQ(Router.GetPlayer()->Item->Inventory->CountItems("HEALTH_BOTTLE"), shifter.healthBottles);
}

}  // namespace
