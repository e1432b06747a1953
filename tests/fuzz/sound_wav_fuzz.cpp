// WAV files through sndPlaySoundA's reader (played on the loopback device).
#include <windows.h>

#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string name = kxfuzz::InputFile(data, size, "in.wav");
  sndPlaySoundA(name.c_str(), SND_ASYNC | SND_NOWAIT);
  sndPlaySoundA(nullptr, 0);
  return 0;
}
