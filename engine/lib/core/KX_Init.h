// Engine start-up and shut-down, and the start and user folders.
#pragma once

#include <cstdint>

#include <windows.h>

#include "KX_Export.h"

KX_API void KX_SetWindow(HWND window, int32_t unused);
// Resets the engine's globals and starts it; the vertex limit sizes the
// frame queue's work arrays.
KX_API void KX_Initialize(int32_t vertexLimit);
// The installed DirectX version, major * 256 + minor; 0 when none.
KX_API int32_t GetDXVersion(void);
// 1 when Direct3D was created, 0 when not; ends the process without d3d8.dll.
KX_API int32_t KX_InitD3D(void);
KX_API void KX_InitializeD3D(void);
KX_API void KX_ShutDown(void);
KX_API void KX_ShutdownD3D(void);
KX_API void KX_ShutdownCG(void);

// Records the start folder (from the program's full file name) and the user
// folder (the current one).
KX_API void KX_InitPath(const char* path);
KX_API void KX_SetUserPath(void);
KX_API void KX_GoStartPath(void);
KX_API void KX_GoUserPath(void);
