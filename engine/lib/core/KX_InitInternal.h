// Start-up helpers shared inside the engine: the one box every subsystem
// shows when the platform's multimedia components are missing or too old.
#pragma once

// Shows the system-modal "DirectX 8.1 not installed" box over the game window
// and ends the process with exit code -1. Start-up, input and sound call it
// when a component they need cannot be loaded.
[[noreturn]] void KX_ExitMultimediaMissing(void);

// Drive numbers (A = 1) of the start and user folders.
int32_t KX_GetStartDrive(void);
int32_t KX_GetUserDrive(void);
