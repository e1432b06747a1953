// Level start, level change and end of game on the demo data: the hero at
// the level's start in the level's lights, the default light, a library that
// cannot be read, the hero choice, the story's pre-level dialog and the
// level's own story and scenes, the way into the hall and the closing movie
// after its exit.
#include <dinput.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <list>
#include <string>
#include <vector>

#include "ArtColours.h"
#include "BackendItem.h"
#include "BridgeItem.h"
#include "CCharacter.h"
#include "CFader.h"
#include "CameraCtrl.h"
#include "ControlMgr.h"
#include "DemoContent.h"
#include "DemoStory.h"
#include "Exception.h"
#include "GameMath.h"
#include "IOArchive.h"
#include "LightsWriter.h"
#include "MainMenu.h"
#include "MenuWinMgr.h"
#include "NaviMesh.h"
#include "KX_Terrain.h"
#include "OM_ObjectManager.h"
#include "TW_Engine.h"
#include "TW_LevelInfo.h"
#include "Window.h"
#include "game_fixture.h"
#include "heap_count.h"
#include "file_text.h"
#include "kxp/paths.h"
#include "kxp/playsound_test.h"
#include "long_folder.h"

namespace {

class LevelStartTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    BeforeGame();
    StartGame();
    PressSpaceThroughDialogs();
  }
  // Most level starts look at no picture: a small window keeps the drawing
  // of their pre-level dialogs (a hundred pictures each) quick.
  virtual void BeforeGame() { SetWindowSize(320, 240); }
  // A point of the design screen (800 x 600) on the render target.
  POINT OnTarget(float x, float y) const {
    float target[2];
    GetRenderTargetSize(KX_Globals.Device, target);
    return POINT{LONG(x * target[0] / DesignScreenWidth), LONG(y * target[1] / DesignScreenHeight)};
  }
  gb::LevelInfo& Meadow() { return *game->backend.Levels.GetLevel(0); }
  bool Start(bool levelChange = false) { return game->StartLevel(0, levelChange, &frameTime); }
  bool SaveEnabled() const { return game->mainMenu->FindChild("btnSave")->IsEnabled(); }
  bool WindowOpen(const std::string& name) const {
    const auto& open = game->winMgr->GetOpenStack();
    return std::any_of(open.begin(), open.end(), [&](const Window* w) { return w->GetName() == name; });
  }
};

using LevelChangesTest = LevelStartTest;

// What a loaded level holds, to compare level changes by.
struct LevelState {
  int lights, allocatedLights;
  size_t objects, libraries, patternLibraries;
  bool operator==(const LevelState&) const = default;
};

TEST_F(LevelChangesTest, ANewGamePlaysMeadowWithTheHeroAtItsStartAndLevelChangesKeepEverythingSteady) {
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
  // Counted from the first change on: what the first start sets up once
  // (the driver's state, the libraries it opens) has settled by then.
  ASSERT_TRUE(Start(true));
  const LevelState first = state();
  // The heap as the game holds it: the blocks handed out by the C library
  // (the engine's allocator and C++'s new take theirs from it too) and not
  // yet given back, with the sizes their callers asked for, counted at each
  // call from whichever thread. What the C library's own books say would
  // not do: they take the blocks its per-thread caches keep after a free
  // for blocks in use, so they move with which thread freed last.
  const kxtest::HeapCount heap = kxtest::LiveHeap();
  constexpr int kChanges = 50;
  for (int i = 0; i < kChanges; ++i) {
    // The sound hook of the tests keeps each change's click of the hero
    // choice; the game itself keeps none.
    kxp::ClearSoundsPlayed();
    ASSERT_TRUE(Start(true)) << i;
    EXPECT_EQ(state(), first) << i;
  }
  // Flat from change to change but for a few blocks made once: a block left
  // behind every other change fails the count of blocks, whatever its size,
  // and a kept list that grows by 41 bytes a change fails the bytes.
  const kxtest::HeapCount last = kxtest::LiveHeap();
  EXPECT_LT(last.blocks - heap.blocks, kChanges / 2) << "blocks, from " << heap.blocks;
  EXPECT_LT(last.bytes - heap.bytes, 2 * 1024) << "bytes, from " << heap.bytes;
}

