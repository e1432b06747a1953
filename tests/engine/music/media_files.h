// Test media made by the tests themselves: WAV tones through sox, MP3 tones
// through the data tools' MP3 writer.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "datawriters/Mp3File.h"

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
  kxdata::Mp3Shape shape;
  shape.channels = channels;
  shape.rate = rate;
  shape.lameOptions = lameOptions;
  return kxdata::WriteToneMp3(path, {{seconds, hertz}}, shape);
}

}  // namespace kxtest
