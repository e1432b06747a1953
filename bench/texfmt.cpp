// Turning a 256 x 256 picture into texels: palettised into 5-6-5 and, with
// colour spreading, into 4-4-4-4; 32-bit into 8-8-8-8; the averaged mip
// level of each; and the scaled copy of texture fitting.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "KX_Memory.h"
#include "KX_Surface.h"
#include "KX_SurfaceInternal.h"
#include "KX_TextureFormats.h"
#include "KX_TextureFormatsInternal.h"

namespace {

constexpr int kSide = 256;

KX_TextureFormat Format(D3DFORMAT f, int r, int g, int b, int a) {
  KX_TextureFormat e{};
  e.D3DFormat = f;
  e.RedBits = r;
  e.GreenBits = g;
  e.BlueBits = b;
  e.AlphaBits = a;
  return e;
}

struct Pictures {
  std::vector<uint8_t> indices, palette, rgba, target;
  Pictures() : indices(kSide * kSide), palette(768), rgba(kSide * kSide * 4), target(kSide * kSide * 4) {
    for (int i = 0; i < 768; ++i) palette[i] = (uint8_t)((i * 7) & 63);
    for (int i = 0; i < kSide * kSide; ++i) {
      indices[i] = (uint8_t)((i * 31 + i / kSide) & 255);
      for (int c = 0; c < 4; ++c) rgba[i * 4 + c] = (uint8_t)(i * (c + 3));
    }
  }
};

Pictures& Data() {
  static Pictures p;
  return p;
}

void BM_Convert8To565(benchmark::State& state) {
  Pictures& p = Data();
  const auto format = Format(D3DFMT_R5G6B5, 5, 6, 5, 0);
  for (auto _ : state) {
    KX_ConvertBits8(p.indices.data(), kSide, kSide, kSide, p.palette.data(), 0, format, p.target.data(), kSide * 2);
    benchmark::DoNotOptimize(p.target.data());
  }
  state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
BENCHMARK(BM_Convert8To565);

void BM_Convert8To4444Spread(benchmark::State& state) {
  Pictures& p = Data();
  const auto format = Format(D3DFMT_A4R4G4B4, 4, 4, 4, 4);
  for (auto _ : state) {
    KX_ConvertBits8(p.indices.data(), kSide, kSide, kSide, p.palette.data(), 1, format, p.target.data(), kSide * 2);
    benchmark::DoNotOptimize(p.target.data());
  }
  state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
BENCHMARK(BM_Convert8To4444Spread);

void BM_Convert32To8888(benchmark::State& state) {
  Pictures& p = Data();
  const auto format = Format(D3DFMT_A8R8G8B8, 8, 8, 8, 8);
  for (auto _ : state) {
    KX_ConvertBits32(p.rgba.data(), kSide * 4, kSide, kSide, format, p.target.data(), kSide * 4);
    benchmark::DoNotOptimize(p.target.data());
  }
  state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
BENCHMARK(BM_Convert32To8888);

void BM_MipLevel8(benchmark::State& state) {
  Pictures& p = Data();
  for (auto _ : state) {
    KX_MipMapBits(p.indices.data(), kSide, kSide, kSide, p.target.data(), kSide / 2, 1, 1, p.palette.data());
    benchmark::DoNotOptimize(p.target.data());
  }
  state.SetItemsProcessed(state.iterations() * kSide * kSide / 4);
}
BENCHMARK(BM_MipLevel8);

void BM_MipLevel32(benchmark::State& state) {
  Pictures& p = Data();
  for (auto _ : state) {
    uint8_t* level = KX_MipMapCreate32(p.rgba.data(), kSide, kSide, 1, 1);
    benchmark::DoNotOptimize(level);
    KX_free(level);
  }
  state.SetItemsProcessed(state.iterations() * kSide * kSide / 4);
}
BENCHMARK(BM_MipLevel32);

void BM_StretchToDest(benchmark::State& state) {
  Pictures& p = Data();
  KX_Dest = KX_DestRecord{};
  KX_Dest.Width = KX_Dest.Height = 400;
  KX_SetDest(nullptr);
  std::vector<uint8_t> dest(400 * 400);
  KX_Dest.Bits = dest.data();
  KX_Dest.Pitch = 400;
  for (auto _ : state) {
    KX_StretchBitsToDest(0, 0, 399, 399, p.indices.data(), kSide, kSide, kSide, 1);
    benchmark::DoNotOptimize(dest.data());
  }
  state.SetItemsProcessed(state.iterations() * 400 * 400);
}
BENCHMARK(BM_StretchToDest);

}  // namespace