// The mouse's travel before play (its start-up place, the menus, the hero
// choice) turns no camera: the first turn in play looks where the start
// set it, and only a movement from then on turns it.
TEST_F(LevelStartTest, TheFirstTurnInPlayKeepsTheCameraWhereTheStartSetIt) {
  for (const bool levelChange : {false, true}) {
    kxp::inputtest::MoveMouse(90, -70);
    ASSERT_TRUE(Start(levelChange));
    const CameraCtrl* camera = game->camera;
    ASSERT_NE(camera, nullptr);
    const float pitch = camera->Pitch, yaw = camera->Yaw;
    Turn();
    Turn();
    EXPECT_FLOAT_EQ(camera->Pitch, pitch) << levelChange;
    EXPECT_FLOAT_EQ(camera->Yaw, yaw) << levelChange;
    kxp::inputtest::MoveMouse(-20, 0);
    Turn();
    Turn();
    EXPECT_GT(camera->Yaw, yaw) << levelChange << ": a movement in play turns it";
  }
}

// The level's navigation mesh is the creatures' ground: its cells lie on the
// terrain the level loaded, with holes where the level's rocks stand.
TEST_F(LevelStartTest, MeadowsNavigationMeshLiesOnItsTerrainWithHolesAtTheRocks) {
  ASSERT_TRUE(Start());
  NaviMesh* mesh = Router.GetNaviMesh();
  ASSERT_NE(mesh, nullptr);
  const int squares = int(demodata::kMeadowSide / demodata::kNaviStep);
  ASSERT_EQ(mesh->CellCount(), size_t(2 * (squares * squares - int(std::size(demodata::kMeadowRocks)))));
  KX_Terrain* terrain = Terrain_Globals.Terrain;
  ASSERT_NE(terrain, nullptr);
  for (size_t i = 0; i < mesh->CellCount(); i += 7)
    for (int k = 0; k < 3; ++k) {
      const NaviVector3& v = mesh->CellAt(int(i))->Vertex(k);
      EXPECT_NEAR(v.y, KX_GetTerrainHeight(terrain, v.x, v.z, terrain->Sets[0].Heightfield, terrain->Sets[0].TileMap),
                  0.01f)
          << i << " " << v.x << " " << v.z;
    }
  int rocks = 0;
  for (OM_Entity* e = Terrain_Globals.Entities; e; e = e->Next) {
    if (std::string(e->ObjectName) != "Rock") continue;
    ++rocks;
    bool inside = true;
    mesh->FindCell(NaviVector3{e->Pos[0], e->Pos[1], e->Pos[2]}, &inside);
    EXPECT_FALSE(inside) << e->Number;
  }
  EXPECT_EQ(rocks, int(std::size(demodata::kMeadowRocks)));
}

