// Cg source into SPIR-V through glslang's HLSL front end: the prelude, the
// forms refused before parsing (with screen.cpp), and the compiler's messages
// as a listing.
#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include <glslang/SPIRV/GlslangToSpv.h>

#include <cctype>
#include <regex>
#include <sstream>

#include "../listing.h"
#include "compiler.h"

namespace kxp::cg {
namespace {

constexpr char kEntry[] = "main";
constexpr int kHlslVersion = 100;
constexpr char kPreludeName[] = "<prelude>";

// Matrices by rows, as the constant registers hold them; fixed is float.
std::string MakePrelude() {
  std::string p = "#pragma pack_matrix(row_major)\n#define fixed float\n";
  for (int n = 1; n <= 4; ++n) {
    const std::string d = std::to_string(n);
    p += "#define fixed" + d + " float" + d + "\n";
    for (int m = 1; m <= 4; ++m) p += "#define fixed" + d + "x" + std::to_string(m) + " float" + d + "x" + std::to_string(m) + "\n";
  }
  return p;
}

// The line of the first connector declaration ("struct name : connector"),
// or 0. The front end would take the connector for a base struct.
int FindConnector(const std::string& s) {
  int line = 1;
  enum { kNone, kStruct, kName } state = kNone;
  for (size_t i = 0; i < s.size();) {
    const char ch = s[i];
    if (ch == '\n') {
      ++line, ++i;
    } else if (ch == '/' && i + 1 < s.size() && s[i + 1] == '/') {
      while (i < s.size() && s[i] != '\n') ++i;
    } else if (ch == '/' && i + 1 < s.size() && s[i + 1] == '*') {
      i += 2;
      while (i < s.size() && !(s[i] == '*' && i + 1 < s.size() && s[i + 1] == '/')) line += s[i++] == '\n';
      i += 2;
    } else if (std::isspace(static_cast<unsigned char>(ch))) {
      ++i;
    } else if (std::isalpha(static_cast<unsigned char>(ch)) || ch == '_') {
      const size_t start = i;
      while (i < s.size() && (std::isalnum(static_cast<unsigned char>(s[i])) || s[i] == '_')) ++i;
      const bool isStruct = s.compare(start, i - start, "struct") == 0;
      state = isStruct ? kStruct : state == kStruct ? kName : kNone;
    } else {
      if (ch == ':' && state == kName && !(i + 1 < s.size() && s[i + 1] == ':')) return line;
      state = kNone;
      ++i;
    }
  }
  return 0;
}

// glslang's "ERROR: name:line: what" lines in the runtime's form; its
// summary lines dropped.
std::string ToListing(const std::string& log, const std::string& name) {
  static const std::regex kError(R"(^ERROR: [^:]*:(\d+): (.*)$)");
  std::istringstream in(log);
  std::string line, out;
  std::smatch m;
  while (std::getline(in, line)) {
    if (std::regex_match(line, m, kError)) {
      out += ListingLine(name, std::stoi(m[1]), m[2]);
    } else if (line.rfind("ERROR: ", 0) == 0 && line.find("compilation errors") == std::string::npos) {
      out += name + " : error: " + line.substr(7) + "\n";
    }
  }
  if (out.empty()) out = name + " : error: the program does not compile\n";
  return out;
}

// The front end's settings for a vertex program of the given strings.
void SetUp(glslang::TShader& shader, const char* const* texts, const int* lengths, const char* const* names, int count) {
  shader.setStringsWithLengthsAndNames(texts, lengths, names, count);
  shader.setEntryPoint(kEntry);
  shader.setEnvInput(glslang::EShSourceHlsl, EShLangVertex, glslang::EShClientOpenGL, kHlslVersion);
  shader.setEnvClient(glslang::EShClientOpenGL, glslang::EShTargetOpenGL_450);
  shader.setEnvTarget(glslang::EShTargetSpv, glslang::EShTargetSpv_1_0);
  shader.setEnvTargetHlslFunctionality1();  // keeps the semantics in the SPIR-V
  shader.setAutoMapLocations(true);
  shader.setAutoMapBindings(true);
}

}  // namespace

bool CompileToSpirv(const std::string& source, const std::string& name, std::vector<uint32_t>& spirv,
                    std::string& listing) {
  if (const int line = FindConnector(source)) {
    listing = ListingLine(name, line, "connector structs are not supported; give the inputs and outputs semantics");
    return false;
  }
  // Once per run of the compiler program; the process state ends with it.
  struct FrontEnd {
    FrontEnd() { glslang::InitializeProcess(); }
    ~FrontEnd() { glslang::FinalizeProcess(); }
  };
  static FrontEnd frontEnd;

  const auto messages = EShMessages(EShMsgReadHlsl | EShMsgSpvRules | EShMsgHlslOffsets);
  // The source alone through the preprocessor first (its lines stay the
  // source's), so forms the parser would crash on are refused, macros or not.
  {
    const char* texts[] = {source.c_str()};
    const int lengths[] = {int(source.size())};
    const char* names[] = {name.c_str()};
    glslang::TShader preprocessor(EShLangVertex);
    SetUp(preprocessor, texts, lengths, names, 1);
    std::string preprocessed;
    glslang::TShader::ForbidIncluder noIncludes;
    if (!preprocessor.preprocess(GetDefaultResources(), kHlslVersion, ENoProfile, false, false, messages,
                                 &preprocessed, noIncludes)) {
      listing = ToListing(preprocessor.getInfoLog(), name);
      return false;
    }
    if (!ScreenSource(preprocessed, name, listing)) return false;
  }

  static const std::string kPrelude = MakePrelude();
  const char* texts[] = {kPrelude.c_str(), source.c_str()};
  const int lengths[] = {int(kPrelude.size()), int(source.size())};
  const char* names[] = {kPreludeName, name.c_str()};
  glslang::TShader shader(EShLangVertex);
  SetUp(shader, texts, lengths, names, 2);
  // No includer: an #include fails with the front end's own message.
  if (!shader.parse(GetDefaultResources(), kHlslVersion, false, messages)) {
    listing = ToListing(shader.getInfoLog(), name);
    return false;
  }
  glslang::TProgram program;
  program.addShader(&shader);
  if (!program.link(messages)) {
    listing = ToListing(program.getInfoLog(), name);
    return false;
  }
  glslang::SpvOptions options;
  options.disableOptimizer = false;  // inlined and folded: a short body for the device
  spv::SpvBuildLogger logger;
  spirv.clear();
  glslang::GlslangToSpv(*program.getIntermediate(EShLangVertex), spirv, &logger, &options);
  if (spirv.empty()) {
    listing = ListingLine(name, 0, "no code generated " + logger.getAllMessages());
    return false;
  }
  return true;
}

}  // namespace kxp::cg
