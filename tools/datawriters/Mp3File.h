// MP3 sounds: sine tones in a row, encoded by the lame program (installed by
// scripts/install-deps.sh) from a WAV of our own samples. The samples never
// change, and neither do the encoder's bytes for them.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace kxdata {

struct Mp3Tone {
  double seconds = 0;
  int hertz = 0;
};

struct Mp3Shape {
  int channels = 2;
  int rate = 44100;
  double level = 0.5;  // peak, of full scale
  // Options before lame's file names: the bit rate or a quality setting.
  std::string lameOptions = "-b 192";
};

// The tones one after another, each starting at sample 0 of its sine with
// the same channel in every channel, encoded to path. Makes the folders the
// path needs; the WAV given to lame lies beside it (path + ".wav") and is
// removed. False when the samples cannot be written or lame fails.
bool WriteToneMp3(const std::filesystem::path& path, const std::vector<Mp3Tone>& tones, const Mp3Shape& shape = {});

}  // namespace kxdata