// Each hot area of the level is a game object that, once the player comes
// within its range, tells the game manager its message.
TEST_F(LevelStartTest, MeadowsHotAreasTellTheManagerWhenThePlayerComes) {
  for (const demodata::DemoHotArea& area : demodata::kHotAreas) {
    SCOPED_TRACE(area.name);
    ASSERT_TRUE(Start());
    Router.LevelEnded = false;
    Router.PendingForm.clear();
    Router.PlayerFrozen = false;
    BridgeItem* hot = nullptr;
    for (const auto& [id, object] : Router.GetItems())
      if (object->TypeName == area.name) hot = object;
    ASSERT_NE(hot, nullptr);
    ASSERT_NE(hot->GetFirstNode(), nullptr);
    EXPECT_FLOAT_EQ(hot->GetFirstNode()->Pos[0], area.x);
    EXPECT_FLOAT_EQ(hot->GetFirstNode()->Pos[2], area.z);
    BridgeItem* player = Router.GetPlayer();
    ASSERT_NE(player, nullptr);
    // Just beyond the range nothing happens; inside it the message comes.
    float* at = player->GetFirstNode()->Pos;
    at[0] = area.x + float(area.range) + 5.0f, at[1] = area.y, at[2] = area.z;
    Router.Update(1.0);
    EXPECT_FALSE(Router.LevelEnded);
    EXPECT_TRUE(Router.PendingForm.empty());
    at[0] = area.x + float(area.range) - 5.0f;
    Router.Update(1.0);
    switch (area.code) {
      case 21: EXPECT_TRUE(Router.LevelEnded); break;
      case 31: EXPECT_EQ(Router.PendingForm, area.value); break;
      default: EXPECT_TRUE(Router.PlayerFrozen || Router.Dialogs.IsRunning()); break;
    }
    Router.LevelEnded = false;
    Router.PendingForm.clear();
  }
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
      {"a name longer than a file name can be", std::string(300, 'x') + ".pat"},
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

// A new game starts the heroes afresh; the next level (the developer key N
// and a level's end start it so) keeps the wounds the hero had.
TEST_F(LevelStartTest, ANewGameResetsTheHeroesTheNextLevelKeepsThem) {
  const auto hitPoints = [] {
    BridgeItem* player = Router.GetPlayer();
    return player && player->Item ? player->Item->GetStatValue("HITPOINTS") : -1;
  };
  const int full = demodata::kHeroForms[0].hitPoints;
  ASSERT_TRUE(Start());
  ASSERT_EQ(hitPoints(), full);
  Router.GetPlayer()->Item->GetStat("HITPOINTS")->CurValue = full / 2;
  ASSERT_TRUE(Start(true));
  EXPECT_EQ(hitPoints(), full / 2) << "the next level";
  ASSERT_TRUE(Start(false));
  EXPECT_EQ(hitPoints(), full) << "a new game";
  EXPECT_EQ(game->heroes.FindForm(demodata::kHeroForms[0].name)->BackendItemCopy, nullptr)
      << "no form kept from the game before";
}

// A game in a folder longer than any Windows path, up to the longest the
// layer starts a program from: its settings are the ones beside it, not
// another program's in the folders above, and a level starts, its pattern
// libraries, level and packages read from below it.
class LongFolderLevelStartTest : public LevelStartTest, public ::testing::WithParamInterface<std::size_t> {
 protected:
  void BeforeGame() override {
    folder_ = kxtest::MakeLongFolder(dir_, GetParam(), "G\xc3\xa4me s");
    LayOutGameData(folder_);
    for (const std::filesystem::path& above : {folder_.parent_path(), folder_.parent_path().parent_path()})
      std::ofstream(above / "Config.ini") << kOtherSettings;
    GameConfigIni config;
    config.SetFileName((folder_ / "Config.ini").string());
    config.Read();
    config.XRes = 320;
    config.YRes = 240;
    ASSERT_TRUE(config.Write());
    kxp::SetProgramPath((folder_ / "TaleOfVarn").c_str());
  }
  static constexpr const char* kOtherSettings = "[Video]\nXRes=1024\nYRes=768\n";
  std::filesystem::path folder_;
};

TEST_P(LongFolderLevelStartTest, TheGameKeepsToItsOwnSettingsAndALevelPlays) {
  EXPECT_EQ(game->app->config.GetFileName(), kxp::ToWindowsPath(folder_.string()) + "\\Config.ini");
  EXPECT_EQ(game->app->config.XRes, 320);
  ASSERT_TRUE(Start());
  EXPECT_TRUE(game->inGame);
  EXPECT_NE(Router.GetPlayer(), nullptr);
  EXPECT_EQ(game->loadedLibraries.size(), Meadow().BackendLibs.size());
  EXPECT_NE(Terrain_Globals.Entities, nullptr);
  game->app->config.UILanguage = 1;
  ASSERT_TRUE(game->app->config.Write());
  EXPECT_NE(kxtest::FileText(folder_ / "Config.ini").find("UILanguage=1"), std::string::npos);
  for (const std::filesystem::path& above : {folder_.parent_path(), folder_.parent_path().parent_path()})
    EXPECT_EQ(kxtest::FileText(above / "Config.ini"), kOtherSettings) << above.string().size();
}

INSTANTIATE_TEST_SUITE_P(Lengths, LongFolderLevelStartTest, ::testing::Values(300u, kxp::kLongestProgramFolder));

// Two enabled heroes open the choice (on a level change too), one does not;
// the hero clicked on it is played.
TEST_F(LevelStartTest, TheHeroChoiceOpensForTwoEnabledHeroesOnly) {
  int choicePictures = 0;
  kxp::frametest::SetFrameHook([&](IDirect3DDevice8*, uint64_t, const std::vector<float>&) {
    TurnDialogPages();
    // The choice shows while the menus do with the hero screen on top (a
    // choice made before leaves that screen open behind the others).
    const Window* active = game->winMgr->GetActiveWindow();
    if (game->winMgr->IsShown() && active && active->GetName() == ChooseCharWinName) ++choicePictures;
    AnswerHeroChoice();
  });
  const std::list<std::string> one = {demodata::kHeroNames[0]},
                               two = {demodata::kHeroNames[0], demodata::kHeroNames[1]};
  struct Case {
    std::list<std::string> heroes;
    bool levelChange;
    const char* button;
    bool choice;
    const char* played;
  };
  const Case cases[] = {
      {one, false, "btnShifter", false, demodata::kHeroForms[0].name},
      {two, false, "btnShifter", true, demodata::kShifterForms[0].name},
      {two, true, "btnPrince", true, demodata::kHeroForms[0].name},
      {two, true, "btnShifter", true, demodata::kShifterForms[0].name},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.heroes.size()) + " heroes, " + c.button + (c.levelChange ? ", level change" : ""));
    choicePictures = 0;
    heroButton = c.button;
    Meadow().EnabledChars = c.heroes;
    ASSERT_TRUE(Start(c.levelChange));
    EXPECT_EQ(choicePictures > 0, c.choice);
    ASSERT_NE(Router.GetPlayer(), nullptr);
    EXPECT_EQ(Router.GetPlayer()->TypeName, c.played);
    EXPECT_FALSE(game->winMgr->IsShown());
  }
}

