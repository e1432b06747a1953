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

// --- Inside the engine ------------------------------------------------------

// What the header of an accepted file says, and where each level's data lies.
struct KX_DDSLayout {
  int32_t Width;
  int32_t Height;
  int32_t Levels;
  int32_t Format;         // the device format
  int32_t BytesPerPixel;  // 0 for the block-compressed formats
  int32_t BlockBytes;     // bytes per 4 x 4 block, 0 for uncompressed formats
  int32_t Faces;          // 6 for a cube map, else 1
  size_t DataBytes;       // level data of all faces and levels
};

#define KX_DDS_HEADER_BYTES 128

// Checks the magic, the description and the pixel format, and that the file
// holds every level of every face; false refuses the file.
bool KX_ParseDDS(const uint8_t* data, size_t size, KX_DDSLayout* out);
// Bytes of one level of the file's layout.
size_t KX_DDSLevelBytes(const KX_DDSLayout& layout, int32_t level);
