// The engine's picture writers work on device surfaces, so the data tools
// that write pictures open a device on no window for the length of a run.
#pragma once

#include "KX_Globals.h"
#include "KX_TextureFormats.h"

inline bool OpenDevice() {
  IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
  if (!d3d) return false;
  D3DPRESENT_PARAMETERS pp = {};
  pp.BackBufferWidth = pp.BackBufferHeight = 32;
  pp.BackBufferFormat = D3DFMT_X8R8G8B8;
  pp.BackBufferCount = 1;
  pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
  pp.Windowed = TRUE;
  IDirect3DDevice8* device = nullptr;
  if (FAILED(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device))) {
    d3d->Release();
    return false;
  }
  KX_Globals.D3D = d3d;
  KX_Globals.Device = device;
  KX_Globals.ScreenFormat = D3DFMT_X8R8G8B8;
  // A converter makes textures (a level's lightmaps), which need the
  // device's texture formats as a mode set finds them.
  KX_FindTextureFormats();
  return true;
}

inline void CloseDevice() {
  if (KX_Globals.Device) KX_Globals.Device->Release();
  if (KX_Globals.D3D) KX_Globals.D3D->Release();
  KX_Globals.Device = nullptr;
  KX_Globals.D3D = nullptr;
}
