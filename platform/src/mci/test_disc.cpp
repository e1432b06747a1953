// The test's disc behind kxp/cdaudio_test.h, and the choice of disc an open
// makes.
#include <algorithm>
#include <cstring>
#include <mutex>

#include "kxp/cdaudio_test.h"
#include "mci_internal.h"

namespace kxp::mci {
namespace {

// Serves PCM given by a test as a disc, and chooses the disc an open gets. InsertDisc lays the
// tracks end to end after the lead-in, so lengths of 100 and 200 frames start at 150 and 250.
// InsertedDisc prefers that disc over the drive. Ownership is shared, so ejecting or replacing it
// leaves already opened devices reading the old one.
class TestDisc final : public Disc {
 public:
  explicit TestDisc(const std::vector<cdtest::Track>& tracks) : source_(tracks) {
    uint32_t at = kLeadInFrames;
    for (const cdtest::Track& t : tracks) {
      tracks_.push_back({t.audio, at, t.frames});
      at += t.frames;
    }
  }
  const std::vector<TrackInfo>& Tracks() const override { return tracks_; }
  bool Read(uint32_t at, uint32_t count, int16_t* out) override {
    for (uint32_t f = 0; f < count; ++f, out += kSamplesPerFrame * 2) {
      // Cleared first, so a frame outside the tracks or without PCM comes out silent.
      std::memset(out, 0, kSamplesPerFrame * 2 * sizeof(int16_t));
      size_t i = Find(at + f);
      if (i == tracks_.size()) return false;
      const std::vector<int16_t>& pcm = source_[i].pcm;
      // Also keeps the modulo below from dividing by zero.
      if (pcm.size() < 2) continue;
      size_t sample = size_t(at + f - tracks_[i].start) * kSamplesPerFrame * 2;
      // PCM shorter than its track repeats from its beginning.
      for (uint32_t k = 0; k < kSamplesPerFrame * 2; ++k) out[k] = pcm[(sample + k) % pcm.size()];
    }
    return true;
  }

 private:
  size_t Find(uint32_t frame) const {
    for (size_t i = 0; i < tracks_.size(); ++i) {
      if (frame >= tracks_[i].start && frame < tracks_[i].start + tracks_[i].frames) return i;
    }
    return tracks_.size();
  }
  std::vector<cdtest::Track> source_;
  std::vector<TrackInfo> tracks_;
};

struct Drive {
  std::mutex lock;
  std::shared_ptr<Disc> testDisc;
};

Drive& TheDrive() {
  static Drive* d = new Drive;
  return *d;
}

}  // namespace

std::shared_ptr<Disc> InsertedDisc() {
  {
    std::lock_guard<std::mutex> g(TheDrive().lock);
    // The lock ends with this block, so it is not held while the drive opens.
    if (TheDrive().testDisc) return TheDrive().testDisc;
  }
  return OpenDriveDisc();
}

}  // namespace kxp::mci

namespace kxp::cdtest {

void InsertDisc(const std::vector<Track>& tracks) {
  std::lock_guard<std::mutex> g(mci::TheDrive().lock);
  mci::TheDrive().testDisc = std::make_shared<mci::TestDisc>(tracks);
}

void EjectDisc() {
  std::lock_guard<std::mutex> g(mci::TheDrive().lock);
  mci::TheDrive().testDisc.reset();
}

}  // namespace kxp::cdtest
