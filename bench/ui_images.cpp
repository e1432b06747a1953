// Does drawing the interface picture by picture cost more than the quads
// themselves? 500 Image::Draw calls a frame, each setting its full list of
// states, against the fair peer: the same textured quads drawn straight
// through the Direct3D stand-in with the states set once a frame (only the
// texture changes per quad), in alternating rounds on one device. The ratio
// is the peer's frame time over ours (1.0: no cost of our own; the goal is at
// least 0.8). Both must build no program and upload no texture after their
// first frames.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <d3d8.h>

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>

#include "Image.h"
#include "datawriters/TgaFile.h"
#include "paired_rounds.h"
#include "ui_frames.h"
#include "short_round.h"

namespace {

constexpr int kImages = 500;
constexpr int kTextures = 10;
constexpr int kSide = 32;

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

// A frame of every picture, drawn by draw().
template <typename Draw>
void Frame(IDirect3DDevice8* dev, Draw draw) {
  dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.f, 0);
  dev->BeginScene();
  draw();
  dev->EndScene();
  dev->Present(nullptr, nullptr, nullptr, nullptr);
}

// Ours and the peer in alternating rounds of ten frames each, on one device;
// each round waits for OpenGL to finish its frames, so that none of one
// side's drawing is left for the other's round.
void BM_ImageDraw(benchmark::State& state) {
  Scene s;
  if (!s.Open()) {
    state.SkipWithError("no device or pictures");
    return;
  }
  constexpr int kFramesARound = 10;
  kxp::d3dtest::Counters first{};
  bool warm = false;
  paired::RunRounds(
      state, "500 pictures a frame, peer's frame time over ours", paired::Direction::PeerOverOurs,
      [&] {
        for (int f = 0; f < kFramesARound; ++f)
          Frame(s.dev, [&] {
            for (Image* image : s.images) image->Draw();
          });
        glFinish();
      },
      [&] {
        for (int f = 0; f < kFramesARound; ++f)
          Frame(s.dev, [&] {
            SetPeerQuadStates(s.dev);
            for (Image* image : s.images) DrawPeerQuad(s.dev, image);
          });
        glFinish();
      },
      [&] {
        // After the untimed first round of each side nothing is built or sent again.
        if (!warm) first = kxp::d3dtest::GetCounters(s.dev);
      },
      [&] { warm = true; });
  const auto c = kxp::d3dtest::GetCounters(s.dev);
  if (c.programBuilds != first.programBuilds) state.SkipWithError("programs were built after the first frames");
  if (c.textureUploads != first.textureUploads) state.SkipWithError("textures were uploaded after the first frames");
  state.counters["frames/s"] = benchmark::Counter(2.0 * kFramesARound * double(state.iterations()),
                                                  benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ImageDraw)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kxbench::Rounds(15));

}  // namespace

int main(int argc, char** argv) { return paired::Main(argc, argv); }
