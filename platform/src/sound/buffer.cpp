// Secondary sound buffers: their bytes, locks, play cursor, volume, pan and
// frequency, and the voice that feeds them to the audio core.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "sound_internal.h"

namespace kxp::sound {

namespace {
using Guard = std::lock_guard<std::recursive_mutex>;
constexpr float kSampleScale16 = 1.0f / 32768.0f;
// Dividing by 128 after kSilence8 is taken off maps byte 0 to -1, 128 to 0 and 255 to 127/128, so
// the result stays within the -1 to 1 range a Float voice must deliver.
constexpr float kSampleScale8 = 1.0f / 128.0f;
constexpr int kSilence8 = 128;
constexpr double kHundredthsPerDecade = 2000.0;  // volumes are hundredths of a decibel of amplitude
// Converts `frames` PCM frames to floats: stereo output keeps the channels
// (a mono source on both) with the pan gains, mono output mixes them down.
template <typename Sample, int Channels>
void Convert(const uint8_t* in, size_t frames, bool stereoOut, float leftGain, float rightGain, float* out) {
  auto sample = [](const uint8_t* p) {
    if constexpr (sizeof(Sample) == 1) {
      return (int(*p) - kSilence8) * kSampleScale8;
    } else {
      // The sample is put together from its bytes, low byte first, so the input needs no 2-byte
      // alignment; the cast to int16_t brings back the sign.
      return int16_t(uint16_t(p[0]) | uint16_t(p[1]) << 8) * kSampleScale16;
    }
  };
  constexpr size_t kFrameBytes = sizeof(Sample) * Channels;
  for (size_t i = 0; i < frames; ++i, in += kFrameBytes) {
    float l = sample(in);
    float r = Channels == 2 ? sample(in + sizeof(Sample)) : l;
    if (stereoOut) {
      out[i * 2] = l * leftGain;
      out[i * 2 + 1] = r * rightGain;
    } else {
      // Halving the sum keeps two full-scale channels within -1 to 1.
      out[i] = Channels == 2 ? (l + r) * 0.5f : l;
    }
  }
}

void ConvertRun(const WAVEFORMATEX& f, const uint8_t* in, size_t frames, bool stereoOut, float leftGain,
                float rightGain, float* out) {
  bool eight = f.wBitsPerSample == 8;
  if (f.nChannels == 2) {
    (eight ? Convert<uint8_t, 2> : Convert<int16_t, 2>)(in, frames, stereoOut, leftGain, rightGain, out);
  } else {
    (eight ? Convert<uint8_t, 1> : Convert<int16_t, 1>)(in, frames, stereoOut, leftGain, rightGain, out);
  }
}

}  // namespace

// Links the buffer to the core's pump. The base constructor runs before owner_ is set, so the rate
// is read through the constructor's parameter, and the buffer's store_ must already be in place.
class Buffer::Feed final : public audio::Voice {
 public:
  Feed(Buffer& owner, audio::Layout layout, audio::Samples samples)
      : Voice(layout, owner.store_->format.nSamplesPerSec, samples), owner_(owner) {}
  size_t Pull(void* out, size_t frames) override { return owner_.Pull(out, frames); }
  void Consumed(size_t frames, bool drained) override { owner_.Consumed(frames, drained); }
  // Position notifications need the exact cursor; otherwise it is taken on demand.
  bool FollowsEveryFrame() const override { return owner_.HasPositionNotifications(); }

