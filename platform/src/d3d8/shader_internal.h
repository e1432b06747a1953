// Inside the Direct3D 8 layer's programmable shaders: vertex declarations,
// vs.1.0-1.1 and ps.1.0-1.4 token words translated to GLSL, and the names
// a translated or hand-written vertex body is written against.
//
// README. A vertex shader body is GLSL text defining `void kxShaderMain()`.
// It runs after the layer's prelude, which declares:
//   in vec4 v0 ... v15;       the input registers, filled per the declaration
//                             (D3DCOLOR as r, g, b, a from 0 to 1; UBYTE4 and
//                             SHORTn unnormalised; missing parts 0, 0, 0, 1)
//   uniform vec4 c[96];       the constant registers (SetVertexShaderConstant)
//   vec4 oPos;                clip position, Direct3D's convention (x, y in
//                             -w..w with y up, z in 0..w); the layer adds
//                             OpenGL's depth range, pixel centres and row order
//   vec4 oD0, oD1;            diffuse and specular colours (clamped to 0..1)
//   vec4 oT0 ... oT7;         texture coordinate sets
//   vec4 oFog, oPts;          fog factor and point size in x
// and the helpers vec4 kxConst(int i) (c[i], 0 outside 0-95) and ivec4 a0.
// Before kxShaderMain the outputs hold oPos 0, 0, 0, 1, oD0 1, oD1 0, oTn
// 0, 0, 0, 1, oFog 1. A body may declare its own functions and globals; names
// beginning with "kx" and "u" followed by a capital are the layer's.
//
// The fragment side reads vDiffuse, vSpecular, vTex0-7, vFog and vEyeDist; a
// translated pixel shader reads its constants from kxPC[8] and its textures
// from the stage samplers uSamp0-7. Fog and the alpha test follow the pixel
// shader, as the fixed pipeline's do.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "d3d8.h"

namespace kxp::d3d {

// At most this many tokens are read from a declaration or a function.
inline constexpr size_t kMaxDeclarationTokens = 512;
inline constexpr size_t kMaxFunctionTokens = 4096;
inline constexpr int kVertexConstants = 96;
inline constexpr int kPixelConstants = 8;
inline constexpr int kInputRegisters = 16;
inline constexpr int kStreams = 16;

// Shader handles are odd and carry no position bits, so no vertex format is one.
inline bool IsShaderHandle(DWORD h) { return (h & 1) && (h & D3DFVF_POSITION_MASK) == 0; }

struct DeclElement {
  int stream = 0;
  UINT offset = 0;
  DWORD type = 0;  // D3DVSDT_*
  int reg = 0;     // input register v0-v15
};

struct VertexDeclaration {
  std::vector<DeclElement> elements;
  std::array<UINT, kStreams> streamSize{};  // bytes a vertex takes in each stream
  uint32_t streamsUsed = 0;                 // bit n: stream n is read
  // Constants the declaration loads when the shader is set: register, values.
  std::vector<std::pair<UINT, std::array<float, 4>>> constants;
};

// Shared by the two token translators: the reason of the first failure, and
// a source swizzle as GLSL (empty for the identity).
class TokenTranslator {
 protected:
  static constexpr char kComponents[] = "xyzw";
  bool Fail(const std::string& what, std::string* error) {
    if (error) *error = what;
    return false;
  }
  bool Bad(const std::string& what) {
    why_ = what;
    return false;
  }
  static std::string Swizzle(uint32_t swz) {
    if (swz == 0xE4u) return "";
    std::string s = ".";
    for (int k = 0; k < 4; ++k) s += kComponents[(swz >> (2 * k)) & 3];
    return s;
  }
  // A write mask as GLSL components ("xz" for x and z).
  static std::string Mask(uint32_t mask) {
    std::string s;
    for (int k = 0; k < 4; ++k)
      if (mask & (1u << k)) s += kComponents[k];
    return s;
  }
  std::string why_;
};

// Reads declaration tokens: at most kMaxDeclarationTokens, ending with
// D3DVSD_END; false for a bad stream, register, type or token.
bool ParseDeclaration(const DWORD* tokens, VertexDeclaration* out);

// Bytes a declaration type takes in a vertex (0 for an unknown type).
UINT DeclTypeSize(DWORD type);

// The number of function tokens up to and including the end token, or 0 when
// none is found within kMaxFunctionTokens.
size_t FunctionLength(const DWORD* tokens);

// vs.1.0/1.1 tokens (count words, the last the end token) to a GLSL body
// defining kxShaderMain(); false with a reason for bad tokens.
bool TranslateVertexShader(const DWORD* tokens, size_t count, std::string* body, std::string* error);

// What a translated pixel shader needs from the draw.
struct PixelShaderCode {
  std::string main;      // statements of main() up to the result in `outc`
  uint32_t stagesSampled = 0;  // bit n: stage n's texture is read
  bool writesDepth = false;
  int minor = 0;
};

// ps.1.0-1.4 tokens to the body of a fragment main(); stage sampling goes
// through kxSample<n>(vec4 coordinate) functions the program builder writes.
bool TranslatePixelShader(const DWORD* tokens, size_t count, PixelShaderCode* code, std::string* error);

// The position code every generated vertex program shares, so passes that
// differ in other states give equal depths: declares `invariant gl_Position`
// and vec4 kxClip(vec4 d3dClip) (needs uniform vec4 uDepthMap).
const std::string& SharedPositionCode();

// A whole vertex program around a body written against the names above.
std::string BuildBodyVertexProgram(const std::string& body, bool flat);

// A GLSL float literal for any value (non-finite values become the largest float).
std::string GlslFloat(float f);

struct VertexShaderObject {
  VertexDeclaration declaration;
  std::string body;                  // GLSL body defining kxShaderMain()
  unsigned int glShader[2] = {0, 0};  // compiled vertex programs: smooth, flat colours
};

struct PixelShaderObject {
  PixelShaderCode code;
};

}  // namespace kxp::d3d
