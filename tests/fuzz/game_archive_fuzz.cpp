// Archive files in both forms: the tree read and walked whole, written and
// read back (the packed form must give the same tree), and the same file
// loaded as a level list, as the heroes list and as a pattern library, with
// every item made.
#include <list>
#include <memory>
#include <string>

#include "Backend.h"
#include "BackendItem.h"
#include "Exception.h"
#include "HeroesManager.h"
#include "IOArchive.h"
#include "LevelInfo.h"
#include "fuzz_input.h"

namespace {

volatile size_t g_names;

// The whole tree as text, which reads every key and value.
std::string Walk(const Section& section) {
  std::string out;
  for (const auto& [key, value] : section.Values()) {
    out += key + "=";
    switch (value.type) {
      case Section::TypeString: out += "s" + *value.AsString(); break;
      case Section::TypeInt: out += "i" + std::to_string(*value.AsInt()); break;
      case Section::TypeDouble: out += "d" + std::to_string(*value.AsDouble()); break;
      case Section::TypeSection: out += "{" + Walk(*value.AsSection()) + "}"; break;
    }
    out += ";";
  }
  return out;
}

std::unique_ptr<FileIOArchive> Open(const std::string& path, bool packed) {
  return std::unique_ptr<FileIOArchive>(packed ? CreateFileIOArchive(path) : CreateTextFileIOArchive(path));
}

void RoundTrip(const std::string& file, bool packed) {
  std::string tree;
  try {
    auto archive = Open(file, packed);
    archive->Read();
    tree = Walk(*archive->root);
    archive->fileName = "copy";
    archive->Write();
  } catch (const Exception&) {
    return;
  }
  auto copy = Open("copy", packed);
  copy->Read();  // what we wrote must read back
  if (packed && Walk(*copy->root) != tree) std::abort();
}

void LoadAsGameData(const std::string& file, bool packed) {
  gb::Backend backend;
  try {
    backend.LoadLevels(file, packed);
  } catch (const Exception&) {
  }
  size_t levelText = 0;
  for (int32_t i = 0; i < backend.Levels.GetLevelCount(); ++i) {
    const gb::LevelInfo* level = backend.Levels.GetLevel(i);
    levelText += level->TwlFileName.size() + level->LevelName.size() + level->Soundtracks.size();
  }
  g_names = levelText;
  HeroesManager heroes;
  try {
    heroes.Load(file, packed);
    std::list<std::string> enabled;
    heroes.DisableAllHeroes();
    heroes.GetEnabledHeroes(enabled);
    if (!enabled.empty()) std::abort();
  } catch (const Exception&) {
  }
  try {
    backend.LoadPatterns(file, packed);
  } catch (const Exception&) {
    return;
  }
  std::list<std::string> names;
  backend.Patterns.GetItemPatternNames(names);
  for (const std::string& name : names) {
    try {
      delete backend.Patterns.CreateItem(name);
    } catch (const Exception&) {
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string file = kxfuzz::InputFile(data, size, "in.arc");
  for (bool packed : {false, true}) {
    RoundTrip(file, packed);
    LoadAsGameData(file, packed);
  }
  return 0;
}