 private:
  // The buffer owns its feed and destroys it first in its own destructor, so this reference
  // outlives every call from the pump.
  Buffer& owner_;
};

// Changed only under the core lock, by the constructor and destructor of Buffer; hold that lock
// while walking it.
std::set<Buffer*>& LiveBuffers() {
  static std::set<Buffer*> live;
  return live;
}

// Turns hundredths of a decibel into a linear gain: 0 gives 1, -600 gives 10^-0.3 or about 0.5,
// and -2000 gives 0.1. The lowest volume is made true silence instead of a tiny gain. Pan and cone
// volumes go through here too.
float GainOfVolume(LONG volume) {
  if (volume <= DSBVOLUME_MIN) return 0.0f;
  return float(std::pow(10.0, volume / kHundredthsPerDecade));
}

// The block size must agree with channels and bits, for example 2 * 16 / 8 = 4 bytes, because
// cursors and frame counts are all worked out from it. Extra formats would also need a branch in
// ConvertRun.
bool IsPlayableFormat(const WAVEFORMATEX& f) {
  return f.wFormatTag == WAVE_FORMAT_PCM && (f.nChannels == 1 || f.nChannels == 2) &&
         (f.wBitsPerSample == 8 || f.wBitsPerSample == 16) && f.nSamplesPerSec >= DSBFREQUENCY_MIN &&
         f.nSamplesPerSec <= DSBFREQUENCY_MAX && f.nBlockAlign == f.nChannels * f.wBitsPerSample / 8;
}

Buffer::Buffer(std::shared_ptr<DeviceState> device, std::shared_ptr<BufferStore> store, DWORD flags)
    : device_(std::move(device)), store_(std::move(store)), flags_(flags) {
  // Held for the whole constructor: the Voice base enters the core's pumped set before Feed is
  // fully built, and the pump must not reach it until then.
  Guard g(audio::Lock());
  pending3D_ = Default3DBuffer();
  bool is3D = flags_ & DSBCAPS_CTRL3D;
  // Mono sound in 3D goes to OpenAL as it stands; everything else is mixed
  // down or panned as floats.
  audio::Samples samples = audio::Samples::Float;
  if (is3D && store_->format.nChannels == 1)
    samples = store_->format.wBitsPerSample == 8 ? audio::Samples::Unsigned8 : audio::Samples::Signed16;
  feed_ = std::make_unique<Feed>(*this, is3D ? audio::Layout::Mono3D : audio::Layout::Stereo, samples);
  // Only sound that OpenAL can take unconverted is played whole, which here means mono 3D.
  // Position notifications rule it out because they depend on Consumed, and that path runs only
  // for a voice fed through Pull.
  whole_ = (flags_ & DSBCAPS_STATIC) && samples != audio::Samples::Float && !(flags_ & DSBCAPS_CTRLPOSITIONNOTIFY);
  if (is3D) {
    device_->buffers3D.insert(this);
    // Needs feed_, since the values go to its OpenAL source. This first call sends everything, as
    // nothing has been applied yet.
    Apply3D(pending3D_, device_->listener.applied);
  }
  LiveBuffers().insert(this);
}

Buffer::~Buffer() {
  // Taken before the feed goes, so that the pump cannot call Pull or Consumed on a half-destroyed
  // voice.
  Guard g(audio::Lock());
  feed_.reset();
  device_->buffers3D.erase(this);
  LiveBuffers().erase(this);
}

// The copy shares the sample store, so bytes written through either buffer are heard in both,
// while cursor, volume, pan and frequency are its own from then on.
Buffer* Buffer::Duplicate() {
  Guard g(audio::Lock());
  auto* copy = new Buffer(device_, store_, flags_);
  copy->SetVolume(volume_);
  copy->SetPan(pan_);
  copy->SetFrequency(frequency_);
  return copy;
}

// Each cast picks the matching interface part of the object, so the pointers can differ. IUnknown
// gets the IDirectSoundBuffer one, which keeps COM identity the same on each request. Interfaces
// whose creation flag is absent yield null.
void* Buffer::Find(REFIID iid) {
  if (iid == IID_IUnknown || iid == IID_IDirectSoundBuffer) return static_cast<IDirectSoundBuffer*>(this);
  bool has3D = flags_ & DSBCAPS_CTRL3D;
  if (iid == IID_IDirectSound3DBuffer && has3D) return static_cast<IDirectSound3DBuffer*>(this);
  if (iid == IID_IKsPropertySet && has3D) return static_cast<IKsPropertySet*>(this);
  if (iid == IID_IDirectSoundNotify && (flags_ & DSBCAPS_CTRLPOSITIONNOTIFY))
    return static_cast<IDirectSoundNotify*>(this);
  return nullptr;
}

HRESULT Buffer::GetCaps(LPDSBCAPS caps) {
  if (!caps || caps->dwSize < sizeof(DSBCAPS)) return DSERR_INVALIDPARAM;
  caps->dwFlags = flags_ | DSBCAPS_LOCSOFTWARE;
  caps->dwBufferBytes = Size();
  caps->dwUnlockTransferRate = 0;
  caps->dwPlayCpuOverhead = 0;
  return DS_OK;
}

HRESULT Buffer::GetCurrentPosition(LPDWORD play, LPDWORD write) {
  Guard g(audio::Lock());
  // Brings position_ up to date before it is read: a whole sound is asked for its OpenAL offset, a
  // fed one reports newly heard frames through Consumed. This can also end the playing of a whole
  // sound, so playing_ is tested again below.
  if (playing_) whole_ ? SyncWhole() : feed_->TakeHeard();
  if (play) *play = position_;
  if (write) *write = playing_ ? readCursor_ % Size() : position_;
  return DS_OK;
}

// With a null format only the needed size is reported. A size smaller than the structure gets a
// truncated copy, and written tells how much was copied.
HRESULT Buffer::GetFormat(LPWAVEFORMATEX format, DWORD size, LPDWORD written) {
  if (!format && !written) return DSERR_INVALIDPARAM;
  DWORD whole = sizeof(WAVEFORMATEX);
  if (format) {
    DWORD n = std::min(size, whole);
    std::memcpy(format, &store_->format, n);
    if (written) *written = n;
  } else {
    *written = whole;
  }
  return DS_OK;
}

HRESULT Buffer::GetVolume(LPLONG volume) { return GiveBack(volume, volume_); }

HRESULT Buffer::GetPan(LPLONG pan) { return GiveBack(pan, pan_); }

HRESULT Buffer::GetFrequency(LPDWORD frequency) {
  // A stored 0 stands for the original rate, so the format's own rate is returned in its place.
  return GiveBack(frequency, frequency_ ? frequency_ : store_->format.nSamplesPerSec);
}

HRESULT Buffer::GetStatus(LPDWORD status) {
  if (!status) return DSERR_INVALIDPARAM;
  // A whole sound has no Consumed call to announce its end, so the source is asked before the
  // status bits are put together.
  Guard g(audio::Lock());
  // A looping sound played whole never ends by itself.
  if (whole_ && playing_ && !looping_) SyncWhole(false);
  *status = (playing_ ? DSBSTATUS_PLAYING : 0) | (playing_ && looping_ ? DSBSTATUS_LOOPING : 0) |
            (lost_ ? DSBSTATUS_BUFFERLOST : 0);
  return DS_OK;
}

// A buffer made by CreateSoundBuffer is initialised already.
HRESULT Buffer::Initialize(IDirectSound*, LPCDSBUFFERDESC) { return DSERR_ALREADYINITIALIZED; }

// Hands out pointers straight into the shared store, in two parts when the range runs past the
// end. With a size of 1000, offset 900 and 300 bytes, the first part is 100 bytes at 900 and the
// second 200 bytes at 0. Without ptr2 only the first part is given.
HRESULT Buffer::Lock(DWORD offset, DWORD bytes, LPVOID* ptr1, LPDWORD bytes1, LPVOID* ptr2, LPDWORD bytes2,
                     DWORD flags) {
  Guard g(audio::Lock());
  if (!ptr1 || !bytes1) return DSERR_INVALIDPARAM;
  if (lost_) return DSERR_BUFFERLOST;
  if (flags & DSBLOCK_FROMWRITECURSOR) offset = playing_ ? readCursor_ % Size() : position_;
  if (flags & DSBLOCK_ENTIREBUFFER) bytes = Size();
  if (offset >= Size() || bytes == 0 || bytes > Size()) return DSERR_INVALIDPARAM;
  DWORD first = std::min(bytes, Size() - offset);
  *ptr1 = store_->bytes.data() + offset;
  *bytes1 = first;
  DWORD second = ptr2 ? bytes - first : 0;
  if (ptr2) *ptr2 = second ? store_->bytes.data() : nullptr;
  if (bytes2) *bytes2 = second;
  return DS_OK;
}

HRESULT Buffer::Unlock(LPVOID ptr1, DWORD bytes1, LPVOID ptr2, DWORD bytes2) {
  Guard g(audio::Lock());
  // A null pointer passes only with a zero length. The bounds on b are checked before the
  // subtraction, so the remaining length cannot wrap around.
  auto inside = [&](LPVOID p, DWORD n) {
    if (!p) return n == 0;
    auto* b = static_cast<uint8_t*>(p);
    uint8_t* start = store_->bytes.data();
    return b >= start && b <= start + Size() && n <= DWORD(start + Size() - b);
  };
  if (!ptr1 || !inside(ptr1, bytes1) || !inside(ptr2, bytes2)) return DSERR_INVALIDPARAM;
  // Buffers played whole hear the new bytes from their next start.
  store_->whole.reset();
  return DS_OK;
}

HRESULT Buffer::Play(DWORD, DWORD, DWORD flags) {
  Guard g(audio::Lock());
  if (lost_) return DSERR_BUFFERLOST;
  // Set before Restart, which passes it on to OpenAL for a whole sound.
  looping_ = flags & DSBPLAY_LOOPING;
  if (!playing_) {
    playing_ = true;
    Restart();
  } else if (whole_ && feed_->Source()) {
    // Pull looks at looping_ each time it reaches the end, but a whole sound is looped by OpenAL
    // itself and has to be told.
    alSourcei(feed_->Source(), AL_LOOPING, looping_ ? AL_TRUE : AL_FALSE);
  }
  return DS_OK;
}

HRESULT Buffer::SetCurrentPosition(DWORD position) {
  Guard g(audio::Lock());
  if (position >= Size()) return DSERR_INVALIDPARAM;
  // Rounds down to a frame boundary, so 1003 becomes 1000 with 4-byte frames; otherwise channels
  // or sample halves would be read out of step.
  position_ = position - position % Align();
  Restart();
  return DS_OK;
}

// Only the primary buffer takes a format.
HRESULT Buffer::SetFormat(LPCWAVEFORMATEX) { return DSERR_INVALIDCALL; }

HRESULT Buffer::SetVolume(LONG volume) {
  if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX) return DSERR_INVALIDPARAM;
  Guard g(audio::Lock());
  volume_ = volume;
  // A gain on the source also affects chunks that are already queued, so the change needs no
  // refill.
  if (feed_->Source()) alSourcef(feed_->Source(), AL_GAIN, GainOfVolume(volume));
  return DS_OK;
}

