// Writing and reading a text archive the size of a large saved game: some
// thousand game objects, each a section of stats, flags, a position and an
// inventory. Reported in bytes per second.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "IOArchive.h"

namespace {

std::string BenchPath() {
  return (std::filesystem::temp_directory_path() / ("kx_bench_archive_" + std::to_string(::getpid()) + ".gam"))
      .string();
}

void FillSavedGame(Section& root, int objects) {
  for (int i = 0; i < objects; ++i) {
    Section* item = root.AddSection("Item" + std::to_string(i));
    item->AddString("Name", "Creature_" + std::to_string(i));
    item->AddString("PatternName", "GoblinWarrior");
    item->AddInt("ItemClass", 4);
    item->AddInt("Enabled", 1);
    item->AddDouble("PosX", i * 1.25);
    item->AddDouble("PosY", 12.5);
    item->AddDouble("PosZ", -i * 0.75);
    item->AddDouble("Heading", 270.0);
    Section* stats = item->AddSection("Stats");
    for (const char* stat : {"HITPOINTS", "MANA", "OXYGEN"}) {
      Section* s = stats->AddSection(stat);
      s->AddInt("BaseValue", 100);
      s->AddInt("CurValue", 42);
    }
    Section* inventory = item->AddSection("Inventory");
    for (int k = 0; k < 4; ++k) {
      Section* slot = inventory->AddSection(std::to_string(k));
      slot->AddString("Name", "Potion of healing");
      slot->AddInt("Column", k);
      slot->AddInt("Row", 0);
    }
  }
}

void BM_WriteTextArchive(benchmark::State& state) {
  const std::string path = BenchPath();
  std::unique_ptr<TextFileIOArchive> archive(CreateTextFileIOArchive(path));
  FillSavedGame(*archive->root, static_cast<int>(state.range(0)));
  for (auto _ : state) archive->Write();
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(std::filesystem::file_size(path)));
  std::filesystem::remove(path);
}

void BM_ReadTextArchive(benchmark::State& state) {
  const std::string path = BenchPath();
  {
    std::unique_ptr<TextFileIOArchive> archive(CreateTextFileIOArchive(path));
    FillSavedGame(*archive->root, static_cast<int>(state.range(0)));
    archive->Write();
  }
  for (auto _ : state) {
    std::unique_ptr<TextFileIOArchive> archive(CreateTextFileIOArchive(path));
    archive->Read();
    benchmark::DoNotOptimize(archive->root.get());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(std::filesystem::file_size(path)));
  std::filesystem::remove(path);
}

}  // namespace

// 3000 objects make a file of about 4 MB.
BENCHMARK(BM_WriteTextArchive)->Arg(3000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadTextArchive)->Arg(3000)->Unit(benchmark::kMillisecond);
