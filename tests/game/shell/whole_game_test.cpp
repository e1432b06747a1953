// The built game run as a player would run it: the program beside the demo
// data and the menu art in a temporary folder, started as a child with a
// script (KXP_SCRIPT) of keys and clicks on the test clock; its pictures and
// sound checked against the colours and tone it was given.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>
#include <png.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "ArtColours.h"
#include "DemoContent.h"
#include "GameConfig.h"
#include "game_fixture.h"
#include "long_folder.h"
#include "player_script.h"
#include "sound_measure.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using kxtest::Client;
using kxtest::Point;
using kxtest::kClientHeight;
using kxtest::kClientWidth;
using kxtest::kScaleX;
using kxtest::kScaleY;
using kxtest::kMovieStart;

struct Picture {
  int width = 0, height = 0;
  std::vector<uint32_t> rgb;  // 0xRRGGBB, rows top first
  uint32_t At(int x, int y) const { return rgb[static_cast<size_t>(y) * width + x]; }
};

Picture ReadPng(const fs::path& path) {
  Picture p;
  png_image image;
  std::memset(&image, 0, sizeof(image));
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return p;
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> bytes(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr)) return p;
  p.width = static_cast<int>(image.width);
  p.height = static_cast<int>(image.height);
  p.rgb.resize(static_cast<size_t>(p.width) * p.height);
  for (size_t i = 0; i < p.rgb.size(); ++i)
    p.rgb[i] = (uint32_t{bytes[i * 3]} << 16) | (uint32_t{bytes[i * 3 + 1]} << 8) | bytes[i * 3 + 2];
  return p;
}

// The script's 16-bit stereo WAV as floats.
std::vector<float> ReadMix(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<float> out;
  constexpr size_t kHeader = 44;
  for (size_t i = kHeader; i + 1 < b.size(); i += 2) {
    const int16_t v = static_cast<int16_t>(static_cast<uint8_t>(b[i]) | (static_cast<uint8_t>(b[i + 1]) << 8));
    out.push_back(v / 32767.0f);
  }
  return out;
}

std::string ReadText(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class WholeGameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = kxtest::FreshTempFolder("kx_whole_game_");
    program_ = fs::path(kxp::ProgramPath()).parent_path() / "TaleOfVarn";
    ASSERT_TRUE(fs::exists(program_)) << program_;
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  // A folder holding the game as scripts/run-game.sh lays it out.
  fs::path GameFolder(const std::string& name) { return GameFolderAt(root_ / name); }
  fs::path GameFolderAt(const fs::path& folder) {
    fs::create_directories(folder);
    LayOutGameData(folder);
    fs::copy_file(program_, folder / "TaleOfVarn");
    return folder;
  }

  // Starts the program in its folder with the script (none when empty) and
  // more of the environment; stderr goes to a file beside it.
  pid_t Start(const fs::path& folder, const std::string& script, const std::vector<std::string>& extra = {}) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    // The libraries are found beside the built programs.
    env.push_back("LD_LIBRARY_PATH=" + program_.parent_path().string());
    if (!script.empty()) {
      std::ofstream(folder / "script.txt") << script;
      env.push_back("KXP_SCRIPT=" + (folder / "script.txt").string());
    }
    env.insert(env.end(), extra.begin(), extra.end());
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    const std::string exe = (folder / "TaleOfVarn").string();
    const std::string err = (folder / "stderr.txt").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    char* argv[] = {const_cast<char*>(exe.c_str()), nullptr};
    pid_t pid = -1;
    EXPECT_EQ(posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv, envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
  }
  // The exit code, or -signal.
  static int Wait(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1000;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  }
  // The same, but a game still playing when `sign` appears (a capture the
  // script takes only after it should have quit) is ended: kStillPlaying.
  static constexpr int kStillPlaying = -2000;
  static int WaitUnless(pid_t pid, const fs::path& sign) {
    for (;;) {
      int status = 0;
      const pid_t got = waitpid(pid, &status, WNOHANG);
      if (got == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
      if (got != 0) return -1000;
      if (fs::exists(sign)) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return kStillPlaying;
      }
      usleep(50 * 1000);
    }
  }

  fs::path root_, program_;
};

