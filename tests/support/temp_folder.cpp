#include "temp_folder.h"

#include <unistd.h>

namespace kxtest {

namespace {

// A death test's child is a new run of the same program, started by the test
// in its parent: it works in its parent's folder, which it must not empty
// (the parent's current folder is inside it).
bool InDeathTestChild() { return !GTEST_FLAG_GET(internal_run_death_test).empty(); }

}  // namespace

std::filesystem::path FreshTempFolder(const std::string& prefix) {
  namespace fs = std::filesystem;
  const int owner = InDeathTestChild() ? ::getppid() : ::getpid();
  const fs::path dir = fs::temp_directory_path() / (prefix + std::to_string(owner));
  if (!InDeathTestChild()) fs::remove_all(dir);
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
