// Cg source text through the Cg runtime's compiler: a listing or a program,
// never a crash. The compiler runs as a program of its own, where a crash
// only shows as a listing: that listing is a finding here (cg_front_end runs
// the same front end in this process, with coverage).
#include <cstdlib>
#include <string>

#include "../support/cg_programs.h"
#include "fuzz_input.h"
#include "kxp/cg_test.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string source(reinterpret_cast<const char*>(data), size);
  const kxp::cgtest::Compiled c = kxp::cgtest::Compile(source.c_str(), "fuzz", kxtest::kCgDefaultVertex);
  kxfuzz::Touch(c.listing.data(), c.listing.size());
  kxfuzz::Touch(c.body.data(), c.body.size());
  if (c.listing == "fuzz : error: the compiler stopped on this program\n" ||
      c.listing == "fuzz : error: the compiler took too long\n")
    std::abort();
  kxp::cgtest::ForgetPrograms();
  return 0;
}
