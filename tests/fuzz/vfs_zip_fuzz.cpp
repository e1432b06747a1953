// ZIP archives, opened and read member by member through the file layer.
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kxfuzz::ReadLibrary(data, size, "in.zip");
  return 0;
}
