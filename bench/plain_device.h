// A device of the Direct3D stand-in made directly, without the engine: a
// windowed X8R8G8B8 back buffer of the size on the stand-in's own window,
// with a D24S8 depth buffer unless asked for none.
#pragma once

#include <d3d8.h>

// False when there is no Direct3D object or no device; what was made is
// left in *d3d and *dev for the caller to release.
inline bool OpenPlainDevice(UINT width, UINT height, IDirect3D8** d3d, IDirect3DDevice8** dev, bool depth = true) {
  *d3d = Direct3DCreate8(D3D_SDK_VERSION);
  if (!*d3d) return false;
  D3DPRESENT_PARAMETERS pp{};
  pp.BackBufferWidth = width;
  pp.BackBufferHeight = height;
  pp.BackBufferFormat = D3DFMT_X8R8G8B8;
  pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
  pp.Windowed = TRUE;
  pp.EnableAutoDepthStencil = depth ? TRUE : FALSE;
  pp.AutoDepthStencilFormat = depth ? D3DFMT_D24S8 : D3DFMT_UNKNOWN;
  return SUCCEEDED((*d3d)->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, dev));
}

// The device and its Direct3D object, released together.
struct PlainDevice {
  IDirect3D8* d3d = nullptr;
  IDirect3DDevice8* dev = nullptr;

  bool Open(UINT width, UINT height, bool depth = true) { return OpenPlainDevice(width, height, &d3d, &dev, depth); }
  PlainDevice() = default;
  PlainDevice(const PlainDevice&) = delete;
  PlainDevice& operator=(const PlainDevice&) = delete;
  ~PlainDevice() {
    if (dev) dev->Release();
    if (d3d) d3d->Release();
  }
};
