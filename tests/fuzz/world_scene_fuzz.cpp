// A cut-scene file (both archive forms) loaded into the cut-scene player and
// played for a bounded number of frames with a scene camera of its own.
#include <string>
#include <vector>

#include "CutSceneMgr.h"
#include "KX_Camera.h"
#include "KX_Math.h"
#include "TW_Engine.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kxfuzz::StartEngineOnce();
  KX_InitializeMath();
  const std::string file = kxfuzz::InputFile(data, size, "scene.csf");
  for (bool packed : {false, true}) {
    KX_Camera* camera = KX_AllocCamera();
    KX_InitializeCamera(camera);
    KX_SetCameraMode(camera, KX_CAMERA_TARGET);
    CutSceneMgr scenes;
    scenes.Init(camera, nullptr);
    scenes.LoadScenes({file}, packed);
    KX_Camera world{};
    EngineCamera = &world;
    // The one scene is found under its own name, which the seeds hold.
    for (const char* name : {"", "Intro", "MeadowFlyover", "HeroWalk"}) {
      if (!scenes.Play(name, true)) continue;
      for (int frame = 0; frame < 500 && scenes.IsRunning(); ++frame) scenes.Update(5.0f);
      scenes.Stop();
      if (EngineCamera != &world) std::abort();
    }
    EngineCamera = nullptr;
    KX_SetActiveCamera(nullptr);
  }
  return 0;
}
