// The sound renderer: a voice of the audio core fed from a queue the
// streaming thread fills; its heard frames are the graph's clock.
#include <cmath>
#include <deque>

#include "../sound/audio_core.h"
#include "media_internal.h"

namespace kxp::media {
namespace {

constexpr int kChannels = 2;
constexpr int kQueueSeconds = 1;
// In hundredths of a decibel, so -100 dB; ApplyVolume turns this floor into a gain of exactly 0.
constexpr long kSilent = -10000;
// Under the loopback device a pull waits this long for the streaming thread.
constexpr auto kLoopbackPullWait = std::chrono::seconds(2);

class SoundRenderer;

// Passes the core's calls on to the renderer that owns it. The plain pointer holds because the
// renderer destroys its feed before its own members go.
class Feed final : public audio::Voice {
 public:
  Feed(SoundRenderer* owner, uint32_t rate) : Voice(audio::Layout::Stereo, rate), owner_(owner) {}
  size_t Pull(void* out, size_t frames) override;
  void Consumed(size_t frames, bool drained) override;

 private:
  SoundRenderer* owner_;
};

class SoundRenderer final : public Filter {
 public:
  SoundRenderer() : Filter(CLSID_DSoundRender) { input_ = AddPin(PINDIR_INPUT, L"Audio Input pin (rendered)"); }
  ~SoundRenderer() override {
    // The core's render holds this lock while it pulls, so the feed cannot vanish in the middle of
    // a Pull.
    std::lock_guard<std::recursive_mutex> g(audio::Lock());
    feed_.reset();
  }

  bool IsRenderer() const override { return true; }
  bool Accepts(Pin* in, const Format& offer) override {
    return in == input_ && offer.kind == Kind::Pcm && offer.channels == kChannels && offer.rate > 0;
  }

  HRESULT OnConnect(Pin*) override {
    std::lock_guard<std::recursive_mutex> g(audio::Lock());
    // A voice's rate is set at construction, so only a changed rate needs a new one; the stored
    // volume must then be put on it again.
    if (!feed_ || feed_->Rate() != uint32_t(input_->format_.rate)) {
      feed_ = std::make_unique<Feed>(this, uint32_t(input_->format_.rate));
      ApplyVolume();
    }
    return S_OK;
  }

  void Deliver(Pin*, Data& data) override {
    const float* samples = reinterpret_cast<const float*>(data.bytes);
    size_t count = data.size / sizeof(float);
    std::unique_lock<std::mutex> g(lock_);
    // Counted in floats, not frames: at 44100 Hz the limit is 44100 * 2 * 1 = 88200.
    size_t limit = size_t(input_->format_.rate) * kChannels * kQueueSeconds;
    if (queue_.size() + count > limit) {
      ThreadWaits(graph_, -1);
      room_.wait(g, [&] { return queue_.size() + count <= limit || !graph_->Streaming(); });
      ThreadResumes();
    }
    // Streaming may have stopped during the wait; the samples are then dropped.
    if (!graph_->Streaming()) return;
    queue_.insert(queue_.end(), samples, samples + count);
    filled_.notify_all();
  }

  void EndOfStream(Pin*) override {
    bool heardAll = false;
    {
      std::lock_guard<std::mutex> g(lock_);
      endOfStream_ = true;
      filled_.notify_all();
      // When everything was heard before the end arrived, or nothing ever came, the end is
      // reported from here; otherwise Consumed does it once the voice has drained.
      heardAll = queue_.empty() && pulled_ == heard_;
    }
    if (heardAll) Ended();
  }

  void OnRun() override {
    std::lock_guard<std::recursive_mutex> g(audio::Lock());
    if (feed_) feed_->Start();
  }
  void OnStop() override {
    // Both waits test Streaming() under lock_; taking it here keeps the wake-up from falling
    // between a waiter's test and its sleep.
    std::lock_guard<std::mutex> g(lock_);
    room_.notify_all();
    filled_.notify_all();
  }
  void Flush() override {
    // The core's lock comes before lock_, the order a render takes them in; the reverse could
    // deadlock.
    std::lock_guard<std::recursive_mutex> a(audio::Lock());
    if (feed_) feed_->Flush();
    std::lock_guard<std::mutex> g(lock_);
    queue_.clear();
    endOfStream_ = false;
    pulled_ = heard_ = 0;
  }

