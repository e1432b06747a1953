// Shader scripts: split into lines, registered into the shader table, and
// the first definitions parsed into records; the table is released after.
#include <algorithm>

#include "KXBSP_Internal.h"
#include "KX_Memory.h"
#include "fuzz_input.h"

namespace {

// Parsing is once per shader over the whole script: a few are enough to
// reach every keyword.
constexpr int32_t kParsed = 8;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kxfuzz::StartEngineOnce();
  KXBSP_InitEngine(16, 0);
  const std::vector<std::string> lines = KXBSP_ScriptLines(data, size);
  KXBSP_RegisterScript(lines, "in.shader");
  const int32_t parsed = std::min(KXBSP_Globals.NumShaders, kParsed);
  for (int32_t i = 0; i < parsed; ++i) {
    KXBSP_ShaderRecord* record = KXBSP_NewShaderRecord();
    KXBSP_ParseScript(lines, KXBSP_Globals.Shaders[i].Name, record);
    volatile uint32_t sink = kxfuzz::Touch(record, sizeof *record);
    (void)sink;
    KX_free(record);
  }
  KXBSP_CloseEngine();
  return 0;
}
