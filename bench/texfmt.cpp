// Question: does turning a picture into texels cost little more than a plain
// loop that writes the same texels? Ours: a 256 x 256 picture palettised
// into 5-6-5, 32-bit into 8-8-8-8, and the averaged mip level of each,
// through the engine's converters. The fair peer for each: a plain loop
// compiled here that writes the same bytes (checked before anything is
// timed) from the same picture, in the same run: a lookup in a table of the
// 256 packed entries, a byte swap, a 2 x 2 average with the nearest palette
// entry searched, a 2 x 2 average. Printed: our time over the peer's, from
// alternating rounds (paired_rounds.h). The spreading of colours into
// 4-4-4-4 and the scaled copy of texture fitting have no plain peer: their
// times are printed alone.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "KX_Memory.h"
#include "KX_Surface.h"
#include "KX_SurfaceInternal.h"
#include "KX_TextureFormats.h"
#include "KX_TextureFormatsInternal.h"
#include "paired_rounds.h"
#include "short_round.h"

namespace {

constexpr int kSide = 256;
constexpr int kRounds = 31;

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
  std::vector<uint8_t> indices, palette, rgba, target, peerTarget;
  Pictures()
      : indices(kSide * kSide), palette(768), rgba(kSide * kSide * 4), target(kSide * kSide * 4),
        peerTarget(kSide * kSide * 4) {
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

// Ours against the peer in alternating rounds, once the first `bytes` of
// what each wrote are the same.
template <class Ours, class Peer>
void RunChecked(benchmark::State& state, const char* label, size_t bytes, const uint8_t* oursOut,
                const uint8_t* peerOut, Ours&& ours, Peer&& peer) {
  ours();
  peer();
  if (std::memcmp(oursOut, peerOut, bytes) != 0) return state.SkipWithError("the peer wrote other texels");
  paired::RunRounds(state, label, paired::Direction::OursOverPeer, ours, peer);
}

void BM_Convert8To565(benchmark::State& state) {
  Pictures& p = Data();
  const auto format = Format(D3DFMT_R5G6B5, 5, 6, 5, 0);
  // The peer's table: the 256 entries as the converter packs them, made
  // before anything is timed.
  std::vector<uint8_t> ramp(256), packed(512);
  for (int i = 0; i < 256; ++i) ramp[i] = (uint8_t)i;
  KX_ConvertBits8(ramp.data(), 256, 256, 1, p.palette.data(), 0, format, packed.data(), 512);
  uint16_t table[256];
  std::memcpy(table, packed.data(), sizeof table);
  RunChecked(
      state, "palettised into 5-6-5, against a table lookup", kSide * kSide * 2, p.target.data(),
      p.peerTarget.data(),
      [&] {
        KX_ConvertBits8(p.indices.data(), kSide, kSide, kSide, p.palette.data(), 0, format, p.target.data(),
                        kSide * 2);
        benchmark::DoNotOptimize(p.target.data());
      },
      [&] {
        uint8_t* out = p.peerTarget.data();
        for (int i = 0; i < kSide * kSide; ++i) std::memcpy(out + i * 2, &table[p.indices[i]], 2);
        benchmark::DoNotOptimize(out);
      });
  state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
BENCHMARK(BM_Convert8To565)->Iterations(kxbench::Rounds(kRounds));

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
  RunChecked(
      state, "32-bit into 8-8-8-8, against a byte swap", kSide * kSide * 4, p.target.data(), p.peerTarget.data(),
      [&] {
        KX_ConvertBits32(p.rgba.data(), kSide * 4, kSide, kSide, format, p.target.data(), kSide * 4);
        benchmark::DoNotOptimize(p.target.data());
      },
      [&] {
        // Red, green, blue, alpha in; the word's blue, green, red, alpha out.
        const uint8_t* in = p.rgba.data();
        uint8_t* out = p.peerTarget.data();
        for (int i = 0; i < kSide * kSide; ++i, in += 4, out += 4) {
          out[0] = in[2];
          out[1] = in[1];
          out[2] = in[0];
          out[3] = in[3];
        }
        benchmark::DoNotOptimize(p.peerTarget.data());
      });
  state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
BENCHMARK(BM_Convert32To8888)->Iterations(kxbench::Rounds(kRounds));

void BM_MipLevel8(benchmark::State& state) {
  Pictures& p = Data();
  constexpr int kHalf = kSide / 2;
  RunChecked(
      state, "8-bit mip level, against a 2 x 2 average and a nearest-entry search", kHalf * kHalf,
      p.target.data(), p.peerTarget.data(),
      [&] {
        KX_MipMapBits(p.indices.data(), kSide, kSide, kSide, p.target.data(), kHalf, 1, 1, p.palette.data());
        benchmark::DoNotOptimize(p.target.data());
      },
      [&] {
        const uint8_t* pal = p.palette.data();
        for (int y = 0; y < kHalf; ++y)
          for (int x = 0; x < kHalf; ++x) {
            const uint8_t* corner = &p.indices[(y * 2) * kSide + x * 2];
            int sum[3] = {0, 0, 0};
            for (int i : {corner[0], corner[1], corner[kSide], corner[kSide + 1]})
              for (int c = 0; c < 3; ++c) sum[c] += pal[i * 3 + c];
            // The nearest entry, the first of equal distances.
            int best = 0, bestDistance = 1 << 30;
            for (int e = 0; e < 256; ++e) {
              const int dr = sum[0] / 4 - pal[e * 3], dg = sum[1] / 4 - pal[e * 3 + 1], db = sum[2] / 4 - pal[e * 3 + 2];
              const int d = dr * dr + dg * dg + db * db;
              if (d < bestDistance) {
                bestDistance = d;
                best = e;
              }
            }
            p.peerTarget[y * kHalf + x] = (uint8_t)best;
          }
        benchmark::DoNotOptimize(p.peerTarget.data());
      });
  state.SetItemsProcessed(state.iterations() * kSide * kSide / 4);
}
BENCHMARK(BM_MipLevel8)->Iterations(kxbench::Rounds(kRounds));

void BM_MipLevel32(benchmark::State& state) {
  Pictures& p = Data();
  constexpr int kHalf = kSide / 2;
  uint8_t* ours = nullptr;
  uint8_t* peer = nullptr;
  const auto sameTexels = [&] { return ours && peer && std::memcmp(ours, peer, kHalf * kHalf * 4) == 0; };
  const auto oursRound = [&] {
    KX_free(ours);
    ours = KX_MipMapCreate32(p.rgba.data(), kSide, kSide, 1, 1);
    benchmark::DoNotOptimize(ours);
  };
  const auto peerRound = [&] {
    // A fresh level each round, as the converter makes one.
    std::free(peer);
    peer = static_cast<uint8_t*>(std::malloc(kHalf * kHalf * 4));
    for (int y = 0; y < kHalf; ++y)
      for (int x = 0; x < kHalf; ++x) {
        const uint8_t* corner = &p.rgba[((y * 2) * kSide + x * 2) * 4];
        uint8_t* t = peer + (y * kHalf + x) * 4;
        for (int c = 0; c < 3; ++c)
          t[c] = (uint8_t)((corner[c] + corner[4 + c] + corner[kSide * 4 + c] + corner[kSide * 4 + 4 + c]) / 4);
        t[3] = corner[3];
      }
    benchmark::DoNotOptimize(peer);
  };
  oursRound();
  peerRound();
  if (!sameTexels()) {
    state.SkipWithError("the peer wrote other texels");
  } else {
    paired::RunRounds(state, "32-bit mip level, against a 2 x 2 average", paired::Direction::OursOverPeer,
                      oursRound, peerRound);
  }
  KX_free(ours);
  std::free(peer);
  state.SetItemsProcessed(state.iterations() * kSide * kSide / 4);
}
BENCHMARK(BM_MipLevel32)->Iterations(kxbench::Rounds(kRounds));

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

int main(int argc, char** argv) { return paired::Main(argc, argv); }
