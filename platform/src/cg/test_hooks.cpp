// The test hooks of kxp/cg_test.h.
#include "cg_internal.h"
#include "kxp/cg_test.h"

namespace kxp::cgtest {

namespace {

// Gives tests a way into the compile path and its shared state. Results are copied into a plain
// Compiled, so they stay valid after the program list is cleared, and the hooks that touch the
// shared state hold its lock.
Compiled Show(const cg::Program& p) {
  Compiled c{p.ok, p.listing, p.declaration, {}, p.body};
  for (const cg::Parameter& parameter : p.parameters) c.parameters.push_back({parameter.name, parameter.first, parameter.count});
  return c;
}

}  // namespace

Compiled Compile(const char* source, const char* name, const cgVertexAttribute* attributes) {
  return Show(*cg::CompileProgram(source, name, attributes));
}

// Skips the compiler and starts from ready SPIR-V; linking runs only if reflection succeeds, and
// either step leaves its error in the same listing.
Compiled CompileSpirv(const std::vector<uint32_t>& spirv, const char* name, const cgVertexAttribute* attributes) {
  cg::Program program;
  cg::Reflected reflected;
  if (cg::ReflectSpirv(spirv, name, reflected, program.listing)) cg::LinkProgram(reflected, attributes, name, program);
  return Show(program);
}

void ForgetPrograms() {
  std::lock_guard<std::mutex> hold(cg::Cg().lock);
  cg::Cg().programs.clear();
}

void UseCompilerProgram(const char* path) {
  std::lock_guard<std::mutex> hold(cg::Cg().lock);
  cg::Cg().compilerProgram = path ? path : "";
}

int CompilerRuns() {
  std::lock_guard<std::mutex> hold(cg::Cg().lock);
  return cg::Cg().compilerRuns;
}

}  // namespace kxp::cgtest
