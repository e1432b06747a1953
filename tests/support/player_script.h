// The scripts (KXP_SCRIPT) the whole-game tests play, as a person would:
// frames counted from the game's first picture, clicks at the design
// screen's buttons scaled to the 800 x 600 window's client area. The fuzz
// target of the script reader takes them as seeds.
#pragma once

#include <sstream>
#include <string>

namespace kxtest {

// The client area of the 800 x 600 window and the design screen's scale.
constexpr int kClientWidth = 790, kClientHeight = 571;
constexpr double kScaleX = kClientWidth / 800.0, kScaleY = kClientHeight / 600.0;

struct Point {
  int x, y;
};
// A point of the design screen, scaled to the client area.
inline Point Client(double designX, double designY) {
  return {static_cast<int>(designX * kScaleX), static_cast<int>(designY * kScaleY)};
}
// The main menu's "Quit" (183 x 64 at 572, 500) and the exit confirmation's
// "Yes" (at 85, 260 in the 600 x 400 window centred on the design screen).
inline Point QuitButton() { return Client(572 + 183 / 2.0, 500 + 32); }
inline Point YesButton() { return Client(100 + 85 + 183 / 2.0, 100 + 260 + 32); }

// The pictures: 1 black, 128 fading in, 129 fading out, 1 black before the
// movie, then a picture per pass of the movie (one pass a 1/60 s step).
constexpr int kLogoFrame = 1 + 64;  // fade-in pass 64: alpha 128
constexpr int kMovieStart = 1 + 128 + 129 + 1;
// Mid-way through the half second of the movie's colour k.
constexpr int MovieFrame(int colour) { return kMovieStart + 30 * colour + 15; }
constexpr int kMenuFrame = 420;

// Quit, then Yes, clicked from frame `at` on.
inline void QuitSteps(std::ostringstream& s, int at) {
  const Point quit = QuitButton(), yes = YesButton();
  s << at << " point " << quit.x << " " << quit.y << "\n"
    << at + 2 << " button left down\n"
    << at + 4 << " button left up\n"
    << at + 10 << " point " << yes.x << " " << yes.y << "\n"
    << at + 12 << " button left down\n"
    << at + 14 << " button left up\n";
}

// Logo, each movie colour and the menu captured, the sound saved, then quit.
inline std::string PlayerScript(int movieColours) {
  std::ostringstream s;
  s << kLogoFrame << " capture logo.png\n";
  for (int k = 0; k < movieColours; ++k) s << MovieFrame(k) << " capture movie" << k << ".png\n";
  s << kMenuFrame << " capture menu.png\n" << kMenuFrame << " mix sound.wav\n";
  QuitSteps(s, kMenuFrame);
  return s.str();
}

// Space ends the splash at once, then the movie; the menu captured, quit.
inline std::string SkipScript() {
  std::ostringstream s;
  s << "2 key 57 down\n4 key 57 up\n"
    << "10 key 57 down\n12 key 57 up\n"
    << "30 capture menu.png\n";
  QuitSteps(s, 30);
  return s.str();
}

}  // namespace kxtest
