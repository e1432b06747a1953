/*
 * Turns a DDS file held in memory into a managed Direct3D 8 texture without converting pixels. The
 * parser checks the header, reduces it to a layout and proves that the level data is all there;
 * only then does the loader create the device object. The loader walks the data with one pointer,
 * face by face and level by level, so the parser's size sum and the loader's steps must both come
 * from the same level size function.
 */
#include "KX_ImageDDS.h"

#include <algorithm>
#include <cstring>

#include <kxp/byte_order.h>

#include "KXLIB.h"
#include "KX_Globals.h"
#include "KX_Image.h"
#include "KX_ImageInternal.h"
#include "KX_Log.h"
#include "KX_LogInternal.h"

namespace {

// Offsets within the file (the 124-byte description follows the magic).
constexpr size_t kDescription = 4;
constexpr size_t kSize = kDescription + 0;
constexpr size_t kHeight = kDescription + 8;
constexpr size_t kWidth = kDescription + 12;
constexpr size_t kMipMapCount = kDescription + 24;
constexpr size_t kPixelFlags = kDescription + 76;
constexpr size_t kFourCC = kDescription + 80;
constexpr size_t kRGBBitCount = kDescription + 84;
constexpr size_t kGreenMask = kDescription + 92;
constexpr size_t kAlphaMask = kDescription + 100;
constexpr size_t kCaps2 = kDescription + 108;

// Both values are compared with the whole flag word, so an uncompressed file with any further flag
// bit set is refused.
constexpr uint32_t kRGB = 0x40;
constexpr uint32_t kRGBWithAlpha = 0x41;
// Larger sides than any device offers are no texture.
constexpr uint32_t kMaxSide = 65536;

using kxp::LE32;

// Counts halvings of the longer side down to 1: 256 x 64 gives 9 levels.
int32_t MostLevels(int32_t width, int32_t height) {
  int32_t levels = 1;
  for (int32_t side = std::max(width, height); side > 1; side >>= 1) ++levels;
  return levels;
}

// Copies one level's bytes into a locked surface of the device's size.
void CopyLevel(const KX_DDSLayout& layout, int32_t level, const uint8_t* from, const D3DSURFACE_DESC& desc,
               const D3DLOCKED_RECT& locked) {
  // The shorter side reaches zero first, so it is held at 1: 64 >> 7 is 0 in level 7 of a 256 x 64
  // picture.
  const int32_t w = std::max(1, layout.Width >> level), h = std::max(1, layout.Height >> level);
  auto* to = static_cast<uint8_t*>(locked.pBits);
  size_t rowBytes, rows, targetRowBytes, targetRows;
  if (layout.BlockBytes) {
    rowBytes = (size_t)((w + 3) / 4) * layout.BlockBytes;
    rows = (size_t)(h + 3) / 4;
    targetRowBytes = (size_t)((desc.Width + 3) / 4) * layout.BlockBytes;
    targetRows = (desc.Height + 3) / 4;
  } else {
    rowBytes = (size_t)w * layout.BytesPerPixel;
    rows = (size_t)h;
    targetRowBytes = (size_t)desc.Width * layout.BytesPerPixel;
    targetRows = desc.Height;
  }
  // The surface may differ in size from the file's level, so only the part common to both is
  // copied. Source rows are tightly packed, while target rows lie Pitch bytes apart.
  const size_t copyBytes = std::min(rowBytes, targetRowBytes);
  const size_t copyRows = std::min(rows, targetRows);
  for (size_t r = 0; r < copyRows; ++r) memcpy(to + r * (size_t)locked.Pitch, from + r * rowBytes, copyBytes);
}

}  // namespace

// Partial blocks count as whole ones: a 10 x 6 DXT1 level takes 3 x 2 blocks of 8 bytes, 48 in
// all. The result must equal the row bytes times rows that CopyLevel reads.
size_t KX_DDSLevelBytes(const KX_DDSLayout& layout, int32_t level) {
  const size_t w = (size_t)std::max(1, layout.Width >> level), h = (size_t)std::max(1, layout.Height >> level);
  if (layout.BlockBytes) return ((w + 3) / 4) * ((h + 3) / 4) * (size_t)layout.BlockBytes;
  return w * h * (size_t)layout.BytesPerPixel;
}

