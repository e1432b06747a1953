// Question: at what frame rate does the game draw the demo level "Meadow",
// 800 x 600 on software OpenGL, and how close is that to what OpenGL alone
// needs for the same pictures? The whole game runs in the benchmark's process
// on the demo data, on the test clock (1/60 s a frame), with the camera taken
// from the hero and moved by the benchmark along a fixed path once round the
// lake; BM_DemoLevelOurs times each frame (mean, median and 95th percentile,
// goal: 60 frames a second). The fair peer: the device's OpenGL calls of 16
// frames sampled along the same path, one at the middle of each sixteenth of
// it, recorded with their data (kxp/d3d_test.h) on a first lap and played
// from memory on an OpenGL context of its own (gl_peer.h): BM_DemoLevelPeer.
// The timed lap goes in turns: a sixteenth of the path on our side, then its
// sample played as many times on the peer's, so that a busy machine slows
// both sides alike. The peer's pictures are compared with ours. The printed
// ratio is our frames a second over the peer's (goal: at least 0.7).
//
// Run it as the frame rate is stated, two cores and two rasteriser threads:
//   LP_NUM_THREADS=2 taskset -c 0,1 build/bench/bin/bench_demo_level
#include <benchmark/benchmark.h>
#include <dinput.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <numeric>
#include <string>
#include <vector>

#include "CameraCtrl.h"
#include "GameConfig.h"
#include "GameGlobals.h"
#include "GameMgr.h"
#include "KX_Camera.h"
#include "MenuWinMgr.h"
#include "Window.h"
#include "demo_game.h"
#include "gl_peer.h"
#include "kxp/clock_test.h"
#include "kxp/d3d_test.h"
#include "kxp/frame_test.h"
#include "kxp/input_test.h"
#include "kxp/program.h"
#include "kxp/program_test.h"
#include "ratio_reporter.h"
#include "short_round.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 800, kHeight = 600;
constexpr int kWarmUpFrames = 60;    // the first textures and programs made
constexpr int kPathFrames = 480;     // once round the lake, 8 s of game time
constexpr int kSamples = 16;         // frames recorded for the peer, one a segment of the path
constexpr int kFramesPerSegment = kPathFrames / kSamples;  // ours, and plays of the segment's sample
constexpr int kTurnsPerFrame = 20;   // a frame that takes more has stalled

// The fixed camera path: once round the lake at the level's middle, above
// the ground and rising and falling a little, looking ahead along the path
// and in towards the water, so the sky, the sun's flares, the shores and the
// instances all pass through the view.
struct PathPoint {
  float eye[3], at[3];
};
PathPoint PathAt(int frame) {
  constexpr double kPi = 3.14159265358979323846;
  constexpr double kCentre[2] = {2048, 2048}, kRadius = 1300, kGround = 240;
  const double t = (double)(frame % kPathFrames) / kPathFrames;
  const double a = 2 * kPi * t - kPi / 2;  // starts south of the middle, near the hero's start
  const double x = kCentre[0] + kRadius * std::cos(a), z = kCentre[1] + kRadius * std::sin(a);
  const double ahead[2] = {-std::sin(a), std::cos(a)}, inward[2] = {kCentre[0] - x, kCentre[1] - z};
  PathPoint p;
  p.eye[0] = (float)x;
  p.eye[1] = (float)(kGround + 100 + 60 * std::sin(4 * kPi * t));
  p.eye[2] = (float)z;
  p.at[0] = (float)(x + 800 * ahead[0] + 0.35 * inward[0]);
  p.at[1] = (float)(kGround + 40);
  p.at[2] = (float)(z + 800 * ahead[1] + 0.35 * inward[1]);
  return p;
}

// A build folder's data: the variable the tests use, else the build's own.
fs::path BuildData(const char* variable, const char* folder) {
  return kxtest::BuildFolder(variable, fs::read_symlink("/proc/self/exe").parent_path().parent_path() / folder);
}

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t i = std::min(v.size() - 1, (size_t)std::ceil(p * (double)v.size()) - 1);
  return v[i];
}

// The game on the demo data, in Meadow, its camera free for the path.
struct Demo {
  GameMgr* game = nullptr;
  fs::path dir;
  std::string error;  // why there is no game
  IDirect3DDevice8* device = nullptr;
  uint64_t presents = 0;
  bool pressSpace = false;  // steps through the level's story dialog
  bool spaceDown = false;
  float frameTime = 0;

