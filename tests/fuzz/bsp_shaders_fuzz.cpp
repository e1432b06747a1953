// Parsed shader files: read into the shader table, every entry's record
// and names read back, written again, and the table released.
#include <cstring>

#include "KXBSP_Internal.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kxfuzz::StartEngineOnce();
  KXBSP_InitEngine(16, 0);  // a small visible-face list: the input is the table's
  const std::string file = kxfuzz::InputFile(data, size, "SHADERS.DAT");
  KXBSP_ReadShaders(file.c_str());
  uint32_t sum = 0;
  const KXBSP_GlobalsRecord& b = KXBSP_Globals;
  for (int32_t i = 0; i < b.NumShaders; ++i) {
    const KXBSP_Shader& s = b.Shaders[i];
    if (!s.Name) continue;
    sum += kxfuzz::Touch(s.Name, std::strlen(s.Name)) + kxfuzz::Touch(s.ScriptFile, std::strlen(s.ScriptFile));
    const KXBSP_ShaderRecord& r = *s.Record;
    for (int32_t st = 0; st < r.NumStages; ++st)
      for (int32_t f = 0; f < r.Stages[st].NumFrames; ++f)
        sum += kxfuzz::Touch(r.Stages[st].FrameNames[f], std::strlen(r.Stages[st].FrameNames[f]));
    KXBSP_Globals.Shaders[i].Loaded = 1;
  }
  volatile uint32_t sink = sum;
  (void)sink;
  KXBSP_WriteShaders("out.dat");
  KXBSP_CloseEngine();
  return 0;
}
