// The performance: FluidSynth's synthesizer as a voice of the audio core and
// one MIDI player for the segment playing.
#include <algorithm>
#include <cmath>

#include "../sound/audio_core.h"
#include "fluidsynth_calls.h"
#include "music_internal.h"

namespace kxp::music {
namespace {

class Performance;

// After its last tick a segment still sounds while its notes die away: its
// sound ends where the synthesizer falls silent for good, that is where it
// has no voice left, or where its output rounds to silence in 16-bit samples
// for a fiftieth of a second (a dying tone's cycles dip below that level now
// and then). It is watched in FluidSynth's own blocks of 64 frames.
constexpr size_t kEndBlockFrames = 64;
constexpr float kSilentLevel = 1.0f / 65536.0f;
constexpr uint32_t kQuietRunsPerSecond = 50;

class SynthVoice final : public audio::Voice {
 public:
  SynthVoice(Performance* owner, uint32_t rate) : Voice(audio::Layout::Stereo, rate), owner_(owner) {}
  size_t Pull(void* out, size_t frames) override;
  void Consumed(size_t frames, bool drained) override;

 private:
  Performance* owner_;
};

void QuietLog(int, const char*, void*) {}

class Performance final : public com::UnknownOf<IDirectMusicPerformance8, IID_IDirectMusicPerformance8> {
 public:
  HRESULT STDMETHODCALLTYPE Init(IDirectMusic** music, LPDIRECTSOUND, HWND) override {
    std::lock_guard<std::recursive_mutex> core(audio::Lock());
    std::lock_guard<std::mutex> g(lock_);
    if (synth_) return DMUS_E_ALREADY_INITED;
    if (!audio::Open()) return E_FAIL;
    for (int level = FLUID_PANIC; level <= FLUID_DBG; ++level) fluid_set_log_function(level, &QuietLog, nullptr);
    settings_ = new_fluid_settings();
    if (!settings_) return E_OUTOFMEMORY;
    fluid_settings_setnum(settings_, "synth.sample-rate", double(audio::OutputRate()));
    fluid_settings_setstr(settings_, "player.timing-source", "sample");
    // No effect tails: a stopped segment is silent at once.
    fluid_settings_setint(settings_, "synth.reverb.active", 0);
    fluid_settings_setint(settings_, "synth.chorus.active", 0);
    synth_ = new_fluid_synth(settings_);
    if (!synth_) {
      delete_fluid_settings(settings_);
      settings_ = nullptr;
      return E_OUTOFMEMORY;
    }
    voice_ = std::make_unique<SynthVoice>(this, audio::OutputRate());
    if (music && *music) {
      music_ = *music;
      music_->AddRef();
    } else {
      CreateDirectMusic(IID_IDirectMusic, reinterpret_cast<void**>(&music_));
      if (music && music_) {
        *music = music_;
        music_->AddRef();
      }
    }
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE AddPort(IDirectMusicPort*) override {
    std::lock_guard<std::recursive_mutex> core(audio::Lock());
    if (!synth_) return DMUS_E_NOT_INIT;
    voice_->Start();
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE PlaySegment(IDirectMusicSegment* segment, DWORD, LONGLONG,
                                        IDirectMusicSegmentState** state) override {
    if (state) *state = nullptr;
    auto* s = dynamic_cast<Segment*>(segment);
    if (!s) return E_POINTER;
    std::lock_guard<std::mutex> g(lock_);
    if (!synth_) return DMUS_E_NOT_INIT;
    StopPlayer();
    player_ = new_fluid_player(synth_);
    if (!player_ || fluid_player_set_loop(player_, 0) != FLUID_OK ||
        fluid_player_add_mem(player_, s->Bytes().data(), s->Bytes().size()) != FLUID_OK ||
        fluid_player_play(player_) != FLUID_OK) {
      StopPlayer();
      return E_FAIL;
    }
    playing_ = s;
    playing_->AddRef();
    segmentEnd_ = -1;
    quietFrom_ = -1;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE Stop(IDirectMusicSegment* segment, IDirectMusicSegmentState*, MUSIC_TIME,
                                 DWORD) override {
    std::lock_guard<std::mutex> g(lock_);
    if (!synth_) return DMUS_E_NOT_INIT;
    if (!segment || segment == playing_) StopPlayer();
    return S_OK;
  }

  // Playing until the listener has heard the segment's sound to its end,
  // its last notes dying away included.
  HRESULT STDMETHODCALLTYPE IsPlaying(IDirectMusicSegment* segment, IDirectMusicSegmentState*) override {
    std::lock_guard<std::mutex> g(lock_);
    if (!synth_) return DMUS_E_NOT_INIT;
    const bool heardToTheEnd = segmentEnd_ >= 0 && heard_ >= uint64_t(segmentEnd_);
    const bool plays = player_ && (!segment || segment == playing_) && !heardToTheEnd;
    return plays ? S_OK : S_FALSE;
  }

  HRESULT STDMETHODCALLTYPE CloseDown() override {
    std::lock_guard<std::recursive_mutex> core(audio::Lock());
    voice_.reset();
    std::lock_guard<std::mutex> g(lock_);
    StopPlayer();
    if (synth_) delete_fluid_synth(synth_);
    if (settings_) delete_fluid_settings(settings_);
    synth_ = nullptr;
    settings_ = nullptr;
    font_ = -1;
    if (music_) music_->Release();
    music_ = nullptr;
    return S_OK;
  }

  HRESULT Download(bool download) {
    std::lock_guard<std::mutex> g(lock_);
    if (!synth_) return DMUS_E_NOT_INIT;
    if (!download || font_ >= 0) return S_OK;  // one font serves every segment
    std::string path = SoundFontPath();
    font_ = path.empty() ? FLUID_FAILED : fluid_synth_sfload(synth_, path.c_str(), 1);
    return font_ >= 0 ? S_OK : DMUS_E_NOT_FOUND;
  }

  size_t Render(float* out, size_t frames) {
    std::lock_guard<std::mutex> g(lock_);
    if (!synth_) return 0;
    size_t done = 0;
    while (done < frames) {
      // Past the segment's last tick, block by block until its sound ends.
      const bool watching = player_ && segmentEnd_ < 0 && PastLastTick();
      const size_t n = watching ? std::min(kEndBlockFrames, frames - done) : frames - done;
      float* block = out + done * 2;
      if (fluid_synth_write_float(synth_, int(n), block, 0, 2, block, 1, 2) != FLUID_OK) return done;
      if (watching) WatchEnd(block, n);
      rendered_ += n;
      done += n;
    }
    return frames;
  }

  void Heard(size_t frames) {
    std::lock_guard<std::mutex> g(lock_);
    heard_ += frames;
  }

 private:
  ~Performance() override { CloseDown(); }

  // One block rendered past the last tick: is it where the sound ended?
  void WatchEnd(const float* block, size_t frames) {
    const bool quiet = Peak(block, frames) < kSilentLevel;
    if (!quiet) quietFrom_ = -1;
    else if (quietFrom_ < 0) quietFrom_ = int64_t(rendered_);
    const int64_t quietRun = quietFrom_ < 0 ? 0 : int64_t(rendered_ + frames) - quietFrom_;
    if (fluid_synth_get_active_voice_count(synth_) == 0)
      segmentEnd_ = quiet ? quietFrom_ : int64_t(rendered_ + frames);
    else if (quietRun >= int64_t(audio::OutputRate() / kQuietRunsPerSecond))
      segmentEnd_ = quietFrom_;
  }

  bool PastLastTick() const {
    // The total is 0 until the file has been read, at the first rendering.
    const int total = fluid_player_get_total_ticks(player_);
    return fluid_player_get_status(player_) != FLUID_PLAYER_PLAYING ||
           (total > 0 && fluid_player_get_current_tick(player_) >= total);
  }

  static float Peak(const float* samples, size_t frames) {
    float peak = 0.0f;
    for (size_t i = 0; i < frames * 2; ++i) peak = std::max(peak, std::fabs(samples[i]));
    return peak;
  }

  void StopPlayer() {
    if (player_) {
      fluid_player_stop(player_);
      delete_fluid_player(player_);
      player_ = nullptr;
      fluid_synth_all_sounds_off(synth_, -1);
    }
    if (playing_) playing_->Release();
    playing_ = nullptr;
  }

  std::mutex lock_;
  fluid_settings_t* settings_ = nullptr;
  fluid_synth_t* synth_ = nullptr;
  fluid_player_t* player_ = nullptr;
  int font_ = -1;
  Segment* playing_ = nullptr;
  uint64_t rendered_ = 0;     // frames the synthesizer has given the audio core
  uint64_t heard_ = 0;        // of those, frames the listener has heard
  int64_t segmentEnd_ = -1;   // the frame where the playing segment's sound ended; -1 not yet
  int64_t quietFrom_ = -1;    // where the quiet run that may end it began; -1 none
  std::unique_ptr<SynthVoice> voice_;
  IDirectMusic* music_ = nullptr;
};

size_t SynthVoice::Pull(void* out, size_t frames) { return owner_->Render(static_cast<float*>(out), frames); }
void SynthVoice::Consumed(size_t frames, bool) { owner_->Heard(frames); }

}  // namespace

HRESULT CreatePerformance(REFIID iid, void** out) { return com::HandOut(new Performance, iid, out); }

HRESULT DownloadInstruments(IDirectMusicPerformance8* performance, bool download) {
  auto* p = dynamic_cast<Performance*>(performance);
  return p ? p->Download(download) : E_INVALIDARG;
}

}  // namespace kxp::music
