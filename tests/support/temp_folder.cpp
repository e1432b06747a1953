#include "temp_folder.h"

#include <unistd.h>

namespace kxtest {

std::filesystem::path FreshTempFolder(const std::string& prefix) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / (prefix + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

void TempFolderTest::SetUp() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  dir_ = FreshTempFolder(prefix_ + info->test_suite_name() + "_" + info->name() + "_");
  old_ = std::filesystem::current_path();
  std::filesystem::current_path(dir_);
}

void TempFolderTest::TearDown() {
  std::filesystem::current_path(old_);
  std::filesystem::remove_all(dir_);
}

}  // namespace kxtest
