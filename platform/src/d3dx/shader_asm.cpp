// The shader assembler: vertex shader text of versions 1.0 and 1.1 and pixel
// shader text of versions 1.0 to 1.4 to Direct3D 8's token words.
#include <d3dx8.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "d3dx_internal.h"

namespace kxp::d3dx {

namespace {

// Register types of the token words.
enum : uint32_t {
  kTemp = 0,
  kInput = 1,
  kConst = 2,
  // One number serves two languages: the address register in vertex shaders and the t registers in
  // pixel shaders. The register tables in Register keep them apart.
  kAddrOrTexture = 3,
  kRastOut = 4,
  kAttrOut = 5,
  kTexCoordOut = 6,
};

// Set in each register operand, which tells it from an instruction word.
constexpr uint32_t kParam = 0x80000000u;
constexpr uint32_t kCoIssue = 0x40000000u;
constexpr uint32_t kRelative = 1u << 13;
// Two bits per component, lowest first: 0xE4 is 11 10 01 00, so x, y, z and w each select
// themselves.
constexpr uint32_t kIdentitySwizzle = 0xE4u;
constexpr uint32_t kEndToken = 0x0000FFFFu;
constexpr uint32_t kPhaseToken = 0x0000FFFDu;
constexpr uint32_t kVertexMaxInstructions = 128;
// Counted per phase in ps.1.4, as the phase statement sets the counter back to zero.
constexpr uint32_t kPixelMaxArithmetic = 8;

// One row of the instruction table. Find uses the language and version fields to pick a row,
// Statement uses the operand counts to check the text, and Count uses tex to choose a limit. Two
// names may share a code: tex and texld both emit 66 but differ in version range and operands.
struct Op {
  const char* name;
  uint32_t code;
  int sources;       // source operands after the destination
  bool dest = true;  // false: the only operand is a source (texkill)
  int minPs = 0;     // pixel: lowest minor version (0 = vertex only), 10..14
  int maxPs = 14;
  bool vertex = false;
  bool tex = false;  // a pixel texture-address instruction
};

// Instructions of both languages; a name can appear once per language.
const Op kOps[] = {
    {"nop", 0, 0, false, 10, 14, true},
    {"mov", 1, 1, true, 10, 14, true},
    {"add", 2, 2, true, 10, 14, true},
    {"sub", 3, 2, true, 10, 14, true},
    {"mad", 4, 3, true, 10, 14, true},
    {"mul", 5, 2, true, 10, 14, true},
    {"rcp", 6, 1, true, 0, 0, true},
    {"rsq", 7, 1, true, 0, 0, true},
    {"dp3", 8, 2, true, 10, 14, true},
    {"dp4", 9, 2, true, 12, 14, true},
    {"min", 10, 2, true, 0, 0, true},
    {"max", 11, 2, true, 0, 0, true},
    {"slt", 12, 2, true, 0, 0, true},
    {"sge", 13, 2, true, 0, 0, true},
    {"exp", 14, 1, true, 0, 0, true},
    {"log", 15, 1, true, 0, 0, true},
    {"lit", 16, 1, true, 0, 0, true},
    {"dst", 17, 2, true, 0, 0, true},
    {"lrp", 18, 3, true, 10, 14, false},
    {"frc", 19, 1, true, 0, 0, true},
    {"m4x4", 20, 2, true, 0, 0, true},
    {"m4x3", 21, 2, true, 0, 0, true},
    {"m3x4", 22, 2, true, 0, 0, true},
    {"m3x3", 23, 2, true, 0, 0, true},
    {"m3x2", 24, 2, true, 0, 0, true},
    {"expp", 78, 1, true, 0, 0, true},
    {"logp", 79, 1, true, 0, 0, true},
    {"texcoord", 64, 0, true, 10, 13, false, true},
    {"texkill", 65, 0, true, 10, 14, false, true},
    {"tex", 66, 0, true, 10, 13, false, true},
    {"texbem", 67, 1, true, 10, 13, false, true},
    {"texbeml", 68, 1, true, 10, 13, false, true},
    {"texreg2ar", 69, 1, true, 10, 13, false, true},
    {"texreg2gb", 70, 1, true, 10, 13, false, true},
    {"texm3x2pad", 71, 1, true, 10, 13, false, true},
    {"texm3x2tex", 72, 1, true, 10, 13, false, true},
    {"texm3x3pad", 73, 1, true, 10, 13, false, true},
    {"texm3x3tex", 74, 1, true, 10, 13, false, true},
    {"texm3x3diff", 75, 1, true, 10, 13, false, true},
    {"texm3x3spec", 76, 2, true, 10, 13, false, true},
    {"texm3x3vspec", 77, 1, true, 10, 13, false, true},
    {"cnd", 80, 3, true, 10, 14, false},
    {"texreg2rgb", 82, 1, true, 12, 13, false, true},
    {"texdp3tex", 83, 1, true, 12, 13, false, true},
    {"texm3x2depth", 84, 1, true, 13, 13, false, true},
    {"texdp3", 85, 1, true, 12, 13, false, true},
    {"texm3x3", 86, 1, true, 12, 13, false, true},
    {"texdepth", 87, 0, true, 14, 14, false, true},
    {"cmp", 88, 3, true, 12, 14, false},
    {"bem", 89, 2, true, 14, 14, false},
    {"texld", 66, 1, true, 14, 14, false, true},
    {"texcrd", 64, 1, true, 14, 14, false, true},
};

std::string Lower(std::string s) {
  // The cast matters because tolower is undefined for negative values, which a plain char can hold
  // for bytes above 127.
  for (char& c : s) c = char(std::tolower((unsigned char)c));
  return s;
}

struct Failure {
  int line;
  std::string what;
};

// Assembles in one pass over lines that are already lower case and free of comments. Run reads the
// version first, because vertex_ and minor_ decide which instructions, registers and limits apply
// afterwards. Statement then emits an instruction word followed by its operand words, built by
// Dest and Source, which both rely on Register. The first error stops the run. An object serves
// for one Run, since the state is not reset.
class Assembler {
 public:
  Assembler(const char* text, size_t length) : src_(text, length) {}

