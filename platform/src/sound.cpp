// sndPlaySoundA: the program's simple click sounds. Real playing comes with
// the sound layer; until then a sound is accepted when its file exists and
// nothing is heard, so the caller never waits. Every call is recorded for
// tests (kxp/playsound_test.h).
#include <sys/stat.h>

#include <mutex>

#include "kxp/playsound_test.h"
#include "windows.h"

namespace kxp {
namespace {

std::mutex g_playedLock;
std::vector<PlaySoundRecord>& Played() {
  static auto* r = new std::vector<PlaySoundRecord>;
  return *r;
}

void RecordPlaySound(LPCSTR sound, UINT flags) {
  std::lock_guard<std::mutex> g(g_playedLock);
  Played().push_back(PlaySoundRecord{sound && !(flags & SND_MEMORY) ? sound : "", flags});
}

}  // namespace

std::vector<PlaySoundRecord> SoundsPlayed() {
  std::lock_guard<std::mutex> g(g_playedLock);
  return Played();
}

}  // namespace kxp

extern "C" BOOL WINAPI sndPlaySoundA(LPCSTR sound, UINT flags) {
  kxp::RecordPlaySound(sound, flags);
  if (!sound) return TRUE;  // stops a playing sound: nothing plays
  if (flags & SND_MEMORY) return TRUE;
  struct stat st;
  std::string path = kxp::ResolvePath(sound);
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}