// The story's pre-level dialog runs on black pictures before the level is
// loaded, a page a press of space; then the level's own story file and
// scenes replace the story's dialogs.
TEST_F(LevelStartTest, ThePreLevelDialogRunsOnBlackUntilSpaceEndsItThenTheLevelsStoryIsRead) {
  std::vector<int> pages;  // the page at each picture, repeats left out
  std::vector<uint32_t> pixels;
  bool levelLoadedMeanwhile = false;
  const POINT watched = OnTarget(400, 400);
  kxp::frametest::SetFrameHook([&](IDirect3DDevice8* device, uint64_t, const std::vector<float>&) {
    if (Router.Dialogs.IsRunning()) {
      const int page = Router.Dialogs.GetRunningDialog()->currentPage;
      if (pages.empty() || pages.back() != page) pages.push_back(page);
      pixels.push_back(kxp::d3dtest::ReadPixel(device, UINT(watched.x), UINT(watched.y)) & 0xFFFFFF);
      levelLoadedMeanwhile = levelLoadedMeanwhile || !game->levelFreed;
    }
    TurnDialogPages();
    AnswerHeroChoice();
  });
  ASSERT_TRUE(Start());
  // The fade before the first page, both pages, the fade after the last.
  EXPECT_EQ(pages, (std::vector<int>{0, 1, -1}));
  EXPECT_FALSE(levelLoadedMeanwhile);
  EXPECT_FALSE(pixels.empty());
  for (uint32_t p : pixels) EXPECT_EQ(p, 0u);

  const std::string pre = std::string("pre") + demodata::kFirstLevelName;
  EXPECT_FALSE(Router.Dialogs.IsRunning());
  EXPECT_EQ(Router.Dialogs.FindDialog(pre), nullptr) << "the level's story replaced the story's";
  for (const demodata::DialogDesc& d : demodata::DemoLevelDialogs())
    EXPECT_NE(Router.Dialogs.FindDialog(d.name), nullptr) << d.name;
  const auto scenes = demodata::DemoScenes();
  EXPECT_EQ(Router.CutScenes.GetSceneCount(), scenes.size());
  for (const demodata::SceneDesc& scene : scenes)
    ASSERT_NE(Router.CutScenes.FindScene(scene.name), nullptr) << scene.name;

  // A level change reads the story again and plays its dialog once more.
  pages.clear();
  ASSERT_TRUE(Start(true));
  EXPECT_EQ(pages, (std::vector<int>{0, 1, -1}));
}

