// Runs each test case in a fresh temporary folder of its own, made the
// current folder for the case and removed after it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace kxtest {

// An empty folder named prefix followed by the process id in the temporary
// folder; whatever stood there before is removed. A death test's child gets
// its parent's folder as it stands. (ctest gives each run a temporary folder
// of its own, removed afterwards: scripts/test-launcher.sh.)
std::filesystem::path FreshTempFolder(const std::string& prefix);

class TempFolderTest : public ::testing::Test {
 protected:
  // The folder is named prefix + suite + "_" + case + "_" + process id.
  explicit TempFolderTest(std::string prefix) : prefix_(std::move(prefix)) {}

  void SetUp() override;
  void TearDown() override;

  std::filesystem::path dir_;
  std::filesystem::path old_;

 private:
  std::string prefix_;
};

}  // namespace kxtest
