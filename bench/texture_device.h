// The engine's texture table on a device of its own (64 x 64, no depth
// buffer), installed in KX_Globals as the screen's, with room for 2048 x 2048
// textures without mipmaps: what the texture-loading benchmarks load into.
// Every texture is deleted and the globals are cleared before the device goes.
#pragma once

#include "KX_Globals.h"
#include "KX_Texture.h"
#include "plain_device.h"

struct TextureDevice : PlainDevice {
  // False when there is no device. The caller then picks the texture format
  // and probes the formats (KX_FindTextureFormats).
  bool Open() {
    const bool ok = PlainDevice::Open(64, 64, false);
    KX_Globals.D3D = d3d;
    KX_Globals.Device = dev;
    KX_Globals.ScreenFormat = D3DFMT_X8R8G8B8;
    KX_Settings.MaxTextureWidth = 2048;
    KX_Settings.MaxTextureHeight = 2048;
    KX_Settings.MipMapLevels = 1;
    return ok;
  }
  ~TextureDevice() {
    KX_DeleteAllTextures();
    KX_Globals.Device = nullptr;
    KX_Globals.D3D = nullptr;
  }
};
