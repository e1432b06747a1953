// ps.1.0-1.4 token words to the statements of a GLSL fragment main(): texture
// addressing instructions, arithmetic with its source and result modifiers,
// co-issued pairs, literal constants and the two phases of ps.1.4.
#include <cstring>
#include <string>
#include <vector>

#include "shader_internal.h"

namespace kxp::d3d {

namespace {

// Operand tokens have bit 31 set and instruction tokens have it clear. Run and Register each check
// their side, so a miscounted operand list is rejected instead of being read as something else.
constexpr uint32_t kParamBit = 0x80000000u;
constexpr uint32_t kCoIssueBit = 0x40000000u;
constexpr uint32_t kEndToken = 0x0000FFFFu;
constexpr uint32_t kPhaseToken = 0x0000FFFDu;
constexpr uint32_t kCommentOpcode = 0xFFFEu;
// Run counts table instructions against this, nop included. def, phase and comment tokens are left
// out of the count.
constexpr int kMaxInstructions = 40;

// The values are those of bits 28-30 of an operand token, so Register can use the field directly.
enum RegType : uint32_t { kTemp = 0, kInput = 1, kConst = 2, kTexture = 3 };

enum Opcode : uint32_t {
  kNop = 0, kMov = 1, kAdd = 2, kSub = 3, kMad = 4, kMul = 5, kDp3 = 8, kDp4 = 9, kLrp = 18,
  kTexCoord = 64, kTexKill = 65, kTex = 66, kTexBem = 67, kTexBemL = 68, kTexReg2Ar = 69, kTexReg2Gb = 70,
  kTexM3x2Pad = 71, kTexM3x2Tex = 72, kTexM3x3Pad = 73, kTexM3x3Tex = 74, kTexM3x3Diff = 75,
  kTexM3x3Spec = 76, kTexM3x3VSpec = 77, kCnd = 80, kDef = 81, kTexReg2Rgb = 82, kTexDp3Tex = 83,
  kTexM3x2Depth = 84, kTexDp3 = 85, kTexM3x3 = 86, kTexDepth = 87, kCmp = 88, kBem = 89,
};

// One row of the instruction table. `params` is the number of operand tokens after the instruction
// token, and the minor version range includes both ends.
struct PsOp {
  uint32_t code;
  int params;  // destination included (ps.1.0-1.3 form)
  int minMinor, maxMinor;
  bool tex;
};

// Find returns the first row that matches both opcode and version. Run bounds-checks operands from
// `params`, so a row must not claim fewer than its translator reads.
const PsOp kPsOps[] = {
    {kNop, 0, 0, 4, false},         {kMov, 2, 0, 4, false},          {kAdd, 3, 0, 4, false},
    {kSub, 3, 0, 4, false},         {kMad, 4, 0, 4, false},          {kMul, 3, 0, 4, false},
    {kDp3, 3, 0, 4, false},         {kDp4, 3, 2, 4, false},          {kLrp, 4, 0, 4, false},
    {kCnd, 4, 0, 4, false},         {kCmp, 4, 2, 4, false},          {kBem, 3, 4, 4, false},
    {kTexCoord, 1, 0, 4, true},     {kTexKill, 1, 0, 4, true},       {kTex, 1, 0, 4, true},
    {kTexBem, 2, 0, 3, true},       {kTexBemL, 2, 0, 3, true},       {kTexReg2Ar, 2, 0, 3, true},
    {kTexReg2Gb, 2, 0, 3, true},    {kTexM3x2Pad, 2, 0, 3, true},    {kTexM3x2Tex, 2, 0, 3, true},
    {kTexM3x3Pad, 2, 0, 3, true},   {kTexM3x3Tex, 2, 0, 3, true},    {kTexM3x3Diff, 2, 0, 3, true},
    {kTexM3x3Spec, 3, 0, 3, true},  {kTexM3x3VSpec, 2, 0, 3, true},  {kTexReg2Rgb, 2, 2, 3, true},
    {kTexDp3Tex, 2, 2, 3, true},    {kTexM3x2Depth, 2, 3, 3, true},  {kTexDp3, 2, 2, 3, true},
    {kTexM3x3, 2, 2, 3, true},      {kTexDepth, 1, 4, 4, true},
};


std::string N(uint32_t n) { return std::to_string(n); }

// Good for one Run only: the text, the temporary counter and the phase flag build up in the
// members and are not reset.
class PsTranslator : TokenTranslator {
 public:
  PsTranslator(const DWORD* t, size_t n) : t_(t), n_(n) {}

