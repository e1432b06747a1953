// The audio core: the process's one OpenAL Soft device and context, and the
// voices that every sound stand-in (DirectSound, sndPlaySoundA, the media
// players) plays through.
//
// How a stand-in feeds sound: derive from Voice, create it on the core's
// context and Start() it. The core's pump keeps the voice's OpenAL source
// a few small buffers ahead of what is heard by calling Pull(), and tells
// the voice through Consumed() how many frames the listener has heard. A
// real run pumps on the core's own thread every few milliseconds; a test
// renders through the loopback device (kxp/sound_test.h) and the pump runs
// only inside that render, so time advances only as the test renders.
//
// Every Voice method and every call into OpenAL happens under Lock().
#pragma once

#include <AL/al.h>
#include <AL/alc.h>

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace kxp::audio {

// What a voice's frames are: mono frames are placed in 3D by OpenAL, stereo
// frames go straight to the speakers (direct channels).
enum class Layout { Mono3D, Stereo };
// What Pull writes: floats from -1 to 1, or PCM as it stands in a WAV file.
enum class Samples { Float, Unsigned8, Signed16 };

class Voice {
 public:
  Voice(Layout layout, uint32_t rate, Samples samples = Samples::Float);
  virtual ~Voice();
  Voice(const Voice&) = delete;
  Voice& operator=(const Voice&) = delete;

  // Writes up to `frames` frames (1 or 2 samples each, of the voice's
  // Samples) into out and returns how many; fewer means the voice has
  // nothing more for now (at its end unless it is restarted).
  virtual size_t Pull(void* out, size_t frames) = 0;
  // The listener has heard `frames` more frames of what Pull gave; `drained`
  // is true when everything pulled so far has been heard and nothing more is
  // queued.
  virtual void Consumed(size_t frames, bool drained) {}
  // True when Consumed must follow every frame heard; otherwise the pump
  // reports whole buffers as they finish (cheaper) and the voice asks
  // TakeHeard() when it needs the exact place.
  virtual bool FollowsEveryFrame() const { return true; }
  // Reports, through Consumed, the frames heard since the last report.
  void TakeHeard();

  // Starts (or resumes) pulling; frames already queued are dropped by Flush.
  void Start();
  // Stops the source at once and drops queued frames.
  void Flush();
  bool Started() const { return started_; }
  bool QueuedNothing() const { return queued_.empty(); }
  // The OpenAL source, for the caller's gain, pitch and 3D settings. 0 when
  // the core has no device.
  ALuint Source() const { return source_; }
  Layout GetLayout() const { return layout_; }
  Samples GetSamples() const { return samples_; }
  size_t FrameBytes() const;
  uint32_t Rate() const { return rate_; }

  // How much of a 3D voice goes to the reverb slot (EAX buffer reverb mix,
  // 0 to 1; 1 at first).
  void SetReverbMix(float mix);
  // The playback rate as a factor of Rate() (the source's AL_PITCH).
  void SetPitch(float pitch);

  // Used by the pump: takes back what was heard (Consumed), then queues
  // more (Pull) and restarts a source that ran dry.
  void Service();
  // The loopback device has rendered this many output frames.
  void Rendered(size_t outputFrames);
  void ApplyReverbSend();

 private:
  struct Queued {
    ALuint buffer;
    size_t frames;
  };
  Layout layout_;
  uint32_t rate_;
  Samples samples_;
  ALuint source_ = 0;
  bool started_ = false;
  std::vector<Queued> queued_;  // oldest first
  std::vector<ALuint> spare_;   // buffers ready for reuse
  size_t heardInQueue_ = 0;     // frames of queued_ already reported heard
  float pitch_ = 1.0f;
  double aheadFrames_ = 0.0;    // queued frames not yet rendered, as counted by Rendered
  size_t ChunkFrames() const;
  ALuint sendFilter_ = 0;       // the reverb send's gain, made on first use
  float reverbMix_ = 1.0f;
  std::vector<uint8_t> scratch_;
};

// The core lock: held around every OpenAL call and every voice change. Take
// it through this call: it also makes the context the calling thread's own.
std::recursive_mutex& Lock();

// Opens the device and context on first use (the default device in a real
// run, the loopback device under test or after UseLoopback). False when
// there is no sound device: the sound stand-ins then fail their creation.
bool Open();
// True when the core renders only through kxp::soundtest::Render.
bool IsLoopback();
// True when the context offers EFX (auxiliary sends and the EAX reverb).
bool HasEfx();
// The output rate of the device.
uint32_t OutputRate();

// Sends every 3D source to the reverb slot (0: none); set by the EAX code.
void SetReverbSlot(ALuint slot);
ALuint ReverbSlot();

// The loopback render of kxp/sound_test.h.
std::vector<float> Render(size_t frames);
// Output frames the loopback device has rendered since the process began (0
// in a real run): the listener's time under test, which moves only as a test
// renders.
uint64_t RenderedFrames();

}  // namespace kxp::audio
