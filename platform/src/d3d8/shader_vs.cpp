// vs.1.0 and vs.1.1 token words to GLSL: every instruction and macro of the
// two versions, registers checked, written against the names of
// shader_internal.h; and the vertex program built around such a body.
#include <cmath>
#include <cstdio>

#include "shader_internal.h"

namespace kxp::d3d {

namespace {

// Set in operand tokens and clear in instruction tokens. FunctionLength relies on this so that an
// operand whose low half happens to read as the comment code is not skipped as a comment.
constexpr uint32_t kParamBit = 0x80000000u;
constexpr uint32_t kEndToken = 0x0000FFFFu;
constexpr uint32_t kCommentOpcode = 0xFFFEu;
constexpr uint32_t kRelativeBit = 1u << 13;

enum RegType : uint32_t { kTemp = 0, kInput = 1, kConst = 2, kAddr = 3, kRastOut = 4, kAttrOut = 5, kTexOut = 6 };

// One row per opcode accepted by Run. An opcode added to the table also needs a case in
// Instruction, since codes without one fall into the matrix branch, where rows of 0 empties the
// write mask and the shader is refused.
struct VsOp {
  uint32_t code;
  int params;      // destination included
  int rows;        // matrix macros: rows written (0 otherwise)
  bool fourWide;   // matrix macros: dot products of four components
};

const VsOp kVsOps[] = {
    {0, 0, 0, false},  {1, 2, 0, false},  {2, 3, 0, false},  {3, 3, 0, false},  {4, 4, 0, false},
    {5, 3, 0, false},  {6, 2, 0, false},  {7, 2, 0, false},  {8, 3, 0, false},  {9, 3, 0, false},
    {10, 3, 0, false}, {11, 3, 0, false}, {12, 3, 0, false}, {13, 3, 0, false}, {14, 2, 0, false},
    {15, 2, 0, false}, {16, 2, 0, false}, {17, 3, 0, false}, {19, 2, 0, false}, {20, 3, 4, true},
    {21, 3, 3, true},  {22, 3, 4, false}, {23, 3, 3, false}, {24, 3, 2, false}, {78, 2, 0, false},
    {79, 2, 0, false},
};

const VsOp* FindOp(uint32_t code) {
  for (const VsOp& o : kVsOps)
    if (o.code == code) return &o;
  return nullptr;
}


// Turns one token stream into the text of a GLSL function kxShaderMain. Run walks the tokens and
// hands each instruction to Instruction, which checks the operands through Dest and Source and
// appends a line to out_. The token array is borrowed, so it must outlive the translator.
class VsTranslator : TokenTranslator {
 public:
  VsTranslator(const DWORD* t, size_t n) : t_(t), n_(n) {}

  // Needs a version token first and an end token last. The caller's body is written only when the
  // end token is reached, so a refused shader leaves it untouched.
  bool Run(std::string* body, std::string* error) {
    if (n_ < 2) return Fail("no tokens", error);
    const uint32_t version = t_[0];
    if (version != D3DVS_VERSION(1, 0) && version != D3DVS_VERSION(1, 1)) return Fail("not vs.1.0 or vs.1.1", error);
    minor_ = (int)(version & 0xFF);
    out_ = "void kxShaderMain() {\n";
    // All twelve temporaries start at zero, so a shader that reads one before writing it gets a
    // defined value.
    out_ += "  vec4 r0 = vec4(0.0), r1 = vec4(0.0), r2 = vec4(0.0), r3 = vec4(0.0), r4 = vec4(0.0), r5 = vec4(0.0);\n";
    out_ += "  vec4 r6 = vec4(0.0), r7 = vec4(0.0), r8 = vec4(0.0), r9 = vec4(0.0), r10 = vec4(0.0), r11 = vec4(0.0);\n";
    size_t i = 1;
    int instructions = 0;
    while (i < n_) {
      const uint32_t tok = t_[i];
      if (tok == kEndToken) {
        out_ += "}\n";
        *body = out_;
        return true;
      }
      const uint32_t code = tok & 0xFFFF;
      if (code == kCommentOpcode) {
        // The length sits in bits 16 to 30 and counts the words after this token. Comparing it
        // with what is left avoids an overrun: with 10 tokens and a comment at 3, a length of 6 is
        // the largest accepted.
        const size_t len = (tok >> 16) & 0x7FFF;
        if (len > n_ - i - 1) return Fail("comment past the end", error);
        i += 1 + len;
        continue;
      }
      // Comments have been dealt with above because they carry their length in these upper bits.
      // On other instructions a set bit there is refused.
      if (tok & 0xFFFF0000u) return Fail("bad instruction token", error);
      const VsOp* op = FindOp(code);
      if (!op) return Fail("unknown instruction " + std::to_string(code), error);
      // Checked before Instruction runs, because that method reads its operand tokens without a
      // bound of its own.
      if (i + 1 + (size_t)op->params > n_) return Fail("instruction past the end", error);
      // A matrix macro counts as one instruction here, whatever the number of rows it expands to,
      // and a nop counts too.
      if (++instructions > 128) return Fail("too many instructions", error);
      if (!Instruction(*op, t_ + i + 1)) return Fail(why_, error);
      i += 1 + op->params;
    }
    return Fail("no end token", error);
  }