HRESULT Buffer::SetPan(LONG pan) {
  if (pan < DSBPAN_LEFT || pan > DSBPAN_RIGHT) return DSERR_INVALIDPARAM;
  Guard g(audio::Lock());
  // Pull turns this into channel gains when it converts, so chunks already queued keep the former
  // pan.
  pan_ = pan;
  return DS_OK;
}

HRESULT Buffer::SetFrequency(DWORD frequency) {
  if (frequency != DSBFREQUENCY_ORIGINAL && (frequency < DSBFREQUENCY_MIN || frequency > DSBFREQUENCY_MAX))
    return DSERR_INVALIDPARAM;
  Guard g(audio::Lock());
  frequency_ = frequency;
  // The voice keeps the format's rate and changes only its pitch: 44100 asked of a 22050 sound
  // gives 2.0.
  float pitch = frequency ? float(frequency) / float(store_->format.nSamplesPerSec) : 1.0f;
  feed_->SetPitch(pitch);
  return DS_OK;
}

HRESULT Buffer::Stop() {
  Guard g(audio::Lock());
  if (!playing_) return DS_OK;
  // The position stays where playing stopped.
  whole_ ? SyncWhole() : feed_->TakeHeard();
  playing_ = false;
  // Must follow both the position update, since flushing forgets what was heard, and the clearing
  // of playing_, which keeps Restart from starting the sound again.
  Restart();
  NotifyStopped();
  return DS_OK;
}

