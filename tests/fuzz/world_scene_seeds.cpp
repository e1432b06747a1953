// Seeds for the cut-scene target: the demo's scenes (the demo tool's writer),
// in the text and the packed form, and a closed track with holds.
#include <memory>
#include <string>

#include "../../tools/demodata/DemoStory.h"
#include "fuzz_input.h"

namespace {

void Save(const std::string& name, const demodata::SceneDesc& scene) {
  for (bool packed : {false, true}) {
    std::unique_ptr<FileIOArchive> archive(packed ? CreateFileIOArchive(name + ".bin")
                                                  : CreateTextFileIOArchive(name + ".txt"));
    demodata::FillScene(*archive->root, scene);
    archive->Write();
  }
}

}  // namespace

void KxFuzzMakeSeeds() {
  const std::vector<demodata::SceneDesc> scenes = demodata::DemoScenes();
  for (const demodata::SceneDesc& scene : scenes) Save(scene.name, scene);
  demodata::SceneDesc closed;
  closed.name = "Intro";
  closed.camera = {{0, 1, 2, 0.1, 0.05}, {3, 4, 5, 0.1, 0}, {6, 7, 8, 0.1, 0.02}};
  closed.target = {{0, 0, 0, 0.1, 0}, {1, 0, 0, 0.1, 0}};
  Save("closed", closed);
}
