// Commands: chains, the click sound, opening, closing and switching screens,
// stored values and the language switch.
#include <filesystem>

#include "AudioMgr.h"
#include "CloseMenuCmd.h"
#include "CloseWindowCmd.h"
#include "DuoCommand.h"
#include "GameConfig.h"
#include "GameGlobals.h"
#include "InitLangCommand.h"
#include "KX_Init.h"
#include "MenuWinMgr.h"
#include "OpenWindowCmd.h"
#include "PlayWaveCommand.h"
#include "SND_Sound.h"
#include "SetValCmd.h"
#include "SwitchWindowCmd.h"
#include "TripleCommand.h"
#include "datawriters/WavFile.h"
#include "kxp/playsound_test.h"
#include "recording_window.h"
#include "ui_fixture.h"

namespace {

// Gives each test a manager with two screens, "A" and "B", that write their calls into one shared
// log. Expected logs therefore show the order of calls across both screens.
class CommandTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    AudioManager.SetLanguage("English");  // the sounds a language switch starts from
    mgr = new MenuWinMgr;
    a = new RecScreen(&log, mgr, dev, "A", 800, 600);
    b = new RecScreen(&log, mgr, dev, "B", 600, 400);
    // Drops whatever building the screens has logged, so tests start from an empty log.
    log.clear();
  }
  void TearDown() override {
    // The manager goes first, while the sound and the base fixture it was set up on still exist.
    delete mgr;
    AudioManager.Shutdown();
    // The audio manager is global, so the language is put back for whichever test runs next.
    AudioManager.SetLanguage("English");
    SND_CloseSound();
    UiTest::TearDown();
  }
  CallLog log;
  MenuWinMgr* mgr = nullptr;
  RecScreen* a = nullptr;
  RecScreen* b = nullptr;
};

// Writes its mark into the log when run.
class MarkCmd : public Command {
 public:
  MarkCmd(CallLog* log, std::string mark) : log_(log), mark_(std::move(mark)) {}
  void Execute() override { log_->push_back(mark_); }

 private:
  CallLog* log_;
  std::string mark_;
};

// Nests a pair inside a triple, with the screen switch in the middle, to show that hiding the
// screen does not cut the chain short.
TEST_F(CommandTest, ChainsRunInOrderEvenAcrossAScreenSwitch) {
  mgr->OpenWindow("A");
  log.clear();
  TripleCommand chain(new MarkCmd(&log, "first"),
                      new DuoCommand(new SwitchWindowCmd(mgr, "A", "B"), new MarkCmd(&log, "second")),
                      new MarkCmd(&log, "third"));
  chain.Add(nullptr);
  // The null is not added, and the nested pair counts as one entry.
  EXPECT_EQ(chain.GetCommands().size(), 3u);
  chain.Execute();
  // The old screen hides before the new one shows, and the marks after the switch still appear.
  EXPECT_EQ(log, (CallLog{"first", "A.Hide", "B.Show 0", "B.Hover none", "second", "third"}));
  EXPECT_EQ(mgr->GetActiveWindow(), b);
  EXPECT_FALSE(a->IsVisible());
}

TEST_F(CommandTest, ScreenCommandsOpenCloseAndHideTheMenus) {
  OpenWindowCmd(mgr, "B", 7).Execute();  // the value is there when the screen shows
  EXPECT_EQ(log, (CallLog{"B.Show 7", "B.Hover none"}));
  EXPECT_EQ(b->GetParameter(), 7);
  log.clear();
  // Names that belong to no screen are ignored; the log and the open stack must stay as they were.
  OpenWindowCmd(mgr, "none", 3).Execute();
  CloseWindowCmd(mgr, "A").Execute();  // not open
  SwitchWindowCmd(mgr, "none", "nothing").Execute();
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(mgr->GetOpenStack().size(), 1u);
  CloseWindowCmd(mgr, "B").Execute();
  EXPECT_EQ(mgr->GetActiveWindow(), nullptr);
  CloseMenuCmd(mgr).Execute();
  EXPECT_FALSE(mgr->IsShown());

  // Both variables start with values other than the ones written, so a command that did nothing
  // would be noticed.
  int slot = -1;
  bool flag = false;
  SetValCmd<int>(&slot, 4).Execute();
  SetValCmd<bool>(&flag, true).Execute();
  EXPECT_EQ(slot, 4);
  EXPECT_TRUE(flag);

  // A null target does nothing.
  log.clear();
  OpenWindowCmd(nullptr, "A", 1).Execute();
  CloseWindowCmd(nullptr, "A").Execute();
  SwitchWindowCmd(nullptr, "A", "B").Execute();
  CloseMenuCmd(nullptr).Execute();
  SetValCmd<int>(nullptr, 1).Execute();
  InitLangCommand(nullptr, nullptr, 1, a, b).Execute();
  EXPECT_TRUE(log.empty());
}

