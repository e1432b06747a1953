// The main loop's turns over the demo level and its save and load
// requests: Escape, the screens' requests, the router's states in their
// precedence, the movement time factor, the developer keys and the frame
// counters.
#include <dinput.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <utility>
#include <vector>

#include "ArtColours.h"
#include "BackendItem.h"
#include "BridgeItem.h"
#include "CFader.h"
#include "CharMotion.h"
#include "Cursor.h"
#include "DemoContent.h"
#include "Exception.h"
#include "GameHUD.h"
#include "GameMath.h"
#include "GfxProgressBar.h"
#include "Hero.h"
#include "IOArchive.h"
#include "MainMenu.h"
#include "MenuWinMgr.h"
#include "MotionMgr.h"
#include "OM_ObjectManager.h"
#include "Patterns.h"
#include "TW_Engine.h"
#include "Window.h"
#include "game_fixture.h"

namespace {

class MainLoopTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    BeforeGame();
    StartGame();
  }
  // Most turns are looked at through the game's state, not its pictures: a
  // small window keeps their drawing (the menus, the pre-level dialogs)
  // quick.
  virtual void BeforeGame() { SetWindowSize(320, 240); }
  // Play with menus hidden, with or without a level loaded.
  void Play() {
    game->inGame = true;
    game->winMgr->SetShown(false);
  }
  bool MenusShown() const { return game->winMgr->IsShown(); }
};

// Each case starts the game once (the menu pictures take a while to load)
// and walks through related turns; Reset puts the loop back between them.
TEST_F(MainLoopTest, StartUpEscapeTheMovementTimeFactorAndTheCounters) {
  EXPECT_TRUE(MenusShown());
  ASSERT_NE(game->winMgr->GetActiveWindow(), nullptr);
  EXPECT_EQ(game->winMgr->GetActiveWindow()->GetName(), MainMenuName);
  EXPECT_TRUE(game->levelFreed);
  EXPECT_EQ(game->loadSlot, -1);
  EXPECT_EQ(game->saveSlot, -1);
  EXPECT_NE(game->cursor, nullptr);
  EXPECT_EQ(game->backend.Levels.GetLevelCount(), 2) << "Meadow and Hall";

  Press(DIK_ESCAPE);
  EXPECT_TRUE(MenusShown()) << "no level: the menus stay";

  Play();
  Turn();
  EXPECT_EQ(MovementTimeFactor, PlayMovementTimeFactor);
  Press(DIK_ESCAPE);
  EXPECT_TRUE(MenusShown());
  EXPECT_EQ(MovementTimeFactor, 0.0f);
  Turn();
  Press(DIK_ESCAPE);  // the main menu does not take Escape itself
  EXPECT_FALSE(MenusShown());
  EXPECT_EQ(MovementTimeFactor, PlayMovementTimeFactor) << "set by the play frame of the same turn";
  EXPECT_FALSE(game->timerResetPending);

  game->fading = true;
  Press(DIK_ESCAPE);
  EXPECT_FALSE(MenusShown()) << "no Escape while fading";
  game->fading = false;

  // The frame counters.
  GameApp* app = game->app;
  struct Case {
    float frameTime;
    int frames;
    int fps;
  };
  // 60 ticks a window: the frame that closes it is not counted.
  const Case cases[] = {{1.0f, 61, 60}, {2.0f, 31, 30}, {0.5f, 121, 120}};
  for (const Case& c : cases) {
    app->countFps = true;
    app->frameCount = 0;
    app->fpsTicks = 0.0f;
    app->ticksPerSecond = 60.0f;
    for (int i = 0; i < c.frames; ++i) app->CountFrame(c.frameTime);
    EXPECT_EQ(app->fps, c.fps) << c.frameTime;
    EXPECT_EQ(app->frameCount, 0);
  }
  app->countFps = false;
  app->CountFrame(1.0f);
  EXPECT_EQ(app->frameCount, 0) << "counts only while asked";

  app->countByClock = true;
  app->clockFrameCount = 0;
  app->clockStart = GetTickCount();
  for (int i = 0; i < 25; ++i) {
    kxp::AdvanceTestClock(41);  // the 25th frame passes one second
    app->CountFrameByClock();
  }
  EXPECT_EQ(app->clockFps, 25);
  EXPECT_EQ(app->clockFrameCount, 0);

  game->Shutdown();
  game->Shutdown();  // the freed flag makes the second free a no-op
  EXPECT_EQ(game->cursor, nullptr);
}

