// The demo data tool's own files: two runs write the same bytes, and its
// music and story voices sound the tones the data says, read by the game's
// music player.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "DemoContent.h"
#include "DemoStory.h"
#include "KX_MP3.h"
#include "file_text.h"
#include "game_fixture.h"
#include "kxp/sound_test.h"
#include "sound_measure.h"
#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;
constexpr size_t kRate = kxp::soundtest::kRate;

class DemoData : public kxtest::TempFolderTest {
 protected:
  DemoData() : TempFolderTest("kx_demodata_") {}
  static fs::path Built() { return BuildFolder("KX_DEMO_DATA"); }

  // The tone's frequency over frames [from, to) of a rendering.
  static double Hz(const std::vector<float>& heard, double from, double to) {
    const std::vector<float> part(heard.begin() + std::ptrdiff_t(from * kRate) * 2,
                                  heard.begin() + std::ptrdiff_t(to * kRate) * 2);
    return kxtest::ZeroCrossings(part, 0) / (2.0 * (to - from));
  }
  // The file played from its start, for `seconds`.
  static std::vector<float> Hear(const fs::path& file, double seconds) {
    EXPECT_EQ(KX_InitializeMP3(), S_OK);
    EXPECT_EQ(KX_PlayMP3(file.c_str(), 0), 0) << file;
    std::vector<float> heard = kxp::soundtest::Render(size_t(seconds * kRate));
    KX_ShutdownMP3();
    return heard;
  }
};

TEST_F(DemoData, TwoRunsWriteTheSameBytes) {
  const fs::path program = Built().parent_path() / "bin" / "demodata";
  ASSERT_TRUE(fs::exists(program)) << program;
  for (const char* run : {"a", "b"})
    ASSERT_EQ(std::system((program.string() + " " + (dir_ / run).string()).c_str()), 0);
  size_t files = 0, mp3s = 0;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir_ / "a")) {
    if (!entry.is_regular_file()) continue;
    const fs::path rel = fs::relative(entry.path(), dir_ / "a");
    EXPECT_EQ(kxtest::FileText(entry.path()), kxtest::FileText(dir_ / "b" / rel)) << rel;
    ++files;
    if (rel.extension() == ".mp3") ++mp3s;
  }
  EXPECT_GT(files, 20u);
  EXPECT_EQ(mp3s, 1 + std::size(demodata::kStoryLanguages) * std::size(demodata::kStoryVoices));
  EXPECT_FALSE(fs::exists(dir_ / "a" / "Sound" / (std::string(demodata::kMeadowTrack) + ".wav")))
      << "the encoder's input is gone";
}

// Meadow's track: each of its tones for its time, at the track's level.
TEST_F(DemoData, TheSoundtrackPlaysItsTonesInTurn) {
  const std::vector<float> heard = Hear(Built() / "Sound" / demodata::kMeadowTrack, 4.0);
  double at = 0;
  for (const demodata::DemoTone& tone : demodata::kMeadowTrackTones) {
    // The middle of the tone, clear of the encoder's edges.
    const double from = at + tone.seconds / 4, to = at + tone.seconds * 3 / 4;
    EXPECT_NEAR(Hz(heard, from, to), tone.hz, tone.hz * 0.02) << "at " << from << " s";
    EXPECT_NEAR(kxtest::ChannelRms(heard, 1, size_t(from * kRate), size_t(to * kRate)),
                demodata::kTrackLevel / 1.41421356, 0.03);
    at += tone.seconds;
  }
}

// Every page's voice in each language, at that language's pitch.
TEST_F(DemoData, EachLanguageSpeaksEveryVoiceAtItsOwnPitch) {
  for (size_t lang = 0; lang < std::size(demodata::kStoryLanguages); ++lang)
    for (const demodata::DemoVoice& voice : demodata::kStoryVoices) {
      const fs::path file = Built() / "Dialogs" / demodata::kStoryLanguages[lang] / "Voices" / voice.file;
      const std::vector<float> heard = Hear(file, demodata::kVoiceSeconds);
      const double hz = voice.hz[lang];
      EXPECT_NEAR(Hz(heard, 0.1, demodata::kVoiceSeconds - 0.1), hz, hz * 0.03) << file;
    }
}

}  // namespace