TEST_F(WholeGameTest, APlayerSeesLogoMovieAndMenuThenQuitsTwiceTheSame) {
  const fs::path a = GameFolder("a"), b = GameFolder("b");
  const std::string script = kxtest::PlayerScript(demodata::kMovieColourCount);
  // Both runs at once: each takes a while in the sanitizer build.
  const pid_t pa = Start(a, script), pb = Start(b, script);
  EXPECT_EQ(Wait(pa), 0) << ReadText(a / "stderr.txt");
  EXPECT_EQ(Wait(pb), 0) << ReadText(b / "stderr.txt");
  for (const fs::path& f : {a, b}) EXPECT_EQ(ReadText(f / "stderr.txt").find("Sanitizer"), std::string::npos);

  const std::vector<std::string> outputs = {"logo.png", "movie0.png", "movie1.png", "movie2.png",
                                            "movie3.png", "menu.png", "sound.wav"};
  for (const std::string& name : outputs) {
    ASSERT_TRUE(fs::exists(a / name)) << name;
    EXPECT_EQ(ReadText(a / name), ReadText(b / name)) << name << " differs between two runs";
  }

  // The logo half faded in, scaled to the client area and centred.
  const Picture logo = ReadPng(a / "logo.png");
  ASSERT_EQ(logo.width, kClientWidth);
  ASSERT_EQ(logo.height, kClientHeight);
  const int logoTop = static_cast<int>((kClientHeight - menuart::kLogoHeight * kScaleY) * 0.5);
  EXPECT_TRUE(ColourNear(logo.At(30, logoTop + 30), Scaled(menuart::kLogo & 0xFFFFFF, 128, 255)));
  EXPECT_EQ(logo.At(30, logoTop - 10), 0u) << "black above the logo";

  // Each movie colour inside the movie's rectangle (x from 5, y from 4).
  for (int k = 0; k < demodata::kMovieColourCount; ++k)
    EXPECT_TRUE(ColourNear(ReadPng(a / ("movie" + std::to_string(k) + ".png")).At(100, 100),
                           demodata::kOpeningColours[k], 1))
        << k;

  // The main menu: its background and the Quit button's fill 8 pixels in
  // from its corner, at the client area's scale.
  const Picture menu = ReadPng(a / "menu.png");
  const Point back = Client(100, 300);
  EXPECT_TRUE(ColourNear(menu.At(back.x, back.y), menuart::kMainBackground & 0xFFFFFF));
  const Point quitCorner = Client(572 + 8, 500 + 8);
  EXPECT_TRUE(ColourNear(menu.At(quitCorner.x, quitCorner.y),
                         menuart::kButton[menuart::kEnglish][menuart::kNormal] & 0xFFFFFF));

  // The movie's tone: the mix is silent until the movie plays its tone.
  const std::vector<float> mix = ReadMix(a / "sound.wav");
  size_t from = 0;
  while (from < mix.size() / 2 && std::abs(mix[from * 2]) < 0.05f) ++from;
  constexpr size_t kSecondAndAHalf = 66150;
  ASSERT_GE(mix.size() / 2, from + kSecondAndAHalf);
  const std::vector<float> movie(mix.begin() + static_cast<std::ptrdiff_t>(from * 2),
                                 mix.begin() + static_cast<std::ptrdiff_t>((from + kSecondAndAHalf) * 2));
  EXPECT_GT(kxtest::ChannelRms(movie, 0), 0.05);
  EXPECT_NEAR(kxtest::ZeroCrossings(movie, 0) / 3.0, demodata::kOpeningToneHz, demodata::kOpeningToneHz * 0.05);
}

TEST_F(WholeGameTest, SpaceSkipsTheSplashAndTheMovie) {
  const fs::path f = GameFolder("skip");
  EXPECT_EQ(Wait(Start(f, kxtest::SkipScript())), 0) << ReadText(f / "stderr.txt");
  const Picture menu = ReadPng(f / "menu.png");
  ASSERT_EQ(menu.width, kClientWidth);
  const Point back = Client(100, 300);
  EXPECT_TRUE(ColourNear(menu.At(back.x, back.y), menuart::kMainBackground & 0xFFFFFF));
}

