// A reflected program against the loader's vertex attributes: inputs to
// attribute registers, outputs to the device's output registers by semantic,
// the declaration and the GLSL body over the device's register names.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>

#include "cg_internal.h"

namespace kxp::cg {
namespace {

constexpr int kTextureOutputs = 8;

// A semantic or attribute name as (kind, index): "TEXCOORD1", "tex1" and
// "Texture1" are all ("texture", 1); a missing index is 0.
struct Canonical {
  std::string base;
  int index = 0;
  bool operator==(const Canonical&) const = default;
};

Canonical ToCanonical(const std::string& word) {
  std::string s;
  for (char ch : word) s += char(std::tolower(static_cast<unsigned char>(ch)));
  size_t digits = s.size();
  while (digits > 0 && std::isdigit(static_cast<unsigned char>(s[digits - 1]))) --digits;
  Canonical c;
  if (digits < s.size() && s.size() - digits <= 2) c.index = std::stoi(s.substr(digits));
  else digits = s.size();
  c.base = s.substr(0, digits);
  static const std::pair<const char*, Canonical> kAliases[] = {
      {"texcoord", {"texture", -1}}, {"tex", {"texture", -1}},      {"col", {"color", -1}},
      {"diffuse", {"color", 0}},     {"specular", {"color", 1}},    {"pos", {"position", -1}},
      {"hpos", {"position", -1}},    {"sv_position", {"position", -1}}, {"psiz", {"psize", -1}},
      {"fogc", {"fog", -1}}};
  for (const auto& [alias, to] : kAliases) {
    if (c.base != alias) continue;
    c.base = to.base;
    if (to.index >= 0) c.index = to.index;
  }
  return c;
}

// The source name's last part: "IN.pos" is "pos".
std::string LeafName(const std::string& name) {
  const size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(dot + 1);
}

bool SameWord(const std::string& a, const char* b) {
  return b && a.size() == std::strlen(b) &&
         std::equal(a.begin(), a.end(), b, [](char x, char y) { return std::tolower(x) == std::tolower(y); });
}

// The attribute an input reads: the first of its name, else the first of
// its semantic (or of its name's kind); list.size() when none.
size_t FindAttribute(const Varying& input, const std::vector<cgVertexAttribute>& list) {
  const size_t n = std::min(list.size(), size_t(kInputRegisters));
  for (size_t k = 0; k < n; ++k)
    if (SameWord(LeafName(input.name), list[k].name)) return k;
  for (size_t k = 0; k < n; ++k) {
    const Canonical wanted = ToCanonical(list[k].name);
    if ((!input.semantic.empty() && ToCanonical(input.semantic) == wanted) || ToCanonical(LeafName(input.name)) == wanted)
      return k;
  }
  return list.size();
}

// The output register a semantic writes, or "".
std::string OutputRegister(const std::string& semantic) {
  const Canonical c = ToCanonical(semantic);
  if (c.base == "position" && c.index == 0) return "oPos";
  if (c.base == "color" && (c.index == 0 || c.index == 1)) return "oD" + std::to_string(c.index);
  if (c.base == "texture" && c.index < kTextureOutputs) return "oT" + std::to_string(c.index);
  if (c.base == "fog" && c.index == 0) return "oFog";
  if (c.base == "psize" && c.index == 0) return "oPts";
  return "";
}

// A value of n components as the four of a register: (x, 0, 0, 1) filled.
std::string Widen(const Varying& v) {
  static const char* const kFill[] = {"", ", 0.0, 0.0, 1.0", ", 0.0, 1.0", ", 1.0", ""};
  return "vec4(" + v.glslName + kFill[std::clamp(v.components, 1, 4)] + ")";
}

// A register's four components as the input's type.
std::string Narrow(const Varying& v, int reg) {
  static const char* const kSwizzle[] = {"", ".x", ".xy", ".xyz", ""};
  return v.glslType + "(v" + std::to_string(reg) + kSwizzle[std::clamp(v.components, 1, 4)] + ")";
}

}  // namespace

bool LinkProgram(const Reflected& reflected, const cgVertexAttribute* attributes, const std::string& name,
                 Program& out) {
  auto fail = [&](const std::string& what) {
    out.listing = ListingLine(name, 0, what);
    return false;
  };
  std::vector<cgVertexAttribute> list;
  for (const cgVertexAttribute* a = attributes; a && a->nElements != 0; ++a) {
    if (a->nElements < 1 || a->nElements > 4) return fail("a vertex attribute has " + std::to_string(a->nElements) + " elements");
    if (!a->name) return fail("a vertex attribute has no name");
    if (a->streamIdx < 0 || a->streamIdx > int(D3DVSD_STREAMNUMBERMASK)) return fail("a vertex attribute's stream is out of range");
    list.push_back(*a);
  }

  // Inputs to the registers of their attributes (attribute k is register k).
  std::string copyIn;
  std::vector<int> widest(list.size(), 0);
  for (const Varying& input : reflected.inputs) {
    const size_t k = FindAttribute(input, list);
    if (k == list.size()) {
      const std::string semantic = input.semantic.empty() ? "" : " (" + input.semantic + ")";
      return fail("input '" + input.name + "'" + semantic + " matches no vertex attribute");
    }
    widest[k] = std::max(widest[k], input.components);
    copyIn += "  " + input.glslName + " = " + Narrow(input, int(k)) + ";\n";
  }

  // Outputs to the device's registers by semantic.
  std::string copyOut;
  std::set<std::string> written;
  for (const Varying& output : reflected.outputs) {
    const std::string reg = OutputRegister(output.semantic);
    if (reg.empty())
      return fail("output '" + output.name + "' has semantic '" + output.semantic + "', which no output register takes");
    if (!written.insert(reg).second) return fail("two outputs write " + reg);
    if (output.glslName != reg) copyOut += "  " + reg + " = " + Widen(output) + ";\n";
  }
  if (!written.count("oPos")) return fail("the program writes no POSITION output");

  // The declaration: the attributes stream by stream, in list order.
  std::vector<int> streams;
  for (const cgVertexAttribute& a : list)
    if (std::find(streams.begin(), streams.end(), a.streamIdx) == streams.end()) streams.push_back(a.streamIdx);
  out.declaration.clear();
  for (int s : streams) {
    out.declaration.push_back(D3DVSD_STREAM(DWORD(s)));
    for (size_t k = 0; k < list.size(); ++k) {
      const cgVertexAttribute& a = list[k];
      if (a.streamIdx != s) continue;
      if (k >= size_t(kInputRegisters)) {
        out.declaration.push_back(D3DVSD_SKIP(DWORD(a.nElements)));
        continue;
      }
      // One element feeding a vector, or named as a colour, is a packed colour.
      const bool packed = widest[k] > 1 || (widest[k] == 0 && ToCanonical(a.name).base == "color");
      static const DWORD kFloats[] = {0, D3DVSDT_FLOAT1, D3DVSDT_FLOAT2, D3DVSDT_FLOAT3, D3DVSDT_FLOAT4};
      const DWORD type = a.nElements == 1 && packed ? D3DVSDT_D3DCOLOR : kFloats[a.nElements];
      out.declaration.push_back(D3DVSD_REG(DWORD(k), type));
    }
  }
  out.declaration.push_back(D3DVSD_END());

  out.parameters = reflected.parameters;
  out.body = reflected.glsl + "\nvoid kxShaderMain()\n{\n" + copyIn + "  cgMain();\n" + copyOut + "}\n";
  out.ok = true;
  return true;
}

}  // namespace kxp::cg