TEST_F(MainLoopTest, TheScreensRequestsAndTheDeveloperKeys) {
  const std::filesystem::path slot = dir_ / "SavedGames" / "Slot05.gam";
  game->saveSlot = 5;
  game->newGameRequested = true;
  PressSpaceThroughDialogs();
  Turn();
  EXPECT_TRUE(game->inGame) << "a new game in every turn";
  EXPECT_NE(Router.GetPlayer(), nullptr);
  EXPECT_FALSE(game->newGameRequested);
  EXPECT_EQ(game->saveSlot, 5) << "no save in the menus";
  EXPECT_FALSE(std::filesystem::exists(slot));
  Play();
  Turn();
  EXPECT_TRUE(std::filesystem::exists(slot)) << "the save wrote its slot";
  EXPECT_EQ(game->saveSlot, -1);
  // A load and a save asked for in one turn are both served, load first:
  // the second slot holds the level the first one gave back.
  const std::filesystem::path slot7 = dir_ / "SavedGames" / "Slot07.gam";
  game->currentLevel = 1;
  game->loadSlot = 5;
  game->saveSlot = 7;
  Turn();
  EXPECT_EQ(game->loadSlot, -1);
  EXPECT_EQ(game->saveSlot, -1);
  EXPECT_TRUE(game->inGame) << "the slot just saved loads";
  EXPECT_FALSE(MenusShown());
  EXPECT_NE(Router.GetPlayer(), nullptr);
  EXPECT_EQ(game->currentLevel, 0);
  {
    std::unique_ptr<IOArchive> saved(UsePackedArchives ? static_cast<IOArchive*>(CreateFileIOArchive(slot7.string()))
                                                       : CreateTextFileIOArchive(slot7.string()));
    ASSERT_NO_THROW(saved->Read());
    EXPECT_EQ(saved->root->GetInt("CurrentLevel"), 0) << "saved after the load";
  }

  // A track that cannot be played (the level has fewer) is dropped.
  game->musicTrack = 0;
  Router.PendingSoundtrack = 3;
  Turn();
  EXPECT_EQ(Router.PendingSoundtrack, 0);
  EXPECT_EQ(game->musicTrack, 0);

  // Escape does nothing while a story dialog runs.
  ASSERT_TRUE(Router.Dialogs.StartDialog("MeadowArrival"));
  Press(DIK_ESCAPE);
  EXPECT_FALSE(MenusShown());
  EXPECT_TRUE(Router.Dialogs.IsRunning());
  Router.Dialogs.StopDialog();
  Turn();  // the key's release is seen
  Press(DIK_ESCAPE);
  EXPECT_TRUE(MenusShown()) << "and opens the menu again once it has stopped";
  Turn();
  Press(DIK_ESCAPE);
  ASSERT_FALSE(MenusShown());

  // In play, N on the last level disarms without a change; F shows the counters.
  game->currentLevel = game->backend.Levels.GetLevelCount() - 1;
  const BridgeItem* player = Router.GetPlayer();
  Press(DIK_MULTIPLY);
  EXPECT_TRUE(game->debugKeysArmed);
  Press(DIK_N);
  EXPECT_FALSE(game->debugKeysArmed);
  EXPECT_EQ(Router.GetPlayer(), player);
  Press(DIK_MULTIPLY);
  Press(DIK_F);
  EXPECT_TRUE(game->showFps);
  Turn();

  // I flips the player's immortality and says so.
  ASSERT_NE(player, nullptr);
  ASSERT_NE(player->Item, nullptr);
  EXPECT_FALSE(player->Item->Immortal);
  for (const bool on : {true, false}) {
    Press(DIK_MULTIPLY);
    Press(DIK_I);
    EXPECT_EQ(player->Item->Immortal, on);
    EXPECT_EQ(DebugMessage, on ? "God mode: 1" : "God mode: 0");
    EXPECT_FALSE(game->debugKeysArmed);
  }

  // B lays one health bottle at the player's position + (50, 20, 50); C
  // finds no chest among Meadow's patterns and makes nothing.
  const auto entitiesNamed = [](const char* name) {
    std::vector<OM_Entity*> found;
    for (OM_Entity* e = Terrain_Globals.Entities; e; e = e->Next)
      if (e->Object && std::strcmp(e->Object->Name, name) == 0) found.push_back(e);
    return found;
  };
  const std::vector<OM_Entity*> bottles = entitiesNamed("HEALTH_BOTTLE");
  const size_t items = Router.GetItems().size();
  Press(DIK_MULTIPLY);
  float from[3];
  GetEntityPosition(player->GetFirstNode(), from);
  Press(DIK_B);
  EXPECT_FALSE(game->debugKeysArmed);
  const std::vector<OM_Entity*> after = entitiesNamed("HEALTH_BOTTLE");
  ASSERT_EQ(after.size(), bottles.size() + 1);
  EXPECT_EQ(Router.GetItems().size(), items + 1);
  const BridgeItem* bottle = Router.FindItemByObject(after.back());
  ASSERT_NE(bottle, nullptr);
  EXPECT_EQ(bottle->TypeName, "HEALTH_BOTTLE");
  float at[3];
  GetEntityPosition(after.back(), at);
  EXPECT_FLOAT_EQ(at[0], from[0] + 50.0f);
  EXPECT_FLOAT_EQ(at[1], from[1] + 20.0f);
  EXPECT_FLOAT_EQ(at[2], from[2] + 50.0f);

  ASSERT_EQ(Router.GetItemPatterns()->FindItemPattern("CHEST"), nullptr);
  const auto countEntities = [] {
    size_t n = 0;
    for (OM_Entity* e = Terrain_Globals.Entities; e; e = e->Next) ++n;
    return n;
  };
  const size_t entities = countEntities();
  DebugMessage.clear();
  Press(DIK_MULTIPLY);
  Press(DIK_C);
  EXPECT_FALSE(game->debugKeysArmed);
  EXPECT_EQ(Router.GetItems().size(), items + 1);
  EXPECT_EQ(countEntities(), entities);
  EXPECT_TRUE(DebugMessage.empty());

  // In the menus, a level key jumps there (a level the list lacks ends in
  // the main menu, the one it has is played); S alone disarms.
  struct Case {
    std::vector<int> keys;
    int level;  // the level started; kNone: none
    bool inGame;
    bool armed;
  };
  constexpr int kNone = -2;
  const Case cases[] = {
      {{DIK_MULTIPLY, DIK_3}, 3, false, false},     {{DIK_MULTIPLY, DIK_NUMPAD4}, 14, false, false},
      {{DIK_MULTIPLY, DIK_0}, 0, true, false},      {{DIK_MULTIPLY, DIK_S}, kNone, false, false},
      {{DIK_MULTIPLY}, kNone, false, true},         {{DIK_3}, kNone, false, false},
  };
  for (const Case& c : cases) {
    game->BackToMainMenu();
    game->currentLevel = kNone;
    game->debugKeysArmed = false;
    for (int k : c.keys) Press(k);
    EXPECT_EQ(game->currentLevel, c.level) << c.keys.back();
    EXPECT_EQ(game->inGame, c.inGame) << c.keys.back();
    EXPECT_EQ(game->debugKeysArmed, c.armed) << c.keys.back();
    Turn();
  }
}

