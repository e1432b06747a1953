// Reading every member of an archive by name through the file layer, against
// the plain readers of the same file in the same run: minizip walking the ZIP
// in directory order with one open archive, and a direct pread reader of the
// engine's own library format that indexes the directory once. Two archives:
// 2,000 members of mixed sizes and 20,000 small ones. The ratio is our time
// over the peer's (1.0 = as fast); ours and the peer run in alternating
// rounds. Listing names through the file layer is timed at both member
// counts; its time per name should not grow.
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
#include "paired_rounds.h"
#include "short_round.h"

namespace {

constexpr int kMixedMembers = 2000;
constexpr int kSmallMembers = 20000;
constexpr size_t kLooseFiles = 2000;

// One archive's members in both formats, and their names in a shuffled order.
struct ArchivePair {
  std::string zip, ntk;
  std::vector<std::string> names;  // the order the benchmarks ask for them
  int64_t totalBytes = 0;
};

struct Archives {
  std::filesystem::path dir;
  ArchivePair mixed, small;
  std::vector<std::string> loose;  // paths of loose files: the first small members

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
    // Loose files: the small archive's first members, in a folder of their own.
    std::filesystem::create_directories(dir / "loose");
    unzFile uf = unzOpen64(small.zip.c_str());
    for (int err = unzGoToFirstFile(uf); err == UNZ_OK && loose.size() < kLooseFiles; err = unzGoToNextFile(uf)) {
      char name[64];
      unz_file_info64 info;
      unzGetCurrentFileInfo64(uf, &info, name, sizeof name, nullptr, 0, nullptr, 0);
      std::vector<uint8_t> data(info.uncompressed_size);
      unzOpenCurrentFile(uf);
      unzReadCurrentFile(uf, data.data(), (unsigned)data.size());
      unzCloseCurrentFile(uf);
      loose.push_back((dir / "loose" / name).string());
      std::FILE* f = std::fopen(loose.back().c_str(), "wb");
      std::fwrite(data.data(), 1, data.size(), f);
      std::fclose(f);
    }
    unzClose(uf);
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

// Every member by name through the file layer; false when one is missing.
bool ReadAllThroughFileLayer(const ArchivePair& a, const std::string& archive) {
  bool complete = true;
  KXLIB_OpenLibrary(archive.c_str());
  for (const auto& name : a.names) {
    KXLIB_File* f = KXLIB_fopen(name.c_str());
    if (!f) {
      complete = false;
      break;
    }
    benchmark::DoNotOptimize(f->Buffer[f->Size - 1]);
    KXLIB_fclose(f);
  }
  KXLIB_CloseLibrary();
  return complete;
}

// Every name of the open archive, listed times times.
void ListNames(int times) {
  char name[KXZIP_NAME_SIZE > NTK_NAME_SIZE ? KXZIP_NAME_SIZE : NTK_NAME_SIZE];
  for (int t = 0; t < times; ++t) {
    const int32_t count = KXLIB_GetNumFiles();
    for (int32_t i = 0; i < count; ++i) {
      KXLIB_GetFileName(i, name);
      benchmark::DoNotOptimize(name[0]);
    }
  }
}

// --- peers ------------------------------------------------------------------

// minizip alone, one open archive, every member in directory order into a
// buffer of its own.
void ReadZipDirectly(const ArchivePair& a) {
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

// A direct reader of the library format: the directory read once with pread
// into a hash by upper-cased name, then every member by name with one pread
// into a buffer of its own. False when the header is short.
bool ReadLibraryDirectly(const ArchivePair& a) {
  struct Place {
    uint32_t offset, size;
  };
  const int fd = open(a.ntk.c_str(), O_RDONLY);
  uint8_t header[NTK_HEADER_SIZE];
  if (pread(fd, header, sizeof header, 0) != (ssize_t)sizeof header) {
    close(fd);
    return false;
  }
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
  return true;
}

// A direct reader of loose files: each opened, measured, read whole into a
// buffer of its own. False when one is missing.
bool ReadLooseDirectly(const std::vector<std::string>& paths) {
  for (const std::string& path : paths) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    std::fseek(f, 0, SEEK_END);
    const long size = std::ftell(f);
    std::fseek(f, 0, SEEK_SET);
    auto* buffer = (uint8_t*)std::malloc((size_t)size);
    benchmark::DoNotOptimize(std::fread(buffer, 1, (size_t)size, f));
    std::fclose(f);
    std::free(buffer);
  }
  return true;
}

bool ReadLooseThroughFileLayer(const std::vector<std::string>& paths) {
  for (const std::string& path : paths) {
    KXLIB_File* f = KXLIB_fopen(path.c_str());
    if (!f) return false;
    benchmark::DoNotOptimize(f->Buffer[f->Size - 1]);
    KXLIB_fclose(f);
  }
  return true;
}

// --- ours against the peers, in alternating rounds ----------------------------

const char* Members(const benchmark::State& state) {
  return state.range(0) == kSmallMembers ? "20,000 small members" : "2,000 mixed members";
}

void BM_Zip(benchmark::State& state) {
  const ArchivePair& a = Pick(state);
  bool complete = true;
  paired::RunRounds(state, std::string("ZIP, ") + Members(state) + ", read by name against minizip",
                    paired::Direction::OursOverPeer, [&] { complete &= ReadAllThroughFileLayer(a, a.zip); },
                    [&] { ReadZipDirectly(a); });
  if (!complete) state.SkipWithError("member missing");
  state.SetBytesProcessed(state.iterations() * a.totalBytes);
}

void BM_Library(benchmark::State& state) {
  const ArchivePair& a = Pick(state);
  bool complete = true;
  paired::RunRounds(state, std::string("library, ") + Members(state) + ", read by name against a direct reader",
                    paired::Direction::OursOverPeer, [&] { complete &= ReadAllThroughFileLayer(a, a.ntk); },
                    [&] { complete &= ReadLibraryDirectly(a); });
  if (!complete) state.SkipWithError("member missing or short header");
  state.SetBytesProcessed(state.iterations() * a.totalBytes);
}

void BM_LooseFiles(benchmark::State& state) {
  const std::vector<std::string>& paths = Get().loose;
  bool complete = true;
  paired::RunRounds(state, "2,000 loose files of 100 bytes to 4 KB, read by path against a direct reader",
                    paired::Direction::OursOverPeer, [&] { complete &= ReadLooseThroughFileLayer(paths); },
                    [&] { complete &= ReadLooseDirectly(paths); });
  if (!complete) state.SkipWithError("file missing");
  state.SetItemsProcessed(state.iterations() * (int64_t)paths.size());
}

// Does listing a name cost more in a larger archive? The archives are open
// in turn (opened and listed once untimed), and each side lists the same
// number of names: the 20,000 names once against the 2,000 names ten times. The ratio is the time per name at
// 20,000 members over the time per name at 2,000.
void BM_ListNames(benchmark::State& state) {
  const bool zip = state.range(0) == 0;
  const std::string& many = zip ? Get().small.zip : Get().small.ntk;
  const std::string& few = zip ? Get().mixed.zip : Get().mixed.ntk;
  static_assert(kSmallMembers == 10 * kMixedMembers);
  paired::RunPreparedRounds(
      state, std::string("listing names (") + (zip ? "ZIP" : "library") + "), per name at 20,000 / at 2,000 members",
      paired::Direction::OursOverPeer, [&] {
        KXLIB_OpenLibrary(many.c_str());
        ListNames(1);
      }, [] { ListNames(1); },
      [] { KXLIB_CloseLibrary(); }, [&] {
        KXLIB_OpenLibrary(few.c_str());
        ListNames(1);
      }, [] { ListNames(10); },
      [] { KXLIB_CloseLibrary(); });
  state.SetItemsProcessed(state.iterations() * kSmallMembers);
}

BENCHMARK(BM_Zip)->Arg(kMixedMembers)->Arg(kSmallMembers)->Unit(benchmark::kMillisecond)->Iterations(kxbench::Rounds(7));
BENCHMARK(BM_Library)->Arg(kMixedMembers)->Arg(kSmallMembers)->Unit(benchmark::kMillisecond)->Iterations(kxbench::Rounds(15));
BENCHMARK(BM_LooseFiles)->Unit(benchmark::kMillisecond)->Iterations(kxbench::Rounds(15));
BENCHMARK(BM_ListNames)->ArgName("library")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(kxbench::Rounds(15));

}  // namespace

int main(int argc, char** argv) {
  Get();  // the archives are written before anything is timed
  return paired::Main(argc, argv);
}
