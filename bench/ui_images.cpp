// Does drawing the interface picture by picture cost more than the quads
// themselves? 500 Image::Draw calls a frame, each setting its full list of
// states, against the fair peer: the same textured quads drawn straight
// through the Direct3D stand-in with the states set once a frame (only the
// texture changes per quad). The ratio is the peer's frame time over ours
// (1.0: no cost of our own; the goal is at least 0.8). Both must build no
// program and upload no texture after the first frame.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <d3d8.h>

#include "Image.h"
#include "kxp/d3d_test.h"

namespace {

constexpr int kImages = 500;
constexpr int kTextures = 10;
constexpr int kSide = 32;

// Frame time of the peer, measured first in the same run.
double g_peerFrameSeconds = 0;

void WriteTga(const std::string& path, uint32_t argb) {
  std::vector<uint8_t> b = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, kSide, 0, kSide, 0, 32, 0x28};
  for (int i = 0; i < kSide * kSide; ++i)
    for (int s = 0; s < 32; s += 8) b.push_back(uint8_t(argb >> s));
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), (std::streamsize)b.size());
}

struct Scene {
  std::filesystem::path dir;
  IDirect3D8* d3d = nullptr;
  IDirect3DDevice8* dev = nullptr;
  std::vector<Image*> images;

  bool Open() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    dir = std::filesystem::temp_directory_path() / ("kx_bench_ui_images_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    d3d = Direct3DCreate8(D3D_SDK_VERSION);
    if (!d3d) return false;
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = 800;
    pp.BackBufferHeight = 600;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.Windowed = TRUE;
    pp.EnableAutoDepthStencil = TRUE;
    pp.AutoDepthStencilFormat = D3DFMT_D24S8;
    if (FAILED(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &dev)))
      return false;
    for (int t = 0; t < kTextures; ++t) WriteTga((dir / ("pic" + std::to_string(t) + ".tga")).string(), 0x80000000u | (t * 0x1F2F3Fu));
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
    if (dev) dev->Release();
    if (d3d) d3d->Release();
    std::filesystem::remove_all(dir);
  }
};

// Runs frames of draw(); fails the run when a frame after the first builds a
// program or uploads a texture.
template <typename Draw>
void RunFrames(benchmark::State& state, Scene& s, Draw draw) {
  bool warm = false;
  kxp::d3dtest::Counters first{};
  for (auto _ : state) {
    s.dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.f, 0);
    s.dev->BeginScene();
    draw();
    s.dev->EndScene();
    s.dev->Present(nullptr, nullptr, nullptr, nullptr);
    if (!warm) {
      first = kxp::d3dtest::GetCounters(s.dev);
      warm = true;
    }
  }
  auto c = kxp::d3dtest::GetCounters(s.dev);
  if (c.programBuilds != first.programBuilds) state.SkipWithError("programs were built after the first frame");
  if (c.textureUploads != first.textureUploads) state.SkipWithError("textures were uploaded after the first frame");
  state.counters["frames/s"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
}

double FrameSeconds(benchmark::State& state, std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
         (double)std::max<benchmark::IterationCount>(state.iterations(), 1);
}

void BM_ImageDrawPeer(benchmark::State& state) {
  Scene s;
  if (!s.Open()) {
    state.SkipWithError("no device or pictures");
    return;
  }
  IDirect3DDevice8* d = s.dev;
  d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  d->SetVertexShader(Image::kVertexFormat);
  d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
  d->SetRenderState(D3DRS_LIGHTING, FALSE);
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  d->SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
  const auto start = std::chrono::steady_clock::now();
  RunFrames(state, s, [&] {
    for (Image* image : s.images) {
      d->SetTexture(0, image->GetTexture());
      d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, image->GetQuad(), sizeof(Image::Vertex));
    }
  });
  g_peerFrameSeconds = FrameSeconds(state, start);
}
BENCHMARK(BM_ImageDrawPeer)->Unit(benchmark::kMillisecond);

void BM_ImageDrawOurs(benchmark::State& state) {
  Scene s;
  if (!s.Open()) {
    state.SkipWithError("no device or pictures");
    return;
  }
  const auto start = std::chrono::steady_clock::now();
  RunFrames(state, s, [&] {
    for (Image* image : s.images) image->Draw();
  });
  const double ours = FrameSeconds(state, start);
  if (g_peerFrameSeconds > 0 && ours > 0) state.counters["ratio"] = g_peerFrameSeconds / ours;
}
BENCHMARK(BM_ImageDrawOurs)->Unit(benchmark::kMillisecond);

}  // namespace
