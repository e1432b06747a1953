// Start-up helpers shared inside the engine: the one box every subsystem
// shows when the platform's multimedia components are missing or too old,
// and the start and user folders.
#pragma once

#include <cstdint>
#include <string>

// Shows the system-modal "DirectX 8.1 not installed" box over the game window
// and ends the process with exit code -1. Start-up, input and sound call it
// when a component they need cannot be loaded.
[[noreturn]] void KX_ExitMultimediaMissing(void);

// The current folder, Windows-shaped and however long; empty when it cannot
// be read.
std::string KX_GetCurrentFolder(void);
// The start folder as KX_GoStartPath goes to it: whole, however long.
// `origpath` holds the first 255 characters of a start folder taken from the
// program's path; one taken from the current folder (a path that names no
// folder) it holds only when it fits, and is empty otherwise, as `_getcwd`
// fills no record too small for it. `userpath`, always the current folder,
// is likewise empty for a user folder that does not fit.
const char* KX_GetStartFolder(void);
// Drive numbers (A = 1) of the start and user folders.
int32_t KX_GetStartDrive(void);
int32_t KX_GetUserDrive(void);
