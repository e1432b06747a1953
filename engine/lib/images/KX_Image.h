// Image readers and writers: BMP, IFF ILBM/PBM, PCX, TGA, PNG and JPEG.
//
// Readers open their files through the file layer (a plain file or a member
// of the open library). They deliver either a palettised picture (an 8-bit
// surface plus a 768-byte palette of 6-bit red, green, blue) or a 32-bit
// buffer from the engine allocator (rows top first, bytes red, green, blue,
// alpha). Writers create plain files. The caller owns what a reader returns.
#pragma once

#include <cstdint>

#include "KX_Export.h"

struct IDirect3DSurface8;
struct KXLIB_File;
typedef IDirect3DSurface8 KX_Surface;

// Palettised readers; the palette argument may be null only for KX_LoadPCX.
KX_API KX_Surface* KX_LoadBMP(const char* file, uint8_t* palette);
KX_API KX_Surface* KX_LoadLBM(const char* file, uint8_t* palette);
KX_API KX_Surface* KX_LoadPCX(const char* file, uint8_t* palette);

// Bits per pixel of an uncompressed BMP; 0 for anything else.
KX_API int32_t KX_GetBMPBitDepth(const char* file);

// 32-bit readers. KX_LoadJPG ends in the fatal error "Error reading jpeg
// file" on a decoding error, and gives 0 only when the file does not open or
// a registered error handler returns from that error.
KX_API uint8_t* KX_LoadBMP32bit(const char* file, int32_t* width, int32_t* height);
KX_API uint8_t* KX_LoadTGA(const char* file, int32_t* width, int32_t* height);
KX_API uint8_t* KX_LoadPNG(const char* file, int32_t* width, int32_t* height);
KX_API uint8_t* KX_LoadJPG(const char* file, int32_t* width, int32_t* height);

// Writers of 8-bit surfaces: 0, or 1 when the file cannot be created or
// written, or the surface cannot be locked.
KX_API int32_t KX_SaveBMP(const char* file, KX_Surface* surface, const uint8_t* palette);
KX_API int32_t KX_SaveLBM(const char* file, KX_Surface* surface, const uint8_t* palette);
KX_API int32_t KX_SavePCX(const char* file, KX_Surface* surface, const uint8_t* palette);

// Writes a 32-bit buffer as a baseline JPEG. Ends the process when the file
// cannot be created.
KX_API void KX_SaveJPG(const char* file, int32_t quality, const uint8_t* pixels, int32_t width,
                       int32_t height);
