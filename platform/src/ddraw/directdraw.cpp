// DirectDraw objects that answer the DirectX version probe: they can be
// created, queried for the interfaces of each DirectX release, given a
// cooperative level and asked for a primary surface. They draw nothing.
#include "com/unknown.h"
#include "ddraw_internal.h"

namespace {

// One object carries four interface bases, each with its own vtable pointer, so the address handed
// out depends on which interface was asked for.
class Surface final : public kxp::com::Unknown<IDirectDrawSurface, IDirectDrawSurface3, IDirectDrawSurface4,
                                               IDirectDrawSurface7> {
 private:
  ~Surface() override = default;
  void* Find(REFIID iid) override {
    // IDirectDrawSurface2 is not a base of its own and is answered with the IDirectDrawSurface
    // pointer. The cast must come before the conversion to void*, since that conversion keeps
    // whatever address it is given.
    if (iid == IID_IUnknown || iid == IID_IDirectDrawSurface || iid == IID_IDirectDrawSurface2)
      return static_cast<IDirectDrawSurface*>(this);
    if (iid == IID_IDirectDrawSurface3) return static_cast<IDirectDrawSurface3*>(this);
    if (iid == IID_IDirectDrawSurface4) return static_cast<IDirectDrawSurface4*>(this);
    if (iid == IID_IDirectDrawSurface7) return static_cast<IDirectDrawSurface7*>(this);
    return nullptr;
  }
};

// One object behind all three DirectDraw interfaces, as DirectDraw has it.
class DirectDraw final : public kxp::com::Unknown<IDirectDraw, IDirectDraw2, IDirectDraw7> {
 public:
  HRESULT STDMETHODCALLTYPE SetCooperativeLevel(HWND hwnd, DWORD flags) override {
    // A null window passes here; it is refused further down only when the exclusive level is asked
    // for.
    if (hwnd && !IsWindow(hwnd)) return DDERR_INVALIDPARAMS;
    bool exclusive = flags & DDSCL_EXCLUSIVE;
    // Exclusive and full screen must come together: either flag alone makes the two sides differ
    // and fails.
    if (exclusive != bool(flags & DDSCL_FULLSCREEN)) return DDERR_INVALIDPARAMS;
    // At least one of these flags must be set, so a stored level is never 0. MakeSurface relies on
    // that to tell whether a level was set.
    if (!(flags & (DDSCL_NORMAL | DDSCL_EXCLUSIVE))) return DDERR_INVALIDPARAMS;
    if (exclusive && !hwnd) return DDERR_INVALIDPARAMS;
    level_ = flags;
    return DD_OK;
  }

  HRESULT STDMETHODCALLTYPE CreateSurface(LPDDSURFACEDESC desc, LPDIRECTDRAWSURFACE* surface,
                                          IUnknown* outer) override {
    // dwSize tells which descriptor layout the caller filled in, so it is checked before other
    // fields are read. On this early return *surface is left untouched.
    if (!desc || !surface || desc->dwSize != sizeof(DDSURFACEDESC)) return DDERR_INVALIDPARAMS;
    void* s = nullptr;
    // MakeSurface clears s before its own checks, so when one of them refuses the request the
    // caller's pointer becomes null.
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
  ~DirectDraw() override = default;

  // Only the primary surface, which needs no size or format, is offered.
  HRESULT MakeSurface(DWORD flags, DWORD caps, IUnknown* outer, REFIID iid, void** out) {
    *out = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    // A successful SetCooperativeLevel has to come before any surface is made.
    if (!level_) return DDERR_NOCOOPERATIVELEVELSET;
    if (!(flags & DDSD_CAPS) || !(caps & DDSCAPS_PRIMARYSURFACE)) return DDERR_UNSUPPORTED;
    return kxp::com::HandOut(new Surface, iid, out);
  }

  void* Find(REFIID iid) override {
    if (iid == IID_IUnknown || iid == IID_IDirectDraw) return static_cast<IDirectDraw*>(this);
    if (iid == IID_IDirectDraw2) return static_cast<IDirectDraw2*>(this);
    if (iid == IID_IDirectDraw7) return static_cast<IDirectDraw7*>(this);
    return nullptr;
  }

  // 0 means no level has been set yet; a refused call keeps the earlier value.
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
  // With just one interface accepted, the fixed cast below always matches what the caller asked
  // for.
  if (iid != IID_IDirectDraw7) return DDERR_INVALIDPARAMS;  // as DirectDraw itself requires
  *dd = static_cast<IDirectDraw7*>(new DirectDraw);
  return DD_OK;
}

}  // extern "C"
