// The performance: FluidSynth's synthesizer as a voice of the audio core and
// one MIDI player for the segment playing.
#include <fluidsynth.h>

#include "../sound/audio_core.h"
#include "music_internal.h"

namespace kxp::music {
namespace {

class Performance;

class SynthVoice final : public audio::Voice {
 public:
  SynthVoice(Performance* owner, uint32_t rate) : Voice(audio::Layout::Stereo, rate), owner_(owner) {}
  size_t Pull(void* out, size_t frames) override;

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
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE Stop(IDirectMusicSegment* segment, IDirectMusicSegmentState*, MUSIC_TIME,
                                 DWORD) override {
    std::lock_guard<std::mutex> g(lock_);
    if (!synth_) return DMUS_E_NOT_INIT;
    if (!segment || segment == playing_) StopPlayer();
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE IsPlaying(IDirectMusicSegment* segment, IDirectMusicSegmentState*) override {
    std::lock_guard<std::mutex> g(lock_);
    if (!synth_) return DMUS_E_NOT_INIT;
    // The player keeps its playing status past the end: the ticks tell (the
    // total is 0 until the file has been read, at the first rendering).
    int total = player_ ? fluid_player_get_total_ticks(player_) : 0;
    bool plays = player_ && (!segment || segment == playing_) &&
                 fluid_player_get_status(player_) == FLUID_PLAYER_PLAYING &&
                 (total == 0 || fluid_player_get_current_tick(player_) < total);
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
    if (!synth_ || fluid_synth_write_float(synth_, int(frames), out, 0, 2, out, 1, 2) != FLUID_OK) return 0;
    return frames;
  }

 private:
  ~Performance() override { CloseDown(); }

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
  std::unique_ptr<SynthVoice> voice_;
  IDirectMusic* music_ = nullptr;
};

size_t SynthVoice::Pull(void* out, size_t frames) { return owner_->Render(static_cast<float*>(out), frames); }

}  // namespace

HRESULT CreatePerformance(REFIID iid, void** out) { return com::HandOut(new Performance, iid, out); }

HRESULT DownloadInstruments(IDirectMusicPerformance8* performance, bool download) {
  auto* p = dynamic_cast<Performance*>(performance);
  return p ? p->Download(download) : E_INVALIDARG;
}

}  // namespace kxp::music