  // Walks the tokens once, appending GLSL to body_ and defs_. *code is written only by Finish at
  // the end token, so a failure leaves the caller's struct as it was. Tokens after the end token
  // are ignored.
  bool Run(PixelShaderCode* code, std::string* error) {
    if (n_ < 2) return Fail("no tokens", error);
    const uint32_t version = t_[0];
    // The upper 24 bits must be 0xFFFF01 and the low byte is the minor version: 0xFFFF0104 gives
    // minor_ 4.
    if ((version & 0xFFFFFF00u) != 0xFFFF0100u || (version & 0xFF) > 4) return Fail("not ps.1.0 to ps.1.4", error);
    minor_ = (int)(version & 0xFF);
    code_.minor = minor_;
    size_t i = 1;
    int instructions = 0;
    while (i < n_) {
      const uint32_t tok = t_[i];
      if (tok == kEndToken) {
        FlushGroup();
        Finish(code);
        return true;
      }
      // Bits 16-30 hold the comment's length in tokens, not counting its own: 0x0003FFFE skips
      // four tokens in all. Nothing is flushed here, so a comment may stand between the two halves
      // of a co-issued pair.
      if ((tok & 0xFFFF) == kCommentOpcode && !(tok & kParamBit)) {
        const size_t len = (tok >> 16) & 0x7FFF;
        if (len > n_ - i - 1) return Fail("comment past the end", error);
        i += 1 + len;
        continue;
      }
      // Both phases go into the same main(), so registers keep their values across the marker.
      // Only the checks that read phase2_ change.
      if (tok == kPhaseToken) {
        if (minor_ != 4 || phase2_) return Fail("phase outside ps.1.4 or twice", error);
        FlushGroup();
        phase2_ = true;
        ++i;
        continue;
      }
      const uint32_t opcode = tok & 0xFFFF;
      // Apart from the opcode, only the co-issue bit may be set. This also catches an operand
      // token found where an instruction should start.
      if (tok & ~(0xFFFFu | kCoIssueBit)) return Fail("bad instruction token", error);
      // def takes six tokens: the opcode, the register and four floats.
      if (opcode == kDef) {
        if (i + 6 > n_) return Fail("def past the end", error);
        if (!Define(t_ + i + 1)) return Fail(why_, error);
        i += 6;
        continue;
      }
      const PsOp* op = Find(opcode);
      if (!op) return Fail("unknown instruction " + N(opcode), error);
      int params = op->params;
      // ps.1.4's texld and texcrd name their coordinate source.
      if (minor_ == 4 && (opcode == kTex || opcode == kTexCoord)) params = 2;
      // The translators index their operands without further checks and rely on this test.
      if (i + 1 + (size_t)params > n_) return Fail("instruction past the end", error);
      if (++instructions > kMaxInstructions) return Fail("too many instructions", error);
      const bool coissue = (tok & kCoIssueBit) != 0;
      // A partner must have left a held write in group_. After a nop or a texture instruction the
      // group is empty, so co-issue is refused there.
      if (coissue && (op->tex || group_.empty())) return Fail("co-issue without a partner", error);
      // An instruction that is not co-issued must see the results of those before it, so their
      // held writes go out first.
      if (!coissue) FlushGroup();
      const bool ok = op->tex ? TextureOp(*op, t_ + i + 1) : Arithmetic(*op, t_ + i + 1);
      if (!ok) return Fail(why_, error);
      i += 1 + params;
    }
    return Fail("no end token", error);
  }

 private:

  const PsOp* Find(uint32_t code) const {
    for (const PsOp& o : kPsOps)
      if (o.code == code && minor_ >= o.minMinor && minor_ <= o.maxMinor) return &o;
    return nullptr;
  }

