// Seeds for the script target: the scripts the whole-program tests play.
#include <cstdlib>
#include <filesystem>

#include "fuzz_input.h"

void KxFuzzMakeSeeds() {
  const char* data = std::getenv("KX_TEST_DATA");
  if (!data) return;
  const std::filesystem::path folder = std::filesystem::path(data) / "scripts";
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
    std::filesystem::copy_file(entry.path(), entry.path().filename(), ec);
}