 private:

  // A source register's GLSL name, row k further for the matrix macros.
  bool SourceName(uint32_t p, int row, std::string* name) {
    if (!(p & kParamBit)) return Bad("source without parameter bit");
    const uint32_t type = (p >> 28) & 7, num = p & 0x7FF;
    const uint32_t mod = (p >> 24) & 0xF;
    if (mod > 1) return Bad("source modifier in a vertex shader");
    // Bits 11, 12, 14 and 15. Bit 13, between them, is the relative flag tested next.
    if (p & 0x0000D800u) return Bad("reserved source bits");
    const bool rel = (p & kRelativeBit) != 0;
    if (rel && (type != kConst || minor_ < 1)) return Bad("relative address on a non-constant");
    // The range checks below use the register after the row is added, so a macro cannot run off
    // its bank: three rows starting at r10 would reach r12 and are refused.
    const uint32_t r = num + (uint32_t)row;
    switch (type) {
      case kTemp:
        if (r >= 12) return Bad("temporary register out of range");
        *name = "r" + std::to_string(r);
        return true;
      case kInput:
        if (r >= 16) return Bad("input register out of range");
        *name = "v" + std::to_string(r);
        return true;
      case kConst:
        // For a relative read only the fixed part can be checked here. The sum with a0.x is known
        // when the shader runs, and kxConst checks it then.
        if (r >= (uint32_t)kVertexConstants) return Bad("constant register out of range");
        *name = rel ? "kxConst(a0.x + " + std::to_string(r) + ")" : "c[" + std::to_string(r) + "]";
        return true;
      default:
        return Bad("register type cannot be read");
    }
  }

  // The swizzle goes on before the minus sign. The parentheses keep a subtraction of a negated
  // source from forming the GLSL operator "--", and let a component be picked from the whole
  // operand.
  bool Source(uint32_t p, int row, std::string* s) {
    std::string name;
    if (!SourceName(p, row, &name)) return false;
    name += Swizzle((p >> 16) & 0xFF);
    if (((p >> 24) & 0xF) == 1) name = "(-" + name + ")";
    *s = name;
    return true;
  }

