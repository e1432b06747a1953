// Reading a text archive the size of a large saved game (some thousand game
// objects, each a section of stats, flags, a position and an inventory;
// about 6 MB), against pugixml in the same run: the text form is tagged like
// XML, so pugixml reads the very same file. Parsing alone is our parser
// against pugixml's parse into its DOM; reading into the tree is ours against
// pugixml's parse followed by building the same Section tree from its DOM.
// Ratios are our time over the peer's (1.0 = as fast), the two timed in
// alternating rounds. The packed form of the same tree is read too, and its
// time compared with the text form's.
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
#include "paired_rounds.h"
#include "short_round.h"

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

void ParsePeer(bool& ok) {
  pugi::xml_document doc;
  ok &= bool(doc.load_file(Get().text.c_str()));
  benchmark::DoNotOptimize(doc.first_child());
}

void ParseOurs(bool& ok) {
  std::FILE* f = std::fopen(Get().text.c_str(), "rb");
  Parser parser;
  ok &= parser.Parse(f) == 0;
  benchmark::DoNotOptimize(parser.HasElement());
  std::fclose(f);
}

void BM_Parse(benchmark::State& state) {
  bool ok = true;
  const paired::Rounds& rounds =
      paired::RunRounds(state, "parse alone against pugixml", paired::Direction::OursOverPeer,
                        [&] { ParseOurs(ok); }, [&] { ParsePeer(ok); });
  if (!ok) state.SkipWithError("a parse failed");
  const double cpu = rounds.OursCpu().median;
  if (cpu > 0) state.counters["ours MB/s (CPU)"] = double(Get().textBytes) / 1e6 / cpu;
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

void ReadTreePeer() {
  pugi::xml_document doc;
  doc.load_file(Get().text.c_str());
  Section root;
  BuildFromDom(doc.first_child(), root);
  benchmark::DoNotOptimize(root.Values().size());
}

void ReadTreeText() {
  std::unique_ptr<TextFileIOArchive> archive(CreateTextFileIOArchive(Get().text));
  archive->Read();
  benchmark::DoNotOptimize(archive->root->Values().size());
}

void ReadTreePacked() {
  std::unique_ptr<FileIOArchive> archive(CreateFileIOArchive(Get().packed));
  archive->Read();
  benchmark::DoNotOptimize(archive->root->Values().size());
}

void BM_ReadTree(benchmark::State& state) {
  paired::RunRounds(state, "read into the tree against pugixml and building the tree",
                    paired::Direction::OursOverPeer, ReadTreeText, ReadTreePeer);
  state.SetBytesProcessed(state.iterations() * Get().textBytes);
}

// The packed form against the text form, both ours: the "peer" here is the
// text form.
void BM_PackedAgainstText(benchmark::State& state) {
  paired::RunRounds(state, "packed form against the text form, read into the tree",
                    paired::Direction::OursOverPeer, ReadTreePacked, ReadTreeText);
  state.SetBytesProcessed(state.iterations() * Get().packedBytes);
}

BENCHMARK(BM_Parse)->Unit(benchmark::kMillisecond)->Iterations(kxbench::Rounds(41));
BENCHMARK(BM_ReadTree)->Unit(benchmark::kMillisecond)->Iterations(kxbench::Rounds(41));
BENCHMARK(BM_PackedAgainstText)->Unit(benchmark::kMillisecond)->Iterations(kxbench::Rounds(41));

}  // namespace

int main(int argc, char** argv) {
  // Saved games are read while the game's device exists. With the C
  // library's defaults the rounds measured mostly the parser's buffers
  // faulting in afresh (20-30 MB/s instead of 500), and how often depended
  // on where earlier work had left the heap's top.
  paired::KeepHeapAsTheDevice();
  Get();  // both forms are written before anything is timed
  return paired::Main(argc, argv);
}