TEST_F(MainLoopTest, TheRouterStatesGoOneATurnInTheirPrecedence) {
  // A dying player holds the fade; no current motion is not dying.
  Play();
  OM_Object* type = OM_AppendObject(&Terrain_Globals.Objects);
  std::strcpy(type->Name, "Hero");
  const float at[3] = {0, 0, 0};
  OM_Entity* node = OM_AddInstance(type, at);
  auto* hero = new BridgeItem(&Router);
  hero->Init(new gb::Hero, {node});
  delete hero->Motions->CurrentMotion;
  hero->Motions->CurrentMotion = new CharMotion(gb::MT_DIE, "DIE", -1, false, false);
  Router.SetPlayerByObject(node);
  Router.PlayerKilled = true;
  Turn();
  EXPECT_EQ(game->fader, nullptr);
  Router.RemoveItem(hero->GetId(), true);

  game->musicTrack = 0;
  // On the last level, so that its end is the end of the game.
  game->currentLevel = game->backend.Levels.GetLevelCount() - 1;
  Router.LevelEnded = true;
  Router.PendingForm = "Wolf";
  Router.PendingSoundtrack = 3;
  Turn();
  ASSERT_NE(game->fader, nullptr) << "killed first: the fade starts";
  EXPECT_TRUE(game->fading);
  EXPECT_EQ(game->musicTrack, -1);
  EXPECT_EQ(Router.PendingSoundtrack, -1);
  for (int i = 0; i < 60 && game->fader; ++i) Turn();
  EXPECT_EQ(game->fader, nullptr);
  EXPECT_FALSE(game->fading);
  EXPECT_TRUE(MenusShown()) << "back in the main menu";
  EXPECT_EQ(Router.PendingForm, "Wolf") << "the lower states wait";

  Router.PlayerKilled = false;
  Play();
  Turn();
  ASSERT_NE(game->fader, nullptr) << "then the level end";
  for (int i = 0; i < 60 && game->fader; ++i) Turn();
  EXPECT_FALSE(Router.LevelEnded);
  EXPECT_TRUE(MenusShown()) << "the end of the game on the last level";
  EXPECT_FALSE(game->inGame);
  EXPECT_FALSE(game->mainMenu->FindChild("btnSave")->IsEnabled());

  Play();
  Turn();
  EXPECT_TRUE(Router.PendingForm.empty()) << "the morph is taken";
}