  bool Run() {
    SplitLines();
    size_t i = 0;
    // The first statement is the version.
    for (; i < lines_.size(); ++i)
      if (!lines_[i].empty()) break;
    if (i == lines_.size()) return Fail(1, "empty shader: no version statement");
    // Line numbers in messages start at 1, while lines_ starts at 0.
    line_ = int(i) + 1;
    if (!ParseVersion(lines_[i])) return false;
    for (++i; i < lines_.size(); ++i) {
      line_ = int(i) + 1;
      if (lines_[i].empty()) continue;
      if (!Statement(lines_[i])) return false;
    }
    // Added only on success, so after a failure out_ holds an unfinished stream that must not be
    // used.
    out_.push_back(kEndToken);
    return true;
  }

  const std::vector<uint32_t>& Tokens() const { return out_; }
  const std::string& Error() const { return error_; }

 private:
  // Returns false so that a check can report and leave in one statement.
  bool Fail(int line, const std::string& what) {
    error_ = "(" + std::to_string(line) + "): " + what;
    return false;
  }
  bool Fail(const std::string& what) { return Fail(line_, what); }

  // Lines without comments (";" or "//"), CR LF or LF ends.
  void SplitLines() {
    std::string cur;
    // Goes one step past the text and treats that position as a line end, so a last line without
    // one is still stored.
    for (size_t k = 0; k <= src_.size(); ++k) {
      const char c = k < src_.size() ? src_[k] : '\n';
      if (c == '\n') {
        // Both marks are searched for in turn, so the text is cut at whichever comes first in the
        // line.
        for (const char* mark : {";", "//"}) {
          const size_t at = cur.find(mark);
          if (at != std::string::npos) cur.erase(at);
        }
        while (!cur.empty() && std::isspace((unsigned char)cur.back())) cur.pop_back();
        size_t start = 0;
        while (start < cur.size() && std::isspace((unsigned char)cur[start])) ++start;
        // Blank lines are stored too: the index must match the source line for error messages to
        // be right.
        lines_.push_back(Lower(cur.substr(start)));
        cur.clear();
      } else if (c != '\0') {
        // Zero bytes do not get here, so a length that includes the terminator does no harm. A CR
        // does, and is trimmed with the trailing blanks.
        cur += c;
      }
    }
  }

