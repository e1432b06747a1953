// The DDS texture reader: block-compressed or uncompressed RGB textures with
// their mip levels, and six-face cube maps, copied straight into a device
// texture.
#pragma once

#include <cstddef>
#include <cstdint>

#include <d3d8.h>

#include "KX_Export.h"

// Reads the file through the file layer into a new managed texture (a cube
// texture for cube maps) with the size of its first level; null when the file
// cannot be opened or is no accepted, complete DDS file.
KX_API IDirect3DBaseTexture8* KX_LoadDDSTexture(const char* file, int32_t* width, int32_t* height);
