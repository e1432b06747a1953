#include <algorithm>
#include <cstdlib>

#include "sound_fixture.h"

namespace {

using kxtest::WavBytes;
using kxtest::WavFormat;

const WavFormat kPcm{1, 1, 22050, 16};

std::vector<uint8_t> With(std::vector<uint8_t> b, size_t at, std::initializer_list<int> bytes) {
  for (int v : bytes) b[at++] = uint8_t(v);
  return b;
}

DWORD BufferBytes(IDirectSoundBuffer* b) {
  DSBCAPS caps{sizeof(caps)};
  b->GetCaps(&caps);
  return caps.dwBufferBytes;
}

int32_t LoadBytes(const std::vector<uint8_t>& bytes) {
  kxtest::WriteBytes("f.wav", bytes);
  char name[] = "f.wav";
  return SND_LoadWAV(name);
}

using SoundWav = SoundTest;

TEST_F(SoundWav, BrokenWavFilesAreRefusedAndLeaveTheEntryFree) {
  for (const kxtest::WavCase& c : kxtest::BrokenWavFiles()) {
    EXPECT_EQ(LoadBytes(c.bytes), -1) << c.what;
    EXPECT_EQ(SND_WAVList[0].Loaded, 0) << c.what;
  }
  EXPECT_TRUE(kxtest::Fatals().empty());
}

TEST_F(SoundWav, ChunksBeforeTheFormatAndOddSizesAreWalked) {
  // "LIST" of odd size 3 (padded to 4) before "fmt ", and a data size past the file.
  int32_t index = LoadBytes(WavBytes(kPcm, std::vector<uint8_t>(64, 5), {{"LIST", {'a', 'b', 'c'}}}));
  ASSERT_GE(index, 0);
  EXPECT_EQ(BufferBytes(SND_WAVList[index].Buffer), 64u);

  // A data chunk claiming 1 GB makes a buffer only of the bytes present.
  std::vector<uint8_t> forged = With(WavBytes(kPcm, std::vector<uint8_t>(64, 5)), 40, {0, 0, 0, 0x40});
  index = LoadBytes(forged);
  ASSERT_GE(index, 0);
  EXPECT_EQ(BufferBytes(SND_WAVList[index].Buffer), 64u);
}

// An odd-sized data chunk is followed by a pad byte, which is no sample: in
// 8-bit sound a 0 there would be a full-scale click at the end of each play.
TEST_F(SoundWav, AnOddDataChunksPadByteIsNotASample) {
  const int32_t index = LoadBytes(WavBytes({1, 1, 11025, 8}, std::vector<uint8_t>(63, 0xC0)));
  ASSERT_GE(index, 0);
  IDirectSoundBuffer* b = SND_WAVList[index].Buffer;
  ASSERT_EQ(BufferBytes(b), 63u);
  void *first = nullptr, *second = nullptr;
  DWORD firstLength = 0, secondLength = 0;
  ASSERT_EQ(b->Lock(0, 0, &first, &firstLength, &second, &secondLength, DSBLOCK_ENTIREBUFFER), DS_OK);
  const auto* bytes = static_cast<const uint8_t*>(first);
  EXPECT_EQ(std::count(bytes, bytes + firstLength, 0xC0), 63);
  b->Unlock(first, firstLength, second, secondLength);
}

TEST_F(SoundWav, FilesMadeBySoxAndEspeakLoad) {
  if (std::system("command -v sox >/dev/null && command -v espeak-ng >/dev/null") != 0)
    GTEST_SKIP() << "sox or espeak-ng is missing";
  ASSERT_EQ(std::system("sox -n -r 11025 -c 2 -b 8 tone.wav synth 0.1 sine 440 2>/dev/null"), 0);
  // espeak-ng's sound library starts a PulseAudio client even to write a
  // file, which leaves a link among the home folder's settings: the case's
  // own folder stands in for the home.
  ASSERT_EQ(std::system("HOME=\"$PWD\" XDG_CONFIG_HOME=\"$PWD/.config\" espeak-ng -w word.wav hello 2>/dev/null"), 0);
  for (const char* file : {"tone.wav", "word.wav"}) {
    char name[32];
    std::strcpy(name, file);
    EXPECT_GE(SND_LoadWAV(name), 0) << file;
  }
  char alsa[] = "/usr/share/sounds/alsa/Front_Center.wav";
  if (std::system("test -f /usr/share/sounds/alsa/Front_Center.wav") == 0) {
    EXPECT_GE(SND_LoadWAV(alsa), 0);
  }
}

TEST_F(SoundWav, NamesAreLowerCasedAndFoundInAnyCase) {
  kxtest::WriteBytes("door.wav", WavBytes(kPcm, std::vector<uint8_t>(64)));
  char loaded[] = "DOOR.wav";
  int32_t index = SND_LoadWAV(loaded);
  ASSERT_GE(index, 0);
  EXPECT_STREQ(loaded, "door.wav");
  EXPECT_STREQ(SND_WAVList[index].Name, "door.wav");
  char lookedUp[] = "Door.WAV";
  EXPECT_EQ(SND_FindSound(lookedUp), index);
  EXPECT_STREQ(lookedUp, "door.wav");
  char again[] = "door.wav";
  EXPECT_NE(SND_LoadWAV(again), index) << "loading a file twice makes two entries";
  char other[] = "other.wav";
  EXPECT_EQ(SND_FindSound(other), -1);
}

TEST_F(SoundWav, AFileThatCannotBeOpenedIsFatal) {
  char name[] = "Missing.wav";
  EXPECT_EQ(SND_LoadWAV(name), -1);
  ASSERT_EQ(kxtest::Fatals().size(), 1u);
  EXPECT_EQ(kxtest::Fatals()[0].message, "Cannot open WAV file");
  EXPECT_EQ(kxtest::Fatals()[0].title, "missing.wav");
}

TEST_F(SoundWav, TheListRefusesWhenFull) {
  SND_FreeWAVList();
  SND_AllocateWAVList(1);
  EXPECT_GE(LoadTone(), 0);
  EXPECT_EQ(LoadTone(), -1);
  SND_FreeWAVList();
  char name[] = "tone.wav";
  EXPECT_EQ(SND_FindSound(name), -1);
}

}  // namespace