// The story's pages are read in the menus' language (another index reads
// English); without a story file the level starts without a dialog, and
// without its own story and scene files the level has none.
TEST_F(LevelStartTest, TheStoryIsReadInTheMenusLanguageAndMissingStoryFilesAreSkipped) {
  struct Case {
    const char* what;
    int uiLanguage;
    bool storyFile;
    int portraitLanguage;  // -1: no page shown
  };
  const Case cases[] = {
      {"English", 0, true, menuart::kEnglish},
      {"German", 1, true, menuart::kGerman},
      {"an index beyond the languages", 7, true, menuart::kEnglish},
      {"no story file", 0, false, -1},
  };
  const std::filesystem::path story = dir_ / "Data" / "Dialogs" / "story.ddf";
  const POINT onPortrait = OnTarget(64, 40);
  for (const Case& c : cases) {
    if (!c.storyFile) std::filesystem::remove(story);
    game->app->config.UILanguage = c.uiLanguage;
    uint32_t portrait = 0;
    bool shown = false;
    kxp::frametest::SetFrameHook([&](IDirect3DDevice8* device, uint64_t, const std::vector<float>&) {
      if (Router.Dialogs.IsRunning() && !Router.Dialogs.GetFader() && !shown) {
        shown = true;
        portrait = kxp::d3dtest::ReadPixel(device, UINT(onPortrait.x), UINT(onPortrait.y));
      }
      TurnDialogPages();
      AnswerHeroChoice();
    });
    ASSERT_TRUE(Start()) << c.what;
    EXPECT_EQ(shown, c.portraitLanguage >= 0) << c.what;
    if (c.portraitLanguage >= 0) {
      EXPECT_EQ(portrait & 0xFFFFFF, menuart::kPortrait[c.portraitLanguage] & 0xFFFFFF) << c.what;
    }
  }
  game->app->config.UILanguage = 0;

  Meadow().AnimFiles = {"Data\\Scenes\\Missing.csf"};
  Meadow().DialogFile = "Data\\Dialogs\\Missing.ddf";
  ASSERT_TRUE(Start());
  EXPECT_EQ(Router.Dialogs.GetDialogCount(), 0u);
  EXPECT_EQ(Router.CutScenes.FindScene(demodata::DemoScenes()[0].name), nullptr);
  EXPECT_NE(Router.GetPlayer(), nullptr);
}

