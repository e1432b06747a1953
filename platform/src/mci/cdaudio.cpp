// The "cdaudio" device behind mciSendCommandA: open, time formats, status,
// play from and to with a completion notice, stop and close.
#include <strings.h>

#include <map>
#include <mutex>

#include "../sound/audio_core.h"
#include "mci_internal.h"
#include "windows.h"

namespace kxp::mci {
namespace {

// Plays CD audio through the audio core in answer to MCI commands. mciSendCommandA opens a Device
// or finds one by id, and the Device translates the caller's time format to disc frames and back.
// Play creates a CdVoice, which the audio core drains through Pull; Consumed then reports how much
// was heard, and that count yields the position, the mode and the completion notice. Code that
// needs both locks takes the audio core's lock before the device's own, and notices are posted
// with neither of the two held by the posting function.
constexpr uint32_t kCdRate = 44100;
constexpr uint32_t kMsPerSecond = 1000;

class Device;

class CdVoice final : public audio::Voice {
 public:
  explicit CdVoice(Device* owner) : Voice(audio::Layout::Stereo, kCdRate), owner_(owner) {}
  size_t Pull(void* out, size_t frames) override;
  void Consumed(size_t frames, bool drained) override;

 private:
  // Not owned. ~Device calls Stop, which destroys the voice, so the pointer stays valid for as
  // long as the voice exists.
  Device* owner_;
};

class Device {
 public:
  Device(MCIDEVICEID id, std::shared_ptr<Disc> disc) : id_(id), disc_(std::move(disc)) {}
  ~Device() { Stop(MCI_NOTIFY_ABORTED); }

  MCIERROR Set(DWORD flags, const MCI_SET_PARMS* p) {
    // A set command without a time format succeeds and changes nothing.
    if (!(flags & MCI_SET_TIME_FORMAT)) return 0;
    if (p->dwTimeFormat != MCI_FORMAT_MSF && p->dwTimeFormat != MCI_FORMAT_TMSF &&
        p->dwTimeFormat != MCI_FORMAT_MILLISECONDS)
      return MCIERR_BAD_TIME_FORMAT;
    format_ = p->dwTimeFormat;
    return 0;
  }

  MCIERROR Status(DWORD flags, MCI_STATUS_PARMS* p) {
    if (!(flags & MCI_STATUS_ITEM)) return MCIERR_MISSING_PARAMETER;
    const auto& tracks = disc_->Tracks();
    const TrackInfo* track = nullptr;
    if (flags & MCI_TRACK) {
      // Track numbers start at 1, so 0 is refused before the subtraction below could wrap.
      if (p->dwTrack < 1 || p->dwTrack > tracks.size()) return MCIERR_OUTOFRANGE;
      track = &tracks[p->dwTrack - 1];
    }
    switch (p->dwItem) {
      case MCI_STATUS_NUMBER_OF_TRACKS: p->dwReturn = tracks.size(); return 0;
      case MCI_STATUS_MEDIA_PRESENT: p->dwReturn = TRUE; return 0;
      case MCI_STATUS_READY: p->dwReturn = TRUE; return 0;
      case MCI_STATUS_TIME_FORMAT: p->dwReturn = format_; return 0;
      case MCI_STATUS_MODE: p->dwReturn = Playing() ? MCI_MODE_PLAY : MCI_MODE_STOP; return 0;
      case MCI_STATUS_CURRENT_TRACK: p->dwReturn = TrackOf(Position()) + 1; return 0;
      case MCI_CDA_STATUS_TYPE_TRACK:
        if (!track) return MCIERR_MISSING_PARAMETER;
        p->dwReturn = track->audio ? MCI_CDA_TRACK_AUDIO : MCI_CDA_TRACK_OTHER;
        return 0;
      case MCI_STATUS_POSITION:
        p->dwReturn = Encode(track ? track->start : Position());
        return 0;
      case MCI_STATUS_LENGTH: {
        // Positions include the lead-in but the disc's length does not: a disc ending at frame
        // 1150 is 1000 frames long.
        uint32_t frames = track ? track->frames : DiscEnd() - kLeadInFrames;
        p->dwReturn = format_ == MCI_FORMAT_MILLISECONDS ? frames * kMsPerSecond / kFramesPerSecond : Msf(frames);
        return 0;
      }
      default: return MCIERR_UNRECOGNIZED_COMMAND;
    }
  }

