// Runs each engine-core test in a fresh temporary folder, so that kx.log,
// mem.log and debug files of one case never meet another's.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "file_text.h"
#include "temp_folder.h"

class CoreTest : public kxtest::TempFolderTest {
 protected:
  CoreTest() : kxtest::TempFolderTest("kx_core_") {}

  static std::string ReadFile(const std::string& name) { return kxtest::FileText(name); }
  // The lines of kx.log without their "HH:MM:SS " stamps.
  static std::vector<std::string> LogLines() {
    std::vector<std::string> out;
    std::ifstream in("kx.log");
    std::string line;
    while (std::getline(in, line)) out.push_back(line.size() >= 9 && line[2] == ':' ? line.substr(9) : line);
    return out;
  }
  static bool LogHas(const std::string& needle) {
    for (const auto& l : LogLines())
      if (l.find(needle) != std::string::npos) return true;
    return false;
  }
  static bool Exists(const std::string& name) { return std::filesystem::exists(name); }

};
