// The demo played from start to end: WinMain run in the test's process on a
// temporary copy of the demo data, 800 x 600 windowed, the test clock
// stepping a sixtieth of a second per pump round, and a person at the frame
// hook. What each step expects is worked out from the data; each case logs
// the hashes of its checkpoints' pictures and sound (scripts/run-playthrough.sh
// compares two runs). One WinMain a process: ctest runs each case alone.
#include <dinput.h>

#include <array>
#include <chrono>
#include <ctime>
#include <cmath>
#include <filesystem>
#include <memory>
#include <numbers>

#include "ArtColours.h"
#include "Backend.h"
#include "BridgeItem.h"
#include "CCharacter.h"
#include "Character.h"
#include "ControlMgr.h"
#include "DemoContent.h"
#include "DemoStory.h"
#include "GameGlobals.h"
#include "IOArchive.h"
#include "Inventory.h"
#include "ItemManager.h"
#include "MenuWinMgr.h"
#include "Message.h"
#include "OM_ObjectManager.h"
#include "Stat.h"
#include "Window.h"
#include "game_fixture.h"
#include "kxp/sound_test.h"
#include "player.h"
#include "sound_measure.h"

namespace {

namespace fs = std::filesystem;
using playthrough::Click;
using playthrough::Picture;
using playthrough::Player;
using playthrough::Press;
using playthrough::Step;
using playthrough::WaitFor;

// A whole play-through stays under this many pictures.
constexpr uint64_t kFrameCap = 3000;
// Pictures allowed for a level's load and for a screen to open.
constexpr int kLoadFrames = 600;
constexpr int kScreenFrames = 30;
// The walk: the forward key held this many pictures.
constexpr int kWalkFrames = 60;
// The first slot of a slot list: half an item below the list's top margin
// (12 and 32 on the design screen).
constexpr POINT kFirstSlot = {40, 12 + 32 / 2};

class PlaythroughTest : public kxtest::TempFolderTest {
 protected:
  PlaythroughTest() : TempFolderTest("kx_playthrough_") {}

  void SetUp() override {
    TempFolderTest::SetUp();
    LayOutGameData(dir_);
    kxp::SetProgramPath((dir_ / "TaleOfVarn").c_str());
    kxp::UseTestClock();
    kxp::frametest::UseClockStep(true);
    levels_.LoadLevels((dir_ / "Data" / "Logic" / "Levels.desc").string(), false);
  }
  void TearDown() override {
    kxp::frametest::ResetFrames();
    kxp::inputtest::ResetInput();
    kxp::d3dtest::ResetCapsProfile();
    kxp::UseSystemClock();
    kxp::SetProgramPath(nullptr);
    TempFolderTest::TearDown();
  }

  // Runs the game as the layer's main() runs it, with the player at the
  // hook; WinMain's exit code.
  int RunGame(Player& player) {
    const auto start = std::chrono::steady_clock::now();
    player.Start(kFrameCap);
    const int code = kxp::EndProgram(WinMain(kxp::ProgramInstance(), nullptr, kxp::ProgramCommandLine(), SW_SHOWDEFAULT));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("playthrough: %llu pictures in %.1f s\n", static_cast<unsigned long long>(player.Frames()), seconds);
    return code;
  }

  const gb::LevelInfo& Meadow() const { return *levels_.Levels.GetLevel(0); }

  // New game from the main menu, the hero chosen when the level offers a
  // choice, until the level plays.
  void AddNewGame(Player& player) {
    player.Add(Click("btnNew"));
    player.Add(WaitFor("the new game's question", kScreenFrames, [] { return playthrough::ScreenActive(ConfirmNewWinName); }));
    player.Add(Click("btnYes"));
    // The story's pre-level dialog: space turns each page once it shows
    // (after the fade before the first); the fade after the last ends it.
    for (const demodata::DialogDesc& dialog : demodata::DemoStory()) {
      if (dialog.name != std::string("pre") + demodata::kFirstLevelName) continue;
      for (int page = 0; page < static_cast<int>(dialog.pages.size()); ++page) {
        player.Add(WaitFor("the pre-level dialog's page " + std::to_string(page + 1), kLoadFrames, [page] {
          const StoryDialog* running = Router.Dialogs.GetRunningDialog();
          return running && running->currentPage == page && !Router.Dialogs.GetFader();
        }));
        player.Add(Press(DIK_SPACE));
      }
    }
    if (Meadow().EnabledChars.size() > 1) {
      player.Add(WaitFor("the hero choice", kLoadFrames, [] { return playthrough::ScreenActive(ChooseCharWinName); }));
      player.Add(Click("btnShifter"));
      player.Add(WaitFor("the hero's confirmation", kScreenFrames, [] { return playthrough::ScreenActive(ConfirmCharWinName); }));
      player.Add(Click("btnYes"));
    }
    player.Add(WaitFor("the level", kLoadFrames, playthrough::Playing));
  }

