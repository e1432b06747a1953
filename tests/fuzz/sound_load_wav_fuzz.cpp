// WAV files through the engine's whole-sound loader, into a buffer on the
// loopback device.
#include <string>
#include <vector>

#include "SND_Sound.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool open = [] {
    kxfuzz::StartEngineOnce();
    SND_InitializeSound();
    SND_AllocateWAVList(1);
    return true;
  }();
  (void)open;
  std::string name = kxfuzz::InputFile(data, size, "in.wav");
  std::vector<char> text(name.begin(), name.end());
  text.push_back(0);
  SND_LoadWAV(text.data());
  SND_FlushWAVList();
  return 0;
}
