// The window events the game's window procedure hands on: activation, menu
// loops, the cursor and size changes.
#include "KX_Camera.h"
#include "KX_Device.h"
#include "KX_Globals.h"
#include "KX_Input.h"
#include "KX_Log.h"
#include "KX_LogInternal.h"
#include "KX_Screen.h"
#include "KX_Surface.h"
#include "KX_SurfaceInternal.h"
#include "KX_Texture.h"

namespace {

void SyncDevices(void) {
  KX_MouseSyncAcquire();
  KX_KeyboardSyncAcquire();
  KX_JoystickSyncAcquire();
}

// Gives the back buffer a new size: the device is reset with it and what the
// reset takes is made again.
void ResizeBackBuffer(int32_t width, int32_t height) {
  KX_GlobalsRecord& g = KX_Globals;
  KX_ReleaseUserTextures();
  IDirect3DSurface8* oldBackBuffer = g.BackBuffer;
  if (g.BackBuffer) {
    g.BackBuffer->Release();
    g.BackBuffer = nullptr;
  }
  D3DPRESENT_PARAMETERS& pp = g.Adapters[g.CurrentAdapter].PresentParameters;
  pp.BackBufferWidth = UINT(width);
  pp.BackBufferHeight = UINT(height);
  const HRESULT hr = g.Device->Reset(&pp);
  if (FAILED(hr)) KX_LOG_D3D(hr);
  g.Device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &g.BackBuffer);
  g.RenderTarget = g.BackBuffer;
  // The 2D destination must not keep pointing at the released back buffer.
  if (KX_Dest.Surface == oldBackBuffer) KX_Dest.Surface = g.BackBuffer;
  KX_D3D_SetDefaultRenderState();
  KX_RestoreUserTextures();
  KX_ResizeViewport(&g.Viewport, 0, 0, width - 1, height - 1);
}

}  // namespace

LRESULT KX_EVENT_Activate(HWND window, UINT, WPARAM wParam, LPARAM) {
  const WORD state = LOWORD(wParam);
  const bool minimised = HIWORD(wParam) != 0;
  if ((state == WA_ACTIVE || state == WA_CLICKACTIVE) && !minimised) {
    KX_Globals.AppActive = 1;
    SyncDevices();
    SetForegroundWindow(window);
  } else if (state == WA_INACTIVE || minimised) {
    // The keyboard stays acquired: only the mouse and joysticks follow.
    KX_Globals.AppActive = 0;
    KX_MouseSyncAcquire();
    KX_JoystickSyncAcquire();
  }
  return 0;
}

LRESULT KX_EVENT_EnterMenuLoop(HWND, UINT, WPARAM, LPARAM) {
  KX_Globals.AppActive = 0;
  SyncDevices();
  return 0;
}

LRESULT KX_EVENT_ExitMenuLoop(HWND window, UINT, WPARAM, LPARAM) {
  KX_Globals.AppActive = GetActiveWindow() == window ? 1 : 0;
  SyncDevices();
  return 0;
}

LRESULT KX_EVENT_SetCursor(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!KX_Settings.Windowed) SetCursor(nullptr);
  return DefWindowProcA(window, message, wParam, lParam);
}

LRESULT KX_EVENT_Resize(HWND window, UINT, WPARAM, LPARAM) {
  if (!KX_Settings.Windowed) return 0;
  RECT client;
  GetClientRect(window, &client);
  KX_Globals.PresentSourceRect = client;
  KX_Globals.PresentDestRect = client;
  KX_EVENT_ResizeWindow(client.right, client.bottom - 1);
  return 0;
}

void KX_EVENT_ResizeWindow(int32_t width, int32_t height) {
  if (!KX_Settings.Windowed || width == 0 || height == 0) return;
  KX_Globals.ScreenWidth = width;
  KX_Globals.ScreenHeight = height;
  msetbounds(0, 0, width, height);
  // A window shrunk to nothing has no back buffer to give (a negative
  // height would become an enormous one).
  if (KX_Globals.Viewport.Width > 0 && width >= 1 && height >= 1 && KX_Globals.Device)
    ResizeBackBuffer(width, height);
  if (KX_Globals.ActiveCamera) KX_Globals.ActiveCamera->Aspect = float(width) / float(height);
}