// A click whose press and release reach the game in one step, as a
// touchpad's tap sends them, works as a held one: on Quit the question
// shows, on its Yes (the pointer moved there in the same step, which hides
// the press from that poll) the game quits.
TEST_F(WholeGameTest, ATapWhosePressAndReleaseComeTogetherQuits) {
  const fs::path f = GameFolder("tap");
  const Point quit = kxtest::QuitButton(), yes = kxtest::YesButton();
  std::ostringstream script;
  script << "2 key 57 down\n4 key 57 up\n10 key 57 down\n12 key 57 up\n"
         << "30 point " << quit.x << " " << quit.y << "\n"
         << "32 button left down\n32 button left up\n"
         << "40 capture question.png\n"
         << "42 point " << yes.x << " " << yes.y << "\n"
         << "42 button left down\n42 button left up\n"
         << "100 capture still-playing.png\n";
  EXPECT_EQ(WaitUnless(Start(f, script.str()), f / "still-playing.png"), 0) << ReadText(f / "stderr.txt");
  // The question's window over the menu, where the menu's background was.
  const Picture question = ReadPng(f / "question.png");
  ASSERT_EQ(question.width, kClientWidth);
  const Point inside = Client(150, 450);
  EXPECT_TRUE(ColourNear(question.At(inside.x, inside.y), menuart::kBackground[menuart::kEnglish] & 0xFFFFFF));
}

// A rule file that cannot be read: the message names it, the engine shuts
// down, exit code 1 and no leak.
TEST_F(WholeGameTest, WithoutTheLevelListTheGameSaysSoAndEnds) {
  const fs::path f = GameFolder("nolevels");
  fs::remove(f / "Data" / "Logic" / "Levels.desc");
  EXPECT_EQ(Wait(Start(f, "")), 1);
  const std::string err = ReadText(f / "stderr.txt");
  EXPECT_NE(err.find("Reading file Data\\Logic\\Levels.desc error!"), std::string::npos) << err;
  EXPECT_EQ(err.find("Sanitizer"), std::string::npos) << err;
}

// A script line the layer does not understand stops the run before the game
// starts, naming the line.
TEST_F(WholeGameTest, ABadScriptLineStopsTheRun) {
  const fs::path f = GameFolder("badscript");
  EXPECT_EQ(Wait(Start(f, "1 capture a.png\n2 jump\n")), 2);
  EXPECT_NE(ReadText(f / "stderr.txt").find("line 2: unknown step 'jump'"), std::string::npos);
}

// Settings or a platform the engine cannot start on end the run with the
// engine's box and a failing code, with nothing leaked and nothing crashed.
TEST_F(WholeGameTest, SettingsOrAPlatformItCannotStartOnEndWithTheBox) {
  struct Case {
    const char* name;
    int width, height;            // the window's size in Config.ini
    const char* environment;      // more of the environment, or null
    const char* message;          // on stderr
  };
  const Case cases[] = {
      {"huge", 100000, 100000, nullptr, "CreateDevice Failed"},
      {"negative", -5, -5, nullptr, "SetViewport Failed"},
      {"empty", 0, 0, nullptr, "SetViewport Failed"},
      {"nodinput", 800, 600, "KXP_MISSING_MODULES=dinput8.dll", "DirectX 8.1 not installed"},
  };
  for (const Case& c : cases) {
    const fs::path f = GameFolder(c.name);
    GameConfigIni config;
    config.SetFileName((f / "Config.ini").string());
    config.Read();
    config.XRes = c.width;
    config.YRes = c.height;
    ASSERT_TRUE(config.Write());
    std::vector<std::string> extra;
    if (c.environment) extra.push_back(c.environment);
    const int code = Wait(Start(f, kxtest::SkipScript(), extra));  // quits should it start
    const std::string err = ReadText(f / "stderr.txt");
    EXPECT_GT(code, 0) << c.name << "\n" << err;
    EXPECT_NE(err.find(c.message), std::string::npos) << c.name << "\n" << err;
    EXPECT_EQ(err.find("Sanitizer"), std::string::npos) << c.name << "\n" << err;
  }
}

