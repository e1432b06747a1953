// The audio core: the OpenAL Soft device and context, the voices' queues
// and the pump that keeps them fed (a thread of its own, or the loopback
// render of a test).
#define AL_ALEXT_PROTOTYPES 1
#include "audio_core.h"
#include "program/program_internal.h"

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
// A queued OpenAL buffer holds about this many output frames (23 ms).
constexpr double kChunkOutputFrames = 1024;
// Queued buffers kept ahead of what is heard.
constexpr size_t kChunksAhead = 3;
constexpr size_t kSmallestChunk = 64;
// Under the loopback device a voice that counts whole buffers is served when
// less than this many buffers of it are left to hear.
constexpr double kServeBelowChunks = 1.5;
// The render of a test advances in steps of this many frames, so that
// notifications and the threads they wake keep pace with the sound.
constexpr size_t kRenderStep = 1024;
constexpr auto kPumpPeriod = std::chrono::milliseconds(5);
// How long a render waits for the threads its notifications woke; generous,
// as the streaming step's wait: it ends as soon as they wait again.
constexpr DWORD kSettleMilliseconds = 60000;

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
  std::atomic<uint64_t> rendered{0};  // output frames the loopback device has rendered
};

// The context as the calling thread's own, given back when the thread ends.
struct ThreadContext {
  ALCcontext* context = nullptr;
  ~ThreadContext() {
    if (context) alcSetThreadContext(nullptr);
  }
};
thread_local ThreadContext g_threadContext;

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
  alcSetThreadContext(nullptr);
  g_threadContext.context = nullptr;
  alcDestroyContext(c.context);
  alcCloseDevice(c.device);
  c.context = nullptr;
  c.device = nullptr;
}

const bool kTeardownRegistered = RegisterTeardown(TeardownPhase::Audio, &CloseAtExit);

void ServiceAll(CoreState& c) {
  for (Voice* v : c.voices) v->Service();
}

// Before a render only voices just started need their first buffers.
void FillStarted(CoreState& c) {
  for (Voice* v : c.voices)
    if (v->Started() && v->QueuedNothing()) v->Service();
}

void PumpThread() {
  CoreState& c = Core();
  while (!c.stopPump) {
    {
      std::lock_guard<std::recursive_mutex> g(Lock());
      ServiceAll(c);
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

std::recursive_mutex& Lock() {
  CoreState& c = Core();
  // Each thread that reaches OpenAL gets the context as its own: calls then
  // skip OpenAL's process-wide lock around the current context.
  if (c.context && g_threadContext.context != c.context) {
    alcSetThreadContext(c.context);
    g_threadContext.context = c.context;
  }
  return c.lock;
}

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
      std::lock_guard<std::recursive_mutex> g(Lock());
      FillStarted(c);
      alcRenderSamplesSOFT(c.device, out.data() + done * 2, ALCsizei(n));
      c.rendered += n;
      for (Voice* v : c.voices) v->Rendered(n);
    }
    kxp::soundtest::SettleWokenThreads(kSettleMilliseconds);
    done += n;
  }
  return out;
}

uint64_t RenderedFrames() { return Core().rendered; }

// --- Voice ---