  // The hero at the level's start, as the data places it, in the first
  // picture of the level.
  void AddFirstPicture(Player& player) {
    player.Add(Step{"the level's first picture", 1, [this](Player& p) {
                      p.Checkpoint("Meadow's first picture");
                      const BridgeItem* hero = Router.GetPlayer();
                      const OM_Entity* node = hero->GetFirstNode();
                      EXPECT_EQ(hero->TypeName, HeroName());
                      EXPECT_NEAR(node->Pos[0], Meadow().StartPosX, 0.01);
                      EXPECT_NEAR(node->Pos[2], Meadow().StartPosZ, 0.01);
                      return true;
                    }});
  }

  // Saved in slot 0 through the menus; the slot's file and the slot
  // index's entry read back: level 0, the test clock's date.
  void AddSave(Player& player) {
    player.Add(Press(DIK_ESCAPE));
    player.Add(WaitFor("the main menu in play", kScreenFrames, [] { return playthrough::ScreenActive(MainMenuName); }));
    player.Add(Click("btnSave"));
    player.Add(WaitFor("the save screen", kScreenFrames, [] { return playthrough::ScreenActive(SaveMenuName); }));
    player.Add(Click("saveSlots", kFirstSlot));
    player.Add(Click("btnSave"));
    auto before = std::make_shared<std::string>(TestClockDate());
    player.Add(Step{"the save", kScreenFrames, [this, before](Player& p) {
                      const std::string now = TestClockDate();
                      const fs::path folder = dir_ / "SavedGames";
                      std::unique_ptr<TextFileIOArchive> index;
                      if (playthrough::Playing() && fs::exists(folder / "Savedata.dat")) {
                        index = std::make_unique<TextFileIOArchive>((folder / "Savedata.dat").string());
                        index->Read();
                      }
                      if (!index || !index->root->HasKey("Slot00")) {
                        *before = now;
                        return false;
                      }
                      const Section* entry = index->root->GetSection("Slot00");
                      EXPECT_EQ(entry->GetInt("LevelNum"), 0);
                      const std::string date = entry->GetString("Date");
                      EXPECT_TRUE(date == now || date == *before) << date << " between " << *before << " and " << now;
                      std::copy_n(Router.GetPlayer()->GetFirstNode()->Pos, 3, saved_.begin());
                      TextFileIOArchive slot((folder / "Slot00.gam").string());
                      slot.Read();
                      EXPECT_EQ(slot.root->GetInt("CurrentLevel"), 0);
                      p.Checkpoint("saved in slot 0");
                      return true;
                    }});
  }

  // Walked away, then slot 0 loaded through the menus: the hero stands
  // where it was saved, to the last bit of the position's floats (six
  // decimals in the slot's file hold more than a float of the level's size).
  void AddLoad(Player& player) {
    player.Add(Step{"the walk away", kWalkFrames / 2 + 1, [this](Player& p) {
                      if (p.Age() == 0) kxp::inputtest::SetKey(DIK_UP, true);
                      if (p.Age() < kWalkFrames / 2) return false;
                      kxp::inputtest::SetKey(DIK_UP, false);
                      const float* at = Router.GetPlayer()->GetFirstNode()->Pos;
                      EXPECT_GT(std::hypot(at[0] - saved_[0], at[2] - saved_[2]), 1.0) << "the hero did not go away";
                      return true;
                    }});
    player.Add(Press(DIK_ESCAPE));
    player.Add(WaitFor("the main menu in play", kScreenFrames, [] { return playthrough::ScreenActive(MainMenuName); }));
    player.Add(Click("btnLoad"));
    player.Add(WaitFor("the load screen", kScreenFrames, [] { return playthrough::ScreenActive(LoadMenuName); }));
    player.Add(Click("loadSlots", kFirstSlot));
    player.Add(Click("btnLoad"));
    player.Add(WaitFor("the loaded game", kLoadFrames, playthrough::Playing));
    player.Add(Step{"the loaded game", 1, [this](Player& p) {
                      const float* at = Router.GetPlayer()->GetFirstNode()->Pos;
                      for (int i = 0; i < 3; ++i) EXPECT_EQ(at[i], saved_[i]) << i;
                      p.Checkpoint("loaded from slot 0");
                      return true;
                    }});
  }

