// What ShellExecuteA was asked to open, for tests. Web addresses are not
// opened while a test runs (kxp::UnderTest); they are only recorded here.
#pragma once

#include <string>
#include <vector>

namespace kxp {

struct ShellRecord {
  std::string file;        // as given
  std::string parameters;  // as given
  std::string directory;   // as given
  int pid;                 // the started process, 0 when none was started
};
std::vector<ShellRecord> ShellExecuted();

// Splits a Windows command line into arguments: blanks separate, double
// quotes group, a backslash before a quote makes it literal.
std::vector<std::string> SplitCommandLine(const std::string& line);

}  // namespace kxp
