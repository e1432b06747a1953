#include "DemoStory.h"

namespace demodata {

namespace fs = std::filesystem;

bool WriteStoryData(const fs::path& folder) {
  bool ok = WriteStory(folder / "Data" / "Dialogs" / "story.ddf", DemoStory());
  ok = WriteStory(folder / "Data" / "Dialogs" / "meadow.ddf", DemoLevelDialogs()) && ok;
  for (const SceneDesc& scene : DemoScenes())
    ok = WriteScene(folder / "Data" / "Scenes" / (scene.name + ".csf"), scene) && ok;
  return ok;
}

}  // namespace demodata
