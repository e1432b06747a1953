// Movies into textures on a real device: frames read back from the texture
// under the test clock, looping and ending, sound streams, the active movie
// switched and freed while frames arrive, and files that cannot play.
#include <objbase.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <thread>

#include "../lib/texture_fixture.h"
#include "KX_Movie.h"
#include "KX_MovieInternal.h"
#include "datawriters/MovieFile.h"
#include "file_text.h"
#include "kxp/clock_test.h"
#include "kxp/media_test.h"
#include "kxp/sound_test.h"

namespace {

constexpr uint32_t kRedTexel = 0xFFFF0000;   // A8R8G8B8
constexpr uint32_t kBlueTexel = 0xFF0000FF;
constexpr int kFrameMs = 40;                 // 25 frames a second
// How long the streaming threads may take to catch up with the test clock:
// they decode on their own, which on a loaded machine may take seconds; a
// pass returns as soon as they have.
constexpr DWORD kSettleMs = 60000;

// A movie of `seconds` at 25 frames a second: blue with a red top row,
// lossless, optionally with a 440 Hz sound stream.
bool MakeMovie(const std::string& name, int width, int height, double seconds, bool sound) {
  std::string size = std::to_string(width) + "x" + std::to_string(height);
  std::string cmd = "ffmpeg -v error -y -f lavfi -i \"color=c=blue:s=" + size + ":r=25:d=" +
                    std::to_string(seconds) + ",format=rgb24,drawbox=x=0:y=0:w=" + std::to_string(width) +
                    ":h=1:color=red:t=fill\"";
  if (sound) cmd += " -f lavfi -i sine=f=440:d=" + std::to_string(seconds) + " -c:a pcm_s16le";
  cmd += " -c:v png '" + name + "'";
  return std::system(cmd.c_str()) == 0;
}

// Frame n of a numbered movie: one colour all over, worked out from n.
uint32_t NumberedColour(int n) {
  return 0xFF000000u | uint32_t(n * 37 % 256) << 16 | uint32_t((n * 101 + 7) % 256) << 8 |
         uint32_t((n * 13 + 50) % 256);
}

// A lossless 64 x 64 movie of `frames` frames at 100 a second, frame n in
// NumberedColour(n).
bool MakeNumberedMovie(const std::string& name, int frames) {
  std::string cmd =
      "ffmpeg -v error -y -f lavfi -i \"color=c=black:s=64x64:r=100,format=gbrp,"
      "geq=r='mod(N*37,256)':g='mod(N*101+7,256)':b='mod(N*13+50,256)'\" -frames:v " +
      std::to_string(frames) + " -pix_fmt rgb24 -c:v png '" + name + "'";
  return std::system(cmd.c_str()) == 0;
}

class MovieTest : public TextureDeviceTest {
 protected:
  void SetUp() override {
    TextureDeviceTest::SetUp();
    ASSERT_TRUE(MakeMovie("clip.avi", 320, 240, 0.4, false));
    CoInitialize(nullptr);
    kxp::UseTestClock();
  }
  void TearDown() override {
    for (KX_Movie* m : movies_) KX_FreeMovie(m);
    EXPECT_EQ(kxp::mediatest::StreamingThreads(), 0);
    kxp::UseSystemClock();
    CoUninitialize();
    TextureDeviceTest::TearDown();
  }

  KX_Movie* Start(const char* name, int withSound = 0, int loop = 0) {
    KX_Movie* m = KX_InitializeMovie(name, withSound, loop);
    movies_.push_back(m);
    EXPECT_TRUE(kxp::mediatest::SettleStreaming(kSettleMs));
    return m;
  }
  void Free(KX_Movie* m) {
    KX_FreeMovie(m);
    movies_.erase(std::find(movies_.begin(), movies_.end(), m));
  }
  static void Advance(int ms) {
    for (int t = 0; t < ms; t += kFrameMs) {
      kxp::AdvanceTestClock(kFrameMs);
      ASSERT_TRUE(kxp::mediatest::SettleStreaming(kSettleMs));
    }
  }

