// menuart: writes the pictures the menu screens and the HUD name, in both
// interface languages, the story dialogs' art and the click sound, into a
// data folder. The output is
// the same, byte for byte, on every run. Usage: menuart FOLDER [FONT]
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "ArtColours.h"
#include "datawriters/Canvas.h"
#include "datawriters/PngFile.h"
#include "datawriters/TgaFile.h"
#include "datawriters/WavFile.h"
#include "../ToolArguments.h"

namespace {

using namespace menuart;
using kxdata::Canvas;
using kxdata::Font;

#ifndef MENUART_FONT
#define MENUART_FONT "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
#endif

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kClear = 0x00000000;
// The longest path menuart writes below its folder.
constexpr char kLongestFile[] = "Gfx/Menus/Common/ChooseCharWindow/btnPrincessDisabled.png";
const char* const kStateNames[kStates] = {"Normal", "Hot", "Pushed", "Disabled"};
const char* const kLanguageNames[kLanguages] = {"English", "German"};

struct Writer {
  std::string root;
  const Font& font;
  int failures = 0;

  // path uses '/' below the root.
  void Png(const std::string& path, const Canvas& c) { Count(kxdata::WritePng(root + "/" + path, c), path); }
  void Tga(const std::string& path, const Canvas& c) { Count(kxdata::WriteTga(root + "/" + path, c), path); }
  void Count(bool ok, const std::string& path) {
    if (ok) return;
    std::fprintf(stderr, "menuart: cannot write %s\n", path.c_str());
    ++failures;
  }
};

// A lighter shade for frames.
uint32_t Lighter(uint32_t argb) {
  uint32_t out = argb & 0xFF000000;
  for (int s = 0; s < 24; s += 8) {
    const uint32_t c = (argb >> s) & 0xFF;
    out |= ((c + (255 - c) / 2) & 0xFF) << s;
  }
  return out;
}

Canvas Button(const Font& font, int w, int h, uint32_t fill, const std::string& label) {
  Canvas c(w, h, fill);
  c.Frame(0, 0, w, h, 2, Lighter(fill));
  c.Text(font, label, std::min(h * 2 / 5, 28), 0, 0, w, h, kWhite);
  return c;
}

// A screen's background: its title at the top and, for a confirmation, its
// question in the band between the title and the buttons.
Canvas Screen(const Font& font, int w, int h, uint32_t fill, const std::string& title,
              const std::string& question = "") {
  Canvas c(w, h, fill);
  c.Frame(0, 0, w, h, 4, Lighter(fill));
  c.Text(font, title, 36, 0, 16, w, 60, kWhite);
  if (!question.empty()) c.Text(font, question, kQuestionSize, 0, kQuestionTop, w, kQuestionHeight, kWhite);
  return c;
}

// Four state pictures: <folder>/<name><State><ext>.
void StateButtons(Writer& out, const std::string& folder, const std::string& name, const std::string& ext, int w,
                  int h, const uint32_t (&fills)[kStates], const std::string& label, int states = kStates) {
  for (int s = 0; s < states; ++s) {
    const Canvas c = Button(out.font, w, h, fills[s], label);
    const std::string path = folder + "/" + name + kStateNames[s] + ext;
    if (ext == ".png")
      out.Png(path, c);
    else
      out.Tga(path, c);
  }
}

struct Labels {
  const char* newGame;
  const char* load;
  const char* save;
  const char* options;
  const char* quit;
  const char* yes;
  const char* no;
  const char* cancel;
  const char* accept;
  const char* credits;
  const char* empty;
  const char* loading;
  const char* hero;  // the hero confirmation's title
  // The confirmations' questions, written under their titles.
  const char* askNew;
  const char* askQuit;
  const char* askHero;
};
const Labels kLabels[kLanguages] = {
    {"New Game", "Load Game", "Save Game", "Options", "Quit", "Yes", "No", "Cancel", "OK", "Credits", "Empty slot",
     "Loading...", "Your Hero", "Start a new game?", "Quit the game?", "Play this hero?"},
    {"Neues Spiel", "Laden", "Speichern", "Optionen", "Beenden", "Ja", "Nein", "Abbrechen", "OK", "Mitwirkende",
     "Freier Platz", "Lade...", "Dein Held", "Ein neues Spiel beginnen?", "Das Spiel beenden?",
     "Diesen Helden spielen?"}};

const char* const kLevels[] = {"Palace",    "City",  "Sewers1", "Sewers2",   "Camp",   "Oasis1", "Oasis2", "Mountains",
                               "Frontier1", "Caves", "Jungle1", "Jungle2", "Frontier2", "Swamps", "Battle"};

void LanguageArt(Writer& out, int lang) {
  const Font& font = out.font;
  const Labels& t = kLabels[lang];
  const std::string menus = std::string("Gfx/Menus/") + kLanguageNames[lang];
  const uint32_t back = kBackground[lang];

  // The main menu's buttons (also the load and save screens').
  const std::string main = menus + "/MainMenu";
  const struct {
    const char* name;
    const char* label;
  } mainButtons[] = {{"btnNew", t.newGame}, {"btnLoad", t.load}, {"btnSave", t.save}, {"btnOptions", t.options},
                     {"btnQuit", t.quit}};
  for (auto& b : mainButtons) StateButtons(out, main, b.name, ".tga", 183, 64, kButton[lang], b.label);

  // Shared localised pictures.
  const std::string common = menus + "/Common";
  const struct {
    const char* name;
    const char* label;
  } commonButtons[] = {{"btnYes", t.yes}, {"btnNo", t.no}, {"btnCancel", t.cancel}, {"btnAccept", t.accept}};
  for (auto& b : commonButtons) StateButtons(out, common, b.name, ".tga", 183, 64, kButton[lang], b.label);
  Canvas digits(14 * 12, 32, kGlyphPaper);
  const char glyphs[] = "0123456789-/:,";
  for (int g = 0; g < 14; ++g) digits.Text(font, std::string(1, glyphs[g]), 22, g * 12, 0, 12, 32, kGlyphInk);
  out.Tga(common + "/Digits.tga", digits);
  Canvas empty(380, 32, kEmptySlot);
  empty.Text(font, t.empty, 16, 0, 0, 380, 32, kWhite);
  out.Tga(common + "/EmptySlot.tga", empty);

  for (int i = 0; i < static_cast<int>(std::size(kLevels)); ++i) {
    Canvas level(256, 32, LevelColour(i));
    level.Text(font, kLevels[i], 18, 0, 0, 170, 32, kWhite);
    out.Tga(menus + "/Levels/" + kLevels[i] + ".tga", level);
  }

  // The screens' backgrounds and their own pictures.
  const struct {
    const char* folder;
    int w, h;
    const char* title;
    const char* question;
  } screens[] = {{"OptionsWindow", 800, 600, t.options, ""},
                 {"ConfirmNewWindow", 600, 400, t.newGame, t.askNew},
                 {"ConfirmExitWindow", 600, 400, t.quit, t.askQuit},
                 {"ConfirmCharWindow", 600, 400, t.hero, t.askHero},
                 {"ChooseCharWindow", 800, 600, "", ""},
                 {"CreditsWindow", 800, 600, t.credits, ""},
                 {"LoadWindow", 800, 600, t.load, ""},
                 {"SaveWindow", 800, 600, t.save, ""},
                 {"LoadingScreen", 800, 600, t.loading, ""}};
  for (auto& s : screens)
    out.Png(menus + "/" + s.folder + "/background.png", Screen(font, s.w, s.h, back, s.title, s.question));
  StateButtons(out, menus + "/OptionsWindow", "btnCredits", ".tga", 267, 44, kButton[lang], t.credits);
  for (const char* hero : {"Prince", "Warrior", "ShapeShifter", "Princess"}) {
    Canvas tip(256, 89, kTip[lang]);
    tip.Text(font, hero, 28, 0, 0, 256, 89, kWhite);
    out.Tga(menus + "/ChooseCharWindow/btn" + hero + ".tga", tip);
  }
  for (int page = 1; page <= 3; ++page) {
    Canvas c(380, 440, kCreditsPage[lang]);
    c.Text(font, std::string(t.credits) + " " + std::to_string(page), 30, 0, 0, 380, 440, kWhite);
    char name[32];
    std::snprintf(name, sizeof(name), "/CreditsWindow/Credits %02d.tga", page);
    out.Tga(menus + name, c);
  }
}

void SharedArt(Writer& out) {
  const Font& font = out.font;
  const std::string common = "Gfx/Menus/Common";
  out.Png(common + "/MainMenu/background.png", Screen(font, 800, 600, kMainBackground, "Tale of Varn"));
  StateButtons(out, common, "btnEnglish", ".tga", 267, 44, kLanguageButton[kEnglish], "English", kDisabled);
  StateButtons(out, common, "btnGerman", ".tga", 267, 44, kLanguageButton[kGerman], "Deutsch", kDisabled);
  out.Png(common + "/TrackbarNormal.png", Button(font, 267, 40, kTrack[0], ""));
  out.Png(common + "/TrackbarHot.png", Button(font, 267, 40, kTrack[1], ""));
  out.Png(common + "/Slider.png", Button(font, 60, 48, kSlider, ""));
  const struct {
    const char* name;
    const char* label;
  } heroes[] = {{"btnPrince", "Prince"}, {"btnWarrior", "Warrior"}, {"btnShifter", "Shifter"},
                {"btnPrincess", "Princess"}};
  for (auto& h : heroes) StateButtons(out, common + "/ChooseCharWindow", h.name, ".png", 167, 357, kHeroButton, h.label);
  out.Png(common + "/ChooseCharWindow/btnEmpty.png", Button(font, 256, 89, kEmptyTip, ""));

  // The cursor: a white arrow with a black edge, hot spot near (1, 1).
  Canvas cursor(32, 32, kClear);
  for (int y = 0; y < 24; ++y) {
    const int edge = y / 2 + 1;
    for (int x = 0; x <= edge; ++x) cursor.Set(x, y, x == 0 || x == edge || y == 23 ? 0xFF000000 : 0xFFFFFFFF);
  }
  out.Tga("Gfx/Menus/Cursor.tga", cursor);
}

// The HUD's digits, each 6 x 9: a 4 x 7 pixel glyph in kHudInk with a
// shadow of kHudShadow below and to its right, clear elsewhere, so that a
// number reads over the bright sky and the dark water alike (a drawn font's
// smoothed edges fade into either at this size). A cell's first column and
// row stay clear: the composed number's picture is 32 x 16, and its far
// edges sample its first column and row.
Canvas HudDigits() {
  // Rows top to bottom, bit 3 the glyph's left column.
  constexpr uint8_t kGlyphs[10][7] = {
      {0x6, 0x9, 0x9, 0x9, 0x9, 0x9, 0x6}, {0x2, 0x6, 0x2, 0x2, 0x2, 0x2, 0x7}, {0x6, 0x9, 0x1, 0x2, 0x4, 0x8, 0xF},
      {0xE, 0x1, 0x1, 0x6, 0x1, 0x1, 0xE}, {0x2, 0x6, 0xA, 0xA, 0xF, 0x2, 0x2}, {0xF, 0x8, 0xE, 0x1, 0x1, 0x9, 0x6},
      {0x6, 0x8, 0x8, 0xE, 0x9, 0x9, 0x6}, {0xF, 0x1, 0x1, 0x2, 0x2, 0x4, 0x4}, {0x6, 0x9, 0x9, 0x6, 0x9, 0x9, 0x6},
      {0x6, 0x9, 0x9, 0x7, 0x1, 0x1, 0x6}};
  constexpr int kCellWidth = 6, kCellHeight = 9;
  Canvas digits(kCellWidth * 10, kCellHeight, kClear);
  // Whether the glyph has ink at cell position (x, y): the glyph starts at (1, 1).
  const auto ink = [&](int g, int x, int y) {
    x -= 1;
    y -= 1;
    return x >= 0 && x < 4 && y >= 0 && y < 7 && (kGlyphs[g][y] >> (3 - x) & 1);
  };
  for (int g = 0; g < 10; ++g)
    for (int y = 0; y < kCellHeight; ++y)
      for (int x = 0; x < kCellWidth; ++x) {
        if (ink(g, x, y)) digits.Set(g * kCellWidth + x, y, kHudInk);
        else if (ink(g, x - 1, y) || ink(g, x, y - 1) || ink(g, x - 1, y - 1))
          digits.Set(g * kCellWidth + x, y, kHudShadow);
      }
  return digits;
}

void HudArt(Writer& out) {
  const Font& font = out.font;
  const std::string hud = "Gfx/HUD";
  Canvas corners(800, 600, kClear);
  for (int cx : {0, 800 - 64})
    for (int cy : {0, 600 - 64}) {
      corners.Fill(cx, cy + (cy ? 56 : 0), 64, 8, kCorner);
      corners.Fill(cx + (cx ? 56 : 0), cy, 8, 64, kCorner);
    }
  out.Png(hud + "/Corners.png", corners);
  // Bar frames: opaque outside the fill area, clear inside it.
  Canvas backV(64, 256, kBarFrame);
  backV.Fill(19, 59, 64 - 2 * 19, 256 - 2 * 59, kClear);
  out.Png(hud + "/ProgressBackV.png", backV);
  Canvas backH(256, 64, kBarFrame);
  backH.Fill(59, 19, 256 - 2 * 59, 64 - 2 * 19, kClear);
  out.Png(hud + "/ProgressBackH.png", backH);
  out.Png(hud + "/ProgressBarHealth.png", Canvas(64, 256, kHealthBar));
  out.Png(hud + "/ProgressBarMana.png", Canvas(64, 256, kManaBar));
  out.Png(hud + "/ProgressBarOxygen.png", Canvas(256, 64, kOxygenBar));
  for (auto [name, colour] : {std::pair{"HBottle.png", kHealthBar}, std::pair{"MBottle.png", kManaBar}}) {
    Canvas bottle(64, 64, kClear);
    bottle.Fill(26, 6, 12, 16, 0xFF808080);
    bottle.Fill(12, 22, 40, 36, colour);
    out.Png(hud + "/" + name, bottle);
  }
  out.Png(hud + "/Digits.png", HudDigits());
  for (const char* weapon : {"Fists", "Sword", "Axe", "Mace", "Dagger", "Bow", "Crossbow", "Staff"}) {
    Canvas icon = Button(font, 64, 64, 0xFF404040, std::string(1, weapon[0]));
    out.Png(hud + "/Weapon/" + weapon + ".png", icon);
  }
}

// A short click: a 1.5 kHz tone dying away over 40 ms.
void ClickSound(Writer& out) {
  constexpr int kRate = 22050, kSamples = kRate / 25;
  std::vector<int16_t> samples(kSamples);
  for (int i = 0; i < kSamples; ++i) {
    const double t = static_cast<double>(i) / kRate;
    samples[i] = static_cast<int16_t>(std::lround(12000.0 * std::exp(-t * 120.0) * std::sin(2 * M_PI * 1500.0 * t)));
  }
  out.Count(kxdata::WriteWav(out.root + "/Audio/Click.wav", samples, kRate), "Audio/Click.wav");
}

// The splash screen's logo.
void LogoArt(Writer& out) {
  Canvas c(kLogoWidth, kLogoHeight, kLogo);
  c.Frame(0, 0, kLogoWidth, kLogoHeight, 6, Lighter(kLogo));
  c.Text(out.font, "Tale of Varn", 96, 0, kLogoHeight / 3, kLogoWidth, kLogoHeight / 3, kWhite);
  out.Png("Gfx/Intro/Logo.png", c);
}

// The spark spell's particle: a square core on a clear ground.
void SpellArt(Writer& out) {
  Canvas c(kSparkSize, kSparkSize, 0x00000000);
  c.Fill(kSparkSize / 4, kSparkSize / 4, kSparkSize / 2, kSparkSize / 2, kSpark);
  out.Png("Gfx/Spells/spark.png", c);
}

// The story dialogs' frames, the elder's portrait and the pages of text of
// the demo's dialogs, in both languages.
void DialogArt(Writer& out) {
  struct FrameArt {
    const char* file;
    int width, height;
  };
  for (const FrameArt& f : {FrameArt{"Dialogs/DlgFrameLarge.png", 800, 600}, FrameArt{"Dialogs/DlgFrameSmall.tga", 512, 128}}) {
    Canvas c(f.width, f.height, kDialogFrame);
    c.Frame(0, 0, f.width, f.height, 4, Lighter(kDialogFrame));
    if (std::string(f.file).find(".png") != std::string::npos)
      out.Png(f.file, c);
    else
      out.Tga(f.file, c);
  }
  struct Page {
    const char* file;
    int width, height;
    const char* lines[kLanguages][3];
  };
  const Page pages[] = {
      {"preMeadow1.png", 448, 256,
       {{"The meadow lies quiet.", "Something stirs", "beyond the trees."},
        {"Die Wiese liegt still.", "Etwas regt sich", "hinter den Baeumen."}}},
      {"preMeadow2.png", 448, 192,
       {{"Look around you,", "and go carefully.", ""}, {"Sieh dich um", "und gib acht.", ""}}},
      {"arrival1.png", 448, 128, {{"You have arrived.", "", ""}, {"Du bist angekommen.", "", ""}}},
  };
  for (int lang = 0; lang < kLanguages; ++lang) {
    const std::string folder = std::string("Dialogs/") + kLanguageNames[lang];
    Canvas portrait(128, 128, kPortrait[lang]);
    portrait.Frame(0, 0, 128, 128, 3, Lighter(kPortrait[lang]));
    portrait.Text(out.font, lang == kEnglish ? "Elder" : "Aeltester", 20, 0, 96, 128, 32, kWhite);
    out.Png(folder + "/Portraits/Elder.png", portrait);
    for (const Page& page : pages) {
      Canvas text(page.width, page.height, kClear);
      const int lineHeight = page.height / 3;
      for (int line = 0; line < 3; ++line)
        text.Text(out.font, page.lines[lang][line], 28, 0, line * lineHeight, page.width, lineHeight,
                  kDialogInk & 0xFFFFFF);
      out.Png(folder + "/Text/" + page.file, text);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  return kxtool::GuardedMain("menuart", [&] {
    if (argc < 2 || argc > 3) {
      std::fprintf(stderr, "usage: menuart FOLDER [FONT]\n");
      return 2;
    }
    const std::string fontFile = argc > 2 ? argv[2] : MENUART_FONT;
    if (!kxtool::CheckInputFile("menuart", "FONT", fontFile)) return 1;
    const Font font(fontFile);
    if (!font.IsUsable()) {
      kxtool::Refuse("menuart", "FONT", fontFile, "not a font FreeType reads");
      return 1;
    }
    if (!kxtool::MakeOutputFolder("menuart", "FOLDER", argv[1], sizeof kLongestFile - 1)) return 1;
    Writer out{argv[1], font};
    SharedArt(out);
    for (int lang = 0; lang < kLanguages; ++lang) LanguageArt(out, lang);
    HudArt(out);
    LogoArt(out);
    SpellArt(out);
    DialogArt(out);
    ClickSound(out);
    return out.failures == 0 ? 0 : 1;
  });
}