// The HUD read back at the window size of the demo's settings.
class MainLoopPicturesTest : public MainLoopTest {
 protected:
  void BeforeGame() override {}
};

// The play frame copies the player's stats, bottles and weapon into the HUD
// and draws it: the health bar's fill reads back as tall as its value makes
// it; the oxygen bar shows only while air runs short.
TEST_F(MainLoopPicturesTest, ThePlayFrameShowsThePlayersStatsInTheHud) {
  PressSpaceThroughDialogs();
  game->newGameRequested = true;
  Turn();
  BridgeItem* player = Router.GetPlayer();
  ASSERT_NE(player, nullptr);
  gb::BackendItem* item = player->Item;
  // The water's own messages would restore the air the test takes.
  Router.IsWater = false;

  std::vector<uint32_t> picture;
  UINT width = 0, height = 0;
  kxp::frametest::SetFrameHook([&](IDirect3DDevice8* d, uint64_t, const std::vector<float>&) {
    kxp::d3dtest::ReadPixels(d, picture, width, height);
  });
  // The health bar's fill down the middle of its column, in pixels.
  const auto healthFill = [&] {
    const UINT x = UINT((16 + 32) * width / 800);
    int rows = 0;
    for (UINT y = 0; y < height; ++y) rows += (picture[y * width + x] & 0xFFFFFF) == (menuart::kHealthBar & 0xFFFFFF);
    return rows;
  };
  auto* healthBar = static_cast<GfxProgressBar*>(game->hud->FindChild("healthBar"));
  auto* manaBar = static_cast<GfxProgressBar*>(game->hud->FindChild("manaBar"));
  Window* oxygenBar = game->hud->FindChild("oxygenBar");
  ASSERT_TRUE(healthBar && manaBar && oxygenBar);

  struct Case {
    int hitPoints, mana, oxygen;  // percent of each stat's base
    int bottles;                  // health bottles added
    bool oxygenShown;
  };
  const Case cases[] = {{100, 100, 100, 0, false}, {45, 25, 50, 1, true}, {10, 0, 0, 2, true}};
  int fullFill = 0;
  for (const Case& c : cases) {
    for (auto [name, percent] : {std::pair{"HITPOINTS", c.hitPoints}, {"MANA", c.mana}, {"OXYGEN", c.oxygen}}) {
      gb::Stat* stat = item->GetStat(name);
      ASSERT_NE(stat, nullptr) << name;
      stat->CurValue = stat->BaseValue * percent / 100;
    }
    for (int i = 0; i < c.bottles; ++i)
      ASSERT_TRUE(item->AddToInventory(game->backend.Patterns.CreateItem(demodata::kBottles[0].name)));
    Turn();
    EXPECT_EQ(healthBar->GetValue(), c.hitPoints);
    EXPECT_EQ(manaBar->GetValue(), c.mana);
    EXPECT_EQ(oxygenBar->IsVisible(), c.oxygenShown) << c.oxygen;
    ASSERT_EQ(picture.size(), size_t(width) * height);
    // A vertical bar fills value x (its height less both margins) / 100:
    // each case's bar is shorter than the full one by the points it lacks.
    if (c.hitPoints == 100) fullFill = healthFill();
    const double lacking = (100 - c.hitPoints) * (256 - 2 * 59) * (height / 600.0) / 100;
    EXPECT_NEAR(fullFill - healthFill(), lacking, 2.0) << c.hitPoints;  // each end snaps to a pixel
  }
  EXPECT_GT(fullFill, 100);
  EXPECT_EQ(item->CountPowerUpsFor("HITPOINTS"), 3);
  ASSERT_NE(game->hud->GetHealthNumber(), nullptr);
  EXPECT_NE(game->hud->GetWeaponNumber(), nullptr) << "a hero shows its weapon";

  // Without an OXYGEN stat there is no air to run short of.
  item->Stats.erase("OXYGEN");
  Turn();
  EXPECT_FALSE(oxygenBar->IsVisible());
}

