// Fuzz target for the Direct3D layer's shader token readers: the first byte
// picks the vertex translator, the pixel translator or the declaration
// reader; the rest are the token words.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "../../platform/src/d3d8/shader_internal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t which = data[0] % 3;
  std::vector<DWORD> tokens((size - 1) / 4);
  if (!tokens.empty()) std::memcpy(tokens.data(), data + 1, tokens.size() * 4);
  std::string out, error;
  if (which == 0) {
    kxp::d3d::TranslateVertexShader(tokens.data(), tokens.size(), &out, &error);
  } else if (which == 1) {
    kxp::d3d::PixelShaderCode code;
    kxp::d3d::TranslatePixelShader(tokens.data(), tokens.size(), &code, &error);
  } else {
    // The declaration reader takes at most its bound of tokens: give it that many.
    tokens.resize(kxp::d3d::kMaxDeclarationTokens, 0);
    kxp::d3d::VertexDeclaration decl;
    kxp::d3d::ParseDeclaration(tokens.data(), &decl);
  }
  return 0;
}
