// Does drawing the interface picture by picture cost more than the quads
// themselves? 500 Image::Draw calls a frame, each setting its full list of
// states, against the fair peer: the same textured quads drawn straight
// through the Direct3D stand-in with the states set once a frame (only the
// texture changes per quad). The ratio is the peer's frame time over ours
// (1.0: no cost of our own; the goal is at least 0.8). Both must build no
// program and upload no texture after the first frame.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <d3d8.h>

#include "Image.h"
#include "datawriters/TgaFile.h"
#include "ui_frames.h"

namespace {

constexpr int kImages = 500;
constexpr int kTextures = 10;
constexpr int kSide = 32;

// Frame time of the peer, measured first in the same run.
double g_peerFrameSeconds = 0;

struct Scene : UiDevice {
  std::filesystem::path dir;
  std::vector<Image*> images;

  bool Open() {
    dir = std::filesystem::temp_directory_path() / ("kx_bench_ui_images_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    if (!UiDevice::Open()) return false;
    for (int t = 0; t < kTextures; ++t)
      kxdata::WriteTga(dir / ("pic" + std::to_string(t) + ".tga"),
                       kxdata::Canvas(kSide, kSide, 0x80000000u | (t * 0x1F2F3Fu)));
    for (int i = 0; i < kImages; ++i) {
      const std::string file = (dir / ("pic" + std::to_string(i % kTextures) + ".tga")).string();
      Image* image = Image::CreateFromFile(dev, file, float((i * 37) % 760), float((i * 53) % 560), 0.5f, 0, 0);
      if (!image) return false;
      images.push_back(image);
    }
    return true;
  }
  ~Scene() {
    for (Image* image : images) image->Release();
    std::filesystem::remove_all(dir);
  }
};

void BM_ImageDrawPeer(benchmark::State& state) {
  Scene s;
  if (!s.Open()) {
    state.SkipWithError("no device or pictures");
    return;
  }
  SetPeerQuadStates(s.dev);
  g_peerFrameSeconds = RunUiFrames(state, s.dev, [&] {
    for (Image* image : s.images) DrawPeerQuad(s.dev, image);
  });
}
BENCHMARK(BM_ImageDrawPeer)->Unit(benchmark::kMillisecond);

void BM_ImageDrawOurs(benchmark::State& state) {
  Scene s;
  if (!s.Open()) {
    state.SkipWithError("no device or pictures");
    return;
  }
  const double ours = RunUiFrames(state, s.dev, [&] {
    for (Image* image : s.images) image->Draw();
  });
  if (g_peerFrameSeconds > 0 && ours > 0) state.counters["ratio"] = g_peerFrameSeconds / ours;
}
BENCHMARK(BM_ImageDrawOurs)->Unit(benchmark::kMillisecond);

}  // namespace
