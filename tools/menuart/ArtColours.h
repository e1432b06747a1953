// The colours of the generated menu and HUD art, so that tests can predict
// the pixels they read back. Buttons are filled with the colour of their
// language and state, framed 2 pixels in a lighter shade and labelled in
// white in the middle; a point 8 pixels in from a corner is always fill.
#pragma once

#include <cstdint>

namespace menuart {

enum Language { kEnglish, kGerman, kLanguages };
enum State { kNormal, kHot, kPushed, kDisabled, kStates };

// Localised buttons (183 x 64 and 267 x 44) by language and state.
constexpr uint32_t kButton[kLanguages][kStates] = {{0xFF2050A0, 0xFF3070D0, 0xFF103060, 0xFF505060},
                                                   {0xFFA05020, 0xFFD07030, 0xFF603010, 0xFF605050}};
// The language buttons of the shared branch ("btnEnglish*", "btnGerman*").
constexpr uint32_t kLanguageButton[kLanguages][kStates] = {{0xFF206040, 0xFF30905C, 0xFF103020, 0xFF405048},
                                                           {0xFF604020, 0xFF906030, 0xFF302010, 0xFF504840}};
// The hero buttons of the shared branch, by state.
constexpr uint32_t kHeroButton[kStates] = {0xFF404878, 0xFF6070B0, 0xFF283050, 0xFF383838};
// Screen backgrounds by language; the main menu's shared one.
constexpr uint32_t kBackground[kLanguages] = {0xFF182030, 0xFF301818};
constexpr uint32_t kMainBackground = 0xFF202020;
// The spark spell's picture: a bright core on a clear ground.
constexpr uint32_t kSpark = 0xFFFFD040;
constexpr int kSparkSize = 32;
// Tips of the hero choice by language, and the shared empty tip.
constexpr uint32_t kTip[kLanguages] = {0xFF283848, 0xFF483828};
constexpr uint32_t kEmptyTip = 0xFF282828;
// The options' track (normal, hot) and slider.
constexpr uint32_t kTrack[2] = {0xFF505050, 0xFF707070};
constexpr uint32_t kSlider = 0xFFE0E0E0;
// Slot list: the empty slot; the date glyphs (ink on opaque black).
constexpr uint32_t kEmptySlot = 0xFF303030;
constexpr uint32_t kGlyphInk = 0xFFFFFFFF;
constexpr uint32_t kGlyphPaper = 0xFF000000;
// Level pictures: level i is filled with this colour plus i times the step.
constexpr uint32_t kLevelBase = 0xFF284878;
constexpr uint32_t kLevelStep = 0x000A0806;
constexpr uint32_t LevelColour(int level) { return kLevelBase + static_cast<uint32_t>(level) * kLevelStep; }
// Credits pages by language.
constexpr uint32_t kCreditsPage[kLanguages] = {0xFF101828, 0xFF281010};
// HUD: the bars' fills, their frames (transparent inside), the corners.
constexpr uint32_t kHealthBar = 0xFFC02020;
constexpr uint32_t kManaBar = 0xFF2040C0;
constexpr uint32_t kOxygenBar = 0xFF20C0C0;
constexpr uint32_t kBarFrame = 0xFF303030;
constexpr uint32_t kCorner = 0xFFC0A040;
// The HUD digits: white ink on transparent paper.
constexpr uint32_t kHudInk = 0xFFFFFFFF;
// A confirmation's question: its letters' height and its band on the
// 600 x 400 background, between the title and the buttons (at 260).
constexpr int kQuestionSize = 30, kQuestionTop = 110, kQuestionHeight = 80;
constexpr uint32_t kHudShadow = 0xFF000000;  // below and right of the HUD's digits
// The splash logo (800 x 364): this fill, framed 6 pixels in a lighter shade,
// the title in white across the middle third; a point 16 pixels in from a
// corner is always fill.
constexpr int kLogoWidth = 800;
constexpr int kLogoHeight = 364;
constexpr uint32_t kLogo = 0xFFC08030;
// Story dialogs: the frames (large 800 x 600, small 512 x 128) filled with
// this colour and framed 4 pixels in a lighter shade; portraits (128 x 128)
// of the language's colour with the speaker's name; text pictures of this
// ink on clear paper.
constexpr uint32_t kDialogFrame = 0xFF203040;
constexpr uint32_t kPortrait[kLanguages] = {0xFF406030, 0xFF603040};
constexpr uint32_t kDialogInk = 0xFFF0E0C0;

}  // namespace menuart
