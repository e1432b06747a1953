#include "KX_Screen.h"

#include <windows.h>

#include "KXGFX.h"
#include "KX_D3D.h"
#include "KX_Device.h"
#include "KX_Globals.h"
#include "KX_Log.h"
#include "KX_LogInternal.h"
#include "KX_Surface.h"
#include "KX_SurfaceInternal.h"
#include "KX_Texture.h"

namespace {

constexpr int kResetAttempts = 3;

// Waits until the lost device can be reset. Returns false, after reporting
// it, when the device gives an answer that no waiting will change.
bool WaitUntilResettable(IDirect3DDevice8* device) {
  for (;;) {
    const HRESULT hr = device->TestCooperativeLevel();
    if (hr == D3DERR_DEVICENOTRESET) return true;
    if (hr != D3DERR_DEVICELOST) {
      KX_LOG_DEVICE(hr);
      KX_FatalError(KX_getErrorString(hr), "KX_Flip");
      return false;
    }
    Sleep(1000);
  }
}

// Resets a lost device and rebuilds what the reset took: the back buffer,
// the default device state, the user render textures and the shaders.
void RecoverLostDevice(IDirect3DDevice8* device) {
  KX_GlobalsRecord& g = KX_Globals;
  for (int attempt = 0; attempt < kResetAttempts; ++attempt) {
    if (!WaitUntilResettable(device)) return;
    KX_ReleaseUserTextures();
    IDirect3DSurface8* oldBackBuffer = g.BackBuffer;
    if (g.BackBuffer) {
      g.BackBuffer->Release();
      g.BackBuffer = nullptr;
    }
    if (FAILED(device->Reset(&g.Adapters[g.CurrentAdapter].PresentParameters))) continue;
    device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &g.BackBuffer);
    g.RenderTarget = g.BackBuffer;
    // The 2D destination must not keep pointing at the released back buffer.
    if (KX_Dest.Surface == oldBackBuffer) KX_Dest.Surface = g.BackBuffer;
    KX_D3D_SetDefaultRenderState();
    KX_RestoreUserTextures();
    return;
  }
  // Drawing on without a back buffer would only fail further on.
  KX_FatalError("The lost Direct3D device could not be reset.", "KX_Flip");
}

}  // namespace

KX_API void KX_OpenScreen(int32_t n) {
  if (n == 1) {
    KX_SetDest(KX_Globals.BackBuffer);
    if (KX_Globals.ScreenOpen != 1 && !KX_Settings.Windowed) KX_SetRenderTarget(KX_Globals.BackBuffer);
  }
  KX_Globals.ScreenOpen = n;
}

KX_API void* KX_BeginScreen(void) { return KX_OpenDest(); }

KX_API void KX_EndScreen(void) { KX_CloseDest(); }

KX_API void KX_SetRenderTarget(IDirect3DSurface8* surface) {
  if (!surface) return;
  KX_LOG("Switching Render Target: w: %i h: %i", KX_GetSurfaceWidth(surface), KX_GetSurfaceHeight(surface));
  KX_Globals.RenderTarget = surface;
  IDirect3DDevice8* device = KX_Globals.Device;
  if (!device) return;
  HRESULT hr = device->SetRenderTarget(surface, nullptr);
  if (FAILED(hr)) KX_LOG_DEVICE(hr);
  hr = device->SetViewport(&KX_Globals.D3DViewport);
  if (FAILED(hr)) {
    KX_LOG_DEVICE(hr);
    KX_FatalError("SetViewport Failed", "KX_SetMode");
  }
  KX_ClearViewportOpt(&KX_Globals.Viewport, 1);
}

KX_API void KX_Flip(int32_t unused) {
  KX_GlobalsRecord& g = KX_Globals;
  RECT client{};
  GetClientRect(g.GameWindow, &client);
  IDirect3DDevice8* device = g.Device;
  // A minimised window has no client area: nothing is shown, nothing waited for.
  if (client.bottom != client.top && device) {
    const HRESULT hr = KX_Settings.Windowed
                           ? device->Present(&g.PresentSourceRect, &g.PresentDestRect, nullptr, nullptr)
                           : device->Present(nullptr, nullptr, nullptr, nullptr);
    if (hr == D3DERR_DEVICELOST) RecoverLostDevice(device);
  }
  g.FlipParity ^= 1;
}

KX_API void KX_OpenViewport(KX_Viewport* viewport, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t flags) {
  viewport->Width = float(x2 - x1 + 1);
  viewport->Height = float(y2 - y1 + 1);
  viewport->X1 = x1;
  viewport->Y1 = y1;
  viewport->X2 = x2;
  viewport->Y2 = y2;
  viewport->Flags = flags;
  viewport->HalfWidth = viewport->Width * 0.5f;
  viewport->HalfHeight = viewport->Height * 0.5f;
  viewport->CentreX = float(x1) + viewport->HalfWidth;
  viewport->CentreY = float(y1) + viewport->HalfHeight;
  KXGFX_Clip(int16_t(x1), int16_t(y1), int16_t(x2), int16_t(y2));
}

KX_API int32_t KX_ResizeViewport(KX_Viewport* viewport, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  KX_OpenViewport(viewport, x1, y1, x2, y2, viewport->Flags);
  return KX_SetViewport(viewport);
}

KX_API int32_t KX_SetViewport(KX_Viewport* viewport) {
  KX_GlobalsRecord& g = KX_Globals;
  g.Viewport = *viewport;
  D3DVIEWPORT8& vp = g.Adapters[g.CurrentAdapter].Viewport;
  vp.X = DWORD(viewport->X1);
  vp.Y = DWORD(viewport->Y1);
  vp.Width = DWORD(int32_t(viewport->Width));
  vp.Height = DWORD(int32_t(viewport->Height));
  if (!g.Device) return D3DERR_INVALIDCALL;
  return g.Device->SetViewport(&vp);
}
