// The sound font the performance loads, and the test hook that changes it.
#include <mutex>

#include "kxp/music_test.h"
#include "music_internal.h"

namespace kxp::music {
namespace {

constexpr const char* kDefaultFont = "/usr/share/sounds/sf2/default-GM.sf2";

struct FontChoice {
  std::mutex lock;
  bool chosen = false;
  std::string path;
};

FontChoice& Font() {
  static FontChoice* f = new FontChoice;
  return *f;
}

}  // namespace

std::string SoundFontPath() {
  std::lock_guard<std::mutex> g(Font().lock);
  return Font().chosen ? Font().path : kDefaultFont;
}

}  // namespace kxp::music

namespace kxp::musictest {

void SetSoundFont(const char* path) {
  auto& f = kxp::music::Font();
  std::lock_guard<std::mutex> g(f.lock);
  f.chosen = path != nullptr;
  f.path = path ? path : "";
}

}  // namespace kxp::musictest