  // Gives a count, so valid numbers lie below it. An unknown register type gets 0, which makes
  // every number out of range.
  uint32_t Limit(uint32_t type) const {
    switch (type) {
      case kTemp: return minor_ == 4 ? 6 : 2;
      case kInput: return 2;
      case kConst: return (uint32_t)kPixelConstants;
      case kTexture: return minor_ == 4 ? 6 : 4;
      default: return 0;
    }
  }

  // Splits an operand token into type (bits 28-30) and number (bits 0-10). For example 0xB0E40002
  // is type 3, number 2: t2. On failure the reason is left in why_ for Run to report.
  bool Register(uint32_t p, uint32_t* type, uint32_t* num) {
    if (!(p & kParamBit)) return Bad("operand without parameter bit");
    *type = (p >> 28) & 7;
    *num = p & 0x7FF;
    if (p & 0x0000F800u) return Bad("reserved operand bits");
    if (*num >= Limit(*type)) return Bad("register out of range");
    return true;
  }

  static std::string Name(uint32_t type, uint32_t num) {
    switch (type) {
      case kTemp: return "r" + N(num);
      case kInput: return "v" + N(num);
      case kConst: return "pc" + N(num);
      default: return "t" + N(num);
    }
  }

  // A source with its swizzle and modifier applied.
  bool Source(uint32_t p, std::string* s, uint32_t* type = nullptr, uint32_t* num = nullptr) {
    // The swizzle is applied before the modifier, and a modified source is parenthesised so it can
    // be placed inside any expression. For example 0xA1E40003 is constant 3 with modifier 1 and
    // becomes "(-pc3)".
    uint32_t ty, n;
    if (!Register(p, &ty, &n)) return false;
    if (type) *type = ty;
    if (num) *num = n;
    if (minor_ == 4 && ty == kTexture) return Bad("ps.1.4 reads texture coordinates only through texld and texcrd");
    std::string v = Name(ty, n) + Swizzle((p >> 16) & 0xFF);
    const uint32_t mod = (p >> 24) & 0xF;
    switch (mod) {
      case 0: break;
      case 1: v = "(-" + v + ")"; break;
      case 2: v = "(" + v + " - 0.5)"; break;
      case 3: v = "(0.5 - " + v + ")"; break;
      case 4: v = "(2.0 * " + v + " - 1.0)"; break;
      case 5: v = "(1.0 - 2.0 * " + v + ")"; break;
      case 6: v = "(1.0 - " + v + ")"; break;
      case 7: if (minor_ != 4) return Bad("_x2 source before ps.1.4"); v = "(2.0 * " + v + ")"; break;
      case 8: if (minor_ != 4) return Bad("_x2 source before ps.1.4"); v = "(-2.0 * " + v + ")"; break;
      default: return Bad("source modifier not allowed here");
    }
    *s = v;
    return true;
  }

  bool Dest(uint32_t p, uint32_t* type, uint32_t* num, uint32_t* mask) {
    // Temporaries can be written in every version, texture registers only before ps.1.4, and
    // inputs and constants by no instruction that comes through here.
    if (!Register(p, type, num)) return false;
    *mask = (p >> 16) & 0xF;
    if (!*mask) return Bad("empty write mask");
    if (p & (1u << 13)) return Bad("relative destination");
    if (*type == kTemp) return true;
    if (*type == kTexture && minor_ < 4) return true;
    return Bad("register cannot be written");
  }

  // "def cN, a, b, c, d": the literal replaces what SetPixelShaderConstant gave.
  bool Define(const DWORD* p) {
    uint32_t type, num;
    if (!Register(p[0], &type, &num) || type != kConst) return Bad("def needs a constant register");
    float f[4];
    // Copies the bits, since the tokens hold raw IEEE floats; converting the integers would give
    // other numbers.
    std::memcpy(f, p + 1, sizeof(f));
    // Kept apart from body_ so that Finish can place it before all instructions. A def therefore
    // holds for the whole shader wherever it stands, and of two for one register the later wins.
    defs_ += "  pc" + N(num) + " = vec4(" + GlslFloat(f[0]) + ", " + GlslFloat(f[1]) + ", " + GlslFloat(f[2]) +
             ", " + GlslFloat(f[3]) + ");\n";
    return true;
  }

