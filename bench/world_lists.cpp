// Question: does a level's load grow linearly in what it places? Loading
// appends every placed instance to the world's entity list and finds its
// object type by name, and every object description first looks its new
// name up among the types and then appends the type. Ours: a level file of
// 100,000 instances read (TW_LoadLevelInfo) and their types found
// (TW_LoadObjects, among 20,000 types), and a package of 20,000 object
// descriptions read (TW_LoadPackage). The fair peer is the same load at a
// tenth of the size (10,000 instances, 2,000 descriptions), from files
// written the same way, in the same run. Printed: the time per item at the
// full size over the time per item at a tenth, from alternating rounds
// (paired_rounds.h): 1 is linear growth; a walk of the list for every item
// would make it about 10.
#include <benchmark/benchmark.h>

#include "paired_rounds.h"
#include "short_round.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "KXLIB.h"
#include "KX_Math.h"
#include "KX_Memory.h"
#include "OM_ObjectManager.h"
#include "TW_Engine.h"
#include "TW_Level.h"
#include "TW_LevelInfo.h"
#include "TW_Package.h"
#include "levelmake/LevelChunks.h"
#include "levelmake/Package.h"

namespace {

namespace fs = std::filesystem;

constexpr int kInstances = 100000;
constexpr int kTypes = 20000;
constexpr int kTenth = 10;

std::string TypeName(int i) {
  char name[16];
  std::snprintf(name, sizeof name, "T%05d", i);
  return name;
}

std::string LevelFile(int instances) { return "level" + std::to_string(instances) + ".lvl"; }
std::string PackageFile(int types) { return "types" + std::to_string(types) + ".pak"; }

// Instances of the types in turn, each at a place of its own.
bool WriteLevel(int instances, int types) {
  levelmake::Level level;
  for (int i = 0; i < instances; ++i) {
    levelmake::Instance instance;
    instance.Object = TypeName(i % types);
    instance.Number = i / types + 1;
    instance.Placement = std::array<float, 12>{float(i % 1000), 0, float(i / 1000), 0, 0, 0, 1, 1, 1, 0, 0, 0};
    for (auto& c : levelmake::InstanceChunks(instance)) level.Chunks.push_back(std::move(c));
  }
  return levelmake::WriteLevel(LevelFile(instances), level);
}

// One description member a type.
bool WritePackage(int types) {
  std::vector<levelmake::Member> members;
  for (int i = 0; i < types; ++i)
    members.push_back({TypeName(i) + ".TW", levelmake::DescriptionBytes({"NAME: " + TypeName(i), "SCALE: 2 2 2"})});
  return levelmake::WritePackage(PackageFile(types), members);
}

void FreeInstances() {
  while (Terrain_Globals.Entities) OM_DeleteEntity(0, &Terrain_Globals.Entities);
  Terrain_Globals.LoaderInstance = nullptr;
}

void FreeTypes() {
  FreeInstances();
  while (Terrain_Globals.Objects) OM_DeleteObject(0, &Terrain_Globals.Objects);
  Terrain_Globals.CurrentObject = nullptr;
}

// Counts what a load made, so that neither side's work can be left out.
int CountInstances() {
  int n = 0;
  for (const OM_Entity* e = Terrain_Globals.Entities; e; e = e->Next) ++n;
  return n;
}
int CountTypes() {
  int n = 0;
  for (const OM_Object* o = Terrain_Globals.Objects; o; o = o->Next) ++n;
  return n;
}

struct Bench {
  fs::path folder;
  bool written = false;

  Bench() {
    folder = fs::temp_directory_path() / "kx_bench_world_lists";
    fs::create_directories(folder);
    fs::current_path(folder);
    // The allocator's window open, so the lists freed between rounds go back.
    KX_InitMemoryTracking();
    KX_InitializeMath();
    KXLIB_Initialize();
    Terrain_Globals.Objects = nullptr;
    Terrain_Globals.Entities = nullptr;
    written = WriteLevel(kInstances, kTypes) && WriteLevel(kInstances / kTenth, kTypes / kTenth) &&
              WritePackage(kTypes) && WritePackage(kTypes / kTenth);
    if (!written) std::fprintf(stderr, "the benchmark's level files could not be written\n");
  }
  ~Bench() {
    FreeTypes();
    KX_EndMemoryTracking();
    std::error_code ignored;
    fs::current_path(folder.parent_path(), ignored);
    fs::remove_all(folder, ignored);
  }
};

Bench& TheBench() {
  static Bench bench;
  return bench;
}

// The instances of the level read and their types found among the types
// that the package of that many descriptions gave.
void LoadInstances(int instances) {
  TW_LoadLevelInfo(LevelFile(instances).c_str());
  TW_LoadObjects();
}

void BM_LoadInstances(benchmark::State& state) {
  if (!TheBench().written) return state.SkipWithError("no level files");
  int ours = 0, peer = 0;
  const auto typesFor = [](int types) {
    return [types] {
      FreeTypes();
      TW_LoadPackage(PackageFile(types).c_str());
    };
  };
  paired::RunPreparedRounds(
      state, "100,000 instances (among 20,000 types), time per instance over 10,000 (among 2,000)",
      paired::Direction::OursOverPeer, paired::Units{kInstances, kInstances / kTenth}, typesFor(kTypes),
      [&] {
        LoadInstances(kInstances);
        ours = CountInstances();
      },
      FreeInstances, typesFor(kTypes / kTenth),
      [&] {
        LoadInstances(kInstances / kTenth);
        peer = CountInstances();
      },
      FreeInstances);
  state.counters["instances ours"] = ours;
  state.counters["instances peer"] = peer;
}
BENCHMARK(BM_LoadInstances)->Iterations(kxbench::Rounds(11))->Unit(benchmark::kMillisecond);

void BM_LoadTypes(benchmark::State& state) {
  if (!TheBench().written) return state.SkipWithError("no level files");
  int ours = 0, peer = 0;
  paired::RunPreparedRounds(
      state, "20,000 object descriptions, time per type over 2,000", paired::Direction::OursOverPeer,
      paired::Units{kTypes, kTypes / kTenth}, FreeTypes,
      [&] {
        TW_LoadPackage(PackageFile(kTypes).c_str());
        ours = CountTypes();
      },
      [] {}, FreeTypes,
      [&] {
        TW_LoadPackage(PackageFile(kTypes / kTenth).c_str());
        peer = CountTypes();
      },
      [] {});
  state.counters["types ours"] = ours;
  state.counters["types peer"] = peer;
}
BENCHMARK(BM_LoadTypes)->Iterations(kxbench::Rounds(11))->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return paired::Main(argc, argv); }
