// BSP map files converted into a package on a windowless device: a map
// that converts is read back whole (the level check has passed, so every
// index lands inside its array) and freed; a broken one must fail cleanly.
#include <filesystem>

#include "KXBSP_Internal.h"
#include "KX_Globals.h"
#include "KX_Init.h"
#include "KX_Material.h"
#include "KX_Texture.h"
#include "fuzz_input.h"

namespace {

volatile uint32_t g_sink;

template <class T>
uint32_t TouchArray(const T* array, uint32_t count) {
  return count ? kxfuzz::Touch(array, size_t(count) * sizeof(T)) : 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kxfuzz::StartEngineOnce();
  kxfuzz::OpenDeviceOnce();
  const std::string map = kxfuzz::InputFile(data, size, "in.bsp");
  static bool started = false;
  if (!started) {
    started = true;
    // The temporary folder is the data root and the start folder.
    KX_InitPath(nullptr);
    KX_AllocMaterials(64);
    KX_AllocTextures(64);
  }
  KXBSP_Level* level = KXBSP_Convert(map.c_str(), "out.pbs", "fz");
  if (level) {
    g_sink = TouchArray(level->Faces, level->NumFaces) + TouchArray(level->FaceDraws, level->NumFaces) +
             TouchArray(level->LightmapPixels, level->NumLightmaps * 128 * 128 * 3) +
             TouchArray(level->Visibility, level->NumVisibilityUnits * KXBSP_VISIBILITY_UNIT);
    KXBSP_Free(level);
  }
  std::error_code ignored;
  std::filesystem::remove("out.pbs", ignored);
  return 0;
}