// Meadow's end leads into the hall with the hero kept, wounds and all: only
// the shape-shifter plays there, so no choice opens, and it stands at the
// hall's start inside the building.
TEST_F(LevelStartTest, MeadowsEndLeadsIntoTheHallWithTheHeroKept) {
  Meadow().EnabledChars = {demodata::kSecondLevelHero};
  ASSERT_TRUE(Start());
  const int full = demodata::kShifterForms[0].hitPoints;
  Router.GetPlayer()->Item->GetStat("HITPOINTS")->CurValue = full / 2;
  Router.LevelEnded = true;
  for (int i = 0; i < 120 && game->currentLevel == 0; ++i) Turn();
  ASSERT_EQ(game->currentLevel, 1);
  Turn();  // the start's teleport is delivered
  EXPECT_TRUE(game->inGame);
  EXPECT_FALSE(game->winMgr->IsShown()) << "no hero choice";
  EXPECT_TRUE(SaveEnabled());
  BridgeItem* player = Router.GetPlayer();
  ASSERT_NE(player, nullptr);
  EXPECT_EQ(player->TypeName, demodata::kSecondLevelHero);
  EXPECT_EQ(player->Item->GetStatValue("HITPOINTS"), full / 2);
  const float* at = player->GetFirstNode()->Pos;
  EXPECT_NEAR(at[0], demodata::kHallStartPos[0], 0.01);
  EXPECT_NEAR(at[2], demodata::kHallStartPos[2], 0.01);
  EXPECT_EQ(::LevelInfo.Indoor, 1u);
  EXPECT_EQ(Terrain_Globals.Terrain, nullptr);
  // The building stands in the level with its indoor level; the exit where
  // the data says.
  int buildings = 0, exits = 0;
  for (const OM_Entity* e = Terrain_Globals.Entities; e; e = e->Next) {
    if (e->BSPEntity) ++buildings;
    if (e->Object && std::string(e->Object->Name) == demodata::kHotAreas[0].name) {
      ++exits;
      for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(e->Pos[k], demodata::kHallExit[k]) << k;
    }
  }
  EXPECT_EQ(buildings, 1);
  EXPECT_EQ(exits, 1);
}

// Walked forward from the hall's start, the hero walks up the ramp onto the
// step and on to the exit, standing on the step far from the level's origin
// (where a box's world corners would gather no brushes); the last level's
// end plays the closing movie and leaves the main menu open with "btnSave"
// disabled.
TEST_F(LevelStartTest, TheHallsExitUpTheStepEndsTheGameInTheClosingMovie) {
  ASSERT_TRUE(game->StartLevel(1, false, &frameTime));
  // The first turn in play takes the mouse from where the menus left it to
  // its rest, turning the camera; the hero is set at the start again after.
  Turn();
  game->CameraFollowPlayer();
  game->PlacePlayerAtStart();
  Turn();
  const float startY = Router.GetPlayer()->GetFirstNode()->Pos[1];
  // Forward only, never a jump: the hero goes on up the ramp, rising as it
  // goes and never stopped.
  kxp::inputtest::SetKey(DIK_UP, true);
  float last[3];
  std::copy_n(Router.GetPlayer()->GetFirstNode()->Pos, 3, last);
  for (int i = 0; i < 600 && !Router.LevelEnded; ++i) {
    Turn();
    if (Router.LevelEnded) break;  // the exit took the hero before it moved
    const float* at = Router.GetPlayer()->GetFirstNode()->Pos;
    ASSERT_GT(at[2], last[2]) << "stopped at " << at[2];
    ASSERT_GE(at[1], last[1] - 0.5f) << "sank at " << at[2];
    const CCharacter* hero = Router.GetPlayer()->Control->GetPlayerController();
    EXPECT_FALSE(hero->JumpMode || hero->FallMode) << "at " << at[2];
    std::copy_n(at, 3, last);
  }
  kxp::inputtest::SetKey(DIK_UP, false);
  ASSERT_TRUE(Router.LevelEnded) << "the exit was not reached";
  const float* at = Router.GetPlayer()->GetFirstNode()->Pos;
  EXPECT_GT(at[2], demodata::kHallStepFrom) << "on the step";
  EXPECT_NEAR(at[1] - startY, demodata::kHallStepHeight, 1.0) << "standing on it";

  const POINT inMovie = OnTarget(100, 100);
  Watch(inMovie.x, inMovie.y);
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
