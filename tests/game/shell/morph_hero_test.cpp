// The game manager's morph of the shape-shifter on the demo level: the new
// form stands on the ground the old one stood on, with or without boxes,
// facing the same way; an unknown form changes nothing; a game saved in the
// second form loads back in it.
#include <filesystem>
#include <memory>
#include <string>

#include "BoundingBox.h"
#include "BridgeItem.h"
#include "DemoContent.h"
#include "GameMath.h"
#include "HeroesManager.h"
#include "IOArchive.h"
#include "Inventory.h"
#include "Message.h"
#include "OM_Types.h"
#include "game_fixture.h"

namespace {

// The prince's body and the demo shape-shifter's beast, both types of the
// level's packages, as the two forms of the shape-shifter.
const char* const kManForm = demodata::kHeroForms[0].name;
const char* const kBeastForm = demodata::kShifterForms[1].name;

class MorphHeroTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    {
      TextFileIOArchive heroes((dir_ / "Data" / "Logic" / "Heroes.desc").string());
      Section* hero = heroes.root->AddSection("HeroesList")->AddSection("0");
      hero->AddString("HeroName", HeroesManager::ShapeShifterName);
      hero->AddString("DefForm", kManForm);
      Section* forms = hero->AddSection("Forms");
      forms->AddString("0", kManForm);
      forms->AddString("1", kBeastForm);
      heroes.Write();
    }
    SetWindowSize(320, 240);  // no picture looked at
    StartGame();
    PressSpaceThroughDialogs();
    gb::LevelInfo& meadow = *game->backend.Levels.GetLevel(0);
    for (const char* library : {demodata::kShifterPatternFile, demodata::kBottlePatternFile})
      meadow.BackendLibs.push_back(std::string("Data\\Logic\\") + library);
    meadow.EnabledChars = {HeroesManager::ShapeShifterName};
    ASSERT_TRUE(game->StartLevel(0, false, &frameTime));
  }

  // The form's next body from its pattern, with or without a box.
  void NextBody(const char* form, bool box) {
    std::unique_ptr<gb::BackendItem> copy(game->backend.Patterns.CreateItem(form));
    ASSERT_NE(copy, nullptr);
    copy->UseBBox = box;
    game->heroes.FindForm(form)->BackendItemCopy = std::move(copy);
  }
  static void Send(BridgeItem* item, std::int32_t code, double x, double y, double z) {
    Router.PostMessage(code, "", item->GetId(), "", item->GetId(), "", new VectorMsgData(x, y, z), true, 0);
  }
  // The lowest point of the body: its box's bottom, or its node without one.
  static float Bottom(const BridgeItem* player) {
    float at[3];
    GetEntityPosition(player->GetFirstNode(), at);
    if (!player->BBox) return at[1];
    float minX, minY, minZ, maxX, maxY, maxZ;
    player->BBox->GetMinMax(minX, minY, minZ, maxX, maxY, maxZ);
    return minY;
  }
};

TEST_F(MorphHeroTest, TheNewFormStandsWhereTheOldStoodWithOrWithoutBoxes) {
  struct Case {
    bool manBox, beastBox;
  };
  const Case cases[] = {{true, true}, {false, true}, {true, false}, {false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "boxes: man " << c.manBox << ", beast " << c.beastBox);
    if (Router.GetPlayer()->GetFirstNode()->ObjectName != std::string(kManForm)) {
      NextBody(kManForm, true);
      game->MorphHero(kManForm);
    }
    BridgeItem* man = Router.GetPlayer();
    ASSERT_EQ(man->GetFirstNode()->ObjectName, std::string(kManForm));
    if (!c.manBox) {
      man->Item->UseBBox = false;
      man->DeleteBoundingBox();
    }
    Send(man, MSG_TELEPORT, 2100.0, 300.0, 1300.0);
    Send(man, MSG_ROTATE_ABSOLUTE, 0.0, 135.0, 0.0);
    ASSERT_EQ(man->GetFirstNode()->Pos[1], 300.0f);
    const float bottom = Bottom(man);

    NextBody(kBeastForm, c.beastBox);
    game->MorphHero(kBeastForm);
    BridgeItem* beast = Router.GetPlayer();
    ASSERT_NE(beast, nullptr);
    ASSERT_EQ(beast->GetFirstNode()->ObjectName, std::string(kBeastForm));
    EXPECT_EQ(beast->BBox != nullptr, c.beastBox);
    const float* at = beast->GetFirstNode()->Pos;
    EXPECT_FLOAT_EQ(at[0], 2100.0f);
    EXPECT_FLOAT_EQ(at[2], 1300.0f);
    EXPECT_NEAR(Bottom(beast), bottom, 1e-3);
    EXPECT_NEAR(GetEntityRotY(beast->GetFirstNode()), 135.0, 1e-3);
  }
}

