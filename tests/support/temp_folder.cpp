#include "temp_folder.h"

#include <unistd.h>

namespace kxtest {

void TempFolderTest::SetUp() {
  namespace fs = std::filesystem;
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  dir_ = fs::temp_directory_path() /
         (prefix_ + info->test_suite_name() + "_" + info->name() + "_" + std::to_string(::getpid()));
  fs::remove_all(dir_);
  fs::create_directories(dir_);
  old_ = fs::current_path();
  fs::current_path(dir_);
}

void TempFolderTest::TearDown() {
  std::filesystem::current_path(old_);
  std::filesystem::remove_all(dir_);
}

}  // namespace kxtest
