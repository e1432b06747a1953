// Reading shader script files: whole for each parse, or once for a whole
// conversion while one keeps them, split into lines with where each
// definition begins.
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <direct.h>

#include "KXBSP_Internal.h"
#include "KX_InitInternal.h"
#include "KX_Log.h"

namespace {

// The scripts kept on this thread, by folder and file name; null when none
// are kept.
using Scripts = std::map<std::pair<std::string, std::string>, std::unique_ptr<KXBSP_Script>>;
thread_local Scripts* g_scripts = nullptr;

}  // namespace

bool KXBSP_ReadScript(const char* fileName, std::vector<uint8_t>& out) {
  FILE* file = fileName ? kxp::fopen(fileName, "rb") : nullptr;
  if (!file) return false;
  out.clear();
  uint8_t chunk[65536];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) out.insert(out.end(), chunk, chunk + got);
  const bool ok = !std::ferror(file);
  std::fclose(file);
  return ok;
}

KXBSP_KeptScripts::KXBSP_KeptScripts() {
  if (g_scripts) return;
  g_scripts = new Scripts;
  owner_ = true;
}

KXBSP_KeptScripts::~KXBSP_KeptScripts() {
  if (!owner_) return;
  delete g_scripts;
  g_scripts = nullptr;
}

const KXBSP_Script* KXBSP_KeptScript(const char* fileName) {
  if (!g_scripts || !fileName) return nullptr;
  const std::string folder = KX_GetCurrentFolder();
  if (folder.empty()) return nullptr;
  std::unique_ptr<KXBSP_Script>& script = (*g_scripts)[{folder, fileName}];
  if (!script) {
    script = std::make_unique<KXBSP_Script>();
    std::vector<uint8_t> text;
    script->Read = KXBSP_ReadScript(fileName, text);
    if (script->Read) {
      script->Lines = KXBSP_ScriptLines(text.data(), text.size());
      script->Definitions = KXBSP_FindDefinitions(script->Lines);
    }
  }
  return script.get();
}
