// DirectMusic segments: a MIDI file heard through the loopback device while it
// plays and silent after a stop, files that are no MIDI, and a missing sound
// font.
#include <gtest/gtest.h>

#include <dmusici.h>
#include <objbase.h>

#include <cmath>
#include <fstream>

#include "DM_Music.h"
#include "byte_builder.h"
#include "kxp/modules_test.h"
#include "kxp/music_test.h"
#include "kxp/sound_test.h"
#include "long_folder.h"
#include "sound_measure.h"
#include "temp_folder.h"

namespace {

using Bytes = std::vector<uint8_t>;

void Put32(Bytes& b, uint32_t v) {
  for (int i = 3; i >= 0; --i) b.push_back(uint8_t(v >> (8 * i)));
}

// A Standard MIDI file of one track: piano, note 69 held `ticks` ticks
// (96 a beat, 120 beats a minute), then the end of the track. `trackLength`
// replaces the track chunk's length when not 0.
Bytes MidiFile(uint32_t ticks = 192, uint32_t trackLength = 0) {
  Bytes track = {0x00, 0xC0, 0x00, 0x00, 0x90, 69, 100};
  Bytes delay;
  for (int shift = 21; shift > 0; shift -= 7)
    if (ticks >> shift) delay.push_back(uint8_t(0x80 | ((ticks >> shift) & 0x7F)));
  delay.push_back(uint8_t(ticks & 0x7F));
  track.insert(track.end(), delay.begin(), delay.end());
  track.insert(track.end(), {0x80, 69, 0, 0x00, 0xFF, 0x2F, 0x00});
  Bytes file = {'M', 'T', 'h', 'd'};
  Put32(file, 6);
  file.insert(file.end(), {0, 0, 0, 1, 0, 96, 'M', 'T', 'r', 'k'});
  Put32(file, trackLength ? trackLength : uint32_t(track.size()));
  file.insert(file.end(), track.begin(), track.end());
  return file;
}

void Write(const char* name, const Bytes& bytes) {
  std::ofstream(name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
}

class DmMusicTest : public kxtest::TempFolderTest {
 protected:
  DmMusicTest() : TempFolderTest("dm_") {}
  void SetUp() override {
    TempFolderTest::SetUp();
    CoInitialize(nullptr);
    Write("Song.MID", MidiFile());
  }
  void TearDown() override {
    DM_Shutdown();
    kxp::musictest::SetSoundFont(nullptr);
    kxp::ClearMissingModules();
    CoUninitialize();
    TempFolderTest::TearDown();
  }
  static double Level(double seconds) {
    return kxtest::ChannelRms(kxp::soundtest::Render(size_t(seconds * kxp::soundtest::kRate)), 0);
  }
};

TEST_F(DmMusicTest, SegmentSoundsWhilePlayingAndStopsSilent) {
  ASSERT_EQ(DM_Initialize(), 1);
  ASSERT_EQ(DM_LoadSegment("song.mid"), 1);
  EXPECT_EQ(DM_IsSegmentPlaying(), 0);
  EXPECT_LT(Level(0.1), 1e-4);
  ASSERT_EQ(DM_PlaySegment(), S_OK);
  EXPECT_EQ(DM_IsSegmentPlaying(), 1);
  EXPECT_GT(Level(0.3), 0.003);
  EXPECT_EQ(DM_StopSegment(), S_OK);
  EXPECT_EQ(DM_IsSegmentPlaying(), 0);
  Level(0.15);  // what the audio core held queued
  EXPECT_LT(Level(0.2), 1e-4);
}

// The music folder of a game in a folder longer than MAX_PATH: the segment
// is found there and heard.
TEST_F(DmMusicTest, ASegmentInAFolderOfAnyLengthLoadsAndSounds) {
  ASSERT_EQ(DM_Initialize(), 1);
  for (std::size_t length : {300u, 4000u}) {
    SCOPED_TRACE(length);
    const std::filesystem::path music = kxtest::MakeLongFolder(dir_, length, "m\xc3\xbc" "sic");
    std::filesystem::copy_file(dir_ / "Song.MID", music / "Song.MID");
    std::filesystem::current_path(music);
    ASSERT_EQ(DM_LoadSegment("song.mid"), 1);
    ASSERT_EQ(DM_PlaySegment(), S_OK);
    EXPECT_GT(Level(0.3), 0.003);
    EXPECT_EQ(DM_StopSegment(), S_OK);
    DM_FreeSegment();
    std::filesystem::current_path(dir_);
  }
}

TEST_F(DmMusicTest, SegmentEndsByItself) {
  ASSERT_EQ(DM_Initialize(), 1);
  ASSERT_EQ(DM_LoadSegment("Song.MID"), 1);
  ASSERT_EQ(DM_PlaySegment(), S_OK);
  Level(1.5);  // the note lasts a second
  EXPECT_EQ(DM_IsSegmentPlaying(), 0);
}

// The segment plays while its sound is heard, the last note dying away
// included, and stops being reported as playing soon after that.
TEST_F(DmMusicTest, ASegmentPlaysUntilItsLastNoteHasBeenHeard) {
  ASSERT_EQ(DM_Initialize(), 1);
  ASSERT_EQ(DM_LoadSegment("Song.MID"), 1);
  ASSERT_EQ(DM_PlaySegment(), S_OK);
  constexpr size_t kStep = kxp::soundtest::kRate / 200;  // 5 ms
  size_t lastHeard = 0, ended = 0;
  for (size_t at = 0; at < 3 * kxp::soundtest::kRate; at += kStep) {
    const std::vector<float> heard = kxp::soundtest::Render(kStep);
    for (size_t i = 0; i < heard.size(); ++i)
      if (std::fabs(heard[i]) >= 1.0f / 65536.0f) lastHeard = at + i / 2 + 1;
    if (!ended && !DM_IsSegmentPlaying()) ended = at + kStep;
  }
  ASSERT_GT(ended, 0u) << "still playing after 3 seconds";
  EXPECT_GT(lastHeard, kxp::soundtest::kRate);  // the note is held a second
  EXPECT_GE(ended, lastHeard) << "reported over before its sound";
  EXPECT_LE(ended, lastHeard + kxp::soundtest::kRate / 20) << "reported over long after its sound";
}

TEST_F(DmMusicTest, FilesThatAreNoMidiAreNotLoaded) {
  Bytes riff = {'R', 'I', 'F', 'F', 12, 0, 0, 0, 'D', 'M', 'S', 'G', 's', 'e', 'g', 'h', 0, 0, 0, 0};
  Bytes cut = MidiFile();
  cut.resize(cut.size() - 5);
  Write("segment.sgt", riff);
  Write("empty.mid", {});
  Write("cut.mid", cut);
  Write("long.mid", MidiFile(192, 0x7FFFFFF0));
  ASSERT_EQ(DM_Initialize(), 1);
  for (const char* name : {"segment.sgt", "empty.mid", "cut.mid", "long.mid", "missing.mid"}) {
    EXPECT_EQ(DM_LoadSegment(name), 0) << name;
    EXPECT_EQ(DM_Globals.Segment, nullptr) << name;
  }
}

TEST_F(DmMusicTest, WithoutASoundFontTheSegmentLoadsButGivesZero) {
  kxp::musictest::SetSoundFont("");
  ASSERT_EQ(DM_Initialize(), 1);
  EXPECT_EQ(DM_LoadSegment("Song.MID"), 0);
  EXPECT_NE(DM_Globals.Segment, nullptr);
}

TEST_F(DmMusicTest, FreeAndShutdownAreRepeatable) {
  DM_FreeSegment();
  ASSERT_EQ(DM_Initialize(), 1);
  ASSERT_EQ(DM_LoadSegment("Song.MID"), 1);
  DM_FreeSegment();
  EXPECT_EQ(DM_Globals.Segment, nullptr);
  DM_FreeSegment();
  DM_Shutdown();
  DM_Shutdown();
  EXPECT_EQ(DM_Globals.Performance, nullptr);
  EXPECT_EQ(DM_Globals.Loader, nullptr);
}

TEST_F(DmMusicTest, WithoutDirectMusicInitialisationFails) {
  kxp::SetModuleMissing("dmusic.dll", true);
  EXPECT_EQ(DM_Initialize(), 0);
  EXPECT_EQ(DM_LoadSegment("Song.MID"), 0);
  EXPECT_EQ(DM_IsSegmentPlaying(), 0);
}

}  // namespace