  // Texel (x, y) of a movie texture of the 32-bit kind.
  static uint32_t Texel(KX_Movie* m, int x, int y) {
    auto* t = static_cast<IDirect3DTexture8*>(KX_Globals.Textures[m->Texture].DeviceTexture);
    D3DLOCKED_RECT r{};
    EXPECT_EQ(t->LockRect(0, &r, nullptr, D3DLOCK_READONLY), D3D_OK);
    uint32_t v = static_cast<const uint32_t*>(r.pBits)[size_t(y) * (r.Pitch / 4) + size_t(x)];
    t->UnlockRect(0);
    return v;
  }
  // Clears a movie texture so the next frame shows.
  static void Clear(KX_Movie* m) {
    auto* t = static_cast<IDirect3DTexture8*>(KX_Globals.Textures[m->Texture].DeviceTexture);
    D3DSURFACE_DESC d{};
    t->GetLevelDesc(0, &d);
    D3DLOCKED_RECT r{};
    ASSERT_EQ(t->LockRect(0, &r, nullptr, 0), D3D_OK);
    std::memset(r.pBits, 0, size_t(r.Pitch) * d.Height);
    t->UnlockRect(0);
  }

  // Draws a movie's texture over the whole 64 x 64 back buffer and reads it
  // back; false when the picture holds more than one colour.
  bool DrawWhole(KX_Movie* m, uint32_t& colour) {
    struct Vertex {
      float x, y, z, rhw, u, v;
    };
    const Vertex quad[4] = {{-0.5f, -0.5f, 0.5f, 1, 0, 0},
                            {63.5f, -0.5f, 0.5f, 1, 1, 0},
                            {-0.5f, 63.5f, 0.5f, 1, 0, 1},
                            {63.5f, 63.5f, 0.5f, 1, 1, 1}};
    dev_->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_TEX1);
    dev_->SetTexture(0, KX_Globals.Textures[m->Texture].DeviceTexture);
    dev_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    dev_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    dev_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex));
    dev_->SetTexture(0, nullptr);
    std::vector<uint32_t> argb;
    UINT w = 0, h = 0;
    if (!kxp::d3dtest::ReadPixels(dev_, argb, w, h) || argb.empty()) return false;
    colour = argb[0];
    return std::all_of(argb.begin(), argb.end(), [&](uint32_t p) { return p == colour; });
  }

  std::vector<KX_Movie*> movies_;
};

TEST_F(MovieTest, FrameFillsTheTextureTopRowFirst) {
  KX_Movie* m = Start("clip.avi");
  ASSERT_EQ(KX_UpdateMovie(m), 1);
  EXPECT_EQ(m->VideoWidth, 320.0f);
  EXPECT_EQ(m->VideoHeight, 240.0f);
  EXPECT_GE(m->TextureWidth, 320.0f);
  EXPECT_GE(m->TextureHeight, 240.0f);
  EXPECT_EQ(KX_Globals.Textures[m->Texture].Format, 16);
  EXPECT_STREQ(KX_Globals.Textures[m->Texture].Name, "clip.avi");
  for (int x : {0, 160, 319}) {
    EXPECT_EQ(Texel(m, x, 0), kRedTexel) << x;
    EXPECT_EQ(Texel(m, x, 1), kBlueTexel) << x;
    EXPECT_EQ(Texel(m, x, 239), kBlueTexel) << x;
  }
  if (m->TextureWidth > 320) {
    EXPECT_EQ(Texel(m, 320, 5), 0u);  // right of the frame: untouched
  }
}

TEST_F(MovieTest, OddWidthRowsKeepTheirPitch) {
  ASSERT_TRUE(MakeMovie("wide.avi", 322, 16, 0.2, false));
  KX_Movie* m = Start("wide.avi");
  ASSERT_EQ(KX_UpdateMovie(m), 1);
  EXPECT_EQ(Texel(m, 321, 0), kRedTexel);
  EXPECT_EQ(Texel(m, 0, 1), kBlueTexel);
  EXPECT_EQ(Texel(m, 321, 15), kBlueTexel);
}

TEST_F(MovieTest, LoopingRewindsAndOneShotEnds) {
  KX_Movie* looping = Start("clip.avi", 0, 1);
  KX_Movie* once = KX_InitializeMovie("clip.avi", 0, 0);
  movies_.push_back(once);
  for (int i = 0; i < 3; ++i) {
    Advance(600);
    EXPECT_EQ(KX_UpdateMovie(looping), 1) << i;
    KX_UpdateMovie(once);
  }
  REFTIME at = -1;
  ASSERT_EQ(looping->Player->MediaPosition->get_CurrentPosition(&at), S_OK);
  EXPECT_LT(at, 0.4);
  EXPECT_EQ(KX_UpdateMovie(once), 0);
  EXPECT_EQ(once->Playing, 0);
}

