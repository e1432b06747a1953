// Finding a level's shaders by name, and loading their stage textures on
// first use: from "leveltex" when a level loads, from the source tree (and
// copied into "leveltex") when a level is converted.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include <direct.h>
#include <windows.h>

#include "KXBSP_Internal.h"
#include "KX_Globals.h"
#include "KX_Init.h"
#include "KX_LogInternal.h"
#include "KX_Texture.h"
#include "KX_TextureFormats.h"

namespace {

constexpr char kScriptsFolder[] = "scripts";

// The picture of one frame: found in the folder the caller is in, loaded,
// and at conversion copied into "leveltex" under the start folder. 0 when
// none is found or it does not load.
int32_t LoadFrame(const char* frameName, const char* fileName, bool fromSourceTree) {
  char found[KXBSP_PATH_SIZE];
  if (!KXBSP_FindImageFile(fileName, found)) return 0;
  int32_t texture = KX_LoadTexture(found);
  if (texture < 0) {
    texture = 0;
    if (fromSourceTree) KX_LOG("Invalid file format found: %s", frameName);
  }
  if (fromSourceTree) KXBSP_CopyToLevelTextures(found);
  return texture;
}

}  // namespace

void KXBSP_LoadStageTextures(int32_t index, bool fromSourceTree) {
  KXBSP_Shader& shader = KXBSP_Globals.Shaders[index];
  KXBSP_ShaderRecord* record = shader.Record;
  if (!record) return;
  const int32_t stages = std::min(std::max(record->NumStages, 0), KXBSP_MAX_STAGES);
  for (int32_t s = 0; s < stages; ++s) {
    KXBSP_Stage& stage = record->Stages[s];
    const int32_t frames = std::min(std::max(stage.NumFrames, 0), KXBSP_MAX_FRAMES);
    for (int32_t f = 0; f < frames; ++f) {
      KX_SetTextureStage(0);
      KX_SetTextureFormat(KX_Globals.FormatRGBA8888 >= 0 ? KX_BASE_RGBA8888 : KX_BASE_RGBA4444);
      KX_SetTextureMulti(1);
      KX_Settings.MipMapLevels = -1;
      char* name = stage.FrameNames[f];
      name[KXBSP_FRAME_NAME_SIZE - 1] = 0;
      const char* slash = std::strrchr(name, '/');
      const char* fileName = slash ? slash + 1 : name;
      KX_GoStartPath();
      bool there;
      if (fromSourceTree) {
        // The frame's own folder; a frame without one is looked for in the start folder.
        there = !slash || _chdir(std::string(name, (size_t)(slash - name)).c_str()) == 0;
      } else {
        there = _chdir(KXBSP_LEVEL_TEXTURES) == 0;
      }
      stage.FrameTextures[f] = there ? LoadFrame(name, fileName, fromSourceTree) : 0;
      KX_GoStartPath();
    }
  }
}

int32_t KXBSP_FindShader(const char* name) {
  if (!name) return KXBSP_SHADER_NOT_FOUND;
  KXBSP_StartEngineOnce();
  const int32_t index = KXBSP_FirstShaderNamed(name);
  if (index < 0) return KXBSP_SHADER_NOT_FOUND;
  KXBSP_Shader& shader = KXBSP_Globals.Shaders[index];
  // A shader that was never parsed has no stages to draw: no shader at all.
  if (!shader.Record) return KXBSP_SHADER_NOT_FOUND;
  if (!shader.Loaded) {
    KXBSP_LoadStageTextures(index, false);
    shader.Loaded = 1;
  }
  return index;
}

int32_t KXBSP_FindShaderForConversion(const char* name) {
  if (!name) return KXBSP_SHADER_NOT_FOUND;
  KXBSP_StartEngineOnce();
  const int32_t index = KXBSP_FirstShaderNamed(name);
  if (index < 0) return KXBSP_SHADER_NOT_FOUND;
  KXBSP_Shader& shader = KXBSP_Globals.Shaders[index];
  KX_GoStartPath();
  if (!shader.Loaded) {
    if (_chdir(kScriptsFolder) == 0) {
      KXBSP_ParseShader(index);
      _chdir("..");
    }
    KXBSP_LoadStageTextures(index, true);
    KX_GoStartPath();
  }
  return shader.Record ? index : KXBSP_SHADER_NOT_FOUND;
}