  // Writes are held until the co-issued partner has read its sources.
  void Write(const std::string& reg, uint32_t mask, const std::string& value) {
    // The value is computed at once into a fresh kxW variable and only the register assignment is
    // held. With mask 7 on r0, body_ gets "vec4 kxW0 = ...;" and group_ gets "r0.xyz = kxW0.xyz;".
    // The value must be a vec4 whatever the mask.
    const std::string m = Mask(mask);
    const std::string tmp = "kxW" + N(temps_++);
    body_ += "  vec4 " + tmp + " = " + value + ";\n";
    group_.push_back("  " + reg + (mask == 0xF ? "" : "." + m) + " = " + tmp + (mask == 0xF ? "" : "." + m) + ";\n");
  }

  void FlushGroup() {
    for (const std::string& w : group_) body_ += w;
    group_.clear();
  }

  // Builds one vec4 expression from the sources, then wraps it in the result scale and the clamp,
  // and hands it to Write with the mask.
  bool Arithmetic(const PsOp& op, const DWORD* p) {
    if (op.code == kNop) return true;
    uint32_t dt, dn, mask;
    if (!Dest(p[0], &dt, &dn, &mask)) return false;
    std::string s[3];
    for (int k = 1; k < op.params; ++k)
      if (!Source(p[k], &s[k - 1])) return false;
    std::string e;
    switch (op.code) {
      case kMov: e = s[0]; break;
      case kAdd: e = s[0] + " + " + s[1]; break;
      case kSub: e = s[0] + " - " + s[1]; break;
      case kMad: e = s[0] + " * " + s[1] + " + " + s[2]; break;
      case kMul: e = s[0] + " * " + s[1]; break;
      case kDp3: e = "vec4(dot((" + s[0] + ").xyz, (" + s[1] + ").xyz))"; break;
      case kDp4: e = "vec4(dot(" + s[0] + ", " + s[1] + "))"; break;
      // GLSL's mix takes the weight last and the value for weight 0 first, hence the reversed
      // sources: weight 0.25 gives a quarter of s[1] and three quarters of s[2].
      case kLrp: e = "mix(" + s[2] + ", " + s[1] + ", " + s[0] + ")"; break;
      // The comparison becomes a weight of 0 or 1 for each component. Exactly 0.5 is not greater,
      // so it picks s[2].
      case kCnd: e = "mix(" + s[2] + ", " + s[1] + ", vec4(greaterThan(" + s[0] + ", vec4(0.5))))"; break;
      // Here zero passes the test and picks s[1].
      case kCmp: e = "mix(" + s[2] + ", " + s[1] + ", vec4(greaterThanEqual(" + s[0] + ", vec4(0.0))))"; break;
      case kBem: {
        if (phase2_ || dt != kTemp) return Bad("bem writes a temporary register in the first phase");
        // The matrix is chosen by the destination register's number. With s[1] at (1, 0) the
        // result is s[0] plus (m.x, m.y).
        const std::string m = "uBumpMat" + N(dn);
        e = "vec4((" + s[0] + ").x + " + m + ".x * (" + s[1] + ").x + " + m + ".z * (" + s[1] + ").y, (" + s[0] +
            ").y + " + m + ".y * (" + s[1] + ").x + " + m + ".w * (" + s[1] + ").y, 0.0, 0.0)";
        mask &= 3;
        if (!mask) return Bad("bem writes red and green");
        break;
      }
      default: return Bad("unknown arithmetic");
    }
    // The scale is a four-bit signed power of two: 1 doubles, 0xF is -1 and halves, 0xD is -3 and
    // gives an eighth. It comes before the clamp, so 0.75 doubled is 1.5 and is stored as 1.0.
    const uint32_t shift = (p[0] >> 24) & 0xF;
    switch (shift) {
      case 0: break;
      case 1: e = "2.0 * (" + e + ")"; break;
      case 2: e = "4.0 * (" + e + ")"; break;
      case 3: e = "8.0 * (" + e + ")"; break;
      case 0xF: e = "0.5 * (" + e + ")"; break;
      case 0xE: e = "0.25 * (" + e + ")"; break;
      case 0xD: e = "0.125 * (" + e + ")"; break;
      default: return Bad("bad result shift");
    }
    if (shift == 3 || shift == 0xE || shift == 0xD)
      if (minor_ != 4) return Bad("result shift before ps.1.4");
    // Results stay within the range the registers hold.
    e = ((p[0] >> 20) & 1) ? "clamp(" + e + ", 0.0, 1.0)" : "clamp(" + e + ", -1.0, 1.0)";
    Write(Name(dt, dn), mask, e);
    return true;
  }

