// Program start: the layer's main() records the program's path and command
// line, then calls the program's WinMain.
#pragma once

#include <cstddef>
#include <string>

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
// The most bytes a full path the system opens may hold.
constexpr std::size_t kLongestPath = 4095;
// The longest folder, in bytes of its native path, a program runs from: a
// name of up to 255 bytes below it (the longest a folder holds) still makes
// a full path the system opens.
constexpr std::size_t kLongestProgramFolder = kLongestPath - 256;
// Why the program cannot run from the folder it lies in, as a message for
// its user naming the folder; empty when it can. It cannot when the system
// does not tell its path, when the folder is longer than
// kLongestProgramFolder, or when a name in its path holds a backslash (which
// every Windows-shaped path reads as a separator). The layer's main() shows
// it and ends the program with exit code 1 before WinMain.
std::string ProgramFolderRefusal();
// True when a test runs the program (KXP_TEST set, not "0"): nothing may
// wait for a person.
bool UnderTest();

}  // namespace kxp

extern "C++" int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nShowCmd);
