/*
 * Writes an item pattern library as a text archive: it marks the root with its format, lets the
 * caller's callback fill the pattern list and only then writes, so an Exception thrown while
 * filling skips the write.
 */
#include "DemoItems.h"

#include <cstdio>

#include "Exception.h"
#include "IOArchive.h"

namespace demodata {

namespace fs = std::filesystem;

bool WritePatternLibrary(const fs::path& folder, const char* file, const std::function<void(Section& list)>& fill) {
  const fs::path path = folder / "Data" / "Logic" / file;
  std::error_code ignored;
  fs::create_directories(path.parent_path(), ignored);
  try {
    TextFileIOArchive archive(path.string());
    Section& root = *archive.root;
    root.AddString("Format", "ITEMS_P");
    fill(*root.AddSection("ItemsPatterns"));
    archive.Write();
  } catch (const Exception& e) {
    std::fprintf(stderr, "demodata: %s: %s\n", path.c_str(), e.message.c_str());
    return false;
  }
  return true;
}

}  // namespace demodata
