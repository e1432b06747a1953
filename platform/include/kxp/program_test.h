// The program's path as a test sets it.
#pragma once

namespace kxp {

// Tests place the program elsewhere (GetModuleFileNameA follows); null or
// empty returns to the real path.
void SetProgramPath(const char* nativePath);

}  // namespace kxp
