// Seeds for the story file target: the demo's story files (the demo tool's
// writer) in the text and the packed form.
#include <memory>
#include <string>
#include <vector>

#include "../../tools/demodata/DemoStory.h"
#include "fuzz_input.h"

namespace {

void Save(const std::string& name, const std::vector<demodata::DialogDesc>& dialogs) {
  for (bool packed : {false, true}) {
    std::unique_ptr<FileIOArchive> archive(packed ? CreateFileIOArchive(name + ".bin")
                                                  : CreateTextFileIOArchive(name + ".txt"));
    demodata::FillStory(*archive->root, dialogs);
    archive->Write();
  }
}

}  // namespace

void KxFuzzMakeSeeds() {
  Save("story", demodata::DemoStory());
  Save("level", demodata::DemoLevelDialogs());
}
