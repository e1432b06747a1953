// Program start: the layer's main() records the program's path and command
// line, then calls the program's WinMain.
#pragma once

#include "kxp/wintypes.h"

namespace kxp {

void StartProgram(int argc, char** argv);
// The program's own instance handle (what WinMain receives).
HINSTANCE ProgramInstance();
// The command line after the program name, as WinMain receives it.
char* ProgramCommandLine();
// The native absolute path of the running program.
const char* ProgramPath();
// True when a test or CI runs the program: nothing may wait for a person.
bool UnderTest();

}  // namespace kxp

#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_NORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWMAXIMIZED 3
#define SW_MAXIMIZE 3
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_SHOWMINNOACTIVE 7
#define SW_SHOWNA 8
#define SW_RESTORE 9
#define SW_SHOWDEFAULT 10

extern "C++" int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nShowCmd);