TEST_F(MovieTest, SoundStreamPlaysAndItsAbsenceFailsTheBuild) {
  ASSERT_TRUE(MakeMovie("talk.avi", 64, 32, 0.4, true));
  KX_Movie* silent = Start("clip.avi", 1);
  EXPECT_EQ(KX_UpdateMovie(silent), 0);
  EXPECT_EQ(silent->Texture, 0);
  KX_Movie* talking = Start("talk.avi", 1);
  EXPECT_EQ(KX_UpdateMovie(talking), 1);
  std::vector<float> heard = kxp::soundtest::Render(4410);
  double sum = 0;
  for (float s : heard) sum += double(s) * s;
  EXPECT_NEAR(std::sqrt(sum / double(heard.size())), 0.125 / std::sqrt(2.0), 0.01);  // the tone's whole level
}

// Once a sound track shorter than the picture has been heard to its end,
// the movie's clock goes on from the test clock: the picture plays on to its
// last frame and a movie that does not loop ends.
TEST_F(MovieTest, APictureLongerThanItsSoundPlaysToItsEnd) {
  std::string cmd =
      "ffmpeg -v error -y -f lavfi -i \"color=c=black:s=64x64:r=25:d=1,format=gbrp,"
      "geq=r='mod(N*37,256)':g='mod(N*101+7,256)':b='mod(N*13+50,256)'\" -f lavfi -i sine=f=440:d=0.4 "
      "-pix_fmt rgb24 -c:v png -c:a pcm_s16le 'short_sound.avi'";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  KX_Movie* m = Start("short_sound.avi", 1);
  ASSERT_EQ(KX_UpdateMovie(m), 1);
  kxp::soundtest::Render(size_t(0.6 * kxp::soundtest::kRate));  // the sound, to its end
  ASSERT_TRUE(kxp::mediatest::SettleStreaming(5000));
  Advance(800);
  REFTIME at = -1;
  ASSERT_EQ(m->Player->MediaPosition->get_CurrentPosition(&at), S_OK);
  EXPECT_NEAR(at, 1.0, 0.05);
  uint32_t colour = 0;
  ASSERT_TRUE(DrawWhole(m, colour));
  EXPECT_EQ(colour, NumberedColour(24));  // the last frame
  EXPECT_EQ(KX_UpdateMovie(m), 0);
  EXPECT_EQ(m->Playing, 0);
}

// The same with a file of the shape found in the wild (a VP9 picture of
// 1.6 s, an MP3 sound of 1.128 s), played the way a listener moves time: by
// rendering sound alone, the layer's clock standing still. Once the sound
// has ended, the picture goes on with what is rendered, to its last frame.
TEST_F(MovieTest, APictureLongerThanItsSoundEndsAsTheListenerHearsOn) {
  kxdata::MovieShape shape;
  shape.width = shape.height = 64;
  shape.framesPerSecond = 30;
  shape.frames = 48;
  shape.colours = {0xC00000, 0x00C000, 0x0000C0, 0xC0C0C0};  // a colour each half second
  shape.picture = kxdata::MoviePicture::Vp9;
  shape.sound = kxdata::MovieSound::Mp3;
  shape.sampleRate = 48000;
  shape.soundSamples = 54144;  // 1.128 s, 47 MP3 frames
  ASSERT_TRUE(kxdata::WriteMovie("vp9_mp3.avi", shape));
  KX_Movie* m = Start("vp9_mp3.avi", 1);
  ASSERT_EQ(KX_UpdateMovie(m), 1);
  constexpr size_t kStep = kxp::soundtest::kRate / 25;  // 40 ms of sound
  int steps = 0;
  for (; steps < 100 && KX_UpdateMovie(m) == 1; ++steps) {
    kxp::soundtest::Render(kStep);
    ASSERT_TRUE(kxp::mediatest::SettleStreaming(kSettleMs));
  }
  ASSERT_EQ(m->Playing, 0) << "still playing after 4 s of sound";
  EXPECT_GE(steps * 40, 1600 - 40);  // not before the picture's end
  EXPECT_LE(steps * 40, 1600 + 200);
  REFTIME at = -1;
  ASSERT_EQ(m->Player->MediaPosition->get_CurrentPosition(&at), S_OK);
  EXPECT_NEAR(at, 1.6, 0.05);
  uint32_t colour = 0;
  ASSERT_TRUE(DrawWhole(m, colour));
  for (int shift : {16, 8, 0})  // the last half second's grey, as near as VP9 keeps it
    EXPECT_NEAR(int(colour >> shift & 0xFF), 0xC0, 8) << std::hex << colour;
}

TEST_F(MovieTest, FreeingTheActiveMovieStopsCopiesAndSwitchingBackResumesThem) {
  KX_Movie* a = Start("clip.avi", 0, 1);
  KX_Movie* b = Start("clip.avi", 0, 1);  // now the active one
  Clear(a);
  Advance(80);
  EXPECT_EQ(Texel(a, 0, 5), 0u);  // a's frames go to b
  Free(b);
  Advance(200);                   // a streams on with no player to write to
  EXPECT_EQ(Texel(a, 0, 5), 0u);
  KX_SetActiveMovie(a);
  Advance(80);
  EXPECT_EQ(Texel(a, 0, 5), kBlueTexel);
}