  MCIERROR Play(DWORD flags, const MCI_PLAY_PARMS* p) {
    // Read before Stop, so a play without MCI_FROM carries on from the point heard so far.
    uint32_t from = Position(), to = DiscEnd();
    if ((flags & (MCI_FROM | MCI_TO)) && !p) return MCIERR_NULL_PARAMETER_BLOCK;
    if ((flags & MCI_FROM) && !Decode(p->dwFrom, from)) return MCIERR_OUTOFRANGE;
    if ((flags & MCI_TO) && !Decode(p->dwTo, to)) return MCIERR_OUTOFRANGE;
    // The range is checked before anything is stopped, so a refused play leaves the current one
    // running. An empty range is refused too.
    if (from >= to) return MCIERR_OUTOFRANGE;
    // Must come before the two locks below: Stop takes lock_ itself, and a std::mutex cannot be
    // locked twice by one thread.
    Stop(MCI_NOTIFY_SUPERSEDED);
    std::lock_guard<std::recursive_mutex> core(audio::Lock());
    std::lock_guard<std::mutex> g(lock_);
    position_ = from;
    end_ = to;
    readAt_ = from;
    heard_ = from;
    heardSamples_ = 0;
    buffer_.clear();
    buffered_ = 0;
    notifyWindow_ = (flags & MCI_NOTIFY) && p ? reinterpret_cast<HWND>(p->dwCallback) : nullptr;
    notifyPending_ = flags & MCI_NOTIFY;
    voice_ = std::make_unique<CdVoice>(this);
    ApplyGain();
    voice_->Start();
    return 0;
  }

  // Stops playing; a notice still owed goes out with `how`.
  MCIERROR Stop(WPARAM how) {
    std::unique_ptr<CdVoice> gone;
    HWND window = nullptr;
    bool notify = false;
    {
      std::lock_guard<std::recursive_mutex> core(audio::Lock());
      std::lock_guard<std::mutex> g(lock_);
      // The voice is only moved out here and is destroyed after both locks are released, so its
      // destructor never runs with lock_ held.
      gone = std::move(voice_);
      notify = notifyPending_;
      // Cleared under the lock, so a play's notice goes out once, either from here or from
      // Consumed.
      notifyPending_ = false;
      window = notifyWindow_;
      // Keeps the point reached for the next play or status query. Without a voice, position_
      // already holds it.
      if (gone) position_ = std::min(heard_, end_);
    }
    gone.reset();
    if (notify) PostMessageA(window, MM_MCINOTIFY, how, LPARAM(id_));
    return 0;
  }

  // The voice's side (under the core lock).
  size_t Pull(float* out, size_t frames) {
    // Fills `out` from a buffer of one disc frame, refilled when its 588 sample pairs are used up.
    // Returning fewer pairs than asked means the end of the range was reached.
    std::lock_guard<std::mutex> g(lock_);
    size_t done = 0;
    while (done < frames) {
      // buffered_ counts pairs already handed out, while buffer_ holds two values per pair. Both
      // are zero after Play, so the first pass reads at once.
      if (buffered_ == buffer_.size() / 2) {
        if (readAt_ >= end_) break;
        buffer_.assign(kSamplesPerFrame * 2, 0);
        // An unreadable frame plays as silence, so playback keeps its timing and still reaches the
        // end.
        if (!disc_->Read(readAt_, 1, buffer_.data())) std::fill(buffer_.begin(), buffer_.end(), 0);
        ++readAt_;
        buffered_ = 0;
      }
      out[done * 2] = buffer_[buffered_ * 2] / 32768.0f;
      out[done * 2 + 1] = buffer_[buffered_ * 2 + 1] / 32768.0f;
      ++buffered_;
      ++done;
    }
    return done;
  }
  void Consumed(size_t frames, bool drained) {
    HWND window = nullptr;
    bool notify = false;
    {
      std::lock_guard<std::mutex> g(lock_);
      heardSamples_ += frames;
      // Counted from the play's start rather than added up per call, so partial frames are not
      // lost: from frame 150, 44,100 pairs heard give 150 + 75 = 225.
      heard_ = position_ + uint32_t(heardSamples_ / kSamplesPerFrame);
      // Running dry is not enough to finish: the range must be fully read and the last buffer
      // handed out, otherwise more sound is still to come.
      if (drained && readAt_ >= end_ && buffered_ == buffer_.size() / 2) {
        heard_ = end_;
        notify = notifyPending_;
        notifyPending_ = false;
        window = notifyWindow_;
      }
    }
    if (notify) PostMessageA(window, MM_MCINOTIFY, MCI_NOTIFY_SUCCESSFUL, LPARAM(id_));
  }