HRESULT Buffer::Restore() {
  Guard g(audio::Lock());
  lost_ = false;
  return DS_OK;
}

// Brings the voice in line with position_, playing_ and looping_ after one of them changed. The
// queued chunks, pulled_ and readCursor_ describe the same frames and must be reset together.
void Buffer::Restart() {
  if (whole_) {
    RestartWhole();
    return;
  }
  feed_->Flush();
  pulled_.clear();
  readCursor_ = position_;
  // Flush has cleared the voice's started state, so a playing buffer must start it again; the pump
  // then pulls the first chunks.
  if (playing_) feed_->Start();
}

// Copies or converts frames from readCursor_ on and notes in pulled_ where they came from, so
// Consumed can later turn heard frames into positions. With 1000 one-byte frames, looping, the
// cursor at 900 and 300 frames wanted, it notes 100 bytes at 900 and then 200 at 0.
size_t Buffer::Pull(void* out, size_t frames) {
  if (!playing_) return 0;
  const WAVEFORMATEX& f = store_->format;
  const uint8_t* bytes = store_->bytes.data();
  DWORD align = Align();
  bool stereo = feed_->GetLayout() == audio::Layout::Stereo;
  bool raw = feed_->GetSamples() != audio::Samples::Float;
  // Pan only lowers the far side: a pan of 2000 gives the left channel 0.1 and leaves the right at
  // 1.
  float leftGain = pan_ > 0 ? GainOfVolume(-pan_) : 1.0f;
  float rightGain = pan_ < 0 ? GainOfVolume(pan_) : 1.0f;
  size_t done = 0;
  while (done < frames) {
    // True once less than a whole frame is left, so an odd tail of bytes is not played.
    if (readCursor_ + align > Size()) {
      if (!looping_) break;
      readCursor_ = 0;
    }
    DWORD run = std::min<DWORD>(DWORD(frames - done), (Size() - readCursor_) / align);
    if (raw) {
      std::memcpy(static_cast<uint8_t*>(out) + done * align, bytes + readCursor_, size_t(run) * align);
    } else {
      ConvertRun(f, bytes + readCursor_, run, stereo, leftGain, rightGain,
                 static_cast<float*>(out) + done * (stereo ? 2 : 1));
    }
    // Runs that follow on are joined to keep the queue short. After a wrap the last run ends at
    // the buffer's end, not at 0, so a new one begins.
    if (!pulled_.empty() && pulled_.back().start + pulled_.back().bytes == readCursor_) {
      pulled_.back().bytes += run * align;
    } else {
      pulled_.push_back({readCursor_, run * align});
    }
    readCursor_ += run * align;
    done += run;
  }
  return done;
}

