// The platform layer's Windows interface: our own declarations of the types,
// constants and calls the engine, the game and the configurator use.
#pragma once

#include "wintypes.h"
#include "winbase.h"
#include "winuser.h"
#include "windlg.h"
#include "kxp/paths.h"
#include "kxp/program.h"
#include "direct.h"
#include "mmsystem.h"
#include "winver.h"

extern "C++" int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nShowCmd);