  // Bits 16 to 19 give the write mask. The saturate flag in bit 20 is left for Instruction to
  // read. addressWrite is true for opcode 1 alone, so no other instruction can write a0.
  bool Dest(uint32_t p, bool addressWrite, std::string* name, uint32_t* mask) {
    if (!(p & kParamBit)) return Bad("destination without parameter bit");
    const uint32_t type = (p >> 28) & 7, num = p & 0x7FF;
    *mask = (p >> 16) & 0xF;
    if (*mask == 0) return Bad("empty write mask");
    if ((p >> 24) & 0xF) return Bad("result shift in a vertex shader");
    if (p & kRelativeBit) return Bad("relative destination");
    switch (type) {
      case kTemp:
        if (num >= 12) return Bad("temporary register out of range");
        *name = "r" + std::to_string(num);
        return true;
      case kAddr:
        if (!addressWrite || minor_ < 1 || num != 0) return Bad("address register write");
        *name = "a0";
        return true;
      case kRastOut:
        if (num > 2) return Bad("output register out of range");
        *name = num == 0 ? "oPos" : num == 1 ? "oFog" : "oPts";
        return true;
      case kAttrOut:
        if (num > 1) return Bad("colour output out of range");
        *name = "oD" + std::to_string(num);
        return true;
      case kTexOut:
        if (num > 7) return Bad("texture output out of range");
        *name = "oT" + std::to_string(num);
        return true;
      default:
        return Bad("register type cannot be written");
    }
  }

  // p points at the destination token, with the sources behind it. Each case leaves an expression
  // of type vec4 in e, which the common code at the end clamps, masks and assigns.
  bool Instruction(const VsOp& op, const DWORD* p) {
    if (op.code == 0) return true;  // nop
    std::string dst;
    uint32_t mask = 0;
    if (!Dest(p[0], op.code == 1, &dst, &mask)) return false;
    const bool sat = (p[0] >> 20) & 1;
    std::vector<std::string> s(3);
    for (int k = 1; k < op.params; ++k)
      if (!Source(p[k], 0, &s[k - 1])) return false;
    std::string e;
    switch (op.code) {
      case 1: e = s[0]; break;
      case 2: e = s[0] + " + " + s[1]; break;
      case 3: e = s[0] + " - " + s[1]; break;
      case 4: e = s[0] + " * " + s[1] + " + " + s[2]; break;
      case 5: e = s[0] + " * " + s[1]; break;
      // Scalar instructions read w after the swizzle. A source that repeats x in all four places
      // therefore yields x, and one without a swizzle yields its own w.
      case 6: e = "vec4(kxRcp((" + s[0] + ").w))"; break;
      case 7: e = "vec4(kxRsq((" + s[0] + ").w))"; break;
      case 8: e = "vec4(dot((" + s[0] + ").xyz, (" + s[1] + ").xyz))"; break;
      case 9: e = "vec4(dot(" + s[0] + ", " + s[1] + "))"; break;
      case 10: e = "min(" + s[0] + ", " + s[1] + ")"; break;
      case 11: e = "max(" + s[0] + ", " + s[1] + ")"; break;
      // The comparison gives a vector of booleans, and the vec4 constructor turns each into 1.0 or
      // 0.0.
      case 12: e = "vec4(lessThan(" + s[0] + ", " + s[1] + "))"; break;
      case 13: e = "vec4(greaterThanEqual(" + s[0] + ", " + s[1] + "))"; break;
      case 14: e = "vec4(exp2((" + s[0] + ").w))"; break;
      case 15: e = "vec4(kxLog((" + s[0] + ").w))"; break;
      case 16: e = "kxLit(" + s[0] + ")"; break;
      case 17: e = "vec4(1.0, (" + s[0] + ").y * (" + s[1] + ").y, (" + s[0] + ").z, (" + s[1] + ").w)"; break;
      case 19: e = "fract(" + s[0] + ")"; break;
      case 78: e = "kxExpp((" + s[0] + ").w)"; break;
      case 79: e = "kxLogp((" + s[0] + ").w)"; break;
      default: {  // matrix macros: one dot product per row of consecutive registers
        std::string parts[4] = {"0.0", "0.0", "0.0", "0.0"};
        for (int row = 0; row < op.rows; ++row) {
          std::string m;
          // The second source is named again for each row, with the register number moved on by
          // row. The swizzle and sign of the token apply to every row.
          if (!Source(p[2], row, &m)) return false;
          parts[row] = op.fourWide ? "dot(" + s[0] + ", " + m + ")"
                                   : "dot((" + s[0] + ").xyz, (" + m + ").xyz)";
        }
        e = "vec4(" + parts[0] + ", " + parts[1] + ", " + parts[2] + ", " + parts[3] + ")";
        // Components without a row are dropped from the mask. With two rows the limit is binary
        // 0011, so a full mask becomes x and y, while a mask of z and w becomes empty and is
        // refused.
        mask &= (1u << op.rows) - 1;
        if (!mask) return Bad("matrix macro writes nothing");
        break;
      }
    }
    if (sat) e = "clamp(" + e + ", 0.0, 1.0)";
    const std::string m = Mask(mask);
    // The address register is an integer vector and cannot take the vec4 path below. The floor
    // matters for negative values: -0.5 gives -1, where int alone would give 0.
    if (dst == "a0") {
      // vs.1.1 moves to the address register round down.
      out_ += "  a0.x = int(floor((" + e + ").x));\n";
      return true;
    }
    // The result is complete in t before the destination changes, so a matrix macro may write the
    // register it reads. The braces let every instruction declare its own t, and the same mask on
    // both sides keeps each component in its place.
    out_ += "  { vec4 t = " + e + "; " + dst + (mask == 0xF ? "" : "." + m) + " = t" +
            (mask == 0xF ? "" : "." + m) + "; }\n";
    return true;
  }