// A start whose cursor picture is missing goes on without a cursor.
class StartUpTest : public GameTest {};

// Config.ini's sizes make the window: 800 x 600 outside, 790 x 571 inside;
// a missing cursor picture leaves the game without a cursor.
TEST_F(StartUpTest, TheSettingsMakeTheWindowAndAMissingCursorIsSkipped) {
  std::filesystem::remove_all(dir_ / "Gfx");
  std::filesystem::create_directory(dir_ / "Gfx");
  StartGame();
  RECT r{};
  GetWindowRect(GameWindow, &r);
  EXPECT_EQ(r.right - r.left, 800);
  EXPECT_EQ(r.bottom - r.top, 600);
  RECT c{};
  GetClientRect(GameWindow, &c);
  EXPECT_EQ(c.right, 790);
  EXPECT_EQ(c.bottom, 571);
  EXPECT_EQ(KX_Settings.Windowed, 1);
  EXPECT_EQ(game->cursor, nullptr);
  game->Turn(&frameTime);
  game->Shutdown();
}

// A rule file that cannot be read or parsed throws out of Init; one that
// parses into an empty tree, or holds no section first, starts a game with
// no levels or no heroes, as the archive reads it.
TEST_F(StartUpTest, RuleFilesThatCannotBeReadThrowOutOfInitEmptyOnesStartEmpty) {
  struct Case {
    const char* file;
    const char* text;  // null: the file is missing
    bool throws;
    int levels;   // when it starts
    bool prince;  // the first hero is known
  };
  const Case cases[] = {
      {"Levels.desc", nullptr, true, 0, false},
      {"Heroes.desc", nullptr, true, 0, false},
      {"Levels.desc", "junk", true, 0, false},
      {"Levels.desc", "<SECTION name = \"Main\" >\r\n    <SECTION name = \"Level0\">\r\n        <STR name", true, 0, false},
      {"Heroes.desc", "<SECTION name = \"Main\" >\n    <SECTION name = \"HeroesList\">\n", true, 0, false},
      {"Levels.desc", "", false, 0, true},
      {"Levels.desc", "<INT name = \"Version\" value = \"3\" />\r\n", false, 0, true},
      {"Heroes.desc", "<SECTION name = \"Main\" >\n</SECTION>\n", false, 2, false},  // the demo's two levels
  };
  for (const Case& c : cases) {
    const auto path = dir_ / "Data" / "Logic" / c.file;
    const std::string what = std::string(c.file) + " " + (c.text ? c.text : "missing");
    // The rule files are what is read here: the menus start without their
    // pictures (as the test above shows they can) instead of reading every
    // one of them for each case.
    std::filesystem::remove_all(dir_ / "Gfx");
    std::filesystem::create_directory(dir_ / "Gfx");
    std::filesystem::remove(path);
    if (c.text) std::ofstream(path, std::ios::binary) << c.text;
    game = CreateGame(kxp::ProgramInstance());
    ASSERT_NE(game, nullptr);
    if (c.throws) {
      EXPECT_THROW(game->Init(), Exception) << what;
    } else {
      EXPECT_NO_THROW(game->Init()) << what;
      EXPECT_EQ(game->backend.Levels.GetLevelCount(), c.levels) << what;
      EXPECT_EQ(game->heroes.HasHero("Prince"), c.prince) << what;
      Turn();
    }
    TearDown();
    SetUp();
  }
}

}  // namespace
