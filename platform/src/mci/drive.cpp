// The system's CD drive through libcdio: the audio disc it holds, read
// digitally.
#include "cdio_calls.h"
#include "kxp/program.h"
#include "mci_internal.h"

namespace kxp::mci {
namespace {

// Reads the track table once from a libcdio handle, then serves audio sectors from that handle on
// demand. Disc frames are libcdio's sector numbers plus the 150-frame lead-in, added when the
// table is built and taken off again in Read. OpenDriveDisc hands the object out only if a track
// is audio; the object owns the handle and closes it when destroyed.
class DriveDisc final : public Disc {
 public:
  explicit DriveDisc(CdIo_t* cdio) : cdio_(cdio) {
    track_t first = cdio_get_first_track_num(cdio);
    track_t count = cdio_get_num_tracks(cdio);
    if (first == CDIO_INVALID_TRACK || count == CDIO_INVALID_TRACK) return;
    for (track_t t = first; t < first + count; ++t) {
      lsn_t lsn = cdio_get_track_lsn(cdio, t);
      unsigned frames = cdio_get_track_sec_count(cdio, t);
      // Tracks found before the invalid one are kept.
      if (lsn == CDIO_INVALID_LSN) break;
      tracks_.push_back({cdio_get_track_format(cdio, t) == TRACK_FORMAT_AUDIO, uint32_t(lsn) + kLeadInFrames, frames});
    }
  }
  ~DriveDisc() override { cdio_destroy(cdio_); }

  const std::vector<TrackInfo>& Tracks() const override { return tracks_; }
  bool Read(uint32_t at, uint32_t count, int16_t* out) override {
    // Frames inside the lead-in have no sector number here, and the unsigned subtraction would
    // wrap.
    if (at < kLeadInFrames) return false;
    return cdio_read_audio_sectors(cdio_, out, lsn_t(at - kLeadInFrames), count) == DRIVER_OP_SUCCESS;
  }
  bool HasAudio() const {
    for (const TrackInfo& t : tracks_) {
      if (t.audio) return true;
    }
    return false;
  }

 private:
  CdIo_t* cdio_;
  std::vector<TrackInfo> tracks_;
};

}  // namespace

std::shared_ptr<Disc> OpenDriveDisc() {
  if (kxp::UnderTest()) return nullptr;  // tests never touch the machine's drive
  cdio_loglevel_default = CDIO_LOG_ASSERT;  // no drive is no error worth printing
  CdIo_t* cdio = cdio_open(nullptr, DRIVER_DEVICE);
  if (!cdio) return nullptr;
  auto disc = std::make_shared<DriveDisc>(cdio);
  // Dropping the object here also closes the drive.
  if (!disc->HasAudio()) return nullptr;
  return disc;
}

}  // namespace kxp::mci