  // The calendar the test clock gives: its start is 2001-01-01 00:00:00
  // UTC, and it moves in whole seconds with the clock.
  static std::string TestClockDate() {
    const int64_t ms = static_cast<int64_t>(kxp::ClockMicroseconds() / 1000) - static_cast<int64_t>(kxp::kBootTickOffsetMs);
    const time_t seconds = static_cast<time_t>(kxp::kTestEpochSeconds + ms / 1000);
    std::tm t{};
    gmtime_r(&seconds, &t);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d, %H:%M:%S", &t);
    return text;
  }

  // The shape-shifter, wounded as the fight would leave it, is taken to just
  // beyond the shrine's reach facing it, and walks in: the shrine gives it
  // its other form with the same share of its hit points and the same
  // bottles.
  void AddShrine(Player& player) {
    struct Before {
      double health;
      int bottles[2];
    };
    auto before = std::make_shared<Before>();
    const demodata::DemoHotArea& shrine = demodata::kHotAreas[1];
    const char* const bottles[2] = {demodata::kBottles[0].name, demodata::kBottles[1].name};
    player.Add(Step{"the way to the shrine", 1, [before, shrine, bottles](Player&) {
                      BridgeItem* hero = Router.GetPlayer();
                      gb::Stat* hp = hero->Item->GetStat("HITPOINTS");
                      hp->SetValue(hp->BaseValue * 3 / 4);
                      before->health = double(hp->CurValue) / hp->BaseValue;
                      for (int b = 0; b < 2; ++b) before->bottles[b] = hero->Item->Inventory->CountItems(bottles[b]);
                      // From the shrine towards the level's start, beyond its range.
                      const double dx = demodata::kStartPos[0] - shrine.x, dz = demodata::kStartPos[2] - shrine.z;
                      const double away = std::hypot(dx, dz), out = shrine.range + 20.0;
                      const double x = shrine.x + dx / away * out, z = shrine.z + dz / away * out;
                      // A little above the shrine's ground, as the level's start is: the hero lands.
                      const double y = shrine.y + 40.0;
                      // The yaw SetYaw takes for a walk from here to the shrine.
                      const double yaw = std::atan2(dx, dz) * 180.0 / std::numbers::pi;
                      const uint32_t id = hero->GetId();
                      Router.PostMessage(MSG_TELEPORT, "", id, "", id, "", new VectorMsgData(x, y, z), true, 0);
                      hero->Control->GetPlayerController()->SetYaw(yaw);
                      kxp::inputtest::SetKey(DIK_UP, true);
                      return true;
                    }});
    player.Add(Step{"the shrine's morph", kLoadFrames, [before, bottles](Player& p) {
                      const BridgeItem* hero = Router.GetPlayer();
                      if (!hero || hero->TypeName != demodata::kShifterForms[1].name) return false;
                      kxp::inputtest::SetKey(DIK_UP, false);
                      const gb::Stat* hp = hero->Item->GetStat("HITPOINTS");
                      EXPECT_EQ(hp->CurValue, static_cast<int32_t>(std::trunc(hp->BaseValue * before->health)));
                      EXPECT_EQ(hp->BaseValue, demodata::kShifterForms[1].hitPoints);
                      for (int b = 0; b < 2; ++b)
                        EXPECT_EQ(hero->Item->Inventory->CountItems(bottles[b]), before->bottles[b]) << bottles[b];
                      p.Checkpoint("the shrine's form");
                      return true;
                    }});
  }

