// The seed maker's entry: writes a target's seeds into the folder named by
// its one argument (made if missing, emptied first).
#include <cstdio>
#include <filesystem>

#include "fuzz_input.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <seed folder>\n", argv[0]);
    return 2;
  }
  const std::filesystem::path folder = std::filesystem::absolute(argv[1]);
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  std::filesystem::current_path(folder);
  kxfuzz::StartEngineOnce();  // the engine's frees count only once it has started
  KxFuzzMakeSeeds();
  return 0;
}
