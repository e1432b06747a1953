// Test media made by the tests themselves: tones through sox and lame.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

namespace kxtest {

// Writes an MP3 of a sine tone (44,100 Hz, amplitude 0.5, stereo unless
// asked) to path; false when the tools failed.
inline bool MakeToneMp3(const std::filesystem::path& path, double seconds, int hertz = 440, int channels = 2) {
  std::filesystem::path wav = path;
  wav += ".wav";
  std::string cmd = "sox -q -n -r 44100 -c " + std::to_string(channels) + " -b 16 '" + wav.string() + "' synth " +
                    std::to_string(seconds) +
                    " sine " + std::to_string(hertz) + " vol 0.5 && lame --quiet -b 192 '" + wav.string() + "' '" +
                    path.string() + "'";
  bool ok = std::system(cmd.c_str()) == 0;
  std::filesystem::remove(wav);
  return ok && std::filesystem::exists(path);
}

}  // namespace kxtest
