// The shader table: adding and releasing entries, and finding one by name
// through an index kept beside the table.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>

#include <d3d8.h>

#include "KXBSP_Internal.h"
#include "KX_Memory.h"

namespace {

// The first entry of each name, and the lowest entry that may be free. The
// table is an exported record, so the index is only trusted while the count
// is what it was when the index was last brought up to date, and every hit
// is checked against the table.
// Names are looked up as views, without making a string for each look-up.
struct NameHash {
  using is_transparent = void;
  size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
};

struct ShaderIndex {
  std::unordered_map<std::string, int32_t, NameHash, std::equal_to<>> firstByName;
  int32_t indexedCount = 0;
  int32_t freeHint = 0;  // no free entry lies below it
};

ShaderIndex& Index() {
  static ShaderIndex index;
  return index;
}

void Rebuild() {
  ShaderIndex& x = Index();
  const KXBSP_GlobalsRecord& b = KXBSP_Globals;
  x.firstByName.clear();
  x.freeHint = 0;
  const int32_t count = std::min(std::max(b.NumShaders, 0), KXBSP_MAX_SHADERS);
  for (int32_t i = 0; i < count; ++i)
    if (b.Shaders[i].Name) x.firstByName.emplace(b.Shaders[i].Name, i);
  x.indexedCount = b.NumShaders;
}

void Refresh() {
  if (Index().indexedCount != KXBSP_Globals.NumShaders) Rebuild();
}

char* CopyText(std::string_view text) {
  auto* copy = (char*)KX_malloc((uint32_t)text.size() + 1);
  if (copy) std::memcpy(copy, text.data(), text.size());
  return copy;
}

}  // namespace

int32_t KXBSP_FirstShaderNamed(std::string_view name) {
  Refresh();
  for (int attempt = 0; attempt < 2; ++attempt) {
    const auto found = Index().firstByName.find(name);
    if (found == Index().firstByName.end()) return -1;
    const int32_t i = found->second;
    const char* held = i < KXBSP_Globals.NumShaders ? KXBSP_Globals.Shaders[i].Name : nullptr;
    if (held && name == held) return i;
    Rebuild();  // the table was changed behind the index
  }
  return -1;
}

int32_t KXBSP_FirstFreeShader(void) {
  Refresh();
  ShaderIndex& x = Index();
  for (int32_t i = x.freeHint; i < KXBSP_MAX_SHADERS; ++i) {
    if (!KXBSP_Globals.Shaders[i].Name) {
      x.freeHint = i;
      return i;
    }
  }
  x.freeHint = KXBSP_MAX_SHADERS;
  return -1;
}

bool KXBSP_SetShaderEntry(int32_t index, std::string_view name, std::string_view scriptFile,
                          KXBSP_ShaderRecord* record) {
  if (index < 0 || index >= KXBSP_MAX_SHADERS) return false;
  Refresh();
  char* nameCopy = CopyText(name);
  char* fileCopy = CopyText(scriptFile);
  if (!nameCopy || !fileCopy) {
    if (nameCopy) KX_free(nameCopy);
    if (fileCopy) KX_free(fileCopy);
    return false;
  }
  KXBSP_GlobalsRecord& b = KXBSP_Globals;
  KXBSP_Shader& s = b.Shaders[index];
  s.Name = nameCopy;
  s.ScriptFile = fileCopy;
  s.Record = record;
  s.Loaded = 0;
  if (b.NumShaders < index + 1) b.NumShaders = index + 1;
  ShaderIndex& x = Index();
  const auto found = x.firstByName.find(name);
  if (found == x.firstByName.end())
    x.firstByName.emplace(name, index);
  else if (found->second > index)
    found->second = index;
  x.indexedCount = b.NumShaders;
  return true;
}

void KXBSP_ReleaseShaders(void) {
  KXBSP_GlobalsRecord& b = KXBSP_Globals;
  const int32_t count = std::min(b.NumShaders, KXBSP_MAX_SHADERS);
  for (int32_t i = 0; i < count; ++i) {
    KXBSP_Shader& s = b.Shaders[i];
    if (s.Name) KX_free(s.Name);
    if (s.ScriptFile) KX_free(s.ScriptFile);
    if (s.Record) KX_free(s.Record);
    s.Name = s.ScriptFile = nullptr;
    s.Record = nullptr;
    s.Loaded = 0;
  }
  b.NumShaders = 0;
  KXBSP_ForgetShaderIndex();
}

void KXBSP_ForgetShaderIndex(void) {
  ShaderIndex& x = Index();
  x.firstByName.clear();
  x.indexedCount = 0;
  x.freeHint = 0;
}

KXBSP_ShaderRecord* KXBSP_NewShaderRecord(void) {
  auto* record = (KXBSP_ShaderRecord*)KX_malloc(sizeof(KXBSP_ShaderRecord));
  if (!record) return nullptr;
  for (KXBSP_Stage& s : record->Stages) {
    s.SourceBlend = D3DBLEND_ONE;
    s.DestBlend = D3DBLEND_ZERO;
    s.DepthWrite = 1;
    s.DepthFunc = D3DCMP_LESSEQUAL;
  }
  return record;
}
