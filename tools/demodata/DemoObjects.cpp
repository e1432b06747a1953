#include "DemoObjects.h"

#include <cstdio>
#include <string>

#include "DemoContent.h"
#include "Exception.h"
#include "IOArchive.h"

namespace demodata {

namespace fs = std::filesystem;

namespace {

constexpr int kClassAddon = 2;

}  // namespace

bool WriteObjectPatterns(const fs::path& folder) {
  const fs::path path = folder / "Data" / "Logic" / kObjectPatternFile;
  std::error_code ignored;
  fs::create_directories(path.parent_path(), ignored);
  try {
    TextFileIOArchive archive(path.string());
    Section& root = *archive.root;
    root.AddString("Format", "ITEMS_P");
    Section* list = root.AddSection("ItemsPatterns");
    for (const char* name : kThings) {
      Section* s = list->AddSection(name);
      s->AddInt("ItemClass", kClassAddon);
      s->AddSection("Components")->AddString("0", name);
      s->AddDouble("NotifyRange", -1.0);
      s->AddBool("Enabled", true);
      s->AddSection("Item")->AddString("TypeItemId", name);
    }
    archive.Write();
  } catch (const Exception& e) {
    std::fprintf(stderr, "demodata: %s: %s\n", path.c_str(), e.message.c_str());
    return false;
  }
  return true;
}

}  // namespace demodata