  bool ParseVersion(const std::string& s) {
    const bool vs = s.rfind("vs.", 0) == 0, ps = s.rfind("ps.", 0) == 0;
    // The length is tested before the single characters are read, so a short string such as "vs."
    // is refused without indexing past its end.
    if ((!vs && !ps) || s.size() != 6 || s[4] != '.' || !std::isdigit((unsigned char)s[3]) ||
        !std::isdigit((unsigned char)s[5]))
      return Fail("expected a version statement (vs.1.1, ps.1.1 ...)");
    const int major = s[3] - '0', minor = s[5] - '0';
    vertex_ = vs;
    if (major != 1 || (vs && minor > 1) || (ps && minor > 4))
      return Fail("unsupported version " + s.substr(0, 6));
    minor_ = minor;
    // The high half tells the languages apart and the low half is the version: vs.1.1 gives
    // 0xFFFE0101 and ps.1.4 gives 0xFFFF0104.
    out_.push_back((vs ? 0xFFFE0000u : 0xFFFF0000u) | uint32_t(major << 8) | uint32_t(minor));
    return true;
  }

  // On the same scale as minPs and maxPs in the table: ps.1.3 is 13.
  int PsVersion() const { return 10 + minor_; }

  // Takes one non-empty line; the first character is read without a check, and Run skips blank
  // lines. phase and def are handled first because they have no table row and count towards no
  // instruction limit.
  bool Statement(std::string s) {
    bool coissue = false;
    if (s[0] == '+') {
      if (vertex_) return Fail("co-issue '+' is for pixel shaders");
      coissue = true;
      size_t start = 1;
      while (start < s.size() && std::isspace((unsigned char)s[start])) ++start;
      s.erase(0, start);
    }
    size_t sp = 0;
    while (sp < s.size() && !std::isspace((unsigned char)s[sp])) ++sp;
    std::string word = s.substr(0, sp);
    std::vector<std::string> args = Operands(s.substr(sp));
    if (word == "phase") {
      if (vertex_ || minor_ != 4) return Fail("phase is for ps.1.4 only");
      if (phased_) return Fail("a second phase");
      phased_ = true;
      // Each phase has its own allowance, so texture instructions may come again after the
      // arithmetic of the first phase.
      arithmetic_ = texOps_ = 0;
      out_.push_back(kPhaseToken);
      return true;
    }
    if (word == "def") return Define(args);
    // Result modifiers follow the instruction's name, each after its own '_',
    // and are taken in order.
    uint32_t shift = 0, sat = 0;
    const size_t name = word.find('_');
    // mul_x2_sat passes here twice, setting shift to 1 and then sat to 1. Two scales do not add
    // up; the later one replaces the earlier.
    for (size_t u = name; u != std::string::npos;) {
      const size_t next = word.find('_', u + 1);
      const std::string mod = word.substr(u + 1, next == std::string::npos ? std::string::npos : next - u - 1);
      u = next;
      if (mod == "sat") sat = 1;
      else if (vertex_) return Fail("instruction modifier _" + mod + " in a vertex shader");
      else if (mod == "x2") shift = 1;
      else if (mod == "x4") shift = 2;
      else if (mod == "x8" && minor_ == 4) shift = 3;
      else if (mod == "d2") shift = 0xF;
      else if (mod == "d4" && minor_ == 4) shift = 0xE;
      else if (mod == "d8" && minor_ == 4) shift = 0xD;
      else return Fail("unknown instruction modifier _" + mod);
    }
    // The name is cut only after the loop, which finds the modifiers by their positions in the
    // full word.
    if (name != std::string::npos) word.erase(name);
    const Op* op = Find(word);
    if (!op) return Fail("unknown instruction '" + word + "'");
    if (coissue && op->tex) return Fail("a texture instruction cannot be co-issued");
    const size_t want = size_t(op->sources + (op->dest ? 1 : 0));
    // Checked before anything is emitted, and it lets the operand loop take the first argument as
    // the destination without testing that it exists.
    if (args.size() != want)
      return Fail(word + " takes " + std::to_string(want) + " operands, not " + std::to_string(args.size()));
    if (!Count(*op)) return false;
    out_.push_back(op->code | (coissue ? kCoIssue : 0));
    for (size_t a = 0; a < args.size(); ++a) {
      uint32_t t = 0;
      if (a == 0 && op->dest) {
        if (!Dest(args[a], &t, op)) return false;
        // The scale is a signed power of two in four bits: 1 doubles, 0xF is -1 and halves, 0xD is
        // -3 and divides by eight. _x2_sat adds 0x01100000.
        t |= (sat << 20) | (shift << 24);
      } else if (!Source(args[a], &t, op)) {
        return false;
      }
      out_.push_back(t);
    }
    return true;
  }

