// sndPlaySoundA: the program's simple sounds, one at a time, played as a
// stereo voice of the audio core. Under test every call is recorded.
#include <chrono>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>

#include "kxp/playsound_test.h"
#include "kxp/program.h"
#include "sound_internal.h"

namespace kxp::sound {
namespace {

using Guard = std::lock_guard<std::recursive_mutex>;
constexpr auto kSyncPoll = std::chrono::milliseconds(10);

struct PlaySoundState {
  std::mutex callsLock;
  std::vector<kxp::PlaySoundRecord> calls;  // kept under test only: a played game would grow it without end
  std::shared_ptr<DeviceState> device = std::make_shared<DeviceState>();
  Buffer* playing = nullptr;  // the last sound started, owned here
};

PlaySoundState& PlaySound() {
  static PlaySoundState* state = new PlaySoundState;  // may be used until the process ends
  return *state;
}

void StopLocked(PlaySoundState& s) {
  if (!s.playing) return;
  s.playing->Release();
  s.playing = nullptr;
}

bool IsPlaying(Buffer* b) {
  DWORD status = 0;
  return b && SUCCEEDED(b->GetStatus(&status)) && (status & DSBSTATUS_PLAYING);
}

}  // namespace
}  // namespace kxp::sound

namespace kxp {

std::vector<PlaySoundRecord> SoundsPlayed() {
  auto& s = kxp::sound::PlaySound();
  std::lock_guard<std::mutex> g(s.callsLock);
  return s.calls;
}

void ClearSoundsPlayed() {
  auto& s = kxp::sound::PlaySound();
  std::lock_guard<std::mutex> g(s.callsLock);
  s.calls.clear();
}

}  // namespace kxp

using namespace kxp::sound;

extern "C" BOOL WINAPI sndPlaySoundA(LPCSTR sound, UINT flags) {
  PlaySoundState& s = PlaySound();
  if (kxp::UnderTest()) {
    std::lock_guard<std::mutex> g(s.callsLock);
    s.calls.push_back({sound && !(flags & SND_MEMORY) ? sound : "", flags});
  }
  if (!sound) {
    Guard g(kxp::audio::Lock());
    StopLocked(s);
    return TRUE;
  }
  // A sound in memory carries no size that could be checked: it is accepted and not played.
  if (flags & SND_MEMORY) return TRUE;
  std::ifstream in(kxp::ResolvePath(sound), std::ios::binary);
  if (!in) return FALSE;
  std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  WavData wav;
  if (!ParseWav(file.data(), file.size(), &wav) || !kxp::audio::Open()) return FALSE;

  Buffer* buffer;
  {
    Guard g(kxp::audio::Lock());
    if ((flags & SND_NOSTOP) && IsPlaying(s.playing)) return FALSE;
    auto store = std::make_shared<BufferStore>();
    store->format = wav.format;
    store->bytes.assign(wav.data, wav.data + wav.size);
    StopLocked(s);
    buffer = s.playing = new Buffer(s.device, std::move(store), 0);
    buffer->Play(0, 0, (flags & SND_LOOP) && (flags & SND_ASYNC) ? DSBPLAY_LOOPING : 0);
  }
  // A synchronous call waits for the end; under the loopback device sound
  // time only moves as a test renders, so it returns at once there.
  if (!(flags & SND_ASYNC) && !kxp::audio::IsLoopback()) {
    for (;;) {
      {
        Guard g(kxp::audio::Lock());
        if (s.playing != buffer || !IsPlaying(buffer)) break;
      }
      std::this_thread::sleep_for(kSyncPoll);
    }
  }
  return TRUE;
}