  void GainChanged() {
    std::lock_guard<std::recursive_mutex> core(audio::Lock());
    ApplyGain();
  }

 private:
  void ApplyGain() {
    // Needs the core lock. A voice without a source is skipped.
    if (voice_ && voice_->Source()) alSourcef(voice_->Source(), AL_GAIN, CompactDiscGain());
  }
  bool Playing() {
    std::lock_guard<std::mutex> g(lock_);
    // The voice stays in place after its range has finished, so its existence alone does not mean
    // playing.
    return voice_ && heard_ < end_;
  }
  uint32_t Position() {
    std::lock_guard<std::mutex> g(lock_);
    if (voice_) return std::min(heard_, end_);
    // Zero means nothing has been played yet, and the position is then the first track's start.
    return position_ ? position_ : FirstFrame();
  }
  uint32_t FirstFrame() const { return disc_->Tracks().empty() ? kLeadInFrames : disc_->Tracks()[0].start; }
  uint32_t DiscEnd() const {
    const auto& t = disc_->Tracks();
    return t.empty() ? kLeadInFrames : t.back().start + t.back().frames;
  }
  size_t TrackOf(uint32_t frame) const {
    const auto& t = disc_->Tracks();
    for (size_t i = 0; i < t.size(); ++i) {
      // Tracks are searched in order, so a frame in a gap belongs to the track after it, and a
      // frame past the end to the last track.
      if (frame < t[i].start + t[i].frames) return i;
    }
    return t.empty() ? 0 : t.size() - 1;
  }
  static DWORD Msf(uint32_t frames) {
    // For example, 10,000 frames give 2 minutes, 13 seconds and 25 frames.
    return MCI_MAKE_MSF(frames / (60 * kFramesPerSecond), frames / kFramesPerSecond % 60, frames % kFramesPerSecond);
  }
  DWORD Encode(uint32_t frame) const {
    if (format_ == MCI_FORMAT_MILLISECONDS) return frame * kMsPerSecond / kFramesPerSecond;
    if (format_ == MCI_FORMAT_MSF) return Msf(frame);
    size_t i = TrackOf(frame);
    // Relies on Open refusing a disc without tracks. With track 2 starting at frame 1000, frame
    // 1100 encodes as track 2, 0:01:25.
    const TrackInfo& t = disc_->Tracks()[i];
    uint32_t in = frame > t.start ? frame - t.start : 0;
    DWORD msf = Msf(in);
    return MCI_MAKE_TMSF(i + 1, MCI_MSF_MINUTE(msf), MCI_MSF_SECOND(msf), MCI_MSF_FRAME(msf));
  }
  // A position in the time format to a frame; false outside the disc.
  bool Decode(DWORD value, uint32_t& frame) const {
    uint64_t f = 0;
    if (format_ == MCI_FORMAT_MILLISECONDS) {
      // Widened to 64 bits because the product can exceed 32. Rounds down to a whole frame: 2010
      // ms gives 150.
      f = uint64_t(value) * kFramesPerSecond / kMsPerSecond;
    } else if (format_ == MCI_FORMAT_MSF) {
      f = (uint64_t(MCI_MSF_MINUTE(value)) * 60 + MCI_MSF_SECOND(value)) * kFramesPerSecond + MCI_MSF_FRAME(value);
    } else {
      unsigned track = MCI_TMSF_TRACK(value);
      if (track < 1 || track > disc_->Tracks().size()) return false;
      f = disc_->Tracks()[track - 1].start +
          (uint64_t(MCI_TMSF_MINUTE(value)) * 60 + MCI_TMSF_SECOND(value)) * kFramesPerSecond + MCI_TMSF_FRAME(value);
    }
    // The end itself is accepted so that it can serve as MCI_TO. `frame` is written only on
    // success, so Play's defaults survive until then.
    if (f < FirstFrame() || f > DiscEnd()) return false;
    frame = uint32_t(f);
    return true;
  }

