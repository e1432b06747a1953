// Level start, level change and end of game on the demo data: the hero at
// the level's start in the level's lights, the default light, a library that
// cannot be read, the hero choice and the closing movie after the last level.
#include <dinput.h>

#include <algorithm>
#include <cstdint>
#include <list>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/allocator_interface.h>
#else
#include <malloc.h>
#endif

#include "BridgeItem.h"
#include "CFader.h"
#include "DemoContent.h"
#include "IOArchive.h"
#include "LightsWriter.h"
#include "MainMenu.h"
#include "MenuWinMgr.h"
#include "OM_ObjectManager.h"
#include "TW_Engine.h"
#include "Window.h"
#include "game_fixture.h"

namespace {

size_t AllocatedBytes() {
#if defined(__SANITIZE_ADDRESS__)
  return __sanitizer_get_current_allocated_bytes();
#else
  return mallinfo2().uordblks;
#endif
}

class LevelStartTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    StartGame();
  }
  gb::LevelInfo& Meadow() { return *game->backend.Levels.GetLevel(0); }
  bool Start(bool levelChange = false) { return game->StartLevel(0, levelChange, &frameTime); }
  bool SaveEnabled() const { return game->mainMenu->FindChild("btnSave")->IsEnabled(); }
  bool WindowOpen(const std::string& name) const {
    const auto& open = game->winMgr->GetOpenStack();
    return std::any_of(open.begin(), open.end(), [&](const Window* w) { return w->GetName() == name; });
  }
};

// What a loaded level holds, to compare level changes by.
struct LevelState {
  int lights, allocatedLights;
  size_t objects, libraries, patternLibraries;
  bool operator==(const LevelState&) const = default;
};

TEST_F(LevelStartTest, ANewGamePlaysMeadowWithTheHeroAtItsStartAndLevelChangesKeepEverythingSteady) {
  ASSERT_TRUE(Start());
  EXPECT_TRUE(game->inGame);
  EXPECT_FALSE(game->winMgr->IsShown());
  EXPECT_TRUE(SaveEnabled());
  EXPECT_EQ(game->currentLevel, 0);

  BridgeItem* player = Router.GetPlayer();
  ASSERT_NE(player, nullptr);
  EXPECT_EQ(player->TypeName, demodata::kHeroForms[0].name);
  ASSERT_NE(player->GetFirstNode(), nullptr);
  EXPECT_FLOAT_EQ(player->GetFirstNode()->Pos[0], static_cast<float>(demodata::kStartPos[0]));
  EXPECT_FLOAT_EQ(player->GetFirstNode()->Pos[2], static_cast<float>(demodata::kStartPos[2]));
  EXPECT_NE(game->backend.Patterns.FindItemPattern(demodata::kCreatures[0].name), nullptr);

  // The level's light file, as the engine holds it: type - 1, colours / 256.
  const auto& lights = demodata::MeadowLights();
  ASSERT_EQ(EngineLights.NumUsed, static_cast<int>(lights.size()));
  for (size_t i = 0; i < lights.size(); ++i) {
    const KX_Light& l = EngineLights.LightArray[i];
    EXPECT_EQ(l.Type, lights[i].type - 1) << i;
    EXPECT_FLOAT_EQ(l.LightColor[1], lights[i].green / 256.0f) << i;
    EXPECT_FLOAT_EQ(l.Position[2], lights[i].z) << i;
  }

  // Level changes free what the level made and make it again: lights, game
  // objects, libraries and memory stay as they were after the first change.
  const auto state = [this] {
    return LevelState{EngineLights.NumUsed, EngineLights.NumAllocated, Router.GetItems().size(),
                      game->loadedLibraries.size(), game->backend.Patterns.Libraries().size()};
  };
  ASSERT_TRUE(Start(true));
  const LevelState first = state();
  const size_t bytes = AllocatedBytes();
  constexpr int kChanges = 10;
  for (int i = 0; i < kChanges; ++i) {
    ASSERT_TRUE(Start(true)) << i;
    EXPECT_EQ(state(), first) << i;
  }
  // Allocators keep a little slack; a level left behind would be megabytes.
  EXPECT_LT(AllocatedBytes(), bytes + 256 * 1024) << "grew from " << bytes;
}

TEST_F(LevelStartTest, WithoutALightFileOrMeshTheLevelHasOneWhiteLight) {
  Meadow().LGTPath.clear();
  Meadow().NaviMeshPath.clear();
  ASSERT_TRUE(Start());
  EXPECT_EQ(Router.GetNaviMesh(), nullptr);
  ASSERT_EQ(EngineLights.NumUsed, 1);
  const KX_Light& l = EngineLights.LightArray[0];
  EXPECT_EQ(l.On, 1);
  for (float c : l.LightColor) EXPECT_EQ(c, 1.0f);
}

