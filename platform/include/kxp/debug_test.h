// What the program wrote to the debugger channel (OutputDebugStringA). Kept
// in memory, apart from any log file of the program; tests read it here. With
// the environment variable KXP_DEBUG_OUTPUT=1 it is also copied to stderr.
#pragma once

#include <string>

namespace kxp {

std::string DebugOutput();
void ClearDebugOutput();

}  // namespace kxp