  // Recording the stage here, where the call text is made, keeps stagesSampled in step with the
  // samplers the GLSL really uses.
  std::string Sample(uint32_t stage, const std::string& coord) {
    code_.stagesSampled |= 1u << stage;
    return "kxSample" + N(stage) + "(" + coord + ")";
  }

  static std::string TexCoord(uint32_t n) { return "vTex" + N(n); }

  // Handles ps.1.0-1.3 and passes ps.1.4 on. These instructions cannot be co-issued, so they
  // append straight to body_ without Write. The destination's number also selects the coordinate
  // set and the stage.
  bool TextureOp(const PsOp& op, const DWORD* p) {
    FlushGroup();
    if (minor_ == 4) return TextureOp14(op, p);
    uint32_t dt, dn, mask;
    if (!Register(p[0], &dt, &dn)) return false;
    if (dt != kTexture) return Bad("texture instructions write a texture register");
    mask = (p[0] >> 16) & 0xF;
    (void)mask;
    const std::string dst = "t" + N(dn);
    const std::string tc = TexCoord(dn);
    uint32_t st = 0, sn = 0;
    std::string src;
    if (op.params >= 2) {
      if (!Register(p[1], &st, &sn)) return false;
      // The source must have a lower number than the destination, so t0 cannot be the target of an
      // instruction with a source.
      if (st != kTexture || sn >= dn) return Bad("texture source must be an earlier texture register");
      src = "t" + N(sn);
    }
    switch (op.code) {
      case kTex: body_ += "  " + dst + " = " + Sample(dn, "kxProj" + N(dn) + "(" + tc + ")") + ";\n"; break;
      case kTexCoord: body_ += "  " + dst + " = vec4(clamp(" + tc + ".xyz, 0.0, 1.0), 1.0);\n"; break;
      // Tests the interpolated coordinates, not the texture register. Zero survives; one negative
      // component is enough to discard.
      case kTexKill: body_ += "  if (any(lessThan(" + tc + ".xyz, vec3(0.0)))) discard;\n"; break;
      case kTexBem:
      case kTexBemL: {
        const std::string m = "uBumpMat" + N(dn);
        body_ += "  " + dst + " = " +
                 Sample(dn, "vec4(" + tc + ".x + " + m + ".x * " + src + ".x + " + m + ".z * " + src + ".y, " + tc +
                                ".y + " + m + ".y * " + src + ".x + " + m + ".w * " + src + ".y, 0.0, 1.0)") +
                 ";\n";
        // Scales colour only and leaves alpha alone. With source z 0.5 and a luminance pair of 1.0
        // and 0.25 the factor is 0.75.
        if (op.code == kTexBemL) {
          const std::string l = "uBumpLum" + N(dn);
          body_ += "  " + dst + ".rgb *= clamp(" + src + ".z * " + l + ".x + " + l + ".y, 0.0, 1.0);\n";
        }
        break;
      }
      case kTexReg2Ar: body_ += "  " + dst + " = " + Sample(dn, "vec4(" + src + ".w, " + src + ".x, 0.0, 1.0)") + ";\n"; break;
      case kTexReg2Gb: body_ += "  " + dst + " = " + Sample(dn, "vec4(" + src + ".y, " + src + ".z, 0.0, 1.0)") + ";\n"; break;
      case kTexReg2Rgb: body_ += "  " + dst + " = " + Sample(dn, "vec4(" + src + ".xyz, 1.0)") + ";\n"; break;
      // A pad row only stores its dot product in kxP for the closing instruction; the destination
      // register itself is not written.
      case kTexM3x2Pad:
      case kTexM3x3Pad:
        body_ += "  kxP" + N(dn) + " = dot(" + tc + ".xyz, " + src + ".xyz);\n";
        break;
      case kTexM3x2Tex:
      case kTexM3x2Depth:
      case kTexM3x3Tex:
      case kTexM3x3Diff:
      case kTexM3x3Spec:
      case kTexM3x3VSpec:
      case kTexM3x3: {
        const bool three = op.code != kTexM3x2Tex && op.code != kTexM3x2Depth;
        const uint32_t rows = three ? 3 : 2;
        // Keeps the dn - 1 and dn - 2 below from wrapping, as they are unsigned. A three-row
        // matrix that closes at t3 reads kxP1, kxP2 and kxP3.
        if (dn + 1 < rows) return Bad("matrix rows before the first texture register");
        body_ += "  kxP" + N(dn) + " = dot(" + tc + ".xyz, " + src + ".xyz);\n";
        std::string v = three ? "vec3(kxP" + N(dn - 2) + ", kxP" + N(dn - 1) + ", kxP" + N(dn) + ")"
                              : "vec3(kxP" + N(dn - 1) + ", kxP" + N(dn) + ", 0.0)";
        // Depth is the first row over the second, 0.5 over 2.0 giving 0.25. A zero divisor gives
        // the far value 1.0 instead of a division by zero.
        if (op.code == kTexM3x2Depth) {
          body_ += "  gl_FragDepth = clamp(kxP" + N(dn) + " == 0.0 ? 1.0 : kxP" + N(dn - 1) + " / kxP" + N(dn) +
                   ", 0.0, 1.0);\n";
          code_.writesDepth = true;
          break;
        }
        if (op.code == kTexM3x3) {
          body_ += "  " + dst + " = vec4(" + v + ", 1.0);\n";
          break;
        }
        if (op.code == kTexM3x3Spec || op.code == kTexM3x3VSpec) {
          std::string eye;
          if (op.code == kTexM3x3Spec) {
            uint32_t ct, cn;
            if (!Register(p[2], &ct, &cn) || ct != kConst) return Bad("texm3x3spec needs a constant");
            eye = "pc" + N(cn) + ".xyz";
          } else {
            // The eye vector comes from the w components of the three rows' coordinate sets.
            eye = "vec3(" + TexCoord(dn - 2) + ".w, " + TexCoord(dn - 1) + ".w, " + tc + ".w)";
          }
          // The GLSL braces give n, e and nn their own scope, so a second such instruction can
          // declare them again.
          body_ += "  { vec3 n = " + v + "; vec3 e = " + eye + "; float nn = dot(n, n);\n";
          // Reflects e about n; dividing by dot(n, n) means n need not be unit length. With n (0,
          // 0, 2) and e (1, 0, 1) the result is (-1, 0, 1). A zero n gives -e.
          body_ += "    " + dst + " = " +
                   Sample(dn, "vec4(nn == 0.0 ? -e : 2.0 * n * dot(n, e) / nn - e, 1.0)") + "; }\n";
          break;
        }
        body_ += "  " + dst + " = " + Sample(dn, "vec4(" + v + ", 1.0)") + ";\n";
        break;
      }
      case kTexDp3Tex:
        body_ += "  " + dst + " = " + Sample(dn, "vec4(dot(" + tc + ".xyz, " + src + ".xyz), 0.0, 0.0, 1.0)") + ";\n";
        break;
      case kTexDp3: body_ += "  " + dst + " = vec4(dot(" + tc + ".xyz, " + src + ".xyz));\n"; break;
      default: return Bad("unknown texture instruction");
    }
    return true;
  }

