// Seeds for the Cg compiler's front end: the programs the Cg tests compile.
#include <cstring>

#include "../support/cg_programs.h"
#include "fuzz_input.h"

void KxFuzzMakeSeeds() {
  for (const auto& [name, text] : {std::pair{"transform.cg", kxtest::kCgTransform}, std::pair{"structs.cg", kxtest::kCgStructs}})
    kxfuzz::SaveSeed(name, kxfuzz::Bytes(text, text + std::strlen(text)));
}