TEST_F(MovieTest, FramesWrittenWhileTheTextureIsDrawnAreNeverTorn) {
  // Every frame is one colour: a draw that uploads a frame half written
  // shows two. The clock moves a frame at a time and the draw follows at
  // once, so the streaming thread writes while this thread draws. How far
  // the streaming thread keeps up depends on the machine's load, so every
  // 50th draw waits for it first: those draws meet 20 different frames, in
  // 20 colours (two frames share one only when 256 divides their distance).
  constexpr int kFrames = 1000;
  constexpr int kFramePeriodMs = 10;
  constexpr int kSettleEvery = 50;
  ASSERT_TRUE(MakeNumberedMovie("numbered.avi", kFrames));
  KX_Movie* m = Start("numbered.avi");
  ASSERT_EQ(m->TextureWidth, 64.0f);
  ASSERT_EQ(m->TextureHeight, 64.0f);
  std::set<uint32_t> shown;
  uint32_t colour = 0;
  for (int i = 1; i <= kFrames; ++i) {
    kxp::AdvanceTestClock(kFramePeriodMs);
    if (i % kSettleEvery == 0) {
      ASSERT_TRUE(kxp::mediatest::SettleStreaming(kSettleMs));
    }
    ASSERT_TRUE(DrawWhole(m, colour)) << "torn at draw " << i;
    shown.insert(colour);
  }
  ASSERT_TRUE(kxp::mediatest::SettleStreaming(kSettleMs));
  ASSERT_TRUE(DrawWhole(m, colour));
  EXPECT_EQ(colour, NumberedColour(kFrames - 1));  // every frame arrived
  EXPECT_GT(shown.size(), 10u);                     // and the draws met many of them
}

TEST_F(MovieTest, FittedTextureSmallerThanTheFrameTakesOnlyWhatFits) {
  KX_Settings.MaxTextureWidth = 256;
  KX_Settings.MaxTextureHeight = 128;
  KX_Movie* m = Start("clip.avi");
  ASSERT_EQ(KX_UpdateMovie(m), 1);
  ASSERT_LE(m->TextureWidth, 256.0f);
  EXPECT_EQ(Texel(m, 255, 0), kRedTexel);
  EXPECT_EQ(Texel(m, 0, 127), kBlueTexel);
}

TEST_F(MovieTest, FilesThatCannotPlayGiveAHandleThatDoesNotPlay) {
  std::ofstream("empty.avi");
  std::ofstream("text.avi") << "no movie here";
  ASSERT_EQ(std::system("sox -q -n -r 44100 -c 1 tone.wav synth 0.2 sine 440"), 0);
  for (const char* name : {"missing.avi", "empty.avi", "text.avi", "tone.wav"}) {
    KX_Movie* m = Start(name);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(KX_UpdateMovie(m), 0) << name;
    EXPECT_EQ(m->Texture, 0) << name;
    EXPECT_EQ(m->VideoWidth, 0.0f) << name;
  }
}

// A movie that cannot play is logged, and only while the log is on.
TEST_F(MovieTest, AMovieThatCannotPlayIsLoggedOnlyWithTheLogOn) {
  for (int32_t on : {0, 1}) {
    SCOPED_TRACE(on);
    std::filesystem::remove("kx.log");
    KX_Settings.LogEnabled = on;
    Free(Start("missing.avi"));
    ASSERT_EQ(std::filesystem::exists("kx.log"), on == 1);
  }
  EXPECT_NE(kxtest::FileText("kx.log").find("Movie missing.avi cannot be played"), std::string::npos);
}

TEST(MovieFrameCopy, KindsWriteTheirTexelsAndOthersNothing) {
  const uint8_t red[4] = {0, 0, 255, 0};  // one pixel, row padded to 4 bytes
  struct Case {
    int32_t kind;
    uint32_t texel;
  } cases[] = {{16, 0xFFFF0000}, {1, 0xFC00}, {5, 0x12345678}};
  for (const Case& c : cases) {
    uint32_t out = 0x12345678;
    KX_CopyMovieFrame(red, 1, 1, 4, c.kind, reinterpret_cast<uint8_t*>(&out), 4, 1, 1);
    if (c.kind == 1) out &= 0xFFFF;
    EXPECT_EQ(out, c.texel) << c.kind;
  }
}

}  // namespace
