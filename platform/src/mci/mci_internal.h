// Inside the MCI layer: the "cdaudio" device and the audio mixer.
//
// What backs it: a disc is read as 16-bit stereo PCM at 44,100 Hz, 588
// samples a frame (75 frames a second), and played as a voice of the audio
// core. The disc is the test's (kxp/cdaudio_test.h) when a test inserted one,
// else an audio disc in the system's drive read digitally with libcdio (never
// under test); with neither, opening "cdaudio" fails as without a drive.
// Positions count frames from the start of the disc, the first track at
// frame 150 (the two-second lead-in every audio disc has). The mixer has one
// device with a speaker destination and two sources, wave output and compact
// disc, each with a volume control 0..65535; the compact-disc volume is the
// CD voice's gain, the wave output's is kept only.
//
// Not covered yet: MCI string commands, other device types, pausing,
// seeking, shareable and aliased opens, mixer controls other than volume.
//
// How tests look inside: kxp/cdaudio_test.h inserts a disc whose tracks and
// PCM the test gives; the sound through kxp/sound_test.h.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "mmsystem.h"

namespace kxp::mci {

constexpr uint32_t kFramesPerSecond = 75;
constexpr uint32_t kSamplesPerFrame = 588;  // stereo sample pairs
constexpr uint32_t kLeadInFrames = 150;

struct TrackInfo {
  bool audio;
  uint32_t start;   // first frame on the disc
  uint32_t frames;  // length
};

// What the device reads.
class Disc {
 public:
  virtual ~Disc() = default;
  virtual const std::vector<TrackInfo>& Tracks() const = 0;
  // Reads `count` frames from frame `at` as interleaved 16-bit stereo.
  virtual bool Read(uint32_t at, uint32_t count, int16_t* out) = 0;
};

// The test's disc, else the drive's audio disc (not under test), else null.
std::shared_ptr<Disc> InsertedDisc();
std::shared_ptr<Disc> OpenDriveDisc();

// The compact-disc line's volume as a gain 0..1, for the CD voice.
float CompactDiscGain();
// Called by the mixer when that volume changed.
void CompactDiscGainChanged();

}  // namespace kxp::mci