  std::vector<double> frameMs;                       // our frames along the path
  std::vector<kxp::d3dtest::GLFramePtr> recorded;    // the peer's frames
  std::vector<std::vector<uint32_t>> pictures;       // ours of the recorded frames
  size_t pixels = 0, samePixels = 0;                 // the peer's pictures against ours
  UINT width = 0, height = 0;                        // of the pictures

  Demo() {
    dir = fs::temp_directory_path() / ("kx_bench_demo_level_" + std::to_string(getpid()));
    fs::remove_all(dir);
    error = kxtest::LayOutDemoGame(dir, BuildData("KX_MENU_ART", "menuart"), BuildData("KX_DEMO_DATA", "demodata"));
    if (!error.empty()) {
      error += " (build the demodata_files and menuart_data targets)";
      return;
    }
    GameConfigIni config;
    config.SetFileName((dir / "Config.ini").string());
    config.Read();
    config.XRes = kWidth;
    config.YRes = kHeight;
    config.Windowed = 1;
    config.Write();

    fs::current_path(dir);  // the game reads its files from the folder it starts in
    kxp::SetProgramPath((dir / "TaleOfVarn").c_str());
    kxp::UseTestClock();
    kxp::frametest::UseClockStep(true);
    kxp::frametest::SetFrameHook([this](IDirect3DDevice8* d, uint64_t, const std::vector<float>&) {
      device = d;
      ++presents;
      if (!pressSpace) return;
      kxtest::TurnDialogPages(spaceDown);
      kxtest::AnswerHeroChoice(game ? game->winMgr : nullptr, "btnPrince");
    });
    game = CreateGame(kxp::ProgramInstance());
    if (!game) {
      error = "the game did not start";
      return;
    }
    game->Init();
    pressSpace = true;
    const bool started = game->StartLevel(0, false, &frameTime);
    pressSpace = false;
    kxp::inputtest::SetKey(DIK_SPACE, false);
    if (!started || !game->camera || !game->camera->GetCamera()) {
      error = "Meadow did not start";
      game = nullptr;
      return;
    }
    game->camera->SetTarget(nullptr);  // the path moves the camera, not the hero
    for (int i = 0; i < kWarmUpFrames; ++i) Frame(PathAt(i));
    if (!device) error = "nothing was presented";
  }
  ~Demo() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }

  // One frame of the game with the camera at the point: turns until a
  // picture is presented. False when none comes.
  bool Frame(const PathPoint& p) {
    KX_Camera* camera = game->camera->GetCamera();
    KX_PositionCameraSource(camera, p.eye[0], p.eye[1], p.eye[2]);
    KX_PositionCameraTarget(camera, p.at[0], p.at[1], p.at[2]);
    KX_SetActiveCamera(camera);
    const uint64_t before = presents;
    for (int i = 0; i < kTurnsPerFrame && presents == before; ++i) game->Turn(&frameTime);
    return presents != before;
  }

  // The peer's frames: at the middle of each segment a frame to settle,
  // then one recorded, and our own picture of it.
  void RecordSamples() {
    for (int s = 0; s < kSamples; ++s) {
      const PathPoint p = PathAt((2 * s + 1) * kPathFrames / (2 * kSamples));
      Frame(p);
      kxp::d3dtest::RecordGLFrames(device, 1);
      Frame(p);  // its Present starts the recording
      Frame(p);  // the recorded frame
      kxp::d3dtest::StopRecordingGL();
      for (kxp::d3dtest::GLFramePtr& f : kxp::d3dtest::TakeGLFrames()) recorded.push_back(std::move(f));
      std::vector<uint32_t> picture;
      kxp::d3dtest::ReadPixels(device, picture, width, height);
      pictures.push_back(std::move(picture));
    }
  }
};

Demo& TheDemo() {
  static Demo* demo = new Demo;  // lives for the whole run, as the game does
  return *demo;
}

// The seconds each side took for each segment of the path, measured in turns:
// a segment of our frames, then its sample played as many times on the peer,
// so that a busy machine slows both sides alike.
struct Segments {
  std::vector<double> ours, peer;
  std::string error;
};

