// sndPlaySoundA: the program's simple click sounds. Real playing comes with
// the sound layer; until then a sound is accepted when its file exists and
// nothing is heard, so the caller never waits.
#include <sys/stat.h>

#include "windows.h"

extern "C" BOOL WINAPI sndPlaySoundA(LPCSTR sound, UINT flags) {
  if (!sound) return TRUE;  // stops a playing sound: nothing plays
  if (flags & SND_MEMORY) return TRUE;
  struct stat st;
  std::string path = kxp::ResolvePath(sound);
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}
