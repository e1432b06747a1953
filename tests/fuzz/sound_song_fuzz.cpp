// WAV files through the streamed song's reader (the multimedia file
// functions): the format, the sound data and reads of it to the end.
#include <string>
#include <vector>

#include "KX_Memory.h"
#include "SND_SoundInternal.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kxfuzz::StartEngineOnce();
  std::string name = kxfuzz::InputFile(data, size, "in.wav");
  HMMIO file = nullptr;
  WAVEFORMATEX* format = nullptr;
  MMCKINFO riff{}, chunk{};
  if (SND_OpenWaveFile(name.c_str(), &file, &format, &riff) != SND_WAVE_OK) return 0;
  kxfuzz::Touch(format, sizeof(WAVEFORMATEX) + format->cbSize);
  if (SND_FindWaveData(file, &chunk, &riff) == SND_WAVE_OK) {
    std::vector<uint8_t> piece(4096);
    uint32_t read = 0;
    do {
      SND_ReadWaveData(file, uint32_t(piece.size()), piece.data(), &chunk, &read);
      kxfuzz::Touch(piece.data(), read);
    } while (read > 0);
  }
  KX_free(format);
  mmioClose(file, 0);
  return 0;
}
