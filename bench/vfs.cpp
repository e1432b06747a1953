// Reading every member of a ZIP archive and of a library of the engine's own
// format (a few MB each) through the file layer, against minizip reading the
// same ZIP directly with one open archive.
#include <benchmark/benchmark.h>
#include <minizip/unzip.h>
#include <minizip/zip.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "KXLIB.h"
#include "KX_Memory.h"
#include "KX_NTK.h"
#include "KX_NTKInternal.h"

namespace {

constexpr int kMembers = 64;
constexpr size_t kMemberSize = 64 * 1024;

struct Archives {
  std::filesystem::path dir;
  std::string zip, ntk;
  std::vector<std::string> names;
  int64_t totalBytes = 0;

  Archives() {
    dir = std::filesystem::temp_directory_path() / ("kx_vfs_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    zip = (dir / "bench.zip").string();
    ntk = (dir / "bench.lib").string();
    KX_InitMemoryTracking();
    KXLIB_Initialize();

    // Texture-like content: compresses, but not to nothing.
    std::vector<std::vector<uint8_t>> data(kMembers, std::vector<uint8_t>(kMemberSize));
    uint32_t x = 12345;
    for (auto& d : data) {
      for (size_t i = 0; i < d.size(); ++i) {
        x = x * 1664525u + 1013904223u;
        d[i] = (uint8_t)((i / 7) ^ (x >> 29));
      }
    }
    zipFile zf = zipOpen(zip.c_str(), 0);
    std::vector<NTK_WriteMember> members;
    for (int m = 0; m < kMembers; ++m) names.push_back("TEX" + std::to_string(m) + ".BMP");
    for (int m = 0; m < kMembers; ++m) {
      zip_fileinfo info = {};
      zipOpenNewFileInZip(zf, names[m].c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                          Z_DEFAULT_COMPRESSION);
      zipWriteInFileInZip(zf, data[m].data(), (unsigned)data[m].size());
      zipCloseFileInZip(zf);
      members.push_back({names[m].c_str(), data[m].data(), (uint32_t)data[m].size()});
      totalBytes += (int64_t)data[m].size();
    }
    zipClose(zf, nullptr);
    NTK_WriteLibrary(ntk.c_str(), NTK_LONG_FORM, NTK_DEFAULT_SEED, members.data(), kMembers);
  }
  ~Archives() { std::filesystem::remove_all(dir); }
};

Archives& Get() {
  static Archives archives;
  return archives;
}

void ReadAllThroughFileLayer(benchmark::State& state, const std::string& archive) {
  Archives& a = Get();
  for (auto _ : state) {
    KXLIB_OpenLibrary(archive.c_str());
    for (const auto& name : a.names) {
      KXLIB_File* f = KXLIB_fopen(name.c_str());
      if (!f) {
        state.SkipWithError("member missing");
        break;
      }
      benchmark::DoNotOptimize(f->Buffer[f->Size - 1]);
      KXLIB_fclose(f);
    }
    KXLIB_CloseLibrary();
  }
  state.SetBytesProcessed(state.iterations() * a.totalBytes);
}

void ZipThroughFileLayer(benchmark::State& state) { ReadAllThroughFileLayer(state, Get().zip); }
void NtkThroughFileLayer(benchmark::State& state) { ReadAllThroughFileLayer(state, Get().ntk); }

void ZipMinizipDirect(benchmark::State& state) {
  Archives& a = Get();
  std::vector<uint8_t> buffer(kMemberSize);
  for (auto _ : state) {
    unzFile uf = unzOpen(a.zip.c_str());
    for (const auto& name : a.names) {
      unzLocateFile(uf, name.c_str(), 2);
      unzOpenCurrentFile(uf);
      benchmark::DoNotOptimize(unzReadCurrentFile(uf, buffer.data(), (unsigned)buffer.size()));
      unzCloseCurrentFile(uf);
    }
    unzClose(uf);
  }
  state.SetBytesProcessed(state.iterations() * a.totalBytes);
}

BENCHMARK(ZipThroughFileLayer)->Unit(benchmark::kMillisecond);
BENCHMARK(NtkThroughFileLayer)->Unit(benchmark::kMillisecond);
BENCHMARK(ZipMinizipDirect)->Unit(benchmark::kMillisecond);

}  // namespace