bool KX_ParseDDS(const uint8_t* data, size_t size, KX_DDSLayout* out) {
  // This check must come first, as the fixed offsets below are read without further tests.
  if (!data || size < KX_DDS_HEADER_BYTES) return false;
  if (memcmp(data, "DDS ", 4) != 0 || LE32(data + kSize) != 124) return false;
  // Filled locally, so a refused file leaves *out untouched. Exactly one of BlockBytes and
  // BytesPerPixel ends up nonzero, and that choice drives all size arithmetic.
  KX_DDSLayout l{};
  const uint32_t width = LE32(data + kWidth), height = LE32(data + kHeight);
  if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) return false;
  l.Width = (int32_t)width;
  l.Height = (int32_t)height;
  const uint32_t levels = LE32(data + kMipMapCount);
  // Besides refusing impossible chains, this keeps every later shift by level at 16 or less.
  if (levels > (uint32_t)MostLevels(l.Width, l.Height)) return false;
  l.Levels = levels ? (int32_t)levels : 1;

  const uint32_t flags = LE32(data + kPixelFlags), bits = LE32(data + kRGBBitCount);
  const uint32_t fourCC = LE32(data + kFourCC);
  const uint32_t green = LE32(data + kGreenMask), alpha = LE32(data + kAlphaMask);
  // These D3DFORMAT values are the four-character codes themselves, so the code serves directly as
  // the device format.
  if (fourCC == (uint32_t)D3DFMT_DXT1 || fourCC == (uint32_t)D3DFMT_DXT2 || fourCC == (uint32_t)D3DFMT_DXT3 ||
      fourCC == (uint32_t)D3DFMT_DXT4 || fourCC == (uint32_t)D3DFMT_DXT5) {
    l.Format = (int32_t)fourCC;
    l.BlockBytes = fourCC == (uint32_t)D3DFMT_DXT1 ? 8 : 16;
  } else if (flags == kRGBWithAlpha && bits == 32 && alpha == 0xFF000000u) {
    l.Format = D3DFMT_A8R8G8B8;
    l.BytesPerPixel = 4;
  } else if (flags == kRGBWithAlpha && bits == 16 && alpha == 0x8000) {
    l.Format = D3DFMT_A1R5G5B5;
    l.BytesPerPixel = 2;
  } else if (flags == kRGBWithAlpha && bits == 16 && alpha == 0xF000) {
    l.Format = D3DFMT_A4R4G4B4;
    l.BytesPerPixel = 2;
  } else if (flags == kRGB && bits == 24) {
    l.Format = D3DFMT_R8G8B8;
    l.BytesPerPixel = 3;
  } else if (flags == kRGB && bits == 16 && green == 0x7E0) {
    l.Format = D3DFMT_R5G6B5;
    l.BytesPerPixel = 2;
  } else {
    return false;
  }
  l.Faces = LE32(data + kCaps2) ? 6 : 1;
  // A cube is made with one edge length: faces of two sides cannot be held.
  if (l.Faces == 6 && l.Width != l.Height) return false;

  // Every level of every face must be in the file.
  size_t faceBytes = 0;
  // A 4 x 4 DXT1 picture with 3 levels needs 8 + 8 + 8 = 24 bytes a face, or 144 as a cube.
  for (int32_t i = 0; i < l.Levels; ++i) faceBytes += KX_DDSLevelBytes(l, i);
  l.DataBytes = faceBytes * (size_t)l.Faces;
  // The subtraction cannot wrap, since size was checked against the header length. Extra bytes
  // after the data are accepted.
  if (l.DataBytes > size - KX_DDS_HEADER_BYTES) return false;
  *out = l;
  return true;
}

IDirect3DBaseTexture8* KX_LoadDDSTexture(const char* file, int32_t* width, int32_t* height) {
  KXLIB_File* f = KXLIB_fopen(file);
  if (!f) return nullptr;
  KX_DDSLayout layout{};
  if (f->Size < 0 || !KX_ParseDDS(f->Buffer, (size_t)f->Size, &layout) || !KX_Globals.Device) {
    KXLIB_fclose(f);
    return nullptr;
  }
  IDirect3DDevice8* device = KX_Globals.Device;
  IDirect3DTexture8* texture = nullptr;
  IDirect3DCubeTexture8* cube = nullptr;
  HRESULT hr;
  if (layout.Faces == 6) {
    hr = device->CreateCubeTexture((UINT)layout.Width, (UINT)layout.Levels, 0, (D3DFORMAT)layout.Format,
                                   D3DPOOL_MANAGED, &cube);
  } else {
    hr = device->CreateTexture((UINT)layout.Width, (UINT)layout.Height, (UINT)layout.Levels, 0,
                               (D3DFORMAT)layout.Format, D3DPOOL_MANAGED, &texture);
  }
  if (FAILED(hr)) {
    KX_LOG_D3D(hr);
    KXLIB_fclose(f);
    KX_FatalError("CreateSurface for texture failed", "KX_LoadDDSTexture");
    return nullptr;
  }
  // From here result holds the one reference to the texture, released if a level fails and
  // otherwise passed to the caller.
  IDirect3DBaseTexture8* result = cube ? (IDirect3DBaseTexture8*)cube : (IDirect3DBaseTexture8*)texture;

  const uint8_t* data = f->Buffer + KX_DDS_HEADER_BYTES;
  bool ok = true;
  // Each face stores its whole mip chain before the next face begins, and the face index is used
  // directly as the D3DCUBEMAP_FACES value.
  for (int32_t face = 0; ok && face < layout.Faces; ++face) {
    for (int32_t level = 0; ok && level < layout.Levels; ++level) {
      IDirect3DSurface8* surface = nullptr;
      hr = cube ? cube->GetCubeMapSurface((D3DCUBEMAP_FACES)face, (UINT)level, &surface)
                : texture->GetSurfaceLevel((UINT)level, &surface);
      D3DSURFACE_DESC desc{};
      D3DLOCKED_RECT locked{};
      // Each step runs only if the one before succeeded, so the first failure code is the one
      // logged.
      if (SUCCEEDED(hr)) hr = surface->GetDesc(&desc);
      if (SUCCEEDED(hr)) hr = surface->LockRect(&locked, nullptr, 0);
      if (SUCCEEDED(hr)) {
        CopyLevel(layout, level, data, desc, locked);
        surface->UnlockRect();
      } else {
        KX_LOG_D3D(hr);
        ok = false;
      }
      if (surface) surface->Release();
      // Advances by the level's size in the file, even when CopyLevel copied less.
      data += KX_DDSLevelBytes(layout, level);
    }
  }
  // The file can be closed only now, because data points into its buffer.
  KXLIB_fclose(f);
  if (!ok) {
    result->Release();
    return nullptr;
  }
  if (width) *width = layout.Width;
  if (height) *height = layout.Height;
  return result;
}
