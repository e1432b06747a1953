// The audio core: the OpenAL Soft device and context, the voices' queues
// and the pump that keeps them fed (a thread of its own, or the loopback
// render of a test).
#define AL_ALEXT_PROTOTYPES 1
#include "audio_core.h"

#include <AL/alext.h>
#include <AL/efx.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cmath>
#include <set>
#include <thread>

#include "kxp/program.h"
#include "kxp/sound_test.h"
#include "sound_internal.h"

namespace kxp::audio {
namespace {

constexpr uint32_t kOutputRate = 44100;
constexpr ALCint kSourcesPerKind = 255;
// A queued OpenAL buffer holds about this many output frames (11.6 ms).
constexpr double kChunkOutputFrames = 512;
// Queued buffers kept ahead of what is heard.
constexpr size_t kChunksAhead = 4;
// The render of a test advances in steps of this many frames, so that
// notifications and the threads they wake keep pace with the sound.
constexpr size_t kRenderStep = 256;
constexpr auto kPumpPeriod = std::chrono::milliseconds(5);
constexpr DWORD kSettleMilliseconds = 10000;

struct CoreState {
  std::recursive_mutex lock;
  bool tried = false;      // Open ran once (success or not)
  ALCdevice* device = nullptr;
  ALCcontext* context = nullptr;
  bool loopback = false;   // rendered by the test hooks, no pump thread
  bool efx = false;
  ALuint reverbSlot = 0;   // the slot 3D voices send to, 0 for none
  std::set<Voice*> voices; // every live voice, pumped in turn
  std::thread pump;        // feeds the voices in a real run
  std::atomic<bool> stopPump{false};
  bool wantLoopback = false;  // set by UseLoopbackDevice before the first Open
  bool deviceMissing = false; // set by SetSoundDeviceMissing
};

CoreState& Core() {
  static CoreState* core = new CoreState;  // voices may be released during the process's exit
  return *core;
}

// At exit: the pump ends and the device closes; voices released later only
// forget their sources.
void CloseAtExit() {
  CoreState& c = Core();
  c.stopPump = true;
  if (c.pump.joinable()) c.pump.join();
  std::lock_guard<std::recursive_mutex> g(c.lock);
  if (!c.context) return;
  alcMakeContextCurrent(nullptr);
  alcDestroyContext(c.context);
  alcCloseDevice(c.device);
  c.context = nullptr;
  c.device = nullptr;
}

void PumpAll(CoreState& c) {
  for (Voice* v : c.voices) v->Pump();
}

void AdvanceAll(CoreState& c) {
  for (Voice* v : c.voices) v->Advance();
}

void PumpThread() {
  CoreState& c = Core();
  while (!c.stopPump) {
    {
      std::lock_guard<std::recursive_mutex> g(c.lock);
      AdvanceAll(c);
      PumpAll(c);
    }
    std::this_thread::sleep_for(kPumpPeriod);
  }
}

bool OpenLocked(CoreState& c) {
  c.tried = true;
  c.loopback = c.wantLoopback || kxp::UnderTest();
  if (c.loopback) {
    c.device = alcLoopbackOpenDeviceSOFT(nullptr);
  } else {
    c.device = alcOpenDevice(nullptr);
  }
  if (!c.device) return false;
  std::vector<ALCint> attrs = {ALC_MONO_SOURCES, kSourcesPerKind, ALC_STEREO_SOURCES, kSourcesPerKind,
                               ALC_MAX_AUXILIARY_SENDS, 1};
  if (c.loopback) {
    // Samples read back must be the mix itself: no head model, no limiter.
    attrs.insert(attrs.end(), {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                               ALC_FREQUENCY, ALCint(kOutputRate), ALC_HRTF_SOFT, ALC_FALSE,
                               ALC_OUTPUT_LIMITER_SOFT, ALC_FALSE});
  }
  attrs.push_back(0);
  c.context = alcCreateContext(c.device, attrs.data());
  if (!c.context || !alcMakeContextCurrent(c.context)) {
    if (c.context) alcDestroyContext(c.context);
    alcCloseDevice(c.device);
    c.context = nullptr;
    c.device = nullptr;
    return false;
  }
  c.efx = alcIsExtensionPresent(c.device, "ALC_EXT_EFX") == ALC_TRUE;
  alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
  if (!c.loopback) c.pump = std::thread(PumpThread);
  std::atexit(CloseAtExit);
  return true;
}

}  // namespace

std::recursive_mutex& Lock() { return Core().lock; }

bool Open() {
  CoreState& c = Core();
  std::lock_guard<std::recursive_mutex> g(c.lock);
  if (c.deviceMissing) return false;
  if (!c.tried) OpenLocked(c);
  return c.context != nullptr;
}

bool IsLoopback() { return Open() && Core().loopback; }

bool HasEfx() { return Open() && Core().efx; }

uint32_t OutputRate() {
  CoreState& c = Core();
  std::lock_guard<std::recursive_mutex> g(c.lock);
  ALCint rate = kOutputRate;
  if (c.device) alcGetIntegerv(c.device, ALC_FREQUENCY, 1, &rate);
  return rate > 0 ? uint32_t(rate) : kOutputRate;
}

void SetReverbSlot(ALuint slot) {
  CoreState& c = Core();
  std::lock_guard<std::recursive_mutex> g(c.lock);
  c.reverbSlot = slot;
  for (Voice* v : c.voices) v->ApplyReverbSend();
}

ALuint ReverbSlot() { return Core().reverbSlot; }

std::vector<float> Render(size_t frames) {
  CoreState& c = Core();
  std::vector<float> out(frames * 2, 0.0f);
  if (!Open() || !c.loopback) return out;
  for (size_t done = 0; done < frames;) {
    size_t n = std::min(kRenderStep, frames - done);
    {
      std::lock_guard<std::recursive_mutex> g(c.lock);
      PumpAll(c);
      alcRenderSamplesSOFT(c.device, out.data() + done * 2, ALCsizei(n));
      AdvanceAll(c);
    }
    kxp::soundtest::SettleWokenThreads(kSettleMilliseconds);
    done += n;
  }
  return out;
}

// --- Voice ---

Voice::Voice(Layout layout, uint32_t rate) : layout_(layout), rate_(rate ? rate : kOutputRate) {
  CoreState& c = Core();
  std::lock_guard<std::recursive_mutex> g(c.lock);
  if (!c.context) return;
  alGetError();
  alGenSources(1, &source_);
  if (alGetError() != AL_NO_ERROR) {
    source_ = 0;
    return;
  }
  if (layout_ == Layout::Stereo) {
    alSourcei(source_, AL_DIRECT_CHANNELS_SOFT, AL_TRUE);
    alSourcei(source_, AL_SOURCE_RELATIVE, AL_TRUE);
    alSourcef(source_, AL_ROLLOFF_FACTOR, 0.0f);
  }
  c.voices.insert(this);
  ApplyReverbSend();
}

Voice::~Voice() {
  CoreState& c = Core();
  std::lock_guard<std::recursive_mutex> g(c.lock);
  c.voices.erase(this);
  if (!source_ || !c.context) return;
  Flush();
  alDeleteSources(1, &source_);
  if (!spare_.empty()) alDeleteBuffers(ALsizei(spare_.size()), spare_.data());
  if (sendFilter_) alDeleteFilters(1, &sendFilter_);
}

void Voice::Start() { started_ = true; }

void Voice::Flush() {
  started_ = false;
  if (!source_) return;
  alSourceStop(source_);
  alSourcei(source_, AL_BUFFER, 0);
  for (const Queued& q : queued_) spare_.push_back(q.buffer);
  queued_.clear();
  heardInQueue_ = 0;
}

void Voice::SetReverbMix(float mix) {
  reverbMix_ = std::clamp(mix, 0.0f, 1.0f);
  ApplyReverbSend();
}

void Voice::ApplyReverbSend() {
  CoreState& c = Core();
  if (!source_ || !c.efx || layout_ != Layout::Mono3D) return;
  if (!sendFilter_) {
    alGenFilters(1, &sendFilter_);
    alFilteri(sendFilter_, AL_FILTER_TYPE, AL_FILTER_LOWPASS);
  }
  alFilterf(sendFilter_, AL_LOWPASS_GAIN, reverbMix_);
  alFilterf(sendFilter_, AL_LOWPASS_GAINHF, 1.0f);
  alSource3i(source_, AL_AUXILIARY_SEND_FILTER, ALint(c.reverbSlot), 0, ALint(sendFilter_));
}

void Voice::Pump() {
  if (!started_ || !source_) return;
  float pitch = 1.0f;
  alGetSourcef(source_, AL_PITCH, &pitch);
  size_t channels = layout_ == Layout::Stereo ? 2 : 1;
  size_t chunk = std::max<size_t>(64, size_t(std::ceil(kChunkOutputFrames * rate_ * pitch / kOutputRate)));
  while (queued_.size() < kChunksAhead) {
    scratch_.resize(chunk * channels);
    size_t got = Pull(scratch_.data(), chunk);
    if (got == 0) break;
    ALuint buffer;
    if (spare_.empty()) {
      alGenBuffers(1, &buffer);
    } else {
      buffer = spare_.back();
      spare_.pop_back();
    }
    alBufferData(buffer, channels == 2 ? AL_FORMAT_STEREO_FLOAT32 : AL_FORMAT_MONO_FLOAT32, scratch_.data(),
                 ALsizei(got * channels * sizeof(float)), ALsizei(rate_));
    alSourceQueueBuffers(source_, 1, &buffer);
    queued_.push_back({buffer, got});
    if (got < chunk) break;
  }
  ALint state = AL_STOPPED;
  alGetSourcei(source_, AL_SOURCE_STATE, &state);
  if (state != AL_PLAYING && !queued_.empty()) alSourcePlay(source_);
}

void Voice::Advance() {
  if (!source_ || queued_.empty()) return;
  ALint state = AL_STOPPED, offset = 0, processed = 0;
  alGetSourcei(source_, AL_SOURCE_STATE, &state);
  alGetSourcei(source_, AL_SAMPLE_OFFSET, &offset);
  alGetSourcei(source_, AL_BUFFERS_PROCESSED, &processed);
  size_t total = 0;
  for (const Queued& q : queued_) total += q.frames;
  bool drained = state != AL_PLAYING && state != AL_PAUSED;
  size_t heard = drained ? total : std::min(total, size_t(std::max(offset, 0)));
  size_t fresh = heard > heardInQueue_ ? heard - heardInQueue_ : 0;
  if (drained) processed = ALint(queued_.size());
  for (ALint i = 0; i < processed && !queued_.empty(); ++i) {
    ALuint buffer = queued_.front().buffer;
    alSourceUnqueueBuffers(source_, 1, &buffer);
    heard -= std::min(heard, queued_.front().frames);
    spare_.push_back(queued_.front().buffer);
    queued_.erase(queued_.begin());
  }
  heardInQueue_ = heard;
  Consumed(fresh, drained && queued_.empty());
}

}  // namespace kxp::audio

namespace kxp::soundtest {

void UseLoopbackDevice() {
  auto& c = kxp::audio::Core();
  std::lock_guard<std::recursive_mutex> g(c.lock);
  c.wantLoopback = true;
}

void SetSoundDeviceMissing(bool missing) {
  auto& c = kxp::audio::Core();
  std::lock_guard<std::recursive_mutex> g(c.lock);
  c.deviceMissing = missing;
}

std::vector<float> Render(size_t frames) { return kxp::audio::Render(frames); }

}  // namespace kxp::soundtest
