// The game manager's morph of the shape-shifter on the demo level: the new
// form stands on the ground the old one stood on, with or without boxes,
// facing the same way; an unknown form changes nothing.
#include <filesystem>
#include <memory>
#include <string>

#include "BoundingBox.h"
#include "BridgeItem.h"
#include "DemoContent.h"
#include "GameMath.h"
#include "HeroesManager.h"
#include "IOArchive.h"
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

}  // namespace