  MCIDEVICEID id_;
  std::shared_ptr<Disc> disc_;
  DWORD format_ = MCI_FORMAT_MSF;
  std::mutex lock_;
  // Replaced only with both the core lock and lock_ held, so holding either one is enough to read
  // it.
  std::unique_ptr<CdVoice> voice_;
  uint32_t position_ = 0;  // where the current or next play starts
  uint32_t end_ = 0;
  uint32_t readAt_ = 0;
  uint32_t heard_ = 0;
  uint64_t heardSamples_ = 0;
  std::vector<int16_t> buffer_;
  size_t buffered_ = 0;
  HWND notifyWindow_ = nullptr;
  bool notifyPending_ = false;

  friend class CdVoice;
};

size_t CdVoice::Pull(void* out, size_t frames) { return owner_->Pull(static_cast<float*>(out), frames); }
void CdVoice::Consumed(size_t frames, bool drained) { owner_->Consumed(frames, drained); }

struct Devices {
  std::mutex lock;
  MCIDEVICEID next = 1;
  std::map<MCIDEVICEID, std::shared_ptr<Device>> open;
};

Devices& TheDevices() {
  // Never destroyed, so the table remains usable during process exit.
  static Devices* d = new Devices;
  return *d;
}

std::shared_ptr<Device> Find(MCIDEVICEID id) {
  std::lock_guard<std::mutex> g(TheDevices().lock);
  auto it = TheDevices().open.find(id);
  // The shared pointer keeps the device alive through a command even if another thread closes it
  // meanwhile.
  return it == TheDevices().open.end() ? nullptr : it->second;
}

MCIERROR Open(DWORD flags, MCI_OPEN_PARMSA* p) {
  if (!p) return MCIERR_NULL_PARAMETER_BLOCK;
  // With MCI_OPEN_TYPE_ID the type field holds a number, not a string, so that flag is refused
  // before the comparison reads it.
  if (!(flags & MCI_OPEN_TYPE) || (flags & MCI_OPEN_TYPE_ID) || !p->lpstrDeviceType ||
      strcasecmp(p->lpstrDeviceType, "cdaudio") != 0)
    return MCIERR_INVALID_DEVICE_NAME;
  std::shared_ptr<Disc> disc = InsertedDisc();
  if (!disc || disc->Tracks().empty()) return MCIERR_DEVICE_NOT_READY;
  std::lock_guard<std::mutex> g(TheDevices().lock);
  MCIDEVICEID id = TheDevices().next++;
  TheDevices().open[id] = std::make_shared<Device>(id, disc);
  p->wDeviceID = id;
  return 0;
}

}  // namespace

void CompactDiscGainChanged() {
  std::vector<std::shared_ptr<Device>> all;
  {
    std::lock_guard<std::mutex> g(TheDevices().lock);
    // Copied so that the table lock is not held while GainChanged waits for the core lock.
    for (auto& [id, d] : TheDevices().open) all.push_back(d);
  }
  for (auto& d : all) d->GainChanged();
}

}  // namespace kxp::mci

extern "C" MCIERROR WINAPI mciSendCommandA(MCIDEVICEID id, UINT message, DWORD_PTR flags, DWORD_PTR params) {
  using namespace kxp::mci;
  // Handled before the lookup, since there is no device id yet.
  if (message == MCI_OPEN) return Open(DWORD(flags), reinterpret_cast<MCI_OPEN_PARMSA*>(params));
  std::shared_ptr<Device> device = Find(id);
  if (!device) return MCIERR_INVALID_DEVICE_ID;
  switch (message) {
    case MCI_SET:
      if (!params) return MCIERR_NULL_PARAMETER_BLOCK;
      return device->Set(DWORD(flags), reinterpret_cast<MCI_SET_PARMS*>(params));
    case MCI_STATUS:
      if (!params) return MCIERR_NULL_PARAMETER_BLOCK;
      return device->Status(DWORD(flags), reinterpret_cast<MCI_STATUS_PARMS*>(params));
    case MCI_PLAY: return device->Play(DWORD(flags), reinterpret_cast<MCI_PLAY_PARMS*>(params));
    case MCI_STOP: return device->Stop(MCI_NOTIFY_ABORTED);
    case MCI_CLOSE: {
      std::lock_guard<std::mutex> g(TheDevices().lock);
      // Dropping the last reference runs ~Device, which stops the sound and posts an aborted
      // notice if one is owed.
      TheDevices().open.erase(id);
      return 0;
    }
    default: return MCIERR_UNRECOGNIZED_COMMAND;
  }
}
