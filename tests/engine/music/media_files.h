// Test media made by the tests themselves: tones through sox and lame.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

namespace kxtest {

// Writes a WAV of a sine tone at amplitude 0.5 (16-bit, stereo unless
// asked) to path, sample 0 at the start of the sine; false when sox failed.
inline bool MakeToneWav(const std::filesystem::path& path, double seconds, int hertz = 440, int channels = 2,
                        int rate = 44100) {
  std::string cmd = "sox -q -n -r " + std::to_string(rate) + " -c " + std::to_string(channels) + " -b 16 '" +
                    path.string() + "' synth " + std::to_string(seconds) + " sine " + std::to_string(hertz) +
                    " vol 0.5";
  return std::system(cmd.c_str()) == 0 && std::filesystem::exists(path);
}

// Writes an MP3 of that tone (44,100 Hz, 192 kbit/s, stereo unless asked)
// to path; `lameOptions` replace the bit rate. False when the tools failed.
inline bool MakeToneMp3(const std::filesystem::path& path, double seconds, int hertz = 440, int channels = 2,
                        int rate = 44100, const char* lameOptions = "-b 192") {
  std::filesystem::path wav = path;
  wav += ".wav";
  std::string cmd = "lame --quiet " + std::string(lameOptions) + " '" + wav.string() + "' '" + path.string() + "'";
  bool ok = MakeToneWav(wav, seconds, hertz, channels, rate) && std::system(cmd.c_str()) == 0;
  std::filesystem::remove(wav);
  return ok && std::filesystem::exists(path);
}

}  // namespace kxtest
