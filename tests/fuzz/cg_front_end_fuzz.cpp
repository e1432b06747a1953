// Cg source text through the compiler's front end in this process, then
// through what the runtime makes of the SPIR-V it gives (reflection and the
// link to the engine's vertex). The runtime runs the front end as a program
// of its own, where a crash only shows as a listing; here it is a finding.
#include <string>
#include <vector>

#include "../../platform/src/cg/compiler/compiler.h"
#include "../support/cg_programs.h"
#include "fuzz_input.h"
#include "kxp/cg_test.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string source(reinterpret_cast<const char*>(data), size);
  std::vector<uint32_t> spirv;
  std::string listing;
  if (!kxp::cg::CompileToSpirv(source, "fuzz", spirv, listing)) {
    kxfuzz::Touch(listing.data(), listing.size());
    return 0;
  }
  const kxp::cgtest::Compiled c = kxp::cgtest::CompileSpirv(spirv, "fuzz", kxtest::kCgDefaultVertex);
  kxfuzz::Touch(c.listing.data(), c.listing.size());
  kxfuzz::Touch(c.declaration.data(), c.declaration.size() * sizeof(DWORD));
  kxfuzz::Touch(c.body.data(), c.body.size());
  return 0;
}