  // Escape, the main menu, "btnExit", "btnYes".
  void AddExit(Player& player) {
    player.Add(Press(DIK_ESCAPE));
    player.Add(WaitFor("the main menu in play", kScreenFrames, [] { return playthrough::ScreenActive(MainMenuName); }));
    player.Add(Step{"the main menu in play", 1, [](Player& p) {
                      p.Checkpoint("main menu in play");
                      EXPECT_TRUE(playthrough::Control("btnSave")->IsEnabled());
                      return true;
                    }});
    player.Add(Click("btnExit"));
    player.Add(WaitFor("the exit's question", kScreenFrames, [] { return playthrough::ScreenActive(ConfirmExitWinName); }));
    player.Add(Click("btnYes"));
  }

  // The hero the level starts with: the shape-shifter when offered a
  // choice, else the one enabled.
  std::string HeroName() const {
    return Meadow().EnabledChars.size() > 1 ? demodata::kShifterForms[0].name : Meadow().EnabledChars.front();
  }

  gb::Backend levels_;
  // Where the hero stood when the game was saved.
  std::array<float, 3> saved_{};
};

// The main menu's background, left of its buttons.
void ExpectMainMenu(const Picture& p) {
  const UINT x = p.width * 100 / DesignScreenWidth, y = p.height * 300 / DesignScreenHeight;
  EXPECT_TRUE(ColourNear(p.At(x, y), menuart::kMainBackground & 0xFFFFFF));
}

// Where the opening movie's first colour shows: the movie's rectangle is the
// video's aspect over the window's height less a 4-pixel inset at top and
// bottom, centred across (the window's outer size, as the game measures
// it); the whole texture is stretched over it, and the texture's height is
// allowed for, its width not. So the video fills the rectangle's height (and
// more, past the client area's foot) and the share of its width the video
// has of the texture's (the next power of two); black is left and above.
void ExpectMovieRectangle(const Picture& p) {
  RECT r{};
  ASSERT_TRUE(GetWindowRect(GameWindow, &r));
  constexpr int kInset = 4;
  const int windowWidth = r.right - r.left, windowHeight = r.bottom - r.top;
  const int drawn = static_cast<int>(float(demodata::kMovieWidth) / demodata::kMovieHeight * (windowHeight - 2 * kInset));
  const int left = (windowWidth - drawn) / 2;
  int textureWidth = 1;
  while (textureWidth < demodata::kMovieWidth) textureWidth *= 2;
  const int right = left + drawn * demodata::kMovieWidth / textureWidth - 2;  // clear of the filtered edge
  const int bottom = static_cast<int>(p.height) - 1;
  const uint32_t colour = demodata::kOpeningColours[0];
  struct Point {
    int x, y;
    uint32_t want;
  };
  const Point points[] = {{left, kInset, colour},  {right, kInset, colour},    {left, bottom, colour},
                          {right, bottom, colour}, {left - 1, bottom / 2, 0}, {(left + right) / 2, kInset - 1, 0}};
  for (const Point& q : points)
    EXPECT_TRUE(ColourNear(p.At(static_cast<UINT>(q.x), static_cast<UINT>(q.y)), q.want, 1)) << q.x << ", " << q.y;
}

// The tone's frequency over the mix, from its zero crossings.
double ToneHz(const std::vector<float>& mix) {
  const double seconds = static_cast<double>(mix.size() / 2) / kxp::soundtest::kRate;
  return kxtest::ZeroCrossings(mix, 0) / (2.0 * seconds);
}

TEST_F(PlaythroughTest, TheDemoFromTheOpeningMovieIntoMeadowAndOut) {
  Player player("demo");
  // The logo is the whole-game tests' (tests/game/shell): space ends it.
  player.Add(Press(DIK_SPACE));

  // 1. The opening movie: its first colour in its rectangle, its tone.
  const uint32_t first = demodata::kOpeningColours[0];
  player.Add(WaitFor("the opening movie's first colour", 120, [&player, first] {
    return ColourNear(player.Pixel(200, 200), first, 1);
  }));
  player.Add(Step{"the opening movie", 30, [](Player& p) {
                    if (p.Age() == 0) ExpectMovieRectangle(p.Checkpoint("opening movie"));
                    // A quarter second of its first half second of colour.
                    if (p.Age() < 15) return false;
                    const std::vector<float>& mix = p.StepMix();
                    EXPECT_GT(kxtest::ChannelRms(mix, 0), demodata::kMovieToneLevel / 2);
                    EXPECT_NEAR(ToneHz(mix), demodata::kOpeningToneHz, demodata::kOpeningToneHz * 0.05);
                    return true;
                  }});
  player.Add(Press(DIK_SPACE));

  // 2. The main menu; a new game.
  player.Add(WaitFor("the main menu", kScreenFrames, [] { return playthrough::ScreenActive(MainMenuName); }));
  player.Add(Step{"the main menu", 1, [](Player& p) {
                    ExpectMainMenu(p.Checkpoint("main menu"));
                    return true;
                  }});
  AddNewGame(player);
  AddFirstPicture(player);

  // 5. The walk: the hero goes forward at its walking speed for the ticks
  // the key was held (a picture's ticks either way).
  // Not yet here: the sky in the fog's colour and the soundtrack wait for
  // Meadow's fog and music in the demo data; wading in, the wash and the
  // oxygen bar wait for its water.
  struct Walk {
    float from[3];
    double ticks;
  };
  auto walk = std::make_shared<Walk>();
  player.Add(Step{"the walk", kWalkFrames + 1, [walk](Player& p) {
                    const OM_Entity* node = Router.GetPlayer()->GetFirstNode();
                    if (p.Age() == 0) {
                      std::copy(node->Pos, node->Pos + 3, walk->from);
                      walk->ticks = p.Ticks();
                      kxp::inputtest::SetKey(DIK_UP, true);
                      return false;
                    }
                    if (p.Age() < kWalkFrames) return false;
                    kxp::inputtest::SetKey(DIK_UP, false);
                    const double ticks = p.Ticks() - walk->ticks;
                    const double speed = Router.GetPlayer()->Character->WalkSpeed;
                    const double walked = std::hypot(node->Pos[0] - walk->from[0], node->Pos[2] - walk->from[2]);
                    EXPECT_NEAR(walked, speed * ticks, speed * ticks / kWalkFrames)
                        << "ticks " << ticks << ", speed " << speed;
                    char line[128];
                    std::snprintf(line, sizeof line, "walked %.4f in %.4f ticks", walked, ticks);
                    p.Note(line);
                    p.Checkpoint("after the walk");
                    return true;
                  }});

  // Not yet here, each waiting for what it shows: the checkpoints of the
  // level's features (terrain shadows, water, stencil volumes), the fight
  // with the guardian (and the HUD's health bar), the archer's arrow and the
  // potion.

  // 10. The shrine's morph.
  if (HeroName() == demodata::kShifterForms[0].name) AddShrine(player);

  // 11. Saved through the menus, walked away, loaded back. Not yet here:
  // the creature still dead after the load waits for the fight.
  AddSave(player);
  AddLoad(player);

  // 12. Out through the main menu.
  AddExit(player);
  EXPECT_EQ(RunGame(player), 0);
  EXPECT_TRUE(player.Finished());
}

// Without the logo, the movies or the soundtrack, on a device without bump
// formats: straight to the menu, a new game, its first picture, and out.
TEST_F(PlaythroughTest, WithoutLogoMoviesOrMusicOnADeviceWithoutBumpFormats) {
  fs::remove(dir_ / "Gfx" / "Intro" / "Logo.png");
  fs::remove(dir_ / "Video");
  fs::remove_all(dir_ / SoundFolder);
  kxp::d3dtest::SetCapsProfile(kxp::d3dtest::NoBumpFormatCapsProfile());

  Player player("plain");
  player.Add(WaitFor("the main menu", 3, [] { return playthrough::ScreenActive(MainMenuName); }));
  player.Add(Step{"the main menu", 1, [](Player& p) {
                    ExpectMainMenu(p.Checkpoint("main menu"));
                    return true;
                  }});
  AddNewGame(player);
  AddFirstPicture(player);
  AddExit(player);
  EXPECT_EQ(RunGame(player), 0);
  EXPECT_TRUE(player.Finished());
}

}  // namespace