TEST_F(MorphHeroTest, AnUnknownFormChangesNothing) {
  BridgeItem* player = Router.GetPlayer();
  Send(player, MSG_TELEPORT, 2100.0, 300.0, 1300.0);
  game->MorphHero("Dragon");
  ASSERT_EQ(Router.GetPlayer(), player);
  EXPECT_EQ(player->GetFirstNode()->Pos[1], 300.0f);
  EXPECT_EQ(player->GetFirstNode()->ObjectName, std::string(kManForm));
}

// Saved as the beast at half its hit points with the bottles the man
// carried, then played on as the man: the load gives back the beast, its
// fill and its bottles, and the man's body as it was left at the morph.
TEST_F(MorphHeroTest, AGameSavedInTheSecondFormLoadsBackInIt) {
  const demodata::DemoForm& man = demodata::kHeroForms[0];
  const demodata::DemoForm& beast = demodata::kShifterForms[1];
  constexpr int kHealthBottles = 2, kManaBottles = 1;
  BridgeItem* player = Router.GetPlayer();
  ASSERT_EQ(player->GetFirstNode()->ObjectName, std::string(kManForm));
  player->Item->GetStat("HITPOINTS")->CurValue = man.hitPoints / 2;
  const auto give = [&](const char* name, int count) {
    for (int i = 0; i < count; ++i)
      ASSERT_TRUE(player->Item->AddToInventory(game->backend.Patterns.CreateItem(name))) << name;
  };
  give(HeroesManager::HealthBottleName, kHealthBottles);
  give(HeroesManager::ManaBottleName, kManaBottles);
  game->MorphHero(kBeastForm);
  const auto expectBeast = [&](const char* when) {
    SCOPED_TRACE(when);
    BridgeItem* now = Router.GetPlayer();
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(now->GetFirstNode()->ObjectName, std::string(kBeastForm));
    EXPECT_EQ(game->heroes.FindHero(HeroesManager::ShapeShifterName)->CurForm, kBeastForm);
    const gb::BackendItem* item = now->Item;
    EXPECT_EQ(item->GetStatValue("HITPOINTS"), beast.hitPoints / 2);
    ASSERT_NE(item->Inventory, nullptr);
    EXPECT_EQ(item->Inventory->CountItems(HeroesManager::HealthBottleName), kHealthBottles);
    EXPECT_EQ(item->Inventory->CountItems(HeroesManager::ManaBottleName), kManaBottles);
    const gb::BackendItem* body = game->heroes.FindForm(kManForm)->BackendItemCopy.get();
    ASSERT_NE(body, nullptr) << "the man's body kept";
    EXPECT_EQ(body->GetStatValue("HITPOINTS"), man.hitPoints / 2);
  };
  expectBeast("morphed");
  ASSERT_TRUE(game->SaveGame(3));

  Turn();
  game->MorphHero(kManForm);
  Router.GetPlayer()->Item->GetStat("HITPOINTS")->CurValue = 1;
  Turn();

  ASSERT_TRUE(game->LoadGame(3, &frameTime));
  expectBeast("loaded");
  // Back in the man's form, the fill and the bottles go with him as after
  // any morph.
  game->MorphHero(kManForm);
  player = Router.GetPlayer();
  ASSERT_EQ(player->GetFirstNode()->ObjectName, std::string(kManForm));
  EXPECT_EQ(player->Item->GetStatValue("HITPOINTS"), man.hitPoints / 2);
  EXPECT_EQ(player->Item->Inventory->CountItems(HeroesManager::HealthBottleName), kHealthBottles);
}

}  // namespace
