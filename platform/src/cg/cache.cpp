// The whole compile of a program, kept by source text and attributes, so a
// program loaded again (after a device reset, on a new device) is not rebuilt.
#include "cg_internal.h"

namespace kxp::cg {
namespace {

std::string CacheKey(const std::string& source, const std::string& name, const cgVertexAttribute* attributes) {
  std::string key = source;
  key += '\0';
  key += name;
  for (const cgVertexAttribute* a = attributes; a && a->nElements != 0; ++a) {
    key += '\0' + std::to_string(a->nElements) + ',' + std::to_string(a->streamIdx) + ',';
    key += a->name ? a->name : "";
  }
  return key;
}

Program Build(const std::string& source, const std::string& name, const cgVertexAttribute* attributes) {
  Program program;
  std::vector<uint32_t> spirv;
  Reflected reflected;
  if (RunCompiler(source, name, spirv, program.listing) && ReflectSpirv(spirv, name, reflected, program.listing))
    LinkProgram(reflected, attributes, name, program);
  return program;
}

}  // namespace

std::shared_ptr<const Program> CompileProgram(const char* source, const char* name,
                                              const cgVertexAttribute* attributes) {
  const std::string text = source ? source : "";
  const std::string program = name && name[0] ? name : "program";
  const std::string key = CacheKey(text, program, attributes);
  CgState& state = Cg();
  std::lock_guard<std::mutex> hold(state.lock);
  auto& slot = state.programs[key];
  if (!slot) slot = std::make_shared<const Program>(Build(text, program, attributes));
  return slot;
}

}  // namespace kxp::cg
