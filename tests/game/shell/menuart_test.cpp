// The generated menu art: the same bytes on every run, and every picture the
// screens and the HUD name loads at its size.
#include <png.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ArtColours.h"
#include "Image.h"
#include "file_text.h"
#include "menu_fixture.h"

namespace {

using MenuArtTest = MenuTest;

// The width of the ink (white) across a band of rows of a screen
// background, inside its frame; 0 for a file that cannot be read.
int InkWidth(const std::filesystem::path& path, int bandTop, int bandBottom) {
  // libpng's simplified reader needs the struct zeroed and its version set before the first call,
  // or it refuses to read.
  png_image image;
  std::memset(&image, 0, sizeof(image));
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return 0;
  // Set after the header is read, which fills in the file's own format, and before the buffer is
  // sized, because PNG_IMAGE_SIZE depends on it: 600 x 400 in RGB takes 720000 bytes.
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  // Row stride 0 means tightly packed rows, which the index below relies on. With no background
  // colour given, transparent pixels blend onto the zeroed buffer, so they come out black and
  // never count as ink.
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return 0;
  const int width = static_cast<int>(image.width);
  constexpr int kFrame = 8;
  // An inverted range, so a band without ink ends with last < first and gives 0.
  int first = width, last = -1;
  // Rows are not clamped to the picture, so the caller must keep bandBottom within its height.
  for (int y = bandTop; y < bandBottom; ++y)
    for (int x = kFrame; x < width - kFrame; ++x) {
      const uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
      // The darkest channel decides: (250, 245, 240) is ink, while a bright yellow such as (255,
      // 255, 120) is not.
      if (std::min({p[0], p[1], p[2]}) < 0xF0) continue;
      first = std::min(first, x);
      last = std::max(last, x);
    }
  // Both ends count: ink from column 200 to 399 is 200 wide. Gaps between letters are included, as
  // this is a span and not a count of pixels.
  return last < first ? 0 : last - first + 1;
}

TEST_F(MenuArtTest, TwoRunsWriteTheSameBytes) {
  const auto program = MenuArtFolder().parent_path() / "bin" / "menuart";
  ASSERT_TRUE(std::filesystem::exists(program)) << program;
  // Each run gets its own folder under the test's temporary one; a non-zero exit status ends the
  // test before anything is compared.
  for (const char* run : {"a", "b"})
    ASSERT_EQ(std::system((program.string() + " " + (dir_ / run).string()).c_str()), 0);
  size_t files = 0;
  for (auto& entry : std::filesystem::recursive_directory_iterator(dir_ / "a")) {
    if (!entry.is_regular_file()) continue;
    const auto rel = std::filesystem::relative(entry.path(), dir_ / "a");
    EXPECT_EQ(kxtest::FileText(entry.path()), kxtest::FileText(dir_ / "b" / rel)) << rel;
    ++files;
  }
  // Without a minimum, two runs that wrote nothing would have nothing to compare and would pass.
  EXPECT_GT(files, 150u);
}

// Every confirmation has a title and asks its question in words below it,
// above the buttons, in each language; a lone mark is no question.
TEST_F(MenuArtTest, EveryConfirmationAsksItsQuestionInWords) {
  constexpr int kLoneMark = 40;  // wider than a "?" of the title's size
  constexpr int kTitleTop = 16, kTitleBottom = 76;
  // "Quit the game?" at the question's size is about 200 pixels wide.
  constexpr int kQuestion = 150;
  for (const char* language : {"English", "German"})
    for (const char* screen : {"ConfirmNewWindow", "ConfirmExitWindow", "ConfirmCharWindow"}) {
      const auto path = MenuArtFolder() / "Gfx" / "Menus" / language / screen / "background.png";
      EXPECT_GT(InkWidth(path, kTitleTop, kTitleBottom), kLoneMark) << language << " " << screen;
      // The band comes from the art's own layout constants, so it follows the question if that
      // moves. An unreadable picture has width 0 and fails here too.
      EXPECT_GT(InkWidth(path, menuart::kQuestionTop, menuart::kQuestionTop + menuart::kQuestionHeight), kQuestion)
          << language << " " << screen;
    }
}

TEST_F(MenuArtTest, EveryNamedPictureLoadsAtItsSize) {
  struct Named {
    std::string file;
    int w, h;
  };
  std::vector<Named> named = {
      {"Gfx\\Menus\\Cursor.tga", 32, 32},
      {"Gfx\\Menus\\Common\\MainMenu\\background.png", 800, 600},
      {"Gfx\\Menus\\Common\\TrackbarNormal.png", 267, 40},
      {"Gfx\\Menus\\Common\\TrackbarHot.png", 267, 40},
      {"Gfx\\Menus\\Common\\Slider.png", 60, 48},
      {"Gfx\\Menus\\Common\\ChooseCharWindow\\btnEmpty.png", 256, 89},
      {"Gfx\\Hud\\Corners.png", 800, 600},
      {"Gfx\\HUD\\ProgressBackV.png", 64, 256},
      {"Gfx\\HUD\\ProgressBackH.png", 256, 64},
      {"Gfx\\HUD\\ProgressBarHealth.png", 64, 256},
      {"Gfx\\HUD\\ProgressBarMana.png", 64, 256},
      {"Gfx\\HUD\\ProgressBarOxygen.png", 256, 64},
      {"Gfx\\HUD\\HBottle.png", 64, 64},
      {"Gfx\\HUD\\MBottle.png", 64, 64},
      {"Gfx\\HUD\\Digits.png", 60, 9},
      {"Gfx\\HUD\\Weapon\\Sword.png", 64, 64},
      {"Gfx\\Spells\\spark.png", 32, 32},
  };
  const char* states[] = {"Normal", "Hot", "Pushed", "Disabled"};
  // The language buttons are checked in three states, without Disabled.
  for (const char* s : {"Normal", "Hot", "Pushed"}) {
    named.push_back({std::string("Gfx\\Menus\\Common\\btnEnglish") + s + ".tga", 267, 44});
    named.push_back({std::string("Gfx\\Menus\\Common\\btnGerman") + s + ".tga", 267, 44});
  }
  for (const char* hero : {"btnPrince", "btnWarrior", "btnShifter", "btnPrincess"})
    for (const char* s : states)
      named.push_back({std::string("Gfx\\Menus\\Common\\ChooseCharWindow\\") + hero + s + ".png", 167, 357});
  // A std::string rather than a char pointer, so that the + below joins text. Each language adds
  // 73 pictures to the list.
  for (const std::string lang : {"English", "German"}) {
    const std::string m = "Gfx\\Menus\\" + lang;
    for (const char* b : {"btnNew", "btnLoad", "btnSave", "btnOptions", "btnQuit"})
      for (const char* s : states) named.push_back({m + "\\MainMenu\\" + b + s + ".tga", 183, 64});
    for (const char* b : {"btnYes", "btnNo", "btnCancel", "btnAccept"})
      for (const char* s : states) named.push_back({m + "\\Common\\" + b + s + ".tga", 183, 64});
    for (const char* s : states) named.push_back({m + "\\OptionsWindow\\btnCredits" + s + ".tga", 267, 44});
    named.push_back({m + "\\Common\\Digits.tga", 14 * 12, 32});
    named.push_back({m + "\\Common\\EmptySlot.tga", 380, 32});
    for (const char* level : {"Palace", "City", "Sewers1", "Sewers2", "Camp", "Oasis1", "Oasis2", "Mountains",
                              "Frontier1", "Caves", "Jungle1", "Jungle2", "Frontier2", "Swamps", "Battle"})
      named.push_back({m + "\\Levels\\" + level + ".tga", 256, 32});
    for (const char* screen : {"OptionsWindow", "ChooseCharWindow", "CreditsWindow", "LoadWindow", "SaveWindow",
                               "LoadingScreen"})
      named.push_back({m + "\\" + screen + "\\background.png", 800, 600});
    // The size BuildScreens gives the confirmation windows.
    for (const char* screen : {"ConfirmNewWindow", "ConfirmExitWindow", "ConfirmCharWindow"})
      named.push_back({m + "\\" + screen + "\\background.png", 600, 400});
    // The third name is btnShapeShifter here but btnShifter among the portraits above; the two
    // sets are spelled differently.
    for (const char* tip : {"btnPrince", "btnWarrior", "btnShapeShifter", "btnPrincess"})
      named.push_back({m + "\\ChooseCharWindow\\" + tip + ".tga", 256, 89});
    for (const char* page : {"01", "02", "03"})
      named.push_back({m + "\\CreditsWindow\\Credits " + page + ".tga", 380, 440});
  }
  for (const Named& n : named) {
    Image* image = Image::CreateFromFile(dev, n.file, 0, 0, 0, 0, 0);
    // A null image must stop the test, as the next lines use it; a wrong size is only recorded, so
    // one run reports every mismatch.
    ASSERT_NE(image, nullptr) << n.file;
    EXPECT_EQ(image->GetWidth(), n.w) << n.file;
    EXPECT_EQ(image->GetHeight(), n.h) << n.file;
    image->Release();
  }
  const std::string click = kxtest::FileText("Audio/Click.wav");
  // Bytes 4 to 7 hold the RIFF chunk's size and are skipped; the format chunk's tag ends in a
  // space.
  EXPECT_EQ(click.substr(0, 4), "RIFF");
  EXPECT_EQ(click.substr(8, 8), "WAVEfmt ");
}

}  // namespace
