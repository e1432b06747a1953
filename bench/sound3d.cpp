// Question: what does the engine's positional sound cost while it plays?
// 32 looping 3D sounds follow 32 moving entities, updated 60 times per
// rendered second through SND_Update3DSounds and mixed on the loopback
// device, against the fair peer: the same 32 looping sources on raw OpenAL
// (a second loopback device), moved 60 times per second with alSource3f and
// rendered the same way. The printed ratio is ours / peer in rendered
// seconds per second (1.0 means DirectSound, the buffer feed and the
// engine's bookkeeping cost nothing over OpenAL's own mixing), from
// alternating rounds of ten rendered seconds a side (paired_rounds.h).
#define AL_ALEXT_PROTOTYPES 1
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <benchmark/benchmark.h>

#include "paired_rounds.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "KXLIB.h"
#include "KX_Entity.h"
#include "KX_Globals.h"
#include "KX_Math.h"
#include "KX_Memory.h"
#include "SND_Sound.h"
#include "datawriters/WavFile.h"
#include "kxp/sound_test.h"
#include "short_round.h"

namespace {

constexpr int kSounds = 32;
constexpr int kUpdatesPerSecond = 60;
constexpr int kRate = 44100;
constexpr int kFramesPerUpdate = kRate / kUpdatesPerSecond;
constexpr int kToneFrames = kRate;  // one second, looped

std::vector<int16_t> Tone() {
  std::vector<int16_t> t(kToneFrames);
  for (int i = 0; i < kToneFrames; ++i) t[i] = int16_t(8000 * std::sin(2 * M_PI * 441.0 * i / kRate));
  return t;
}

// Where sound i is after `step` updates: circling the listener.
void Place(int i, int step, float* out) {
  float a = 0.01f * float(step) + float(i) * 0.2f;
  out[0] = 20.0f * std::cos(a);
  out[1] = float(i % 4);
  out[2] = 20.0f * std::sin(a);
}

struct EngineScene {
  std::filesystem::path dir;
  KX_Entity entities[kSounds]{};
  int step = 0;
  EngineScene() {
    kxp::soundtest::UseLoopbackDevice();
    KX_InitMemoryTracking();
    KXLIB_Initialize();
    KX_InitializeMath();
    dir = std::filesystem::temp_directory_path() / ("kx_sound_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::vector<int16_t> tone = Tone();
    std::string file = (dir / "tone.wav").string();
    kxdata::WriteWav(file, tone, kRate);

    KX_Globals.GameWindow = reinterpret_cast<HWND>(this);
    SND_InitializeSound();
    SND_AllocateWAVList(1);
    SND_Allocate3DSoundList(kSounds);
    // The listener as the game sets it up.
    SND_SetListenerDopplerFactor(0.0f);
    SND_SetListenerDistanceFactor(100.0f);
    std::vector<char> name(file.begin(), file.end());
    name.push_back(0);
    int32_t wav = SND_LoadWAV(name.data());
    for (int i = 0; i < kSounds; ++i) {
      Place(i, 0, entities[i].Transform.Position);
      SND_3DSound* s = SND_Initialize3DSound(wav, 1);
      SND_AttachToEntity(s, &entities[i]);
      SND_Set3DSoundDistance(s, 5.0f, 1000.0f);
      SND_Play3DSound(s);
    }
  }
  ~EngineScene() {
    SND_Free3DSoundList();
    SND_FreeWAVList();
    SND_CloseSound();
    std::filesystem::remove_all(dir);
  }
  void Second() {
    for (int u = 0; u < kUpdatesPerSecond; ++u) {
      ++step;
      for (int i = 0; i < kSounds; ++i) Place(i, step, entities[i].Transform.Position);
      SND_Update3DSounds();
      benchmark::DoNotOptimize(kxp::soundtest::Render(kFramesPerUpdate));
    }
  }
};

struct PeerScene {
  ALCdevice* device = nullptr;
  ALCcontext* context = nullptr;
  ALuint buffer = 0, sources[kSounds]{};
  std::vector<float> out = std::vector<float>(kFramesPerUpdate * 2);
  int step = 0;
  PeerScene() {
    ALCcontext* before = alcGetCurrentContext();
    device = alcLoopbackOpenDeviceSOFT(nullptr);
    ALCint attrs[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                      ALC_FREQUENCY, kRate, ALC_HRTF_SOFT, ALC_FALSE, 0};
    context = alcCreateContext(device, attrs);
    alcMakeContextCurrent(context);
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    alDopplerFactor(0.0f);
    std::vector<int16_t> tone = Tone();
    alGenBuffers(1, &buffer);
    alBufferData(buffer, AL_FORMAT_MONO16, tone.data(), ALsizei(tone.size() * 2), kRate);
    alGenSources(kSounds, sources);
    for (ALuint s : sources) {
      alSourcei(s, AL_BUFFER, ALint(buffer));
      alSourcei(s, AL_LOOPING, AL_TRUE);
      alSourcef(s, AL_REFERENCE_DISTANCE, 5.0f);
      alSourcef(s, AL_MAX_DISTANCE, 1000.0f);
      alSourcePlay(s);
    }
    alcMakeContextCurrent(before);
  }
  void Second() {
    ALCcontext* before = alcGetCurrentContext();
    alcMakeContextCurrent(context);
    for (int u = 0; u < kUpdatesPerSecond; ++u) {
      ++step;
      float p[3];
      for (int i = 0; i < kSounds; ++i) {
        Place(i, step, p);
        alSource3f(sources[i], AL_POSITION, p[0], p[1], -p[2]);
      }
      alcRenderSamplesSOFT(device, out.data(), kFramesPerUpdate);
      benchmark::DoNotOptimize(out.data());
    }
    alcMakeContextCurrent(before);
  }
};

EngineScene& Engine() {
  static EngineScene s;
  return s;
}

PeerScene& Peer() {
  static PeerScene s;
  return s;
}

void BM_Sound3D(benchmark::State& state) {
  EngineScene& e = Engine();  // the core's context exists first, as in the game
  PeerScene& p = Peer();
  constexpr int kSecondsARound = 10;
  paired::RunRounds(
      state, "32 moving looped sounds, rendered seconds a second", paired::Direction::PeerOverOurs,
      [&] {
        for (int k = 0; k < kSecondsARound; ++k) e.Second();
      },
      [&] {
        for (int k = 0; k < kSecondsARound; ++k) p.Second();
      });
}
BENCHMARK(BM_Sound3D)->Iterations(kxbench::Rounds(21))->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return paired::Main(argc, argv); }