  // An instruction that exists only in another version is reported as unknown: texld starts at 14,
  // so ps.1.1, which is 11, finds no row.
  const Op* Find(const std::string& w) const {
    for (const Op& o : kOps) {
      if (w != o.name) continue;
      if (vertex_ && o.vertex) return &o;
      if (!vertex_ && o.minPs && PsVersion() >= o.minPs && PsVersion() <= o.maxPs) return &o;
    }
    return nullptr;
  }

  // Adds the instruction to the running totals and fails once a limit is passed. Vertex shaders
  // have one budget of slots, pixel shaders separate ones for texture and arithmetic instructions.
  bool Count(const Op& op) {
    if (vertex_) {
      const uint32_t slots = op.code >= 20 && op.code <= 24 ? (op.code == 20 || op.code == 21 ? 4 : 3) : 1;
      // m4x4 costs four slots, so 32 of them fill the 128 exactly and one more instruction fails.
      instructions_ += slots;
      if (instructions_ > kVertexMaxInstructions) return Fail("too many instructions (at most 128)");
      return true;
    }
    if (op.tex) {
      // Before ps.1.4 texture instructions must come first, so a single arithmetic instruction
      // closes the texture part.
      if (arithmetic_ > 0 && minor_ < 4) return Fail("texture instruction after arithmetic");
      if (++texOps_ > uint32_t(minor_ == 4 ? 6 : 4)) return Fail("too many texture instructions");
    } else if (++arithmetic_ > kPixelMaxArithmetic) {
      return Fail("too many arithmetic instructions (at most 8)");
    }
    return true;
  }

  // Splits at commas and drops all white space, even inside an operand, so "c[a0.x + 4]" reaches
  // Source as "c[a0.x+4]".
  static std::vector<std::string> Operands(const std::string& s) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : s) {
      if (c == ',') {
        out.push_back(cur);
        cur.clear();
      } else if (!std::isspace((unsigned char)c)) {
        cur += c;
      }
    }
    // Text without operands gives an empty list, but a trailing comma gives an extra empty
    // operand, which then fails the count or the register lookup.
    if (!cur.empty() || !out.empty()) out.push_back(cur);
    return out;
  }

  // "def cN, a, b, c, d": four literal floats for a pixel constant.
  bool Define(const std::vector<std::string>& args) {
    if (vertex_) return Fail("def is for pixel shaders");
    if (args.size() != 5) return Fail("def takes a constant register and four numbers");
    uint32_t t = 0;
    // Looked up as a source because Writable refuses constants as destinations. Bits 28 to 30 of
    // the token hold the register type.
    if (!Register(args[0], &t, false, nullptr) || ((t >> 28) & 7) != kConst) return Fail("def needs a c register");
    out_.push_back(81);
    // Sets the write mask to all four components, since a def fills the whole register.
    out_.push_back(t | 0xF0000);
    for (int k = 1; k <= 4; ++k) {
      char* end = nullptr;
      const float f = std::strtof(args[k].c_str(), &end);
      // The whole operand must be used up: "1.0f" is refused because the f is left over.
      if (end == args[k].c_str() || *end) return Fail("def: '" + args[k] + "' is not a number");
      uint32_t bits;
      // The number goes into the stream as its raw bits, not converted to an integer: 1.0 becomes
      // 0x3F800000.
      std::memcpy(&bits, &f, 4);
      out_.push_back(bits);
    }
    return true;
  }

