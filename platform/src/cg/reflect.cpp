// A compiled program's SPIR-V through SPIRV-Cross: its uniform parameters as
// constant registers, its inputs and outputs with their semantics, and GLSL.
#include <spirv_cross/spirv_cross_c.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>
#include <sstream>

#include "cg_internal.h"

namespace kxp::cg {
namespace {

// Turns the SPIR-V of a compiled vertex program into a Reflected: its parameters with their
// registers, its inputs and outputs, and a GLSL body that LinkProgram can wrap. ReflectSpirv
// drives the work through one SPIRV-Cross compiler, and the helpers change names, offsets and
// decorations on it. Those changes must come before the text is generated, because the text is
// where they show. ToBody then edits the finished text line by line and relies on the names set
// earlier. A failure returns false with one listing line, and the Reflected may be partly filled
// by then.
constexpr unsigned kGlslVersion = 130;
// LinkProgram writes a literal "cgMain();" into its wrapper, so the two spellings must stay equal.
constexpr char kEntryGlsl[] = "cgMain";
// PlaceParameters gives this name to the flattened block and ToBody finds the declaration by it;
// IsReserved lists the same name as a literal.
constexpr char kConstantsName[] = "c";

// A null pointer gives an empty string, so a missing semantic needs no check in the caller.
std::string Upper(const char* s) {
  std::string u = s ? s : "";
  for (char& ch : u) ch = char(std::toupper(static_cast<unsigned char>(ch)));
  return u;
}

// The GLSL type of a scalar or vector; "" for anything else.
std::string GlslType(spvc_type t) {
  // LinkProgram copies each varying to or from a single register, so matrices and arrays are
  // refused here.
  if (spvc_type_get_columns(t) != 1 || spvc_type_get_num_array_dimensions(t) != 0) return "";
  const unsigned n = spvc_type_get_vector_size(t);
  const char* scalar = nullptr;
  const char* vector = nullptr;
  switch (spvc_type_get_basetype(t)) {
    case SPVC_BASETYPE_FP32: scalar = "float", vector = "vec"; break;
    case SPVC_BASETYPE_INT32: scalar = "int", vector = "ivec"; break;
    case SPVC_BASETYPE_UINT32: scalar = "uint", vector = "uvec"; break;
    case SPVC_BASETYPE_BOOLEAN: scalar = "bool", vector = "bvec"; break;
    default: return "";
  }
  // Three floats give "vec3" and one int gives "int".
  return n == 1 ? scalar : vector + std::to_string(n);
}

// Everything of one reflection: SPIRV-Cross's context freed on every path.
struct Reflection {
  // The compiler and the resources belong to the context, so destroying the context is the only
  // release needed.
  spvc_context context = nullptr;
  spvc_compiler compiler = nullptr;
  spvc_resources resources = nullptr;
  std::string error;
  ~Reflection() {
    if (context) spvc_context_destroy(context);
  }
  // n is zeroed first, so a query that fails reads as an empty list. The list belongs to
  // SPIRV-Cross and must not outlive the context.
  const spvc_reflected_resource* List(spvc_resource_type type, size_t& n) {
    const spvc_reflected_resource* list = nullptr;
    n = 0;
    spvc_resources_get_resource_list_for_type(resources, type, &list, &n);
    return list;
  }
};

// Registers for the parameters of the default block, each starting a
// register of its own (the front end packs a float after a float3 into the
// same register, which no c-register program could address).
bool PlaceParameters(Reflection& r, const spvc_reflected_resource& block, const std::string& name, Reflected& out,
                     std::string& listing) {
  spvc_type type = spvc_compiler_get_type_handle(r.compiler, block.base_type_id);
  int next = 0;
  for (unsigned k = 0; k < spvc_type_get_num_member_types(type); ++k) {
    size_t size = 0;
    spvc_compiler_get_declared_struct_member_size(r.compiler, type, k, &size);
    const char* member = spvc_compiler_get_member_name(r.compiler, block.base_type_id, k);
    // Rounds up to whole registers: with 16-byte registers, a float3 of 12 bytes takes 1 and a
    // float4x4 of 64 bytes takes 4.
    const int count = int((size + kRegisterBytes - 1) / kRegisterBytes);
    // next + count is one past the parameter's last register, so a parameter that ends exactly on
    // the last register still fits.
    if (next + count > kConstantRegisters) {
      listing = ListingLine(name, 0, std::string("parameter '") + member + "' needs constant registers past c95");
      return false;
    }
    // The flattened array is indexed from these offsets, so they must be rewritten before the
    // block is flattened. A float3 followed by a float gets registers 0 and 1, the same numbers
    // that go into out.parameters.
    spvc_compiler_set_member_decoration(r.compiler, block.base_type_id, k, SpvDecorationOffset,
                                        unsigned(next * kRegisterBytes));
    out.parameters.push_back({member, next, count});
    next += count;
  }
  // The variable and its type both take the name, so the array and its uses come out as "c".
  spvc_compiler_set_name(r.compiler, block.id, kConstantsName);
  spvc_compiler_set_name(r.compiler, block.base_type_id, kConstantsName);
  // Flattening turns the block into one vec4 array, which matches registers of four floats each.
  if (spvc_compiler_flatten_buffer_block(r.compiler, block.id) != SPVC_SUCCESS) {
    listing = ListingLine(name, 0, "the uniform parameters cannot be placed in constant registers");
    return false;
  }
  return true;
}

// The stage variables of one direction, renamed prefix0, prefix1, ... so the
// body can declare them as plain globals.
bool CollectVaryings(Reflection& r, spvc_resource_type type, const char* prefix, const std::string& name,
                     std::vector<Varying>& out, std::string& listing) {
  size_t n = 0;
  const spvc_reflected_resource* list = r.List(type, n);
  for (size_t i = 0; i < n; ++i) {
    Varying v;
    // The source name is kept before the renaming below, since LinkProgram matches attributes by
    // it and quotes it in errors.
    v.name = list[i].name;
    v.semantic = Upper(spvc_compiler_get_decoration_string(r.compiler, list[i].id, SpvDecorationHlslSemanticGOOGLE));
    v.glslType = GlslType(spvc_compiler_get_type_handle(r.compiler, list[i].type_id));
    if (v.glslType.empty()) {
      listing = ListingLine(name, 0, "'" + v.name + "' is not a scalar or a vector");
      return false;
    }
    v.components = int(spvc_type_get_vector_size(spvc_compiler_get_type_handle(r.compiler, list[i].type_id)));
    // The number is the position in out, so inputs become cgIn0, cgIn1 and outputs cgOut0, cgOut1.
    v.glslName = prefix + std::to_string(out.size());
    spvc_compiler_set_name(r.compiler, list[i].id, v.glslName.c_str());
    // With a location the declaration could begin with a layout qualifier, and ToBody strips "in "
    // and "out " only at the start of a line.
    spvc_compiler_unset_decoration(r.compiler, list[i].id, SpvDecorationLocation);
    out.push_back(v);
  }
  return true;
}

// SPIRV-Cross's text with the varyings as plain globals, the flattened
// constants left to the device's declaration and the entry renamed.
std::string ToBody(const char* text, const Reflected& reflected) {
  std::istringstream in(text);
  std::string line, out;
  const std::string constants = std::string("uniform vec4 ") + kConstantsName + "[";
  while (std::getline(in, line)) {
    if (!line.empty() && line[0] == '#') continue;  // version and extensions belong to the device's text
    if (line.rfind(constants, 0) == 0) continue;
    // "in vec4 cgIn0;" becomes "vec4 cgIn0;", a global that the wrapper fills before it calls the
    // entry.
    if (line.rfind("in ", 0) == 0) line = line.substr(3);
    if (line.rfind("out ", 0) == 0) line = line.substr(4);
    // The wrapper supplies the outer function, so the program's own entry must give up the name
    // main.
    if (line == "void main()") line = std::string("void ") + kEntryGlsl + "()";
    out += line + "\n";
  }
  // A position written through SV_Position is the front end's built-in.
  const std::string position = "gl_Position";
  std::string body;
  // "oPos" is shorter than "gl_Position", so the body never outgrows this reservation.
  body.reserve(out.size());
  size_t from = 0;
  // Copies the text between matches and moves past each one; the last stretch is appended on
  // return.
  for (size_t at = out.find(position); at != std::string::npos; at = out.find(position, from)) {
    body.append(out, from, at - from).append("oPos");
    from = at + position.size();
  }
  return body.append(out, from);
}

// True for a name the device's text or this wrapper declares: a program's
// own variable of that name would hide it.
bool IsReserved(const std::string& n) {
  static const std::set<std::string> kNames = {"c",   "oPos", "oD0", "oD1", "oT0", "oT1", "oT2", "oT3",
                                               "oT4", "oT5",  "oT6", "oT7", "oFog", "oPts", "main"};
  if (kNames.count(n)) return true;
  // "v0" and "v12" are input registers, while "v" alone and "vel" stay free for the program.
  if (n.size() >= 2 && n[0] == 'v' && std::all_of(n.begin() + 1, n.end(), ::isdigit)) return true;
  for (const char* prefix : {"kx", "gl_", "cgIn", "cgOut", "cgMain"})
    if (n.rfind(prefix, 0) == 0) return true;
  return false;
}

// Renames every named id whose name is reserved (found in the SPIR-V's
// OpName instructions).
void RenameReserved(Reflection& r, const std::vector<uint32_t>& spirv) {
  // A SPIR-V module starts with five header words, and the instructions follow.
  constexpr size_t kHeaderWords = 5;
  constexpr uint32_t kOpName = 5;
  for (size_t at = kHeaderWords; at < spirv.size();) {
    // The first word of an instruction holds its length in words in the high half and its opcode
    // in the low half.
    const uint32_t words = spirv[at] >> 16, opcode = spirv[at] & 0xFFFF;
    // A length of zero would never advance, and one past the end would read outside the vector.
    if (words == 0 || at + words > spirv.size()) break;
    if (opcode == kOpName && words >= 3) {
      // The target id is the word after the first, and the text fills the rest. strnlen keeps the
      // read inside the instruction: with 4 words, at most 8 bytes.
      const char* text = reinterpret_cast<const char*>(&spirv[at + 2]);
      const std::string n(text, strnlen(text, (words - 2) * sizeof(uint32_t)));
      // "oPos" becomes "cgU_oPos"; the new prefix is not a reserved one itself.
      if (IsReserved(n)) spvc_compiler_set_name(r.compiler, spirv[at + 1], ("cgU_" + n).c_str());
    }
    at += words;
  }
}

}  // namespace

bool ReflectSpirv(const std::vector<uint32_t>& spirv, const std::string& name, Reflected& out, std::string& listing) {
  Reflection r;
  spvc_parsed_ir ir = nullptr;
  // Each call uses the handle made by the one before, so the chain stops at the first failure and
  // the destructor of r cleans up.
  if (spvc_context_create(&r.context) != SPVC_SUCCESS ||
      spvc_context_parse_spirv(r.context, spirv.data(), spirv.size(), &ir) != SPVC_SUCCESS ||
      spvc_context_create_compiler(r.context, SPVC_BACKEND_GLSL, ir, SPVC_CAPTURE_MODE_TAKE_OWNERSHIP, &r.compiler) !=
          SPVC_SUCCESS ||
      spvc_compiler_create_shader_resources(r.compiler, &r.resources) != SPVC_SUCCESS) {
    listing = ListingLine(name, 0, "the compiled program cannot be read back");
    return false;
  }
  // Must run before CollectVaryings: it goes by the names in the SPIR-V, and run later it could
  // overwrite a cgIn or cgOut name.
  RenameReserved(r, spirv);
  size_t n = 0;
  for (spvc_resource_type unsupported :
       {SPVC_RESOURCE_TYPE_SAMPLED_IMAGE, SPVC_RESOURCE_TYPE_SEPARATE_IMAGE, SPVC_RESOURCE_TYPE_SEPARATE_SAMPLERS,
        SPVC_RESOURCE_TYPE_STORAGE_BUFFER, SPVC_RESOURCE_TYPE_STORAGE_IMAGE}) {
    // The comma runs the query for its effect on n and then tests n.
    if (r.List(unsupported, n), n > 0) {
      listing = ListingLine(name, 0, "samplers, textures and buffers are not available to a vertex program");
      return false;
    }
  }
  const spvc_reflected_resource* blocks = r.List(SPVC_RESOURCE_TYPE_UNIFORM_BUFFER, n);
  // A single uniform buffer is taken as the parameter block; having none is fine and leaves the
  // parameters empty.
  if (n > 1) {
    listing = ListingLine(name, 0, "constant buffers are not supported; declare uniform parameters");
    return false;
  }
  if (n == 1 && !PlaceParameters(r, blocks[0], name, out, listing)) return false;
  const spvc_reflected_builtin_resource* builtins = nullptr;
  spvc_resources_get_builtin_resource_list_for_type(r.resources, SPVC_BUILTIN_RESOURCE_TYPE_STAGE_INPUT, &builtins, &n);
  if (n > 0) {
    listing = ListingLine(name, 0, "system-value inputs are not available to a vertex program");
    return false;
  }
  if (!CollectVaryings(r, SPVC_RESOURCE_TYPE_STAGE_INPUT, "cgIn", name, out.inputs, listing) ||
      !CollectVaryings(r, SPVC_RESOURCE_TYPE_STAGE_OUTPUT, "cgOut", name, out.outputs, listing))
    return false;
  spvc_resources_get_builtin_resource_list_for_type(r.resources, SPVC_BUILTIN_RESOURCE_TYPE_STAGE_OUTPUT, &builtins,
                                                    &n);
  for (size_t i = 0; i < n; ++i) {
    if (builtins[i].builtin != SpvBuiltInPosition) continue;
    // The built-in can be declared without being used, so the active set is refreshed and only a
    // position in real use becomes an output. Its glslName is already oPos, the name ToBody puts
    // in the text, so LinkProgram adds no copy for it.
    spvc_compiler_update_active_builtins(r.compiler);
    if (spvc_compiler_has_active_builtin(r.compiler, SpvBuiltInPosition, SpvStorageClassOutput))
      out.outputs.push_back({"oPos", "SV_POSITION", "SV_POSITION", "vec4", 4});
  }

  spvc_compiler_options options = nullptr;
  spvc_compiler_create_compiler_options(r.compiler, &options);
  // This version declares varyings with "in" and "out", the words ToBody strips.
  spvc_compiler_options_set_uint(options, SPVC_COMPILER_OPTION_GLSL_VERSION, kGlslVersion);
  spvc_compiler_options_set_bool(options, SPVC_COMPILER_OPTION_GLSL_ES, SPVC_FALSE);
  // ToBody drops lines that start with '#', extension requests among them, so the body must not
  // lean on this extension.
  spvc_compiler_options_set_bool(options, SPVC_COMPILER_OPTION_GLSL_ENABLE_420PACK_EXTENSION, SPVC_FALSE);
  spvc_compiler_install_compiler_options(r.compiler, options);
  const char* text = nullptr;
  if (spvc_compiler_compile(r.compiler, &text) != SPVC_SUCCESS || !text) {
    listing = ListingLine(name, 0, std::string("no GLSL: ") + spvc_context_get_last_error_string(r.context));
    return false;
  }
  // The text belongs to the context, so it is copied into out.glsl before r goes out of scope.
  out.glsl = ToBody(text, out);
  return true;
}

}  // namespace kxp::cg
