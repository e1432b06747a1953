// A disc for the "cdaudio" device, made by a test: the tracks' kinds and
// lengths and the PCM each plays.
#pragma once

#include <cstdint>
#include <vector>

namespace kxp::cdtest {

struct Track {
  bool audio = true;
  uint32_t frames = 0;        // 75 a second
  std::vector<int16_t> pcm;   // interleaved stereo at 44,100 Hz, repeated over the track; empty: silence
};

// Puts the disc in the drive: the next "cdaudio" open finds it. Devices
// already open keep the disc they had.
void InsertDisc(const std::vector<Track>& tracks);
// Takes it out: opens fail as without a drive.
void EjectDisc();

}  // namespace kxp::cdtest
