// A device of the Direct3D stand-in on no window, installed in KX_Globals as
// the engine's device, for the tests that need a real device but no mode set.
#pragma once

#include <gtest/gtest.h>

#include <d3d8.h>

#include "KX_Globals.h"

// Opens a device with the given present parameters and hardware vertex
// processing, and installs it and its Direct3D object in KX_Globals with an
// X8R8G8B8 screen. Call through ASSERT_NO_FATAL_FAILURE.
inline void InstallEngineDevice(D3DPRESENT_PARAMETERS pp, IDirect3D8** d3d, IDirect3DDevice8** dev) {
  *d3d = Direct3DCreate8(D3D_SDK_VERSION);
  ASSERT_NE(*d3d, nullptr);
  ASSERT_EQ((*d3d)->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, dev),
            D3D_OK);
  KX_Globals.D3D = *d3d;
  KX_Globals.Device = *dev;
  KX_Globals.ScreenFormat = D3DFMT_X8R8G8B8;
}

// Takes the device out of KX_Globals and releases it and its Direct3D object.
inline void RemoveEngineDevice(IDirect3D8*& d3d, IDirect3DDevice8*& dev) {
  KX_Globals.Device = nullptr;
  KX_Globals.D3D = nullptr;
  if (dev) dev->Release();
  if (d3d) d3d->Release();
  dev = nullptr;
  d3d = nullptr;
}
