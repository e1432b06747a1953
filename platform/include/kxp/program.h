// Program start: the layer's main() records the program's path and command
// line, then calls the program's WinMain.
#pragma once

#include "wintypes.h"

namespace kxp {

void StartProgram(int argc, char** argv);
// After WinMain returns: tears down what the program left alive (devices,
// windows, sound; as ExitProcess does) and gives the exit code back.
int EndProgram(int exitCode);
// The program's own instance handle (what WinMain receives).
HINSTANCE ProgramInstance();
// The command line after the program name, as WinMain receives it.
char* ProgramCommandLine();
// The native absolute path of the running program.
const char* ProgramPath();
// True when a test runs the program (KXP_TEST set, not "0"): nothing may
// wait for a person.
bool UnderTest();

}  // namespace kxp

extern "C++" int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nShowCmd);
