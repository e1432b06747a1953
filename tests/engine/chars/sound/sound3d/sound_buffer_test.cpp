/*
 * Checks the thin wrappers around DirectSound buffers: volume levels, null buffers, recovery of
 * lost buffers and duplication. The tests work directly on the buffer of a loaded WAV entry,
 * without a 3D sound record or a channel.
 */
#include <cmath>

#include "sound_fixture.h"
#include "sound_measure.h"

namespace {

using SoundBuffer = SoundTest;

TEST_F(SoundBuffer, VolumeLevelsFollowTheLogarithmicTable) {
  int32_t wav = LoadTone();
  ASSERT_GE(wav, 0);
  IDirectSoundBuffer* b = SND_WAVList[wav].Buffer;
  struct Case {
    int32_t level, volume;
  } cases[] = {{0, -10000}, {1, -4143}, {2, -3449}, {32, -677}, {62, -16}, {63, 0}, {-5, -10000}, {99, 0}};
  for (const Case& c : cases) {
    SND_BufferSetVolume(b, c.level);
    EXPECT_EQ(SND_BufferGetVolume(b), c.volume) << c.level;
  }
  // Every level is louder than the one below it, silent only at 0.
  for (int32_t i = 1; i < 64; ++i) EXPECT_GT(SND_VolumeOfLevel(i), SND_VolumeOfLevel(i - 1)) << i;
  for (const Case& c : {Case{3, -3044}, Case{8, -2063}, Case{16, -1370}, Case{48, -271}})
    EXPECT_EQ(SND_VolumeOfLevel(c.level), c.volume) << c.level;
}

TEST_F(SoundBuffer, WrappersOfANullBufferDoNothing) {
  // The pointer and the count start with recognisable values, so a write by the lock would show.
  void* p = reinterpret_cast<void*>(1);
  uint32_t n = 7;
  SND_BufferLock(nullptr, 0, 4, &p, &n, &p, &n);
  EXPECT_EQ(n, 7u);
  SND_BufferPlay(nullptr, 1);
  SND_BufferSetVolume(nullptr, 10);
  EXPECT_EQ(SND_BufferGetPosition(nullptr), 0u);
  EXPECT_EQ(SND_BufferGetFrequency(nullptr), 0u);
  // 0 is also the value for full volume, so the result alone does not reveal a null buffer.
  EXPECT_EQ(SND_BufferGetVolume(nullptr), 0);
  EXPECT_EQ(SND_BufferIsPlaying(nullptr), 0);
  EXPECT_EQ(SND_BufferDuplicate2D(nullptr), nullptr);
}

TEST_F(SoundBuffer, LostBuffersAreRestoredOnceToLockAndPlay) {
  int32_t wav = LoadTone();
  IDirectSoundBuffer* b = SND_WAVList[wav].Buffer;
  kxp::soundtest::LoseAllBuffers();
  void *p1 = nullptr, *p2 = nullptr;
  uint32_t n1 = 0, n2 = 0;
  SND_BufferLock(b, 0, 8, &p1, &n1, &p2, &n2);
  EXPECT_NE(p1, nullptr);
  EXPECT_EQ(n1, 8u);
  SND_BufferUnlock(b, p1, n1, p2, n2);
  // The lock has already restored the buffer, so it is lost again to make the play call restore it
  // by itself.
  kxp::soundtest::LoseAllBuffers();
  SND_BufferPlay(b, 0);
  EXPECT_EQ(SND_BufferIsPlaying(b), 1);
  SND_BufferStop(b);
}

TEST_F(SoundBuffer, DuplicatesPlayTheSameSoundAtHalfVolumeLevel) {
  int32_t wav = LoadTone();
  IDirectSound3DBuffer* b3d = nullptr;
  IDirectSoundBuffer* copy = nullptr;
  SND_BufferDuplicate3D(SND_WAVList[wav].Buffer, &b3d, &copy);
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(b3d, nullptr);
  // 9 is not a DirectSound 3D mode, so the check fails if GetMode writes nothing.
  DWORD mode = 9;
  b3d->GetMode(&mode);
  EXPECT_EQ(mode, DWORD(DS3DMODE_NORMAL));
  SND_BufferPlay(copy, 1);
  std::vector<float> full = Render(0.2);
  SND_BufferSetVolume(copy, 32);
  std::vector<float> half = Render(0.2);
  EXPECT_NEAR(kxtest::ChannelRms(half, 0, 4096) / kxtest::ChannelRms(full, 0, 4096), 0.459, 0.005);
  // The duplicate call hands both interfaces to the caller, who has to release each of them.
  b3d->Release();
  copy->Release();
}

}  // namespace
