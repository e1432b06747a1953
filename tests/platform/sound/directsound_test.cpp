/*
 * Checks DirectSound buffers through the fixture's device: which descriptions and arguments are
 * refused, how bytes are locked and shared, and what playing sounds like. Time moves by rendering:
 * a test starts a buffer, renders a stretch of loopback output, then measures its level or zero
 * crossings, or looks at the cursor, status and events. The order of the Render calls is therefore
 * part of each test, as every call carries the play position on from the last.
 */
#include <cmath>

#include "directsound_fixture.h"
#include "sound_measure.h"

namespace {

using kxtest::ChannelRms;
using kxtest::SineSamples;
using kxtest::WavFormat;

// The fields are format tag (1 is PCM), channels, rate and bits per sample.
const WavFormat kMono{1, 1, 44100, 16};
const WavFormat kStereo{1, 2, 44100, 16};

TEST_F(DirectSoundTest, BufferDescriptionsAreCheckedBeforeAnythingIsMade) {
  struct Case {
    const char* what;
    WORD tag, channels, bits;
    DWORD rate, bytes, flags;
    HRESULT expected;
  } cases[] = {
      {"smallest buffer", 1, 1, 16, 22050, DSBSIZE_MIN, 0, DS_OK},
      {"8-bit stereo with 3D", 1, 2, 8, 11025, 64, DSBCAPS_CTRL3D, DS_OK},
      {"below the smallest size", 1, 1, 16, 22050, DSBSIZE_MIN - 1, 0, DSERR_INVALIDPARAM},
      {"above the largest size", 1, 1, 16, 22050, DSBSIZE_MAX + 1u, 0, DSERR_INVALIDPARAM},
      {"not PCM", 2, 1, 16, 22050, 64, 0, DSERR_BADFORMAT},
      {"no channels", 1, 0, 16, 22050, 64, 0, DSERR_BADFORMAT},
      {"24-bit", 1, 1, 24, 22050, 64, 0, DSERR_BADFORMAT},
      {"rate 0", 1, 1, 16, 0, 64, 0, DSERR_BADFORMAT},
  };
  for (const Case& c : cases) {
    WAVEFORMATEX f{c.tag, c.channels, c.rate, 0, WORD(c.channels * c.bits / 8), c.bits, 0};
    DSBUFFERDESC desc{sizeof(desc), c.flags, c.bytes, 0, &f};
    // A pointer that is not null goes in, so the check below proves that a failed call sets it to
    // null rather than leaving it alone.
    IDirectSoundBuffer* b = reinterpret_cast<IDirectSoundBuffer*>(1);
    EXPECT_EQ(ds_->CreateSoundBuffer(&desc, &b, nullptr), c.expected) << c.what;
    EXPECT_EQ(b == nullptr, c.expected != DS_OK) << c.what;
    if (b) b->Release();
  }
  // With no format pointer the description itself is at fault, so the error is DSERR_INVALIDPARAM
  // and not DSERR_BADFORMAT.
  DSBUFFERDESC noFormat{sizeof(noFormat), 0, 64};
  IDirectSoundBuffer* b = nullptr;
  EXPECT_EQ(ds_->CreateSoundBuffer(&noFormat, &b, nullptr), DSERR_INVALIDPARAM);
}

TEST_F(DirectSoundTest, LocksWrapAroundTheEndAndNeverReachPastIt) {
  IDirectSoundBuffer* b = MakeBuffer(0, kMono, std::vector<uint8_t>(100));
  ASSERT_NE(b, nullptr);
  void *p1, *p2;
  DWORD n1, n2;
  // From offset 80 only 20 of the 40 bytes fit before the end at 100; the other 20 come from the
  // start. The pointers lying 80 apart shows that the second part begins at byte 0.
  ASSERT_EQ(b->Lock(80, 40, &p1, &n1, &p2, &n2, 0), DS_OK);
  EXPECT_EQ(n1, 20u);
  EXPECT_EQ(n2, 20u);
  EXPECT_EQ(static_cast<uint8_t*>(p1) - static_cast<uint8_t*>(p2), 80);
  EXPECT_EQ(b->Unlock(p1, n1, p2, n2), DS_OK);
  // The first part starts at 80, so 21 bytes would reach 101 in a buffer of 100.
  EXPECT_EQ(b->Unlock(p1, n1 + 1, p2, n2), DSERR_INVALIDPARAM) << "an unlock past the end";
  // The last pair guards the range check against overflow: 0xFFFFFFFF + 4 is 3 in 32 bits and
  // would look like a valid end. The others are an offset at the very end, more bytes than the
  // buffer has, and none at all.
  for (auto [offset, bytes] : {std::pair<DWORD, DWORD>{100, 4}, {0, 101}, {0, 0}, {0xFFFFFFFF, 4}})
    EXPECT_EQ(b->Lock(offset, bytes, &p1, &n1, &p2, &n2, 0), DSERR_INVALIDPARAM) << offset << " " << bytes;
  EXPECT_EQ(b->SetCurrentPosition(100), DSERR_INVALIDPARAM);
  // Each value lies one step outside its range: volume runs from -10000 to 0, pan from -10000 to
  // 10000, and frequency starts at 100.
  EXPECT_EQ(b->SetVolume(1), DSERR_INVALIDPARAM);
  EXPECT_EQ(b->SetVolume(-10001), DSERR_INVALIDPARAM);
  EXPECT_EQ(b->SetPan(10001), DSERR_INVALIDPARAM);
  EXPECT_EQ(b->SetFrequency(99), DSERR_INVALIDPARAM);
}

TEST_F(DirectSoundTest, DuplicatesShareTheSoundBytes) {
  IDirectSoundBuffer* b = MakeBuffer(DSBCAPS_CTRL3D, kMono, std::vector<uint8_t>(64, 7));
  IDirectSoundBuffer* copy = nullptr;
  ASSERT_EQ(ds_->DuplicateSoundBuffer(b, &copy), DS_OK);
  // Stored at once, as the refused call below is given the same variable for its result.
  made_.push_back(copy);
  void *p1, *p2, *q1, *q2;
  DWORD n1, n2, m1, m2;
  ASSERT_EQ(b->Lock(0, 64, &p1, &n1, &p2, &n2, 0), DS_OK);
  ASSERT_EQ(copy->Lock(0, 64, &q1, &m1, &q2, &m2, 0), DS_OK);
  // Equal addresses mean one block of memory: bytes written through either buffer are heard from
  // both.
  EXPECT_EQ(p1, q1);
  EXPECT_EQ(ds_->DuplicateSoundBuffer(primary_, &copy), DSERR_INVALIDCALL);
}

TEST_F(DirectSoundTest, PlayingIsHeardAndStoppingKeepsThePosition) {
  IDirectSoundBuffer* b = MakeBuffer(0, kMono, SineSamples(kMono, 441, 44100));
  ASSERT_EQ(b->Play(0, 0, 0), DS_OK);
  std::vector<float> heard = Render(0.25);
  // The RMS of a sine is its peak over the square root of 2, so a peak of 0.5 gives about 0.354. A
  // mono buffer sounds equally in both channels.
  EXPECT_NEAR(ChannelRms(heard, 0), 0.5 / std::sqrt(2.0), 0.01);
  EXPECT_NEAR(ChannelRms(heard, 1), ChannelRms(heard, 0), 1e-6);
  ASSERT_EQ(b->Stop(), DS_OK);
  DWORD play = 0, status = 1;
  b->GetCurrentPosition(&play, nullptr);
  // The cursor counts bytes: 0.25 s * 44100 frames * 2 bytes is 22050. Stop must not send it back
  // to 0.
  EXPECT_EQ(play, 0.25 * 44100 * 2);
  b->GetStatus(&status);
  EXPECT_EQ(status, 0u);
  EXPECT_EQ(ChannelRms(Render(0.1), 0), 0.0);
}

TEST_F(DirectSoundTest, VolumePanAndFrequencyChangeWhatIsHeard) {
  IDirectSoundBuffer* b = MakeBuffer(0, kMono, SineSamples(kMono, 441, 44100));
  // The sound lasts one second, but the test uses more: 0.6 s at normal speed and 0.25 s at double
  // speed take 1.1 s of it. Without looping it would end during the last measurement.
  b->Play(0, 0, DSBPLAY_LOOPING);
  std::vector<float> full = Render(0.2);
  b->SetVolume(-600);
  std::vector<float> quieter = Render(0.2);
  // Volume is in hundredths of a decibel: -600 is 6 dB down, a factor of about 0.501. Measuring
  // starts at frame 4096, which leaves out the change from the old level.
  EXPECT_NEAR(ChannelRms(quieter, 0, 4096) / ChannelRms(full, 0), std::pow(10.0, -600 / 2000.0), 0.005);
  b->SetVolume(0);
  b->SetPan(-2000);  // right 20 dB down
  std::vector<float> panned = Render(0.2);
  EXPECT_NEAR(ChannelRms(panned, 1, 4096) / ChannelRms(panned, 0, 4096), 0.1, 0.005);
  b->SetPan(0);
  b->SetFrequency(88200);
  // This output is dropped so that the change of frequency is over before the crossings are
  // counted.
  Render(0.05);
  std::vector<float> faster = Render(0.2);
  // Playing 44100 Hz samples at 88200 Hz doubles the pitch, and so the crossings in the same
  // length of time.
  EXPECT_NEAR(double(kxtest::ZeroCrossings(faster, 0)) / kxtest::ZeroCrossings(full, 0), 2.0, 0.05);
}

TEST_F(DirectSoundTest, ABufferThatDoesNotLoopStopsAtItsEnd) {
  IDirectSoundBuffer* b = MakeBuffer(DSBCAPS_CTRLPOSITIONNOTIFY, kMono, SineSamples(kMono, 441, 4410));
  HANDLE stopped = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  auto* notify = Query<IDirectSoundNotify>(b, IID_IDirectSoundNotify);
  // DSBPN_OFFSETSTOP asks for the event when the buffer stops, which here happens by reaching its
  // end, without a call to Stop.
  DSBPOSITIONNOTIFY at{DSBPN_OFFSETSTOP, stopped};
  ASSERT_EQ(notify->SetNotificationPositions(1, &at), DS_OK);
  b->Play(0, 0, 0);
  std::vector<float> heard = Render(0.2);
  EXPECT_GT(ChannelRms(heard, 0, 0, 4410), 0.3);
  // The sound is 4410 frames long; 64 more are allowed before the output must be exactly silent.
  EXPECT_EQ(ChannelRms(heard, 0, 4410 + 64), 0.0);
  DWORD status = 1;
  b->GetStatus(&status);
  EXPECT_EQ(status, 0u);
  EXPECT_EQ(WaitForSingleObject(stopped, 0), WAIT_OBJECT_0);
  CloseHandle(stopped);
}

TEST_F(DirectSoundTest, NotificationsFireWhenThePlayCursorPassesThem) {
  // Stereo at 16 bits takes 4 bytes a frame, so 176400 bytes last one second and offset 88200 is
  // the half-second mark.
  IDirectSoundBuffer* b = MakeBuffer(DSBCAPS_CTRLPOSITIONNOTIFY, kStereo, std::vector<uint8_t>(176400));
  HANDLE start = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  HANDLE middle = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  auto* notify = Query<IDirectSoundNotify>(b, IID_IDirectSoundNotify);
  DSBPOSITIONNOTIFY at[2] = {{0, start}, {88200, middle}};
  DSBPOSITIONNOTIFY pastTheEnd{176400, start};
  EXPECT_EQ(notify->SetNotificationPositions(1, &pastTheEnd), DSERR_INVALIDPARAM);
  ASSERT_EQ(notify->SetNotificationPositions(2, at), DS_OK);
  b->Play(0, 0, DSBPLAY_LOOPING);
  // The three renders end at 0.45, 0.55 and 1.05 s: before the middle, just past it, and just past
  // the wrap to offset 0, where the start event fires at last.
  Render(0.45);
  EXPECT_EQ(WaitForSingleObject(start, 0), DWORD(WAIT_TIMEOUT)) << "starting at a position does not pass it";
  EXPECT_EQ(WaitForSingleObject(middle, 0), DWORD(WAIT_TIMEOUT));
  Render(0.1);
  EXPECT_EQ(WaitForSingleObject(middle, 0), WAIT_OBJECT_0);
  Render(0.5);
  EXPECT_EQ(WaitForSingleObject(start, 0), WAIT_OBJECT_0);
  CloseHandle(start);
  CloseHandle(middle);
}

TEST_F(DirectSoundTest, LostBuffersRefuseLockAndPlayUntilRestored) {
  IDirectSoundBuffer* b = MakeBuffer(0, kMono, std::vector<uint8_t>(64));
  kxp::soundtest::LoseAllBuffers();
  void *p1, *p2;
  DWORD n1, n2, status = 0;
  EXPECT_EQ(b->Lock(0, 64, &p1, &n1, &p2, &n2, 0), DSERR_BUFFERLOST);
  EXPECT_EQ(b->Play(0, 0, 0), DSERR_BUFFERLOST);
  b->GetStatus(&status);
  // The status is the lost flag alone, so the refused Play has not marked the buffer as playing.
  EXPECT_EQ(status, DWORD(DSBSTATUS_BUFFERLOST));
  EXPECT_EQ(b->Restore(), DS_OK);
  EXPECT_EQ(b->Lock(0, 64, &p1, &n1, &p2, &n2, 0), DS_OK);
}

}  // namespace