  // ps.1.4: texld, texcrd, texkill, texdepth on temporary registers.
  bool TextureOp14(const PsOp& op, const DWORD* p) {
    uint32_t dt, dn;
    if (!Register(p[0], &dt, &dn)) return false;
    const uint32_t mask = (p[0] >> 16) & 0xF;
    if (op.code == kTexKill) {
      // A texture operand means the interpolated coordinates, since the t registers are not filled
      // in ps.1.4.
      const std::string v = dt == kTexture ? TexCoord(dn) : Name(dt, dn);
      if (dt != kTexture && dt != kTemp) return Bad("texkill reads a texture or temporary register");
      body_ += "  if (any(lessThan(" + v + ".xyz, vec3(0.0)))) discard;\n";
      return true;
    }
    if (dt != kTemp) return Bad("ps.1.4 texture instructions write a temporary register");
    if (op.code == kTexDepth) {
      // The depth pair is read from r5.x and r5.y, and no register is changed.
      if (dn != 5 || !phase2_) return Bad("texdepth writes r5 in the second phase");
      body_ += "  gl_FragDepth = clamp(r5.y == 0.0 ? 1.0 : r5.x / r5.y, 0.0, 1.0);\n";
      code_.writesDepth = true;
      return true;
    }
    uint32_t st, sn;
    if (!Register(p[1], &st, &sn)) return false;
    std::string c;
    if (st == kTexture) c = TexCoord(sn);
    else if (st == kTemp && phase2_ && op.code == kTex) c = "r" + N(sn);
    else return Bad("texture coordinates come from a texture register (or a temporary in the second phase)");
    // The swizzle goes on first, so the divide helpers receive the reordered coordinate.
    c += Swizzle((p[1] >> 16) & 0xFF);
    switch ((p[1] >> 24) & 0xF) {
      case 0: break;
      case 9: c = "kxDivZ(" + c + ")"; break;
      case 10: c = "kxDivW(" + c + ")"; break;
      default: return Bad("texture coordinate modifier");
    }
    const std::string dst = "r" + N(dn);
    if (op.code == kTexCoord) {
      // texcrd leaves w untouched. Mask 0xF becomes 7, and a mask with none of x, y, z also falls
      // back to 7.
      Write(dst, mask & 7 ? mask & 7 : 7, "vec4((" + c + ").xyz, 1.0)");
    } else {
      Write(dst, mask ? mask : 0xF, Sample(dn, c));
    }
    // Leaves the group empty, so a co-issued instruction cannot pair with a texture instruction.
    FlushGroup();
    return true;
  }

