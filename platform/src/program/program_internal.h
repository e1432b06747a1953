// Inside the program layer: the running program itself.
//
// Stands in for: what WinMain receives (instance, command line), the
// program's path (GetModuleFileNameA), its resources (LoadStringA, LoadIconA,
// the version block behind GetFileVersionInfoA and VerQueryValueA) and
// ShellExecuteA.
// Backed by: /proc/self/exe, tables the program hands over
// (kxp::SetProgramResources) and posix_spawn: a program of ours is started
// directly, a web address goes to xdg-open, nothing reaches /bin/sh.
// Not covered yet: resources read from files, dialog templates (the dialog
// layer has its own), verbs other than "open", documents by association.
// Tests look inside through kxp/program.h (the program's path, UnderTest)
// and kxp/shell_test.h (what ShellExecuteA was asked to open).
#pragma once

#include "kxp/program.h"
#include "windows.h"

namespace kxp {

// --- The end of the program (teardown.cpp) ---

// What both exits (WinMain returning, ExitProcess) may leave alive, torn
// down in this order: Direct3D devices, then windows, then the audio core.
enum class TeardownPhase { Devices, Windows, Audio, Count };
// Each folder hands over its part from a static initialiser.
bool RegisterTeardown(TeardownPhase phase, void (*tearDown)());
// Runs every part once, in phase order; later calls do nothing.
void TearDownProgram();

}  // namespace kxp

namespace kxp {

// --- The script of KXP_SCRIPT (script.cpp, kxp/script_test.h) ---

// A script that cannot be read ends the process with this code.
constexpr int kScriptExitCode = 2;
// Called by StartProgram: reads and starts the script the environment names.
void StartScriptFromEnvironment();

}  // namespace kxp
