// DirectDraw objects that answer the DirectX version probe: they can be
// created, queried for the interfaces of each DirectX release, given a
// cooperative level and asked for a primary surface. They draw nothing.
#include <atomic>

#include "ddraw_internal.h"

namespace {

class Surface final : public IDirectDrawSurface,
                      public IDirectDrawSurface3,
                      public IDirectDrawSurface4,
                      public IDirectDrawSurface7 {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid == IID_IUnknown || iid == IID_IDirectDrawSurface || iid == IID_IDirectDrawSurface2) {
      *out = static_cast<IDirectDrawSurface*>(this);
    } else if (iid == IID_IDirectDrawSurface3) {
      *out = static_cast<IDirectDrawSurface3*>(this);
    } else if (iid == IID_IDirectDrawSurface4) {
      *out = static_cast<IDirectDrawSurface4*>(this);
    } else if (iid == IID_IDirectDrawSurface7) {
      *out = static_cast<IDirectDrawSurface7*>(this);
    } else {
      return E_NOINTERFACE;
    }
    ++refs_;
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG n = --refs_;
    if (n == 0) delete this;
    return n;
  }

 private:
  ~Surface() = default;
  std::atomic<ULONG> refs_{1};
};

// One object behind all three DirectDraw interfaces, as DirectDraw has it.
class DirectDraw final : public IDirectDraw, public IDirectDraw2, public IDirectDraw7 {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid == IID_IUnknown || iid == IID_IDirectDraw) {
      *out = static_cast<IDirectDraw*>(this);
    } else if (iid == IID_IDirectDraw2) {
      *out = static_cast<IDirectDraw2*>(this);
    } else if (iid == IID_IDirectDraw7) {
      *out = static_cast<IDirectDraw7*>(this);
    } else {
      return E_NOINTERFACE;
    }
    ++refs_;
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG n = --refs_;
    if (n == 0) delete this;
    return n;
  }

  HRESULT STDMETHODCALLTYPE SetCooperativeLevel(HWND hwnd, DWORD flags) override {
    if (hwnd && !IsWindow(hwnd)) return DDERR_INVALIDPARAMS;
    bool exclusive = flags & DDSCL_EXCLUSIVE;
    if (exclusive != bool(flags & DDSCL_FULLSCREEN)) return DDERR_INVALIDPARAMS;
    if (!(flags & (DDSCL_NORMAL | DDSCL_EXCLUSIVE))) return DDERR_INVALIDPARAMS;
    if (exclusive && !hwnd) return DDERR_INVALIDPARAMS;
    level_ = flags;
    return DD_OK;
  }

  HRESULT STDMETHODCALLTYPE CreateSurface(LPDDSURFACEDESC desc, LPDIRECTDRAWSURFACE* surface,
                                          IUnknown* outer) override {
    if (!desc || !surface || desc->dwSize != sizeof(DDSURFACEDESC)) return DDERR_INVALIDPARAMS;
    void* s = nullptr;
    HRESULT hr = MakeSurface(desc->dwFlags, desc->ddsCaps.dwCaps, outer, IID_IDirectDrawSurface, &s);
    *surface = static_cast<LPDIRECTDRAWSURFACE>(s);
    return hr;
  }

  HRESULT STDMETHODCALLTYPE CreateSurface(LPDDSURFACEDESC2 desc, LPDIRECTDRAWSURFACE7* surface,
                                          IUnknown* outer) override {
    if (!desc || !surface || desc->dwSize != sizeof(DDSURFACEDESC2)) return DDERR_INVALIDPARAMS;
    void* s = nullptr;
    HRESULT hr = MakeSurface(desc->dwFlags, desc->ddsCaps.dwCaps, outer, IID_IDirectDrawSurface7, &s);
    *surface = static_cast<LPDIRECTDRAWSURFACE7>(s);
    return hr;
  }

 private:
  ~DirectDraw() = default;

  // Only the primary surface, which needs no size or format, is offered.
  HRESULT MakeSurface(DWORD flags, DWORD caps, IUnknown* outer, REFIID iid, void** out) {
    *out = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    if (!level_) return DDERR_NOCOOPERATIVELEVELSET;
    if (!(flags & DDSD_CAPS) || !(caps & DDSCAPS_PRIMARYSURFACE)) return DDERR_UNSUPPORTED;
    Surface* s = new Surface;
    HRESULT hr = s->QueryInterface(iid, out);
    s->Release();
    return hr;
  }

  std::atomic<ULONG> refs_{1};
  DWORD level_ = 0;
};

}  // namespace

extern "C" {

HRESULT WINAPI DirectDrawCreate(GUID*, LPDIRECTDRAW* dd, IUnknown* outer) {
  if (!dd) return DDERR_INVALIDPARAMS;
  *dd = nullptr;
  if (outer) return CLASS_E_NOAGGREGATION;
  *dd = static_cast<IDirectDraw*>(new DirectDraw);
  return DD_OK;
}

HRESULT WINAPI DirectDrawCreateEx(GUID*, LPVOID* dd, REFIID iid, IUnknown* outer) {
  if (!dd) return DDERR_INVALIDPARAMS;
  *dd = nullptr;
  if (outer) return CLASS_E_NOAGGREGATION;
  if (iid != IID_IDirectDraw7) return DDERR_INVALIDPARAMS;  // as DirectDraw itself requires
  *dd = static_cast<IDirectDraw7*>(new DirectDraw);
  return DD_OK;
}

}  // extern "C"