  size_t Pull(float* out, size_t frames) {
    std::unique_lock<std::mutex> g(lock_);
    if (audio::IsLoopback()) {
      // The test's render stands for the listener: let decoding catch up.
      filled_.wait_for(g, kLoopbackPullWait, [&] {
        // A stalled reader brings no more sound until another renderer moves on, so waiting for a
        // full request would only run into the timeout.
        return queue_.size() >= frames * kChannels || endOfStream_ || !graph_ || !graph_->Streaming() ||
               graph_->Stalled();
      });
    }
    // Whole frames only, and fewer than asked when the queue runs short.
    size_t n = std::min(frames, queue_.size() / kChannels);
    std::copy(queue_.begin(), queue_.begin() + n * kChannels, out);
    queue_.erase(queue_.begin(), queue_.begin() + n * kChannels);
    pulled_ += n;
    room_.notify_all();
    return n;
  }

  void Consumed(size_t frames, bool drained) {
    bool heardAll = false;
    {
      std::lock_guard<std::mutex> g(lock_);
      // Never beyond what was pulled: with 1000 pulled and 900 heard, 200 more frames give 1000,
      // not 1100.
      heard_ = std::min(pulled_.load(), heard_ + frames);
      if (drained) heard_ = pulled_.load();
      heardAll = endOfStream_ && queue_.empty() && drained;
    }
    if (heardAll) Ended();
  }

  bool Volume(long* get, const long* set) {
    if (get) *get = volume_;
    if (set) {
      volume_ = std::clamp(*set, kSilent, 0L);
      std::lock_guard<std::recursive_mutex> g(audio::Lock());
      ApplyVolume();
    }
    return true;
  }

  REFERENCE_TIME Clock() const {
    int rate = input_->format_.rate;
    // Multiplies before dividing to keep the fraction: 24000 frames at 48000 Hz give 5000000, half
    // a second.
    return rate > 0 ? REFERENCE_TIME(heard_.load() * 10000000ull / uint64_t(rate)) : 0;
  }
  REFERENCE_TIME PulledClock() const {
    int rate = input_->format_.rate;
    return rate > 0 ? REFERENCE_TIME(pulled_.load() * 10000000ull / uint64_t(rate)) : 0;
  }

 private:
  void ApplyVolume() {
    if (!feed_ || !feed_->Source()) return;
    // Hundredths of a decibel to amplitude, 10^(dB/20): -2000 is -20 dB, a gain of 0.1.
    float gain = volume_ <= kSilent ? 0.0f : std::pow(10.0f, float(volume_) / 2000.0f);
    alSourcef(feed_->Source(), AL_GAIN, gain);
  }
  // Called without lock_: the graph's end handling reads the audio core,
  // whose lock the core's render holds while it pulls from us (lock_).
  void Ended() {
    // EndOfStream and Consumed can both get here; the exchange lets only the first tell the graph.
    if (ended_.exchange(true)) return;
    if (graph_) graph_->RendererEnded();
  }

  Pin* input_;
  std::unique_ptr<Feed> feed_;
  std::mutex lock_;
  std::condition_variable room_, filled_;
  std::deque<float> queue_;
  bool endOfStream_ = false;
  // In frames, written under lock_; atomic so that the clocks can read them without it.
  std::atomic<uint64_t> pulled_{0}, heard_{0};
  long volume_ = 0;
};

size_t Feed::Pull(void* out, size_t frames) { return owner_->Pull(static_cast<float*>(out), frames); }
void Feed::Consumed(size_t frames, bool drained) { owner_->Consumed(frames, drained); }

}  // namespace

Filter* NewSoundRenderer() {
  if (!audio::Open()) return nullptr;
  return new SoundRenderer;
}

bool SoundRendererVolume(Node* node, long* get, const long* set) {
  auto* r = dynamic_cast<SoundRenderer*>(node);
  return r && r->Volume(get, set);
}

bool SoundRendererClock(Node* node, REFERENCE_TIME* heard, REFERENCE_TIME* pulled) {
  // Null for a null node or another kind of filter, which makes the answer false.
  auto* r = dynamic_cast<SoundRenderer*>(node);
  if (!r || !r->IsRenderer()) return false;
  if (heard) *heard = r->Clock();
  if (pulled) *pulled = r->PulledClock();
  return true;
}

}  // namespace kxp::media
