// Streamed songs: one WAV file played without end through a one-second
// buffer, each half refilled from the file once playback has passed it.
#include <cstring>
#include <mutex>

#include "KX_Memory.h"
#include "SND_SoundInternal.h"

namespace {

constexpr int32_t kNotifications = 2;
constexpr uint8_t kSilence8 = 0x80;

// The one song.
struct SND_SongState {
  HMMIO File = nullptr;             // null when no song is open
  WAVEFORMATEX* Format = nullptr;   // KX_malloc'ed, 18 bytes plus extra
  MMCKINFO Data{};                  // the "data" chunk; cksize counts down as it is read
  MMCKINFO Riff{};
  DSBUFFERDESC Description{};
  DSBPOSITIONNOTIFY Positions[kNotifications]{};
  HANDLE Events[kNotifications]{};  // automatic reset; signalled at the two positions
  IDirectSoundBuffer* Buffer = nullptr;
  IDirectSoundNotify* Notify = nullptr;
  // The waiter: a thread that waits on both events and Stop and refills
  // under Lock, which stopping and a new load take too.
  HANDLE Stop = nullptr;            // manual reset
  HANDLE Waiter = nullptr;          // the thread, signalled when it ends
  std::mutex Lock;
};

SND_SongState& SND_Song() {
  static SND_SongState* song = new SND_SongState;  // its waiter may still wait as the process ends
  return *song;
}

void CloseFile(SND_SongState& s) {
  if (s.File) mmioClose(s.File, 0);
  s.File = nullptr;
  KX_free(s.Format);
  s.Format = nullptr;
}

void CloseEvents(SND_SongState& s) {
  for (HANDLE& e : s.Events) {
    if (e) CloseHandle(e);
    e = nullptr;
  }
  if (s.Stop) CloseHandle(s.Stop);
  s.Stop = nullptr;
}

// Reads the song into [at, at + length), from the start of its sound data
// again whenever it runs out. A restart that brings nothing (empty or
// unreadable sound data) fills the rest with silence instead of trying again.
void FillFromSong(SND_SongState& s, uint8_t* at, uint32_t length) {
  uint32_t done = 0, got = 0;
  SND_ReadWaveData(s.File, length, at, &s.Data, &done);
  while (done < length) {
    got = 0;
    if (SND_FindWaveData(s.File, &s.Data, &s.Riff) == SND_WAVE_OK)
      SND_ReadWaveData(s.File, length - done, at + done, &s.Data, &got);
    if (got == 0) {
      std::memset(at + done, s.Format->wBitsPerSample == 8 ? kSilence8 : 0, length - done);
      return;
    }
    done += got;
  }
}

void Refill(SND_SongState& s, int32_t n) {
  if (!s.Buffer || !s.File || n < 0 || n >= kNotifications) return;
  int64_t start = s.Positions[(n + kNotifications - 1) % kNotifications].dwOffset;
  int64_t length = int64_t(s.Positions[n].dwOffset) - start;
  if (length < 0) length += s.Description.dwBufferBytes;
  void *first = nullptr, *second = nullptr;
  uint32_t firstLength = 0, secondLength = 0;
  SND_BufferLock(s.Buffer, uint32_t(start), uint32_t(length), &first, &firstLength, &second, &secondLength);
  if (!first) return;
  FillFromSong(s, static_cast<uint8_t*>(first), firstLength);
  SND_BufferUnlock(s.Buffer, first, firstLength, second, secondLength);
}

DWORD WINAPI WaitForRefills(LPVOID song) {
  auto* s = static_cast<SND_SongState*>(song);
  HANDLE handles[kNotifications + 1] = {s->Events[0], s->Events[1], s->Stop};
  for (;;) {
    DWORD r = WaitForMultipleObjects(kNotifications + 1, handles, FALSE, INFINITE);
    if (r >= WAIT_OBJECT_0 + kNotifications) return 0;  // stopped, or the wait failed
    SND_StreamToBuffer(int32_t(r - WAIT_OBJECT_0));
  }
}

void StopWaiter(SND_SongState& s) {
  if (!s.Waiter) return;
  SetEvent(s.Stop);
  WaitForSingleObject(s.Waiter, INFINITE);
  CloseHandle(s.Waiter);
  s.Waiter = nullptr;
}

// Releases everything of the song; the waiter has ended.
void ReleaseSong(SND_SongState& s) {
  CloseFile(s);
  if (s.Notify) s.Notify->Release();
  s.Notify = nullptr;
  if (s.Buffer) {
    s.Buffer->Stop();
    s.Buffer->Release();
  }
  s.Buffer = nullptr;
  CloseEvents(s);
}

}  // namespace

int32_t SND_LoadStreamingSong(const char* fileName) {
  SND_SongState& s = SND_Song();
  StopWaiter(s);
  std::lock_guard<std::mutex> g(s.Lock);
  ReleaseSong(s);
  IDirectSound* ds = SND_Sound().DirectSound;
  if (!ds) return 0;
  s.Riff = MMCKINFO{};
  if (SND_OpenWaveFile(fileName, &s.File, &s.Format, &s.Riff) != SND_WAVE_OK) return 0;
  auto fail = [&] {
    ReleaseSong(s);
    return 0;
  };
  s.Data = MMCKINFO{};
  if (SND_FindWaveData(s.File, &s.Data, &s.Riff) != SND_WAVE_OK) return fail();
  // One second of sound; a format whose byte rate disagrees with its frames is broken.
  const WAVEFORMATEX& f = *s.Format;
  if (f.nAvgBytesPerSec != f.nSamplesPerSec * f.nBlockAlign) return fail();
  s.Description = {sizeof(DSBUFFERDESC), DSBCAPS_GETCURRENTPOSITION2 | DSBCAPS_CTRLPOSITIONNOTIFY,
                   f.nAvgBytesPerSec, 0, s.Format};
  if (FAILED(ds->CreateSoundBuffer(&s.Description, &s.Buffer, nullptr))) {
    s.Buffer = nullptr;
    return fail();
  }
  for (HANDLE& e : s.Events) {
    e = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    if (!e) return fail();
  }
  s.Stop = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (!s.Stop) return fail();
  s.Positions[0] = {0, s.Events[0]};
  s.Positions[1] = {s.Description.dwBufferBytes / 2, s.Events[1]};
  if (FAILED(s.Buffer->QueryInterface(IID_IDirectSoundNotify, reinterpret_cast<void**>(&s.Notify)))) {
    s.Notify = nullptr;
    return fail();
  }
  if (FAILED(s.Notify->SetNotificationPositions(kNotifications, s.Positions))) return fail();
  // Both halves hold the song's start before it plays, so it starts at once.
  Refill(s, 1);
  Refill(s, 0);
  s.Buffer->SetVolume(DSBVOLUME_MAX);
  s.Buffer->SetCurrentPosition(0);
  SND_BufferPlay(s.Buffer, 1);
  s.Waiter = CreateThread(nullptr, 0, WaitForRefills, &s, 0, nullptr);
  if (!s.Waiter) {
    ReleaseSong(s);
    return 0;
  }
  return 1;
}

int32_t SND_StreamToBuffer(int32_t notification) {
  SND_SongState& s = SND_Song();
  std::lock_guard<std::mutex> g(s.Lock);
  Refill(s, notification);
  return 1;
}

void SND_StopStreamingSong(void) {
  SND_SongState& s = SND_Song();
  StopWaiter(s);
  std::lock_guard<std::mutex> g(s.Lock);
  ReleaseSong(s);
}
