// The test hooks of kxp/cg_test.h.
#include "cg_internal.h"
#include "kxp/cg_test.h"

namespace kxp::cgtest {

Compiled Compile(const char* source, const char* name, const cgVertexAttribute* attributes) {
  const auto p = cg::CompileProgram(source, name, attributes);
  Compiled c{p->ok, p->listing, p->declaration, {}, p->body};
  for (const cg::Parameter& parameter : p->parameters) c.parameters.push_back({parameter.name, parameter.first, parameter.count});
  return c;
}

void ForgetPrograms() {
  std::lock_guard<std::mutex> hold(cg::Cg().lock);
  cg::Cg().programs.clear();
}

int CompilerRuns() {
  std::lock_guard<std::mutex> hold(cg::Cg().lock);
  return cg::Cg().compilerRuns;
}

}  // namespace kxp::cgtest