// Another program's settings file, in the folders above a game's.
constexpr const char* kOtherSettings = "[Video]\nXRes=1024\nYRes=768\n";

void PutOtherSettingsAbove(const fs::path& folder) {
  for (const fs::path& above : {folder.parent_path(), folder.parent_path().parent_path()})
    std::ofstream(above / "Config.ini") << kOtherSettings;
}

void ExpectOtherSettingsUntouched(const fs::path& folder) {
  for (const fs::path& above : {folder.parent_path(), folder.parent_path().parent_path()})
    EXPECT_EQ(ReadText(above / "Config.ini"), kOtherSettings) << above;
}

// From a folder longer than any Windows path, with a space and a letter
// past ASCII in it, the game reads its own settings (its 800 x 600 window,
// not the defaults') and saves the language chosen in Options there, while
// the settings file of another program in the folders above stays as it was.
TEST_F(WholeGameTest, FromALongFolderTheGameKeepsToItsOwnSettings) {
  const fs::path f = GameFolderAt(kxtest::MakeLongFolder(root_, 300, "G\xc3\xa4me s"));
  PutOtherSettingsAbove(f);
  const auto click = [](std::ostringstream& s, int at, Point p) {
    s << at << " point " << p.x << " " << p.y << "\n" << at + 2 << " button left down\n" << at + 4 << " button left up\n";
  };
  std::ostringstream script;
  script << "2 key 57 down\n4 key 57 up\n10 key 57 down\n12 key 57 up\n30 capture menu.png\n";
  click(script, 40, Client(572 + 183 / 2.0, 420 + 32));  // Options
  click(script, 60, Client(115 + 267 / 2.0, 165 + 22));   // Deutsch
  click(script, 80, Client(205 + 183 / 2.0, 504 + 32));   // OK
  kxtest::QuitSteps(script, 100);
  EXPECT_EQ(Wait(Start(f, script.str())), 0) << ReadText(f / "stderr.txt");
  EXPECT_EQ(ReadPng(f / "menu.png").width, kClientWidth);
  GameConfigIni config;
  config.SetFileName((f / "Config.ini").string());
  config.Read();
  EXPECT_EQ(config.UILanguage, 1);
  ExpectOtherSettingsUntouched(f);
}

// The layer starts a program from a folder up to the longest whose files'
// full paths the system can open; one byte past it the game is not started,
// and says where it lies and why.
TEST_F(WholeGameTest, PastTheLongestFolderTheGameIsNotStartedAndSaysWhy) {
  const fs::path fits = GameFolderAt(kxtest::MakeLongFolder(root_ / "fits", kxp::kLongestProgramFolder));
  EXPECT_EQ(Wait(Start(fits, kxtest::SkipScript())), 0) << ReadText(fits / "stderr.txt");
  EXPECT_EQ(ReadPng(fits / "menu.png").width, kClientWidth);

  const fs::path past = GameFolderAt(kxtest::MakeLongFolder(root_ / "past", kxp::kLongestProgramFolder + 1));
  PutOtherSettingsAbove(past);
  const std::string settings = ReadText(past / "Config.ini");
  EXPECT_EQ(Wait(Start(past, kxtest::SkipScript())), 1);
  const std::string err = ReadText(past / "stderr.txt");
  EXPECT_NE(err.find("TaleOfVarn cannot run from its folder\n" + past.string() + "\n"), std::string::npos) << err;
  EXPECT_NE(err.find("3840 bytes long; the longest TaleOfVarn runs from is 3839 bytes"), std::string::npos) << err;
  EXPECT_FALSE(fs::exists(past / "menu.png"));
  EXPECT_EQ(ReadText(past / "Config.ini"), settings);
  ExpectOtherSettingsUntouched(past);
}

}  // namespace