  // A register name to type and number, checked against the version's ranges.
  bool Register(const std::string& name, uint32_t* t, bool dest, const Op* op) {
    // One kind of register name. The prefix gives the type and the digits give the number, which
    // are packed into one token: c5 becomes 0xA0000005, that is the parameter bit, type 2 and
    // number 5.
    struct Reg {
      const char* prefix;
      uint32_t type;
      int base;
      bool numbered;
    };
    static const Reg kVertex[] = {{"opos", kRastOut, 0, false}, {"ofog", kRastOut, 1, false},
                                  {"opts", kRastOut, 2, false}, {"od", kAttrOut, 0, true},
                                  {"ot", kTexCoordOut, 0, true}, {"a", kAddrOrTexture, 0, true},
                                  {"r", kTemp, 0, true},        {"v", kInput, 0, true},
                                  {"c", kConst, 0, true}};
    static const Reg kPixel[] = {{"r", kTemp, 0, true}, {"v", kInput, 0, true}, {"c", kConst, 0, true},
                                 {"t", kAddrOrTexture, 0, true}};
    for (const Reg& r : vertex_ ? std::vector<Reg>(std::begin(kVertex), std::end(kVertex))
                                : std::vector<Reg>(std::begin(kPixel), std::end(kPixel))) {
      const size_t n = std::strlen(r.prefix);
      if (name.compare(0, n, r.prefix) != 0) continue;
      std::string rest = name.substr(n);
      int num = r.base;
      if (r.numbered) {
        // At most three digits are taken, so atoi cannot overflow; a longer number ends up as an
        // unknown register.
        if (rest.empty() || rest.size() > 3) continue;
        for (char c : rest)
          if (!std::isdigit((unsigned char)c)) return Fail("bad register '" + name + "'");
        num = std::atoi(rest.c_str());
      } else if (!rest.empty()) {
        continue;
      }
      const int limit = Limit(r.type, r.prefix);
      // The limit is a count, so the highest number allowed is one less: with 96 constants, c95
      // passes and c96 fails.
      if (num >= limit) return Fail("register '" + name + "' is out of range");
      if (dest && !Writable(r.type, r.prefix, op)) return Fail("register '" + name + "' cannot be written");
      *t = kParam | (r.type << 28) | uint32_t(num);
      return true;
    }
    return Fail("unknown register '" + name + "'");
  }

  int Limit(uint32_t type, const char* prefix) const {
    if (vertex_) {
      switch (type) {
        case kTemp: return 12;
        case kInput: return 16;
        case kConst: return 96;
        // A limit of 0 makes even a0 out of range in vs.1.0, which has no address register.
        case kAddrOrTexture: return minor_ >= 1 ? 1 : 0;
        case kAttrOut: return 2;
        case kTexCoordOut: return 8;
        default: return 1;
      }
    }
    (void)prefix;
    switch (type) {
      case kTemp: return minor_ == 4 ? 6 : 2;
      case kInput: return 2;
      case kConst: return 8;
      default: return minor_ == 4 ? 6 : 4;
    }
  }

  bool Writable(uint32_t type, const char*, const Op* op) const {
    // Inputs and constants are read-only in a vertex shader, and the address register can be
    // loaded only by mov, code 1.
    if (vertex_) return type == kTemp || type == kRastOut || type == kAttrOut || type == kTexCoordOut ||
                        (type == kAddrOrTexture && op && op->code == 1);
    if (type == kTemp) return true;
    // ps.1.0-1.3 texture instructions and arithmetic may write t registers.
    return type == kAddrOrTexture && minor_ < 4;
  }

