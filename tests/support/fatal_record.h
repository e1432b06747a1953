// Fatal errors recorded instead of ending the process: the handler a test
// registers with the engine's error hook, and the list it fills.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kxtest {

struct FatalRecord {
  std::string message, title;
};

// The fatal errors recorded so far in this process.
std::vector<FatalRecord>& Fatals();

// Records one fatal error and lets the process go on (returns 0).
int32_t RecordFatal(const char* message, const char* title);

}  // namespace kxtest
