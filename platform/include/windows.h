// The platform layer's Windows interface: our own declarations of the types,
// constants and calls the engine, the game and the configurator use.
#pragma once

#include "kxp/wintypes.h"
#include "kxp/winbase.h"
#include "kxp/winuser.h"
#include "kxp/windlg.h"
#include "kxp/paths.h"
#include "kxp/program.h"
#include "kxp/profile.h"
#include "kxp/crt.h"
#include "mmsystem.h"
#include "winver.h"

extern "C++" int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nShowCmd);