  // Packs the destination register with its write mask in bits 16 to 19. Without a dot all four
  // components are written; ".xz" sets bits 0 and 2, adding 0x50000.
  bool Dest(const std::string& a, uint32_t* t, const Op* op) {
    const size_t dot = a.find('.');
    if (!Register(a.substr(0, dot), t, true, op)) return false;
    uint32_t mask = 0xF;
    if (dot != std::string::npos) {
      mask = 0;
      int last = -1;
      for (char c : a.substr(dot + 1)) {
        const int k = Component(c);
        // Components must come in rising order and once each: .xz passes, .zx and .xx do not.
        // Starting last at -1 lets x be first.
        if (k < 0 || k <= last) return Fail("bad write mask '" + a.substr(dot) + "'");
        mask |= 1u << k;
        last = k;
      }
      // Catches a dot with nothing after it, which would otherwise give an instruction that writes
      // nothing.
      if (!mask) return Fail("bad write mask '" + a.substr(dot) + "'");
    }
    *t |= mask << 16;
    return true;
  }

  // Colour and position letters mean the same components and may be mixed. Callers test for -1
  // before using the result in a shift.
  static int Component(char c) {
    switch (c) {
      case 'x': case 'r': return 0;
      case 'y': case 'g': return 1;
      case 'z': case 'b': return 2;
      case 'w': case 'a': return 3;
      default: return -1;
    }
  }

  // Peels the operand from the outside in: sign or "1-", then swizzle, then modifier, until a bare
  // register name is left for Register. The collected parts are added to the token at the end,
  // because Register assigns the token rather than adding to it.
  bool Source(std::string a, uint32_t* t, const Op* op) {
    uint32_t mod = 0;
    bool neg = false, comp = false;
    if (!a.empty() && a[0] == '-') neg = true, a.erase(0, 1);
    if (a.rfind("1-", 0) == 0) {
      if (vertex_) return Fail("'1-' is for pixel shaders");
      comp = true, a.erase(0, 2);
    }
    // Swizzle after the last dot; modifiers (_bias, _bx2, _x2, _dz, _dw) before it.
    std::string swz;
    const size_t close = a.find(']');
    // The search starts at the bracket, if there is one, so the dot in a0.x is not taken for a
    // swizzle.
    const size_t dot = a.find('.', close == std::string::npos ? 0 : close);
    if (dot != std::string::npos) swz = a.substr(dot + 1), a.erase(dot);
    std::string suffix;
    const size_t us = a.find('_');
    // The swizzle is already gone here, so "r0_bx2.a" leaves bx2 as the suffix and r0 as the name.
    if (us != std::string::npos) suffix = a.substr(us + 1), a.erase(us);
    // Relative addressing c[a0.x + n] in vs.1.1.
    uint32_t rel = 0;
    if (a.size() > 2 && a[0] == 'c' && a[1] == '[') {
      if (!vertex_ || minor_ < 1) return Fail("relative addressing needs vs.1.1");
      const size_t close = a.find(']');
      if (close == std::string::npos) return Fail("missing ']'");
      // For "c[a0.x+4]" the bracket closes at index 8, and the six characters from index 2 are
      // "a0.x+4".
      std::string inner = a.substr(2, close - 2);
      int offset = 0;
      const size_t plus = inner.find('+');
      if (inner.rfind("a0.x", 0) != 0) return Fail("relative addressing needs a0.x");
      if (plus != std::string::npos) offset = std::atoi(inner.c_str() + plus + 1);
      if (offset < 0 || offset >= 96) return Fail("constant offset out of range");
      // Rewritten as a plain constant so that Register does the rest: c[a0.x+4] becomes c4 with
      // the relative bit set. Only the fixed offset is checked; the value of a0.x is known only
      // when the shader runs.
      a = "c" + std::to_string(offset);
      rel = kRelative;
    }
    if (!Register(a, t, false, op)) return false;
    if (!suffix.empty()) {
      if (vertex_) return Fail("source modifier _" + suffix + " in a vertex shader");
      // The negated form has the next code up: bias is 2 and 3, bx2 is 4 and 5, x2 is 7 and 8.
      if (suffix == "bias") mod = neg ? 3 : 2;
      else if (suffix == "bx2") mod = neg ? 5 : 4;
      else if (suffix == "x2" && minor_ == 4) mod = neg ? 8 : 7;
      else if (suffix == "dz" && minor_ == 4) mod = 9;
      else if (suffix == "dw" && minor_ == 4) mod = 10;
      else return Fail("unknown source modifier _" + suffix);
      if ((suffix == "dz" || suffix == "dw") && neg) return Fail("_" + suffix + " cannot be negated");
    } else if (comp) {
      mod = 6;
      if (neg) return Fail("'-1-' is not a modifier");
    } else if (neg) {
      mod = 1;
    }
    // Needed here because a suffix takes the first branch above, where a "1-" in front would be
    // lost without a message.
    if (comp && !suffix.empty()) return Fail("'1-' does not combine with _" + suffix);
    uint32_t sw = kIdentitySwizzle;
    if (!swz.empty()) {
      if (swz.size() > 4) return Fail("bad swizzle '." + swz + "'");
      int c[4];
      for (size_t k = 0; k < 4; ++k) {
        // A short swizzle repeats its last letter: .xy reads as x, y, y, y and packs to 0x54,
        // while .a gives 0xFF.
        c[k] = Component(swz[std::min(k, swz.size() - 1)]);
        if (c[k] < 0) return Fail("bad swizzle '." + swz + "'");
      }
      sw = uint32_t(c[0] | c[1] << 2 | c[2] << 4 | c[3] << 6);
    }
    *t |= (sw << 16) | (mod << 24) | rel;
    return true;
  }