// Moves position_ along the runs noted by Pull. With runs of 100 bytes at 900 and 200 at 0 in a
// 1000-byte buffer of one-byte frames, 150 heard frames finish the first, wrap to 0 and leave
// position_ at 50.
void Buffer::Consumed(size_t frames, bool drained) {
  DWORD align = Align();
  while (frames > 0 && !pulled_.empty()) {
    PulledRun& run = pulled_.front();
    DWORD take = DWORD(std::min<size_t>(frames, run.bytes / align)) * align;
    DWORD from = run.start;
    DWORD to = run.start + take;
    position_ = to >= Size() ? 0 : to;
    run.start += take;
    run.bytes -= take;
    frames -= take / align;
    if (run.bytes == 0) pulled_.pop_front();
    // Uses the copies from and to, because run may just have been removed. When no whole frame
    // follows, the range is stretched to the buffer's end so that it covers the unplayed tail.
    NotifyPassed(from, to + align > Size() ? Size() : to);
  }
  // A drained voice alone does not prove the end, as it may have run dry between two pumps; the
  // read cursor must have reached the end as well.
  if (drained && playing_ && !looping_ && pulled_.empty() && readCursor_ + align > Size()) {
    // A buffer that is not looping stops at its end and starts over from 0.
    playing_ = false;
    position_ = 0;
    // With playing_ false this flushes the voice and leaves it stopped, so the Service call that
    // led here pulls nothing more.
    Restart();
    NotifyStopped();
  }
}

}  // namespace kxp::sound