  // Puts fixed declarations ahead of the collected text. All registers are declared and zeroed
  // whatever the version, so one that is read before it is written gives 0.
  void Finish(PixelShaderCode* code) {
    std::string s;
    s += "  vec4 r0 = vec4(0.0), r1 = vec4(0.0), r2 = vec4(0.0), r3 = vec4(0.0), r4 = vec4(0.0), r5 = vec4(0.0);\n";
    s += "  vec4 t0 = vec4(0.0), t1 = vec4(0.0), t2 = vec4(0.0), t3 = vec4(0.0), t4 = vec4(0.0), t5 = vec4(0.0);\n";
    s += "  float kxP0 = 0.0, kxP1 = 0.0, kxP2 = 0.0, kxP3 = 0.0, kxP4 = 0.0, kxP5 = 0.0;\n";
    s += "  vec4 v0 = vDiffuse, v1 = vSpecular;\n";
    // Constants are copied to locals because a GLSL uniform cannot be assigned, and def has to
    // overwrite them. The order must stay: copies, then defs_, then body_.
    for (int i = 0; i < kPixelConstants; ++i) s += "  vec4 pc" + N(i) + " = kxPC[" + N(i) + "];\n";
    s += defs_;
    s += body_;
    // The pixel's colour is whatever r0 holds at the end; a shader that does not write r0 gives
    // zero in all four components.
    s += "  vec4 outc = clamp(r0, 0.0, 1.0);\n";
    code_.main = s;
    *code = code_;
  }

  // Borrowed from the caller, so the tokens must outlive Run.
  const DWORD* t_;
  size_t n_;
  int minor_ = 0;
  bool phase2_ = false;
  // Numbers the kxW variables. It runs on through the whole shader because they all share the
  // scope of main().
  int temps_ = 0;
  std::string body_, defs_;
  // Register assignments not yet in body_, in program order.
  std::vector<std::string> group_;
  PixelShaderCode code_;
};

}  // namespace

bool TranslatePixelShader(const DWORD* tokens, size_t count, PixelShaderCode* code, std::string* error) {
  // Null arguments return false without setting a reason; other failures fill *error when it is
  // given.
  if (!tokens || !code) return false;
  PsTranslator t(tokens, count);
  return t.Run(code, error);
}

}  // namespace kxp::d3d
