// Question: do an indoor level's load and a map's conversion grow linearly
// when their texture records name no shader and their pictures share a
// crowded folder? Each such record searches a folder for its picture by the
// level's naming rules.
// - The load. Ours: a package of 2,000 texture records beside 1,000
//   pictures (bspmake's crowded level: every tenth record finds its picture,
//   the others none) loaded with KXBSP_Load. The fair peer is the same load
//   at a tenth of the size (200 records beside 100 pictures), written the
//   same way. Reading the folder again for every record would make the ratio
//   about 10.
// - The conversion. Ours: a map of 2,000 pairs of records (bspmake's
//   alternating map: a picture of the map's tree, which the conversion
//   copies into "leveltex", then a search of "leveltex") converted with
//   KXBSP_Convert. The fair peer is the same conversion of 1,000 pairs.
//   Reading "leveltex" again after every copy would make the ratio about 2.
// Printed: the time per record at the full size over the time per record at
// the smaller one, from alternating rounds in the same run
// (paired_rounds.h): 1 is linear growth.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "BspLevels.h"
#include "BspQuakeMap.h"
#include "KXBSP_Internal.h"
#include "KX_Globals.h"
#include "KX_Init.h"
#include "KX_Material.h"
#include "KX_Texture.h"
#include "gl_peer.h"
#include "paired_rounds.h"
#include "short_round.h"

namespace {

namespace fs = std::filesystem;

constexpr int32_t kRecords = 2000;
constexpr int32_t kPictures = 1000;
constexpr int32_t kTenth = 10;
constexpr int32_t kPairs = 2000;
constexpr int32_t kHalf = 2;
constexpr char kConverted[] = "alternating.pbs";
constexpr int32_t kTableSize = 64;
constexpr int kSize = 64;

struct Crowds {
  bool ok = false;
  HWND window = nullptr;
  fs::path folder;

  Crowds() {
    if (!benchpeer::OpenEngineScreen("KXBspPicturesBench", kSize, kSize, 1000, &window)) return;
    KX_AllocTextures(kTableSize);
    KX_AllocMaterials(kTableSize);
    folder = fs::temp_directory_path() / ("kx_bsp_pictures_bench_" + std::to_string(getpid()));
    ok = bspmake::WriteCrowded(Case(kRecords), kRecords, kPictures) &&
         bspmake::WriteCrowded(Case(kRecords / kTenth), kRecords / kTenth, kPictures / kTenth) &&
         bspmake::WriteAlternatingSource(Map(kPairs), kPairs) &&
         bspmake::WriteAlternatingSource(Map(kPairs / kHalf), kPairs / kHalf);
    if (!ok) std::fprintf(stderr, "the benchmark's packages could not be written\n");
  }

  ~Crowds() {
    KXBSP_CloseEngine();
    KX_DeleteAllMaterials();
    KX_ShutDown();
    if (window) DestroyWindow(window);
    std::error_code ignored;
    fs::current_path(fs::temp_directory_path(), ignored);
    fs::remove_all(folder, ignored);
  }

  // The folder of the package of that many records and its "leveltex".
  fs::path Case(int32_t records) const { return folder / std::to_string(records); }
  // The source tree of the map of that many pairs.
  fs::path Map(int32_t pairs) const { return folder / ("map" + std::to_string(pairs)); }
};

Crowds& TheCrowds() {
  static Crowds c;
  return c;
}

KXBSP_Level* g_level = nullptr;

// The case's folder is the start folder, as a game's is its own.
void Enter(const fs::path& folder) {
  fs::current_path(folder);
  KX_InitPath(nullptr);
}
auto EnterCase(int32_t records) {
  return [records] { Enter(TheCrowds().Case(records)); };
}
// A conversion starts with no "leveltex", so that every picture is copied,
// and no package.
auto EnterMap(int32_t pairs) {
  return [pairs] {
    Enter(TheCrowds().Map(pairs));
    fs::remove_all(bspmake::kLevelTextures);
    fs::remove(kConverted);
  };
}

// Every level loads its pictures afresh.
void FreeLevel() {
  KXBSP_Free(g_level);
  g_level = nullptr;
  KX_DeleteAllTextures();
  KX_AllocTextures(kTableSize);
  KX_DeleteAllMaterials();
  KX_AllocMaterials(kTableSize);
}

void Load() { g_level = KXBSP_Load(bspmake::kCrowdedArchive); }

void Convert() {
  const std::string map = std::string("maps/") + bspmake::kAlternatingMap + ".bsp";
  g_level = KXBSP_Convert(map.c_str(), kConverted, "alt");
}

void BM_LoadCrowded(benchmark::State& state) {
  if (!TheCrowds().ok) return state.SkipWithError("no packages");
  int32_t found = 0;
  paired::RunPreparedRounds(
      state, "2,000 texture records beside 1,000 pictures, time per record over 200 beside 100",
      paired::Direction::OursOverPeer, paired::Units{kRecords, kRecords / kTenth}, EnterCase(kRecords),
      [&] {
        Load();
        found = 0;
        for (int32_t t = 0; t < KX_Globals.NumTextures; ++t) found += KX_Globals.Textures[t].Name != nullptr;
      },
      FreeLevel, EnterCase(kRecords / kTenth), Load, FreeLevel);
  // Every tenth record finds its picture (the level has no lightmaps): a
  // load that finds none measures nothing.
  state.counters["pictures found"] = found;
  if (found != kRecords / bspmake::kCrowdedFoundEvery) state.SkipWithError("the load did not find its pictures");
}
BENCHMARK(BM_LoadCrowded)->Iterations(kxbench::Rounds(11))->Unit(benchmark::kMillisecond);

void BM_ConvertAlternating(benchmark::State& state) {
  if (!TheCrowds().ok) return state.SkipWithError("no packages");
  int32_t copied = 0;
  paired::RunPreparedRounds(
      state, "2,000 pairs of a picture copied into leveltex and a search there, time per record over 1,000 pairs",
      paired::Direction::OursOverPeer, paired::Units{2 * kPairs, 2 * kPairs / kHalf}, EnterMap(kPairs), Convert,
      [&] {
        copied = 0;
        for (const auto& entry : fs::directory_iterator(bspmake::kLevelTextures)) copied += entry.is_regular_file();
        FreeLevel();
      },
      EnterMap(kPairs / kHalf), Convert, FreeLevel);
  // Every picture of the tree is copied: a conversion that copies none
  // measures nothing.
  state.counters["pictures copied"] = copied;
  if (copied != kPairs) state.SkipWithError("the conversion did not copy its pictures");
}
BENCHMARK(BM_ConvertAlternating)->Iterations(kxbench::Rounds(11))->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  paired::KeepHeapAsTheDevice();  // levels are loaded once a device exists
  return paired::Main(argc, argv);
}
