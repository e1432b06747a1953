// Cg source text through the Cg runtime's compiler: a listing or a program,
// never a crash.
#include <string>

#include "../support/cg_programs.h"
#include "fuzz_input.h"
#include "kxp/cg_test.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string source(reinterpret_cast<const char*>(data), size);
  const kxp::cgtest::Compiled c = kxp::cgtest::Compile(source.c_str(), "fuzz", kxtest::kCgDefaultVertex);
  kxfuzz::Touch(c.listing.data(), c.listing.size());
  kxfuzz::Touch(c.body.data(), c.body.size());
  kxp::cgtest::ForgetPrograms();
  return 0;
}
