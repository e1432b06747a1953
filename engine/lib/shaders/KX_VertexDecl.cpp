// Stream declaration lines to Direct3D 8 declaration tokens, shared by plain
// and Cg vertex shaders (the Cg form names each register).
#include <d3d8.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "KX_ShaderInternal.h"
#include "KX_VertexShader.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// Reads the next blank-separated word of [p, end), moving p past it.
std::string NextWord(const char*& p, const char* end) {
  while (p < end && IsBlank(*p)) ++p;
  std::string w;
  while (p < end && !IsBlank(*p)) w += *p++;
  return w;
}

std::string Upper(std::string w) {
  for (char& c : w) c = char(std::toupper((unsigned char)c));
  return w;
}

// Decimal, 0x hexadecimal or 0 octal, as strtol with base 0 reads them.
DWORD Number(const std::string& w) { return DWORD(std::strtoul(w.c_str(), nullptr, 0)); }

struct TypeWord {
  const char* Word;
  DWORD Type;
  int32_t Elements;
};
constexpr TypeWord kTypes[] = {
    {"FLOAT1", D3DVSDT_FLOAT1, 1}, {"FLOAT2", D3DVSDT_FLOAT2, 2},     {"FLOAT3", D3DVSDT_FLOAT3, 3},
    {"FLOAT4", D3DVSDT_FLOAT4, 4}, {"D3DCOLOR", D3DVSDT_D3DCOLOR, 1}, {"UBYTE4", D3DVSDT_UBYTE4, 4},
};

}  // namespace

int32_t KX_ParseDeclLines(const char* text, DWORD* tokens, const KX_DeclRegisterSink& onRegister) {
  int32_t count = 0;
  if (!text || !tokens) return 0;
  DWORD stream = 0;
  for (const char* line = text; *line;) {
    const char* end = std::strchr(line, '\n');
    if (!end) end = line + std::strlen(line);
    const char* p = line;
    const std::string word = Upper(NextWord(p, end));
    bool have = false;
    DWORD token = 0;
    if (word == "STREAM") {
      stream = Number(NextWord(p, end));
      token = D3DVSD_STREAM(stream), have = true;
    } else if (word == "SKIP") {
      token = D3DVSD_SKIP(Number(NextWord(p, end))), have = true;
    } else if (word == "TESSUV") {
      token = D3DVSD_TESSUV(Number(NextWord(p, end))), have = true;
    } else if (word == "TESSNORMAL") {
      const DWORD a = Number(NextWord(p, end));
      token = D3DVSD_TESSNORMAL(a, Number(NextWord(p, end))), have = true;
    } else if (word == "STREAMTESS") {
      token = D3DVSD_STREAM_TESS(), have = true;
    } else if (word == "END") {
      token = D3DVSD_END(), have = true;
    } else if (word == "REG") {
      const DWORD reg = Number(NextWord(p, end));
      const std::string type = Upper(NextWord(p, end));
      for (const TypeWord& t : kTypes)
        if (type == t.Word) {
          token = D3DVSD_REG(reg, t.Type), have = true;
          if (onRegister) onRegister(t.Elements, NextWord(p, end), int32_t(stream));
        }
    }
    // The callers' buffers hold 512 tokens; further lines are dropped.
    if (have && count < KX_DECL_TOKENS) tokens[count++] = token;
    line = *end ? end + 1 : end;
  }
  return count;
}

void KX_ParseVertexDecl(const char* text, DWORD* tokens) { KX_ParseDeclLines(text, tokens, nullptr); }
