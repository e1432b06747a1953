// Inside the DirectDraw layer ("DDRAW.DLL", ddraw.h).
//
// Stands in for: just enough of DirectDraw for the DirectX version probe:
// DirectDrawCreate/DirectDrawCreateEx, QueryInterface for the interfaces of
// each DirectX release (IDirectDraw, 2, 7 and their surfaces),
// SetCooperativeLevel and a primary surface.
// Backed by: nothing; the objects draw nothing (Direct3D 8 draws).
// Not covered yet: any surface but the primary, Lock/Blt/Flip, palettes,
// display modes, clippers.
// Tests look inside through the interfaces themselves (the probe's tests make
// the component missing with kxp::SetModuleMissing).
#pragma once

#include "ddraw.h"
#include "windows.h"