// A library that cannot be read ends the start in the main menu with every
// library, light and game object freed; the next start plays.
TEST_F(LevelStartTest, ALibraryThatCannotBeReadReturnsToTheMenuWithNothingLeft) {
  {
    // A good pattern, then one of an item class that does not exist: the
    // library is registered before its reader throws.
    TextFileIOArchive bad((dir_ / "Data" / "Logic" / "Bad.pat").string());
    bad.root->AddString("Format", "ITEMS_P");
    Section* list = bad.root->AddSection("ItemsPatterns");
    list->AddSection("A")->AddInt("ItemClass", 0);
    list->AddSection("B")->AddInt("ItemClass", 9);
    bad.Write();
  }
  const std::list<std::string> good = Meadow().BackendLibs;
  struct Case {
    const char* what;
    std::string library;
  };
  const Case cases[] = {
      {"missing", "Data\\Logic\\Missing.pat"},
      {"an unknown item class", "Data\\Logic\\Bad.pat"},
      {"a name longer than the path buffer", std::string(300, 'x') + ".pat"},
  };
  for (const Case& c : cases) {
    Meadow().BackendLibs = good;
    Meadow().BackendLibs.push_back(c.library);
    EXPECT_FALSE(Start()) << c.what;
    EXPECT_TRUE(game->winMgr->IsShown()) << c.what;
    EXPECT_FALSE(game->inGame) << c.what;
    EXPECT_FALSE(SaveEnabled()) << c.what;
    EXPECT_TRUE(game->levelFreed) << c.what;
    EXPECT_TRUE(game->loadedLibraries.empty()) << c.what;
    EXPECT_TRUE(game->backend.Patterns.Libraries().empty()) << c.what;
    EXPECT_EQ(game->backend.Patterns.FindItemPattern("A"), nullptr) << c.what;
    EXPECT_EQ(EngineLights.NumUsed, 0) << c.what;
    EXPECT_TRUE(Router.GetItems().empty()) << c.what;
  }
  Meadow().BackendLibs = good;
  EXPECT_TRUE(Start());
  EXPECT_NE(Router.GetPlayer(), nullptr);
}

// Two enabled heroes open the choice (on a level change too), one does not.
TEST_F(LevelStartTest, TheHeroChoiceOpensForTwoEnabledHeroesOnly) {
  int choiceFrames = 0;
  kxp::frametest::SetFrameHook([&](IDirect3DDevice8*, uint64_t, const std::vector<float>&) {
    if (choiceFrames == 3 || !WindowOpen(ChooseCharWinName)) return;
    // A person confirms the first hero after a few pictures.
    if (++choiceFrames == 3) {
      game->chosenHeroClass = 0;
      game->winMgr->SetShown(false);
    }
  });
  struct Case {
    std::list<std::string> heroes;
    bool levelChange;
    int choiceFrames;
  };
  const Case cases[] = {
      {{demodata::kHeroNames[0]}, false, 0},
      {{demodata::kHeroNames[0], demodata::kHeroNames[1]}, false, 3},
      {{demodata::kHeroNames[0], demodata::kHeroNames[1]}, true, 3},
  };
  for (const Case& c : cases) {
    choiceFrames = 0;
    Meadow().EnabledChars = c.heroes;
    ASSERT_TRUE(Start(c.levelChange)) << c.heroes.size();
    EXPECT_EQ(choiceFrames, c.choiceFrames) << c.heroes.size() << " " << c.levelChange;
    ASSERT_NE(Router.GetPlayer(), nullptr);
    EXPECT_EQ(Router.GetPlayer()->TypeName, HeroClassNames[0]);
    EXPECT_FALSE(game->winMgr->IsShown());
  }
}

TEST_F(LevelStartTest, TheLastLevelsEndPlaysTheClosingMovieAndLeavesSaveDisabled) {
  ASSERT_TRUE(Start());
  Watch(100, 100);
  Router.LevelEnded = true;
  for (int i = 0; i < 120 && (game->inGame || game->fader); ++i) Turn();
  EXPECT_FALSE(game->inGame);
  EXPECT_EQ(game->fader, nullptr);
  EXPECT_TRUE(game->winMgr->IsShown());
  EXPECT_TRUE(WindowOpen(MainMenuName));
  EXPECT_FALSE(SaveEnabled());
  EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](const SeenFrame& f) {
    return ColourNear(f.pixel, demodata::kClosingColours[0], 1);
  })) << "the closing movie";
}

}  // namespace