  std::string src_;
  // One entry per source line, blank ones included.
  std::vector<std::string> lines_;
  std::vector<uint32_t> out_;
  std::string error_;
  // Source line being assembled, counted from 1; Fail without a line number reports this one.
  int line_ = 1;
  bool vertex_ = false;
  int minor_ = 0;
  bool phased_ = false;  // ps.1.4: the phase statement was seen
  // The first counts vertex slots over the whole shader, the other two pixel instructions since
  // the start or the last phase statement.
  uint32_t instructions_ = 0, arithmetic_ = 0, texOps_ = 0;
};

}  // namespace

// Null text counts as empty and fails with the message for a missing version. Only one output is
// written, tokens on success or error on failure, and both pointers must be valid.
bool AssembleShader(const char* text, size_t length, std::vector<uint32_t>* tokens, std::string* error) {
  Assembler a(text ? text : "", text ? length : 0);
  if (!a.Run()) {
    *error = a.Error();
    return false;
  }
  *tokens = a.Tokens();
  return true;
}

}  // namespace kxp::d3dx

namespace {

// Makes a new buffer object holding a copy, so the source may go away afterwards. The caller owns
// the buffer and must release it.
HRESULT CopyToBuffer(const void* data, size_t n, LPD3DXBUFFER* out) {
  if (FAILED(D3DXCreateBuffer(DWORD(n), out))) return E_OUTOFMEMORY;
  std::memcpy((*out)->GetBufferPointer(), data, n);
  return D3D_OK;
}

}  // namespace

// Wraps the assembler for callers of the library. The results are set to null first, so after a
// failure no stale pointer is left to release. ppConstants stays null because def statements are
// written into the token stream itself. The flags argument is ignored.
HRESULT WINAPI D3DXAssembleShader(LPCVOID pSrcData, UINT SrcDataLen, DWORD, LPD3DXBUFFER* ppConstants,
                                  LPD3DXBUFFER* ppCompiled, LPD3DXBUFFER* ppErrors) {
  if (ppConstants) *ppConstants = nullptr;
  if (ppCompiled) *ppCompiled = nullptr;
  if (ppErrors) *ppErrors = nullptr;
  std::vector<uint32_t> tokens;
  std::string error;
  if (!kxp::d3dx::AssembleShader(static_cast<const char*>(pSrcData), SrcDataLen, &tokens, &error)) {
    // The extra byte copies the terminator, so the caller can use the buffer as a C string. If the
    // copy fails, the result still reports the bad shader.
    if (ppErrors) CopyToBuffer(error.c_str(), error.size() + 1, ppErrors);
    return D3DXERR_INVALIDDATA;
  }
  // Buffer sizes are in bytes, four per token. Without ppCompiled the call just checks the text.
  if (ppCompiled) return CopyToBuffer(tokens.data(), tokens.size() * 4, ppCompiled);
  return D3D_OK;
}