Segments RunPath() {
  Segments out;
  Demo& demo = TheDemo();
  if (!demo.game) {
    out.error = demo.error;
    return out;
  }
  demo.RecordSamples();
  if (demo.recorded.size() != (size_t)kSamples) {
    out.error = "the frames were not recorded";
    return out;
  }
  benchpeer::Context context;  // on the device's window: the game's context is the current one
  if (!context.ok()) {
    out.error = "no context for the peer";
    return out;
  }
  using Clock = std::chrono::steady_clock;
  const auto since = [](Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); };
  kxp::d3dtest::GLReplayer replayer;
  int frame = 0;
  for (int s = 0; s < kSamples; ++s) {
    double ours = 0;
    for (int i = 0; i < kFramesPerSegment; ++i) {
      const PathPoint p = PathAt(frame++);
      const auto start = Clock::now();
      if (!demo.Frame(p)) {
        out.error = "the game stopped presenting";
        return out;
      }
      const double seconds = since(start);
      ours += seconds;
      demo.frameMs.push_back(seconds * 1000);
    }
    out.ours.push_back(ours);

    // The sample made, played once untimed (the driver compiles its shader
    // variants then) and compared with our picture of it; then timed.
    context.Peer();
    replayer.Prepare(demo.recorded[(size_t)s]);
    replayer.Play();
    glFinish();
    std::vector<uint32_t> picture;
    UINT w = 0, h = 0;
    const std::vector<uint32_t>& ourPicture = demo.pictures[(size_t)s];
    if (replayer.ReadPresented(picture, w, h) && picture.size() == ourPicture.size()) {
      demo.pixels += picture.size();
      for (size_t i = 0; i < picture.size(); ++i) demo.samePixels += picture[i] == ourPicture[i];
    }
    const auto start = Clock::now();
    for (int i = 0; i < kFramesPerSegment; ++i) replayer.Play();
    glFinish();
    out.peer.push_back(since(start));
    context.Device();
  }
  return out;
}

const Segments& TheSegments() {
  static const Segments segments = RunPath();
  return segments;
}

// Each side's segments as the benchmark's iterations, a frame an item.
void Report(benchmark::State& state, const std::vector<double>& seconds) {
  const Segments& segments = TheSegments();
  if (!segments.error.empty()) {
    state.SkipWithError(segments.error.c_str());
    return;
  }
  size_t i = 0;
  for (auto _ : state) state.SetIterationTime(seconds[i++ % seconds.size()]);
  state.SetItemsProcessed(state.iterations() * kFramesPerSegment);
}

void BM_DemoLevelOurs(benchmark::State& state) {
  Report(state, TheSegments().ours);
  const std::vector<double>& ms = TheDemo().frameMs;
  if (ms.empty()) return;
  state.counters["mean_ms"] = std::accumulate(ms.begin(), ms.end(), 0.0) / (double)ms.size();
  state.counters["median_ms"] = Percentile(ms, 0.5);
  state.counters["p95_ms"] = Percentile(ms, 0.95);
}
BENCHMARK(BM_DemoLevelOurs)->Iterations(kxbench::Rounds(kSamples))->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_DemoLevelPeer(benchmark::State& state) { Report(state, TheSegments().peer); }
BENCHMARK(BM_DemoLevelPeer)->Iterations(kxbench::Rounds(kSamples))->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchpeer::UseOffscreenDrawing();
  setenv("LP_NUM_THREADS", "2", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  setenv("ALSOFT_DRIVERS", "null", 0);
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const Demo& demo = TheDemo();
  if (!demo.frameMs.empty()) {
    const double mean = std::accumulate(demo.frameMs.begin(), demo.frameMs.end(), 0.0) / (double)demo.frameMs.size();
    std::printf("our frames (%u x %u pictures): mean %.2f ms (%.1f fps), median %.2f ms, 95th percentile %.2f ms; "
                "goal 60 fps\n",
                demo.width, demo.height, mean, 1000 / mean, Percentile(demo.frameMs, 0.5),
                Percentile(demo.frameMs, 0.95));
  }
  const double ours = reporter.bestRates["BM_DemoLevelOurs"], peer = reporter.bestRates["BM_DemoLevelPeer"];
  if (demo.pixels)
    std::printf("peer's pictures: %.2f%% of pixels the same as ours\n", 100.0 * (double)demo.samePixels / (double)demo.pixels);
  if (ours > 0 && peer > 0)
    std::printf("our fps / peer's fps: %.1f / %.1f = %.2f (goal: at least 0.7)\n", ours, peer, ours / peer);
  benchmark::Shutdown();
  return 0;
}
