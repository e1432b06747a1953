// Reading every member of an archive by name through the file layer, against
// the plain readers of the same file in the same run: minizip walking the ZIP
// in directory order with one open archive, and a direct pread reader of the
// engine's own library format that indexes the directory once. Two archives:
// 2,000 members of mixed sizes and 20,000 small ones. The ratio is our time
// over the peer's (1.0 = as fast). Listing names through the file layer is
// timed at both member counts; its time per name should not grow.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <minizip/unzip.h>
#include <minizip/zip.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include <kxp/byte_order.h>

#include "KXLIB.h"
#include "KXZIP.h"
#include "KX_Memory.h"
#include "KX_NTK.h"
#include "KX_NTKInternal.h"
#include "ratio_reporter.h"

namespace {

constexpr int kMixedMembers = 2000;
constexpr int kSmallMembers = 20000;

// One archive's members in both formats, and their names in a shuffled order.
struct ArchivePair {
  std::string zip, ntk;
  std::vector<std::string> names;  // the order the benchmarks ask for them
  int64_t totalBytes = 0;
};

struct Archives {
  std::filesystem::path dir;
  ArchivePair mixed, small;

  Archives() {
    dir = std::filesystem::temp_directory_path() / ("kx_vfs_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    KX_InitMemoryTracking();
    KXLIB_Initialize();
    // Mixed: mostly textures and meshes of 8 to 100 KB, some up to 400 KB,
    // some small texts (about 100 MB in all). Small: 100 bytes to 4 KB.
    Make(mixed, "mixed", kMixedMembers, [](std::mt19937& r) {
      const uint32_t kind = r() % 10;
      if (kind == 0) return 200 + r() % 2000;
      if (kind == 9) return 100000 + r() % 300000;
      return 8000 + r() % 92000;
    });
    Make(small, "small", kSmallMembers, [](std::mt19937& r) { return 100 + r() % 4000; });
  }
  ~Archives() { std::filesystem::remove_all(dir); }

  template <typename SizeOf>
  void Make(ArchivePair& a, const char* stem, int count, SizeOf sizeOf) {
    a.zip = (dir / (std::string(stem) + ".zip")).string();
    a.ntk = (dir / (std::string(stem) + ".lib")).string();
    std::mt19937 random(count);
    std::vector<std::vector<uint8_t>> data(count);
    std::vector<std::string> names(count);
    // Picture-like content: it compresses, but not to nothing.
    uint32_t x = 12345;
    for (int m = 0; m < count; ++m) {
      data[m].resize(sizeOf(random));
      for (size_t i = 0; i < data[m].size(); ++i) {
        x = x * 1664525u + 1013904223u;
        data[m][i] = (uint8_t)((i / 7) ^ (x >> 29));
      }
      char name[32];
      std::snprintf(name, sizeof name, "M%05d.%s", m, m % 3 == 0 ? "BMP" : m % 3 == 1 ? "KXO" : "TXT");
      names[m] = name;
      a.totalBytes += (int64_t)data[m].size();
    }
    zipFile zf = zipOpen(a.zip.c_str(), 0);
    std::vector<NTK_WriteMember> members;
    for (int m = 0; m < count; ++m) {
      zip_fileinfo info = {};
      zipOpenNewFileInZip(zf, names[m].c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                          Z_DEFAULT_COMPRESSION);
      zipWriteInFileInZip(zf, data[m].data(), (unsigned)data[m].size());
      zipCloseFileInZip(zf);
      members.push_back({names[m].c_str(), data[m].data(), (uint32_t)data[m].size()});
    }
    zipClose(zf, nullptr);
    NTK_WriteLibrary(a.ntk.c_str(), NTK_LONG_FORM, NTK_DEFAULT_SEED, members.data(), count);
    // Asked for by name in another order than stored, and in other case.
    std::shuffle(names.begin(), names.end(), random);
    for (auto& n : names) n[0] = (char)tolower((unsigned char)n[0]);
    a.names = names;
  }
};

Archives& Get() {
  static Archives archives;
  return archives;
}

ArchivePair& Pick(const benchmark::State& state) { return state.range(0) == kSmallMembers ? Get().small : Get().mixed; }

// --- ours: the file layer ---------------------------------------------------

void ReadAllThroughFileLayer(benchmark::State& state, const std::string& archive) {
  const ArchivePair& a = Pick(state);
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

void BM_ZipOurs(benchmark::State& state) { ReadAllThroughFileLayer(state, Pick(state).zip); }
void BM_NtkOurs(benchmark::State& state) { ReadAllThroughFileLayer(state, Pick(state).ntk); }

void ListNames(benchmark::State& state, const std::string& archive) {
  char name[KXZIP_NAME_SIZE > NTK_NAME_SIZE ? KXZIP_NAME_SIZE : NTK_NAME_SIZE];
  KXLIB_OpenLibrary(archive.c_str());
  for (auto _ : state) {
    const int32_t count = KXLIB_GetNumFiles();
    for (int32_t i = 0; i < count; ++i) {
      KXLIB_GetFileName(i, name);
      benchmark::DoNotOptimize(name[0]);
    }
  }
  KXLIB_CloseLibrary();
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_ZipListOurs(benchmark::State& state) { ListNames(state, Pick(state).zip); }
void BM_NtkListOurs(benchmark::State& state) { ListNames(state, Pick(state).ntk); }

// --- peers ------------------------------------------------------------------

// minizip alone, one open archive, every member in directory order into a
// buffer of its own.
void BM_ZipPeer(benchmark::State& state) {
  const ArchivePair& a = Pick(state);
  for (auto _ : state) {
    unzFile uf = unzOpen64(a.zip.c_str());
    for (int err = unzGoToFirstFile(uf); err == UNZ_OK; err = unzGoToNextFile(uf)) {
      unz_file_info64 info;
      unzGetCurrentFileInfo64(uf, &info, nullptr, 0, nullptr, 0, nullptr, 0);
      auto* buffer = (uint8_t*)std::malloc(info.uncompressed_size);
      unzOpenCurrentFile(uf);
      benchmark::DoNotOptimize(unzReadCurrentFile(uf, buffer, (unsigned)info.uncompressed_size));
      unzCloseCurrentFile(uf);
      std::free(buffer);
    }
    unzClose(uf);
  }
  state.SetBytesProcessed(state.iterations() * a.totalBytes);
}

// A direct reader of the library format: the directory read once with pread
// into a hash by upper-cased name, then every member by name with one pread
// into a buffer of its own.
void BM_NtkPeer(benchmark::State& state) {
  const ArchivePair& a = Pick(state);
  struct Place {
    uint32_t offset, size;
  };
  for (auto _ : state) {
    const int fd = open(a.ntk.c_str(), O_RDONLY);
    uint8_t header[NTK_HEADER_SIZE];
    if (pread(fd, header, sizeof header, 0) != (ssize_t)sizeof header) state.SkipWithError("short header");
    const int32_t seed = (int32_t)kxp::LE32(header + 2);
    const bool longForm = header[0] == NTK_LONG_FORM;
    const size_t recordSize = longForm ? NTK_LONG_RECORD_SIZE : NTK_SHORT_RECORD_SIZE;
    std::unordered_map<std::string, Place> directory;
    uint8_t record[NTK_LONG_RECORD_SIZE];
    for (uint64_t p = NTK_HEADER_SIZE; pread(fd, record, recordSize, (off_t)p) == (ssize_t)recordSize;) {
      const uint32_t size = kxp::LE32(record + recordSize - 4);
      std::string name(record[0], 0);
      int32_t s = seed;
      for (size_t i = 0; i < name.size(); ++i) name[i] = (char)(record[1 + i] - NTK_ScrambleStep(&s));
      directory.emplace(std::move(name), Place{(uint32_t)(p + recordSize), size});
      p += recordSize + size;
    }
    for (const auto& n : a.names) {
      std::string upper = n;
      for (char& c : upper) c = (char)toupper((unsigned char)c);
      const Place& place = directory.at(upper);
      auto* buffer = (uint8_t*)std::malloc(place.size);
      benchmark::DoNotOptimize(pread(fd, buffer, place.size, place.offset));
      std::free(buffer);
    }
    close(fd);
  }
  state.SetBytesProcessed(state.iterations() * a.totalBytes);
}

BENCHMARK(BM_ZipPeer)->Arg(kMixedMembers)->Arg(kSmallMembers)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZipOurs)->Arg(kMixedMembers)->Arg(kSmallMembers)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NtkPeer)->Arg(kMixedMembers)->Arg(kSmallMembers)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NtkOurs)->Arg(kMixedMembers)->Arg(kSmallMembers)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZipListOurs)->Arg(kMixedMembers)->Arg(kSmallMembers)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NtkListOurs)->Arg(kMixedMembers)->Arg(kSmallMembers)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  CpuRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto time = [&](const char* name, int members) {
    return reporter.cpuTimes[std::string(name) + "/" + std::to_string(members)];
  };
  for (int members : {kMixedMembers, kSmallMembers}) {
    for (const char* format : {"Zip", "Ntk"}) {
      const double ours = time((std::string("BM_") + format + "Ours").c_str(), members);
      const double peer = time((std::string("BM_") + format + "Peer").c_str(), members);
      if (ours > 0 && peer > 0)
        std::printf("ratio ours / peer, %s, %d members (CPU time): %.2f\n", format, members, ours / peer);
    }
  }
  for (const char* name : {"BM_ZipListOurs", "BM_NtkListOurs"}) {
    const double few = time(name, kMixedMembers), many = time(name, kSmallMembers);
    if (few > 0 && many > 0)
      std::printf("%s: time per name at %d / at %d members: %.2f\n", name, kSmallMembers, kMixedMembers,
                  (many / kSmallMembers) / (few / kMixedMembers));
  }
  benchmark::Shutdown();
  return 0;
}