  const DWORD* t_;
  size_t n_;
  // Run replaces this with the minor version before it reads any operand. Relative addressing and
  // writes to a0 need at least 1.
  int minor_ = 1;
  std::string out_;
};

}  // namespace

// Gives a literal that GLSL reads as a float. Nine significant digits are enough to restore the
// same float, NaN becomes 0, and infinities become large finite values.
std::string GlslFloat(float f) {
  if (std::isnan(f)) f = 0.f;
  if (std::isinf(f)) f = f > 0 ? 3.402823e38f : -3.402823e38f;
  char buf[48];
  std::snprintf(buf, sizeof(buf), "%.9g", (double)f);
  std::string s = buf;
  // Without a point or exponent the text would be an integer literal, so 1 is written as "1.0".
  if (s.find_first_of(".e") == std::string::npos) s += ".0";
  return s;
}

// Returns the number of tokens with the end token included, or 0 for a null pointer or when no end
// token turns up within kMaxFunctionTokens.
size_t FunctionLength(const DWORD* tokens) {
  if (!tokens) return 0;
  for (size_t i = 0; i < kMaxFunctionTokens; ++i) {
    // Token 0 is the version and is not tested as a comment. For a comment at 3 with two words, i
    // moves to 5 and the loop's own step takes it to 6, the next instruction.
    if (i > 0 && (tokens[i] & 0xFFFF) == kCommentOpcode && !(tokens[i] & kParamBit)) {
      // Comments may hold any words, the end token's among them.
      i += (tokens[i] >> 16) & 0x7FFF;
      continue;
    }
    if (tokens[i] == kEndToken) return i + 1;
  }
  return 0;
}

// Null tokens return false without setting a message. In other failures Run supplies the reason.
bool TranslateVertexShader(const DWORD* tokens, size_t count, std::string* body, std::string* error) {
  if (!tokens) return false;
  VsTranslator t(tokens, count);
  return t.Run(body, error);
}

// The invariant declaration makes programs that compute a position the same way produce identical
// results. The offsets are multiplied by w so that they keep their size after the perspective
// divide.
const std::string& SharedPositionCode() {
  // Direct3D's clip space to OpenGL's: depth 0..w to -w..w, rows top first,
  // and half a pixel so that pixel centres fall on whole coordinates.
  static const std::string kCode =
      "invariant gl_Position;\n"
      "uniform vec4 uDepthMap;\n"
      "vec4 kxClip(vec4 c) {\n"
      "  return vec4(c.x + c.w * uDepthMap.z, -c.y + c.w * uDepthMap.w, 2.0 * c.z - c.w, c.w);\n"
      "}\n";
  return kCode;
}

// The body must define kxShaderMain. GLSL wants names declared before use, so registers and
// helpers come ahead of the body and main comes after it. flat affects the two colour outputs
// only.
std::string BuildBodyVertexProgram(const std::string& body, bool flat) {
  const std::string q = flat ? "flat " : "";
  std::string s = "#version 130\n";
  s += SharedPositionCode();
  for (int i = 0; i < kInputRegisters; ++i) s += "in vec4 v" + std::to_string(i) + ";\n";
  // The size is written out here and in kxConst, while SourceName and the uploads go by
  // kVertexConstants. They have to agree.
  s += "uniform vec4 c[96];\n";
  s += "vec4 oPos, oD0, oD1, oT0, oT1, oT2, oT3, oT4, oT5, oT6, oT7, oFog, oPts;\n";
  s += "ivec4 a0 = ivec4(0);\n";
  s += "vec4 kxConst(int i) { return (i >= 0 && i < 96) ? c[i] : vec4(0.0); }\n";
  // Zero gives a large finite number in place of an infinity, which could turn into NaN in later
  // arithmetic. kxRsq and kxLog guard zero in the same way and take the absolute value first.
  s += "float kxRcp(float x) { return x == 1.0 ? 1.0 : (x == 0.0 ? 3.402823e38 : 1.0 / x); }\n";
  s += "float kxRsq(float x) { float a = abs(x); return a == 1.0 ? 1.0 : (a == 0.0 ? 3.402823e38 : inversesqrt(a)); }\n";
  s += "float kxLog(float x) { float a = abs(x); return a == 0.0 ? -3.402823e38 : log2(a); }\n";
  // pow is undefined for a negative base, and for a zero base with an exponent not above zero, so
  // those cases are chosen by hand. For x = 0.5, y = 0.5 and w = 2 the result is (1, 0.5, 0.25,
  // 1).
  s += "vec4 kxLit(vec4 s) {\n"
       "  float d = max(s.x, 0.0), p = clamp(s.w, -128.0, 128.0);\n"
       "  float sp = (s.x > 0.0) ? ((s.y > 0.0) ? pow(s.y, p) : (p == 0.0 ? 1.0 : 0.0)) : 0.0;\n"
       "  return vec4(1.0, d, sp, 1.0);\n}\n";
  // For w = 2.5 the floor is 2, giving 4 in x, the fraction 0.5 in y and the full power, about
  // 5.66, in z.
  s += "vec4 kxExpp(float w) { float f = floor(w); return vec4(exp2(f), w - f, exp2(w), 1.0); }\n";
  s += "vec4 kxLogp(float w) { float l = kxLog(w); return vec4(l, l, l, 1.0); }\n";
  s += body;
  s += q + "out vec4 vDiffuse;\n" + q + "out vec4 vSpecular;\n";
  for (int i = 0; i < 8; ++i) s += "out vec4 vTex" + std::to_string(i) + ";\n";
  s += "out float vFog;\nout float vEyeDist;\n";
  s += "void main() {\n";
  // Set before the body runs, so an output it leaves alone has a defined value: diffuse white,
  // specular black and fog 1.
  s += "  oPos = vec4(0.0, 0.0, 0.0, 1.0); oD0 = vec4(1.0); oD1 = vec4(0.0); oFog = vec4(1.0); oPts = vec4(1.0);\n";
  s += "  oT0 = oT1 = oT2 = oT3 = oT4 = oT5 = oT6 = oT7 = vec4(0.0, 0.0, 0.0, 1.0);\n";
  s += "  kxShaderMain();\n";
  s += "  gl_Position = kxClip(oPos);\n";
  s += "  vDiffuse = clamp(oD0, 0.0, 1.0);\n  vSpecular = clamp(oD1, 0.0, 1.0);\n";
  for (int i = 0; i < 8; ++i) s += "  vTex" + std::to_string(i) + " = oT" + std::to_string(i) + ";\n";
  s += "  vFog = clamp(oFog.x, 0.0, 1.0);\n  vEyeDist = oPos.w;\n";
  s += "}\n";
  return s;
}

}  // namespace kxp::d3d
