// Reading an indoor level's data files from its package: how much slower is
// the engine (the library opened, BSP.DAT read word by word and checked,
// SHADERS.DAT read into the shader table, whose names are indexed) than
// reading the same bytes with fread into arrays (one per block of BSP.DAT,
// one of SHADERS.DAT's entries), in the same run? The level is generated:
// 50,000 faces, 200,000 vertices, 4,096 shaders, written before anything
// is timed. The ratio printed is the peer's time over ours (1.0 = as fast;
// the aim is at least 0.5), from alternating rounds of four reads a side
// (paired_rounds.h).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <kxp/byte_order.h>

#include "KXBSP_Internal.h"
#include "KXLIB.h"
#include "KX_Memory.h"
#include "KX_NTK.h"
#include "KX_NTKInternal.h"
#include "BspLevels.h"
#include "paired_rounds.h"
#include "short_round.h"

namespace {

constexpr int32_t kFaces = 50000;
constexpr int32_t kShaders = 4096;
constexpr size_t kShaderEntry = 11752;
// Record sizes of BSP.DAT's twelve blocks, in file order.
constexpr size_t kBlockSizes[] = {16, 36, 48, 4, 72, 44, 12, 4, 8, 104, 4, 12};

struct Package {
  std::filesystem::path dir;
  std::string archive;
  long levelAt = 0, shadersAt = 0;  // where the two members' bytes start

  Package() {
    dir = std::filesystem::temp_directory_path() / ("kx_bsp_bench_" + std::to_string(getpid()));
    KX_InitMemoryTracking();
    KXLIB_Initialize();
    if (!bspmake::WriteGenerated(dir, kFaces, kShaders)) std::abort();
    archive = (dir / bspmake::kGeneratedArchive).string();
    // The members' places, as a reader of its own format would know them.
    FILE* f = std::fopen(archive.c_str(), "rb");
    uint8_t header[NTK_HEADER_SIZE];
    if (!f || std::fread(header, 1, sizeof header, f) != sizeof header) std::abort();
    const int32_t seed = int32_t(kxp::LE32(header + 2));
    for (;;) {
      uint8_t head[NTK_LONG_RECORD_SIZE];
      if (std::fread(head, 1, sizeof head, f) != sizeof head) break;
      std::string name;
      int32_t state = seed;
      for (int i = 0; i < head[0]; ++i) name += char(head[1 + i] - NTK_ScrambleStep(&state));
      const long at = std::ftell(f);
      if (name == "BSP.DAT") levelAt = at;
      if (name == "SHADERS.DAT") shadersAt = at;
      std::fseek(f, long(kxp::LE32(head + NTK_LONG_RECORD_SIZE - 4)), SEEK_CUR);
    }
    std::fclose(f);
  }
  ~Package() { std::filesystem::remove_all(dir); }
};

Package& Generated() {
  static Package package;
  return package;
}

// The peer's read: every block of BSP.DAT and the shader entries into
// arrays of their own.
void PeerRead(const Package& p) {
  FILE* f = std::fopen(p.archive.c_str(), "rb");
  if (!f) std::abort();
  std::fseek(f, p.levelAt + KXBSP_ID_SIZE, SEEK_SET);
  std::vector<void*> arrays;
  for (size_t size : kBlockSizes) {
    uint32_t n = 0;
    if (std::fread(&n, 4, 1, f) != 1) std::abort();
    void* array = std::malloc(n * size + 1);
    if (std::fread(array, size, n, f) != n) std::abort();
    arrays.push_back(array);
  }
  std::fseek(f, p.shadersAt, SEEK_SET);
  uint32_t count = 0;
  if (std::fread(&count, 4, 1, f) != 1) std::abort();
  void* entries = std::malloc(count * kShaderEntry);
  if (std::fread(entries, kShaderEntry, count, f) != count) std::abort();
  arrays.push_back(entries);
  std::fclose(f);
  benchmark::DoNotOptimize(arrays.data());
  for (void* a : arrays) std::free(a);
}

// Ours: the package opened, the level data and the shaders read and checked.
void OurRead(const Package& p) {
  KXLIB_OpenLibrary(p.archive.c_str());
  KXBSP_Level level{};
  if (!KXBSP_ReadLevelData(&level, "BSP.DAT") || KXBSP_ReadShaders("SHADERS.DAT") != kShaders) std::abort();
  KXLIB_CloseLibrary();
  benchmark::DoNotOptimize(level.Faces);
  KXBSP_FreeLevelData(&level);
  KXBSP_CloseEngine();
}

void BM_LevelData(benchmark::State& state) {
  const Package& p = Generated();
  constexpr int kReadsARound = 4;
  paired::RunRounds(
      state,
      "level data of " + std::to_string(kFaces) + " faces and " + std::to_string(kShaders) +
          " shaders, reads a second",
      paired::Direction::PeerOverOurs,
      [&] {
        for (int k = 0; k < kReadsARound; ++k) OurRead(p);
      },
      [&] {
        for (int k = 0; k < kReadsARound; ++k) PeerRead(p);
      });
}
BENCHMARK(BM_LevelData)->Iterations(kxbench::Rounds(21))->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  paired::KeepHeapAsTheDevice();  // levels are loaded once a device exists
  return paired::Main(argc, argv);
}