TEST_F(CommandTest, PlayWavePlaysAsynchronouslyWithoutWaiting) {
  // Sounds from earlier tests may already be in the record, so only the growth is compared.
  const size_t before = kxp::SoundsPlayed().size();
  PlayWaveCommand("Audio\\Click.wav").Execute();
  // An empty name plays nothing, which is why the count grows by one and not by two.
  PlayWaveCommand("").Execute();
  auto played = kxp::SoundsPlayed();
  ASSERT_EQ(played.size(), before + 1);
  EXPECT_EQ(played.back().sound, "Audio\\Click.wav");
  EXPECT_EQ(played.back().flags, 0x2001u);
}

// Whether the engine holds a loaded sound of that name.
bool SoundLoaded(std::string name) { return SND_FindSound(name.data()) != -1; }

// Follows one language switch through all its effects: working folder, config value and file,
// screens, loaded sounds and the two buttons.
TEST_F(CommandTest, LanguageSwitchStoresTellsWritesReloadsSoundsAndSwapsButtons) {
  namespace fs = std::filesystem;
  const fs::path start = fs::current_path();
  // Sets the program's folder to the test's own, where the switch has to return to from "Levels".
  KX_InitPath((start / "TaleOfVarn.exe").c_str());
  const std::vector<int16_t> beep(64, 1000);
  // Each language gets a differently named sound, so the name found later tells which folder was
  // loaded.
  ASSERT_TRUE(kxdata::WriteWav("Audio/English/Hello.wav", beep, 22050));
  ASSERT_TRUE(kxdata::WriteWav("Audio/German/Hallo.wav", beep, 22050));
  SND_InitializeSound();
  AudioManager.Init(8, 8, 2);
  ASSERT_TRUE(AudioManager.LoadSounds("Audio"));
  ASSERT_TRUE(SoundLoaded("Hello.wav"));
  fs::create_directories("Levels");
  // From here the relative sound and config paths would miss their files, unless the command goes
  // back to the program's folder first.
  fs::current_path("Levels");  // a level start left the game elsewhere

  GameConfigIni config;
  config.SetFileName(ConfigFileName);
  auto* english = new RecWindow(&log, dev, a, "btnEnglish", 0, 0, 10, 10, "");
  auto* german = new RecWindow(&log, dev, a, "btnGerman", 20, 0, 10, 10, "");
  // The state while English is in use: its own button is hidden and the German one is offered.
  english->SetVisible(false);
  log.clear();

  InitLangCommand(mgr, nullptr, 1, german, english).Execute();  // no record: nothing
  EXPECT_TRUE(log.empty());
  EXPECT_FALSE(fs::exists(start / "Config.ini"));
  EXPECT_EQ(AudioManager.GetLanguage(), "English");

  // The first window given is hidden and the second one shown.
  InitLangCommand(mgr, &config, 1, german, english).Execute();
  EXPECT_EQ(fs::current_path(), start);
  EXPECT_EQ(config.UILanguage, 1);
  EXPECT_EQ(log, (CallLog{"A.Language German", "B.Language German"}));  // no show or hide
  // The sounds are loaded afresh from the German folder.
  EXPECT_EQ(AudioManager.GetLanguage(), "German");
  EXPECT_TRUE(SoundLoaded("Hallo.wav"));
  EXPECT_FALSE(SoundLoaded("Hello.wav"));
  EXPECT_FALSE(german->IsVisible());
  EXPECT_TRUE(english->IsVisible());
  GameConfigIni back;
  back.SetFileName(ConfigFileName);
  // Set to the other language, so the 1 expected below can only come from the file.
  back.UILanguage = 0;
  back.Read();
  EXPECT_EQ(back.UILanguage, 1);

  log.clear();
  // The language, the screens and the sounds still change; just the swap needs both windows, so
  // the German button stays hidden.
  InitLangCommand(mgr, &config, 0, nullptr, german).Execute();  // one window missing: no swap
  EXPECT_EQ(log, (CallLog{"A.Language English", "B.Language English"}));
  EXPECT_EQ(AudioManager.GetLanguage(), "English");
  EXPECT_TRUE(SoundLoaded("Hello.wav"));
  EXPECT_FALSE(SoundLoaded("Hallo.wav"));
  EXPECT_TRUE(english->IsVisible());
  EXPECT_FALSE(german->IsVisible());
  // Undoes the path set at the start, which would otherwise outlast this test.
  KX_InitPath((old_ / "TaleOfVarn.exe").c_str());
}

}  // namespace