Voice::Voice(Layout layout, uint32_t rate, Samples samples)
    : layout_(layout), rate_(rate ? rate : kOutputRate), samples_(samples) {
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
  aheadFrames_ = 0.0;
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

size_t Voice::FrameBytes() const {
  size_t channels = layout_ == Layout::Stereo ? 2 : 1;
  size_t bytes = samples_ == Samples::Float ? sizeof(float) : samples_ == Samples::Signed16 ? 2 : 1;
  return channels * bytes;
}

namespace {

ALenum FormatOf(Layout layout, Samples samples) {
  bool stereo = layout == Layout::Stereo;
  switch (samples) {
    case Samples::Unsigned8: return stereo ? AL_FORMAT_STEREO8 : AL_FORMAT_MONO8;
    case Samples::Signed16: return stereo ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
    case Samples::Float: break;
  }
  return stereo ? AL_FORMAT_STEREO_FLOAT32 : AL_FORMAT_MONO_FLOAT32;
}

}  // namespace

void Voice::Rendered(size_t outputFrames) {
  double used = double(outputFrames) * rate_ * pitch_ / kOutputRate;
  aheadFrames_ = aheadFrames_ > used ? aheadFrames_ - used : 0.0;
  // A voice that only counts whole buffers is served once it runs low.
  if (FollowsEveryFrame() || aheadFrames_ < kServeBelowChunks * ChunkFrames()) Service();
}

size_t Voice::ChunkFrames() const {
  return std::max<size_t>(kSmallestChunk, size_t(std::ceil(kChunkOutputFrames * rate_ * pitch_ / kOutputRate)));
}

void Voice::TakeHeard() {
  if (!source_ || queued_.empty()) return;
  ALint offset = 0;
  alGetSourcei(source_, AL_SAMPLE_OFFSET, &offset);
  size_t total = 0;
  for (const Queued& q : queued_) total += q.frames;
  size_t heard = std::min(total, size_t(std::max(offset, 0)));
  if (heard <= heardInQueue_) return;
  size_t fresh = heard - heardInQueue_;
  heardInQueue_ = heard;
  Consumed(fresh, false);
}

void Voice::SetPitch(float pitch) {
  pitch_ = pitch;
  if (source_) alSourcef(source_, AL_PITCH, pitch);
}

void Voice::Service() {
  if (!source_ || (queued_.empty() && !started_)) return;
  ALint state = AL_PLAYING, processed = 0;
  // A source with nothing queued is stopped (new, flushed or run dry).
  bool stopped = queued_.empty();
  if (!queued_.empty()) {
    alGetSourcei(source_, AL_BUFFERS_PROCESSED, &processed);
    // Only a source whose every buffer is done can have stopped.
    if (size_t(processed) == queued_.size()) alGetSourcei(source_, AL_SOURCE_STATE, &state);
    bool drained = state != AL_PLAYING && state != AL_PAUSED;
    stopped = drained;
    size_t heard = heardInQueue_;
    if (drained) {
      heard = 0;
      for (const Queued& q : queued_) heard += q.frames;
    } else if (FollowsEveryFrame()) {
      ALint offset = 0;
      alGetSourcei(source_, AL_SAMPLE_OFFSET, &offset);
      heard = std::max(heard, size_t(std::max(offset, 0)));
    }
    size_t done = 0;
    for (ALint i = 0; i < processed && size_t(i) < queued_.size(); ++i) done += queued_[size_t(i)].frames;
    heard = std::max(heard, done);
    size_t fresh = heard - heardInQueue_;
    if (processed > 0) {
      std::vector<ALuint> finished;
      for (ALint i = 0; i < processed && size_t(i) < queued_.size(); ++i) finished.push_back(queued_[size_t(i)].buffer);
      alSourceUnqueueBuffers(source_, ALsizei(finished.size()), finished.data());
      queued_.erase(queued_.begin(), queued_.begin() + ptrdiff_t(finished.size()));
      spare_.insert(spare_.end(), finished.begin(), finished.end());
    }
    heardInQueue_ = heard - done;
    Consumed(fresh, drained && queued_.empty());
  }
  if (!started_) return;
  size_t chunk = ChunkFrames();
  while (queued_.size() < kChunksAhead) {
    scratch_.resize(chunk * FrameBytes());
    size_t got = Pull(scratch_.data(), chunk);
    if (got == 0) break;
    ALuint buffer;
    if (spare_.empty()) {
      alGenBuffers(1, &buffer);
    } else {
      buffer = spare_.back();
      spare_.pop_back();
    }
    alBufferData(buffer, FormatOf(layout_, samples_), scratch_.data(), ALsizei(got * FrameBytes()),
                 ALsizei(rate_));
    alSourceQueueBuffers(source_, 1, &buffer);
    queued_.push_back({buffer, got});
    aheadFrames_ += double(got);
    if (got < chunk) break;
  }
  if (stopped && !queued_.empty()) alSourcePlay(source_);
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
