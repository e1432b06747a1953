// Reading a text archive the size of a large saved game (some thousand game
// objects, each a section of stats, flags, a position and an inventory;
// about 6 MB), against pugixml in the same run: the text form is tagged like
// XML, so pugixml reads the very same file. Parsing alone is our parser
// against pugixml's parse into its DOM; reading into the tree is ours against
// pugixml's parse followed by building the same Section tree from its DOM.
// Ratios are our time over the peer's (1.0 = as fast). The packed form of the
// same tree is read too, and its time compared with the text form's.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include <pugixml.hpp>

#include "IOArchive.h"
#include "Parser.h"
#include "ratio_reporter.h"

namespace {

constexpr int kObjects = 4500;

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

// The saved game in both forms, written by our own writers into a temporary
// folder.
struct Files {
  std::filesystem::path dir;
  std::string text, packed;
  int64_t textBytes = 0, packedBytes = 0;

  Files() {
    dir = std::filesystem::temp_directory_path() / ("kx_text_archive_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    text = (dir / "save.gam").string();
    packed = (dir / "save.bin").string();
    std::unique_ptr<TextFileIOArchive> t(CreateTextFileIOArchive(text));
    FillSavedGame(*t->root, kObjects);
    t->Write();
    std::unique_ptr<FileIOArchive> p(CreateFileIOArchive(packed));
    FillSavedGame(*p->root, kObjects);
    p->Write();
    textBytes = (int64_t)std::filesystem::file_size(text);
    packedBytes = (int64_t)std::filesystem::file_size(packed);
  }
  ~Files() { std::filesystem::remove_all(dir); }
};

Files& Get() {
  static Files files;
  return files;
}

// --- parsing alone ------------------------------------------------------------

void BM_ParsePeer(benchmark::State& state) {
  for (auto _ : state) {
    pugi::xml_document doc;
    if (!doc.load_file(Get().text.c_str())) state.SkipWithError("pugixml failed");
    benchmark::DoNotOptimize(doc.first_child());
  }
  state.SetBytesProcessed(state.iterations() * Get().textBytes);
}

void BM_ParseOurs(benchmark::State& state) {
  for (auto _ : state) {
    std::FILE* f = std::fopen(Get().text.c_str(), "rb");
    Parser parser;
    if (parser.Parse(f) != 0) state.SkipWithError("parse failed");
    benchmark::DoNotOptimize(parser.HasElement());
    std::fclose(f);
  }
  state.SetBytesProcessed(state.iterations() * Get().textBytes);
}

// --- reading into the tree ----------------------------------------------------

// The same values as the archive reader makes: an integer held to 32 bits,
// a double by strtod.
int32_t PeerInt(const char* text) {
  const long long v = std::strtoll(text, nullptr, 10);
  return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : (int32_t)v;
}

void BuildFromDom(pugi::xml_node node, Section& section) {
  for (pugi::xml_node child : node.children()) {
    const char* tag = child.name();
    const char* key = child.attribute("name").value();
    if (std::strcmp(tag, "SECTION") == 0) {
      BuildFromDom(child, *section.AddSection(key));
    } else if (std::strcmp(tag, "INT") == 0) {
      section.AddInt(key, PeerInt(child.attribute("value").value()));
    } else if (std::strcmp(tag, "DOUBLE") == 0) {
      section.AddDouble(key, std::strtod(child.attribute("value").value(), nullptr));
    } else if (std::strcmp(tag, "STR") == 0) {
      section.AddString(key, child.attribute("value").value());
    }
  }
}

void BM_ReadTreePeer(benchmark::State& state) {
  for (auto _ : state) {
    pugi::xml_document doc;
    doc.load_file(Get().text.c_str());
    Section root;
    BuildFromDom(doc.first_child(), root);
    benchmark::DoNotOptimize(root.Values().size());
  }
  state.SetBytesProcessed(state.iterations() * Get().textBytes);
}

void BM_ReadTreeOurs(benchmark::State& state) {
  for (auto _ : state) {
    std::unique_ptr<TextFileIOArchive> archive(CreateTextFileIOArchive(Get().text));
    archive->Read();
    benchmark::DoNotOptimize(archive->root->Values().size());
  }
  state.SetBytesProcessed(state.iterations() * Get().textBytes);
}

void BM_ReadTreePacked(benchmark::State& state) {
  for (auto _ : state) {
    std::unique_ptr<FileIOArchive> archive(CreateFileIOArchive(Get().packed));
    archive->Read();
    benchmark::DoNotOptimize(archive->root->Values().size());
  }
  state.SetBytesProcessed(state.iterations() * Get().packedBytes);
}

BENCHMARK(BM_ParsePeer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadTreePeer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadTreeOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadTreePacked)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  CpuRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto& t = reporter.cpuTimes;
  const double mb = (double)Get().textBytes / 1e6;
  if (t["BM_ParseOurs"] > 0) std::printf("parse alone, ours: %.0f MB/s (CPU time)\n", mb / (t["BM_ParseOurs"] / 1e3));
  if (t["BM_ParseOurs"] > 0 && t["BM_ParsePeer"] > 0)
    std::printf("ratio ours / peer, parse alone (CPU time): %.2f\n", t["BM_ParseOurs"] / t["BM_ParsePeer"]);
  if (t["BM_ReadTreeOurs"] > 0 && t["BM_ReadTreePeer"] > 0)
    std::printf("ratio ours / peer, read into the tree (CPU time): %.2f\n", t["BM_ReadTreeOurs"] / t["BM_ReadTreePeer"]);
  if (t["BM_ReadTreePacked"] > 0 && t["BM_ReadTreeOurs"] > 0)
    std::printf("ratio packed / text form, read into the tree (CPU time): %.2f\n",
                t["BM_ReadTreePacked"] / t["BM_ReadTreeOurs"]);
  benchmark::Shutdown();
  return 0;
}
