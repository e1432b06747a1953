// Shared by the character targets that draw: the engine started as the game
// starts it (a window, the engine, Direct3D and the display mode, so the
// rendering methods are registered), once per process, with a camera, a
// viewport and scene lights to draw through, and a frame drawn.
#pragma once

#include <windows.h>

#include <cstdlib>

#include "KX_Camera.h"
#include "KX_D3D.h"
#include "KX_Device.h"
#include "KX_Frame.h"
#include "KX_Globals.h"
#include "KX_Init.h"
#include "KX_Light.h"
#include "fuzz_input.h"

namespace kxfuzz {

constexpr int kDrawSize = 64;

// Call first in the target: starting the engine empties its globals.
inline void StartModeOnce() {
  static bool started = false;
  if (started) return;
  started = true;
  StartEngineOnce();
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = "KXFuzzDraw";
  RegisterClassA(&wc);
  HWND window = CreateWindowExA(0, wc.lpszClassName, "fuzz", WS_POPUP | WS_VISIBLE, 0, 0, kDrawSize, kDrawSize,
                                nullptr, nullptr, nullptr, nullptr);
  KX_SetWindow(window, 0);
  KX_Initialize(20000);
  KX_Settings.Windowed = 1;
  KX_Settings.LogEnabled = 0;
  if (KX_DetectD3D() < 1) std::abort();
  KX_InitializeD3D();
  if (KX_SetMode(kDrawSize, kDrawSize, 60) != 1) std::abort();
  KX_Settings.MaxActiveLights = 8;
  KX_AllocLights(&KX_Globals.SceneLights, 8);
  KX_MatrixIdentity(KX_Globals.SceneMatrix);
  KX_Camera* camera = KX_AllocCamera();  // kept for the whole run
  KX_InitializeCamera(camera);
  camera->Mode = KX_CAMERA_TARGET;
  KX_PositionCameraSource(camera, 0, 10, -60);
  KX_PositionCameraTarget(camera, 0, 10, 0);
  camera->Near = 1.0f;
  camera->Far = 1000.0f;
  KX_SetCameraAspectRatio(camera, 1.0f);
  KX_SetActiveCamera(camera);
  KX_Viewport& vp = KX_Globals.Viewport;
  vp.Width = vp.Height = float(kDrawSize);
  vp.CentreX = vp.CentreY = vp.HalfWidth = vp.HalfHeight = kDrawSize / 2.0f;
  vp.X1 = vp.Y1 = 0;
  vp.X2 = vp.Y2 = kDrawSize - 1;
}

}  // namespace kxfuzz
