#include "KX_TextureFormats.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <vector>

#include <kxp/byte_order.h>

#include "KX_Globals.h"
#include "KX_Log.h"
#include "KX_LogInternal.h"
#include "KX_Math.h"
#include "KX_Memory.h"
#include "KX_TextureFormatsInternal.h"

int32_t BumpMipMode;

namespace {

const char* const kConvertTitle = "KX_ConvertTexture";

// The candidates, in the order the device is asked about them.
const D3DFORMAT kCandidates[] = {
    D3DFMT_R5G6B5,  D3DFMT_A1R5G5B5, D3DFMT_R3G3B2,   D3DFMT_A8R3G3B2, D3DFMT_A4R4G4B4, D3DFMT_UNKNOWN,
    D3DFMT_UNKNOWN, D3DFMT_L8,       D3DFMT_A8,       D3DFMT_A4L4,     D3DFMT_A8L8,     D3DFMT_P8,
    D3DFMT_A8P8,    D3DFMT_L6V5U5,   D3DFMT_X8L8V8U8, D3DFMT_V8U8,     D3DFMT_A8R8G8B8,
};

struct BitCounts {
  D3DFORMAT format;
  int32_t red, green, blue, alpha;
};

const BitCounts kBitCounts[] = {
    {D3DFMT_R8G8B8, 8, 8, 8, 0},   {D3DFMT_A8R8G8B8, 8, 8, 8, 8}, {D3DFMT_R5G6B5, 5, 6, 5, 0},
    {D3DFMT_A1R5G5B5, 5, 5, 5, 1}, {D3DFMT_A4R4G4B4, 4, 4, 4, 4}, {D3DFMT_R3G3B2, 3, 3, 2, 0},
    {D3DFMT_A8R3G3B2, 3, 3, 2, 8},
};

// The entry a base kind reads.
int32_t SlotOf(int32_t base) {
  const KX_GlobalsRecord& g = KX_Globals;
  switch (base) {
    case KX_BASE_RGB565: return g.FormatRGB565;
    case KX_BASE_RGBA4444: return g.FormatRGBA4444;
    case KX_BASE_PALETTISED: return g.FormatP8;
    case KX_BASE_L6V5U5: return g.FormatL6V5U5;
    case KX_BASE_X8L8V8U8: return g.FormatX8L8V8U8;
    case KX_BASE_V8U8: return g.FormatV8U8;
    case KX_BASE_RGBA8888: return g.FormatRGBA8888;
  }
  return -1;
}

int32_t BytesOfBase(int32_t base) {
  switch (base) {
    case KX_BASE_PALETTISED: return 1;
    case KX_BASE_X8L8V8U8: return 3;
    case KX_BASE_RGBA8888: return 4;
  }
  return 2;
}

// One 6-bit palette component on the 0-255 scale.
inline uint8_t Expand6(uint8_t c) { return (uint8_t)std::min(255, c * 255 / 63); }

void StoreTexel(uint8_t* at, int32_t bytes, uint32_t v) {
  for (int32_t i = 0; i < bytes; ++i) at[i] = (uint8_t)(v >> (8 * i));
}

// One row of red, green, blue, alpha bytes packed into a layout's texels,
// blue at bit 0 and the others above it (as KX_PackTexel places them); the
// component cuts are constants, so the loop has no per-texel decisions.
template <int R, int G, int B, int A, int Bytes>
void PackRow(const uint8_t* rgba, int32_t width, uint8_t* out) {
  if constexpr (R == 8 && G == 8 && B == 8 && A == 8 && Bytes == 4 && std::endian::native == std::endian::little) {
    // 8-8-8-8 is red and blue exchanged: one 32-bit swizzle a texel, which
    // the compiler turns into vector shuffles.
    for (int32_t x = 0; x < width; ++x) {
      uint32_t v;
      memcpy(&v, rgba + (size_t)x * 4, 4);
      v = (v & 0xFF00FF00u) | (v >> 16 & 0xFFu) | (v & 0xFFu) << 16;
      memcpy(out + (size_t)x * 4, &v, 4);
    }
    return;
  }
  for (int32_t x = 0; x < width; ++x, rgba += 4, out += Bytes) {
    uint32_t v = (uint32_t)rgba[2] >> (8 - B);
    v |= ((uint32_t)rgba[1] >> (8 - G)) << B;
    v |= ((uint32_t)rgba[0] >> (8 - R)) << (B + G);
    if constexpr (A > 0) v |= ((uint32_t)rgba[3] >> (8 - A)) << (B + G + R);
    for (int i = 0; i < Bytes; ++i) out[i] = (uint8_t)(v >> (8 * i));
  }
}

using RowFunction = void (*)(const uint8_t* rgba, int32_t width, uint8_t* out);

struct RowLayout {
  int32_t red, green, blue, alpha, bytes;
  RowFunction pack;
};

const RowLayout kRowLayouts[] = {
    {8, 8, 8, 8, 4, PackRow<8, 8, 8, 8, 4>}, {8, 8, 8, 0, 3, PackRow<8, 8, 8, 0, 3>},
    {5, 6, 5, 0, 2, PackRow<5, 6, 5, 0, 2>}, {5, 5, 5, 1, 2, PackRow<5, 5, 5, 1, 2>},
    {4, 4, 4, 4, 2, PackRow<4, 4, 4, 4, 2>}, {3, 3, 2, 0, 1, PackRow<3, 3, 2, 0, 1>},
    {3, 3, 2, 8, 2, PackRow<3, 3, 2, 8, 2>},
};

// Packs rows of red, green, blue, alpha bytes into one format's texels: a
// row function for the layouts the table fills, KX_PackTexel texel by texel
// for any other.
class RowPacker {
 public:
  explicit RowPacker(const KX_TextureFormat& format)
      : format_(format), bytes_(KX_FormatBytesPerTexel(format.D3DFormat)) {
    for (const RowLayout& l : kRowLayouts)
      if (l.red == format.RedBits && l.green == format.GreenBits && l.blue == format.BlueBits &&
          l.alpha == format.AlphaBits && l.bytes == bytes_)
        pack_ = l.pack;
  }
  int32_t bytes() const { return bytes_; }
  void Row(const uint8_t* rgba, int32_t width, uint8_t* out) const {
    if (pack_) {
      pack_(rgba, width, out);
      return;
    }
    for (int32_t x = 0; x < width; ++x, rgba += 4)
      StoreTexel(out + x * bytes_, bytes_, KX_PackTexel(format_, rgba[0], rgba[1], rgba[2], rgba[3]));
  }

 private:
  const KX_TextureFormat& format_;
  int32_t bytes_;
  RowFunction pack_ = nullptr;
};

bool ValidEntry(int32_t entry) { return entry >= 0 && entry < KX_Globals.NumTextureFormats; }

// A new managed texture; failure is fatal.
IDirect3DTexture8* NewTexture(int32_t width, int32_t height, int32_t levels, int32_t d3dFormat) {
  IDirect3DDevice8* device = KX_Globals.Device;
  IDirect3DTexture8* texture = nullptr;
  const HRESULT hr = device ? device->CreateTexture((UINT)width, (UINT)height, (UINT)levels, 0,
                                                    (D3DFORMAT)d3dFormat, D3DPOOL_MANAGED, &texture)
                            : D3DERR_INVALIDCALL;
  if (FAILED(hr) || !texture) {
    KX_LOG_D3D(hr);
    KX_FatalError("CreateSurface for texture failed", kConvertTitle);
    return nullptr;
  }
  return texture;
}

// A locked level with its real size; failure is fatal.
struct LockedLevel {
  uint8_t* bits = nullptr;
  int32_t pitch = 0;
  int32_t width = 0;
  int32_t height = 0;
};

// cover is the part the caller will write: when it spans the whole level,
// the level's old contents are discarded (the device need not clear them).
struct Cover {
  int32_t width = 0;
  int32_t height = 0;
};

bool LockLevel(IDirect3DTexture8* texture, int32_t level, Cover cover, LockedLevel* out) {
  D3DSURFACE_DESC desc{};
  D3DLOCKED_RECT locked{};
  HRESULT hr = texture->GetLevelDesc((UINT)level, &desc);
  const bool whole = cover.width >= (int32_t)desc.Width && cover.height >= (int32_t)desc.Height;
  if (SUCCEEDED(hr)) hr = texture->LockRect((UINT)level, &locked, nullptr, whole ? D3DLOCK_DISCARD : 0);
  if (FAILED(hr)) {
    KX_LOG_D3D(hr);
    KX_FatalError("Lock failed while loading surface.", kConvertTitle);
    return false;
  }
  out->bits = static_cast<uint8_t*>(locked.pBits);
  out->pitch = locked.Pitch;
  out->width = (int32_t)desc.Width;
  out->height = (int32_t)desc.Height;
  return true;
}

// A surface's pixels while locked.
struct SurfaceView {
  KX_Surface* surface = nullptr;
  const uint8_t* bits = nullptr;
  int32_t pitch = 0;
  int32_t width = 0;
  int32_t height = 0;
  bool Open(KX_Surface* s) {
    surface = s;
    width = KX_GetSurfaceWidth(s);
    height = KX_GetSurfaceHeight(s);
    bits = static_cast<const uint8_t*>(KX_LockSurface(s, &pitch));
    return bits != nullptr;
  }
  void Close() {
    if (bits) KX_UnlockSurface(surface);
    bits = nullptr;
  }
};

// Uploads the palette as device palette number index and makes it current.
bool UploadPalette(const uint8_t* palette, int32_t index) {
  PALETTEENTRY entries[256];
  for (int i = 0; i < 256; ++i) {
    entries[i].peRed = Expand6(palette[i * 3]);
    entries[i].peGreen = Expand6(palette[i * 3 + 1]);
    entries[i].peBlue = Expand6(palette[i * 3 + 2]);
    entries[i].peFlags = 0xFF;
  }
  IDirect3DDevice8* device = KX_Globals.Device;
  HRESULT hr = device->SetPaletteEntries((UINT)index, entries);
  if (FAILED(hr)) {
    KX_LOG_D3D(hr);
    KX_FatalError("Create palette failed while loading surface.", kConvertTitle);
    return false;
  }
  device->SetCurrentTexturePalette((UINT)index);
  return true;
}

// Fills level i of a texture: locks the level, lets fill write its texels and
// unlocks it. When the level does not lock, the texture is released and the
// result is nullptr.
template <class Fill>
IDirect3DTexture8* FillLevel(IDirect3DTexture8* texture, int32_t i, Cover cover, Fill fill) {
  LockedLevel level;
  if (!LockLevel(texture, i, cover, &level)) {
    texture->Release();
    return nullptr;
  }
  fill(level);
  texture->UnlockRect((UINT)i);
  return texture;
}

// FillLevel for a texture made from a palettised picture: for an 8-bit
// palettised format the device is also given the picture's palette, and the
// texture is released (the result nullptr) when it refuses it.
template <class Fill>
IDirect3DTexture8* FillPictureLevel(IDirect3DTexture8* texture, int32_t i, Cover cover,
                                    const KX_TextureFormat& format, const uint8_t* palette, int32_t index, Fill fill) {
  texture = FillLevel(texture, i, cover, fill);
  if (texture && format.Palettised && KX_FormatBytesPerTexel(format.D3DFormat) == 1 &&
      !UploadPalette(palette, index)) {
    texture->Release();
    return nullptr;
  }
  return texture;
}

// Never more levels than halving the larger side down to 1 allows.
int32_t FitLevels(int32_t levels, int32_t width, int32_t height) {
  int32_t most = 1;
  for (int32_t side = std::max(width, height); side > 1; side >>= 1) ++most;
  return std::clamp(levels, 1, most);
}

}  // namespace

// --- Formats ---------------------------------------------------------------------

int32_t KX_FormatBytesPerTexel(int32_t d3dFormat) {
  switch (d3dFormat) {
    case D3DFMT_R3G3B2:
    case D3DFMT_A8:
    case D3DFMT_P8:
    case D3DFMT_L8:
    case D3DFMT_A4L4:
      return 1;
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_A8R3G3B2:
    case D3DFMT_X4R4G4B4:
    case D3DFMT_A8P8:
    case D3DFMT_A8L8:
    case D3DFMT_V8U8:
    case D3DFMT_L6V5U5:
      return 2;
    case D3DFMT_R8G8B8:
      return 3;
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_A2B10G10R10:
    case D3DFMT_G16R16:
    case D3DFMT_X8L8V8U8:
    case D3DFMT_Q8W8V8U8:
    case D3DFMT_V16U16:
    case D3DFMT_W11V11U10:
    case D3DFMT_A2W10V10U10:
      return 4;
  }
  return 0;
}

uint32_t KX_PackTexel(const KX_TextureFormat& f, uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
  // Blue at bit 0, then green, red and alpha above it, as in every layout the
  // table fills.
  auto cut = [](uint32_t v, int32_t bits) -> uint32_t { return bits > 0 ? (v & 0xFF) >> (8 - bits) : 0; };
  uint32_t v = cut(b, f.BlueBits);
  v |= cut(g, f.GreenBits) << f.BlueBits;
  v |= cut(r, f.RedBits) << (f.BlueBits + f.GreenBits);
  v |= cut(a, f.AlphaBits) << (f.BlueBits + f.GreenBits + f.RedBits);
  return v;
}

int32_t KX_ProbeTextureFormat(int32_t format) {
  KX_GlobalsRecord& g = KX_Globals;
  if (!g.D3D || g.NumTextureFormats >= 50) return 0;
  D3DDEVTYPE type = D3DDEVTYPE_HAL;
  if (g.CurrentDevice >= 0 && g.CurrentDevice < g.NumDevices && g.CurrentDevice < KX_MAX_DEVICES)
    type = (D3DDEVTYPE)g.Devices[g.CurrentDevice].DeviceType;
  const HRESULT hr = g.D3D->CheckDeviceFormat((UINT)g.CurrentAdapter, type, (D3DFORMAT)g.ScreenFormat, 0,
                                              D3DRTYPE_TEXTURE, (D3DFORMAT)format);
  if (FAILED(hr)) return 0;
  KX_TextureFormat& e = g.TextureFormats[g.NumTextureFormats++];
  e = KX_TextureFormat{};
  e.D3DFormat = format;
  e.Palettised = (format == D3DFMT_P8 || format == D3DFMT_A8P8) ? 1 : 0;
  e.IndexBits = e.Palettised ? 8 : 0;
  for (const BitCounts& c : kBitCounts) {
    if (c.format != format) continue;
    e.RedBits = c.red;
    e.GreenBits = c.green;
    e.BlueBits = c.blue;
    e.AlphaBits = c.alpha;
  }
  if (KX_Settings.LogEnabled) {
    KX_LogMessage("EnumTextureFormat %i", format);
    KX_LogMessage(" Palette: %i", e.Palettised);
    KX_LogMessage(" Index BPP: %i", e.IndexBits);
    KX_LogMessage(" Red BPP: %i", e.RedBits);
    KX_LogMessage(" Green BPP: %i", e.GreenBits);
    KX_LogMessage(" Blue BPP: %i", e.BlueBits);
  }
  return 1;
}

void KX_FindTextureFormats(void) {
  KX_GlobalsRecord& g = KX_Globals;
  KX_LOG("Finding the default texture formats");
  g.NumTextureFormats = 0;
  for (D3DFORMAT f : kCandidates) KX_ProbeTextureFormat(f);

  g.FormatP8 = g.FormatRGB565 = g.FormatRGB555 = g.FormatRGBA4444 = g.FormatRGBA8888 = -1;
  g.FormatL6V5U5 = g.FormatX8L8V8U8 = g.FormatV8U8 = -1;
  // The palettised entries are never matched: palettised kinds end as 5-6-5.
  for (int32_t i = 0; i < g.NumTextureFormats; ++i) {
    const KX_TextureFormat& e = g.TextureFormats[i];
    if (e.Palettised) continue;
    KX_LOG(" Looking at %i", i);
    if (e.D3DFormat == D3DFMT_L6V5U5) g.FormatL6V5U5 = i;
    if (e.D3DFormat == D3DFMT_X8L8V8U8) g.FormatX8L8V8U8 = i;
    if (e.D3DFormat == D3DFMT_V8U8) g.FormatV8U8 = i;
    if (e.RedBits == 8 && e.GreenBits == 8 && e.BlueBits == 8 && e.AlphaBits == 8) {
      g.FormatRGBA8888 = i;
      KX_LOG(" Found RGBA8888 at %i", i);
    }
    if (e.RedBits == 5 && e.GreenBits == 6 && e.BlueBits == 5) {
      g.FormatRGB565 = i;
      KX_LOG(" Found RGB565 at %i", i);
    }
    if (e.RedBits == 5 && e.GreenBits == 5 && e.BlueBits == 5) {
      g.FormatRGB555 = i;
      KX_LOG(" Found RGB555 at %i", i);
    }
    if (e.RedBits == 4 && e.GreenBits == 4 && e.BlueBits == 4) {
      g.FormatRGBA4444 = i;
      KX_LOG(" Found RGBA4444 at %i", i);
    }
  }
  if (g.FormatRGB565 == -1) g.FormatRGB565 = g.FormatRGB555;
}

namespace {

// Resolves TextureFormat to its base kind and table entry (-1 when the table
// is empty).
int32_t ChooseEntry(int32_t* baseOut) {
  const KX_GlobalsRecord& g = KX_Globals;
  const int32_t kind = g.TextureFormat;
  KX_LOG("Determine texture format.. current format is %i", kind);
  int32_t base;
  switch (kind) {
    case 0: case 2: case 5: case 7: base = KX_BASE_RGB565; break;
    case 1: case 3: case 4: case 6: case 9: case 10: base = KX_BASE_RGBA4444; break;
    case 11: case 12: base = KX_BASE_PALETTISED; break;
    case 13: base = KX_BASE_L6V5U5; break;
    case 14: base = KX_BASE_X8L8V8U8; break;
    case 15: base = KX_BASE_V8U8; break;
    case 16: base = KX_BASE_RGBA8888; break;
    default:
      KX_LOG("  Unknown texture format.. assuming RGB565");
      base = KX_BASE_RGB565;
      break;
  }
  KX_LOG("  Modified format is %i", base);
  int32_t entry = SlotOf(base);
  if (entry == -1) {
    switch (base) {
      case KX_BASE_PALETTISED: base = KX_BASE_RGB565; break;
      case KX_BASE_L6V5U5:
      case KX_BASE_X8L8V8U8: base = KX_BASE_V8U8; break;
      case KX_BASE_RGBA8888: base = KX_BASE_RGB565; break;
    }
    entry = SlotOf(base);
  }
  if (entry == -1) {
    KX_LOG("  Still unknown texture format.. assuming 8 bit");
    base = KX_BASE_PALETTISED;
    entry = g.FormatP8;
    if (entry == -1) {
      KX_LOG("  Still unknown texture format.. assuming first format");
      base = KX_BASE_RGB565;
      entry = 0;
    }
  }
  KX_LOG("  Format Chosen: %i", entry);
  *baseOut = base;
  return ValidEntry(entry) ? entry : -1;
}

// The chosen entry as a format record (all zero when there is none).
KX_TextureFormat ChosenFormat(int32_t* base) {
  const int32_t entry = ChooseEntry(base);
  return entry >= 0 ? KX_Globals.TextureFormats[entry] : KX_TextureFormat{};
}

const uint8_t kBlackPalette[768] = {};

}  // namespace

int32_t KX_ChooseTextureFormat(int32_t* d3dFormat, int32_t* bytesPerTexel) {
  int32_t base = 0;
  const int32_t entry = ChooseEntry(&base);
  if (d3dFormat) *d3dFormat = entry >= 0 ? KX_Globals.TextureFormats[entry].D3DFormat : D3DFMT_UNKNOWN;
  if (bytesPerTexel) *bytesPerTexel = BytesOfBase(base);
  return base;
}

// --- Mip-maps --------------------------------------------------------------------

int32_t KX_MipMapLevelCount(int32_t width, int32_t height) {
  const int32_t wanted = KX_Settings.MipMapLevels;
  if (wanted != -1) return FitLevels(std::max(wanted, 1), width, height);
  int32_t count = 1;
  int32_t w = width, h = height;
  while (w > 8 && h > 8 && count < 5) {
    w /= 2;
    h /= 2;
    ++count;
  }
  KX_LOG("Mipmaps: %i  from width %i height %i", count, width, height);
  return count;
}

int32_t KX_ClosestColor(int32_t r, int32_t g, int32_t b, const uint8_t* palette) {
  int32_t best = 0;
  int64_t bestDistance = INT64_MAX;
  for (int32_t i = 0; i < 256; ++i) {
    const int64_t dr = r - palette[i * 3], dg = g - palette[i * 3 + 1], db = b - palette[i * 3 + 2];
    const int64_t d = dr * dr + dg * dg + db * db;
    if (d < bestDistance) {
      bestDistance = d;
      best = i;
    }
  }
  return best;
}

void KX_MipMapBits(const uint8_t* source, int32_t sourcePitch, int32_t width, int32_t height, uint8_t* target,
                   int32_t targetPitch, int32_t level, int32_t mode, const uint8_t* palette) {
  if (level < 0 || level > 30) return;
  const int32_t tw = width >> level, th = height >> level;
  const int32_t block = 1 << level;
  const int64_t count = (int64_t)block * block;
  for (int32_t y = 0; y < th; ++y) {
    uint8_t* out = target + (size_t)y * targetPitch;
    for (int32_t x = 0; x < tw; ++x) {
      const uint8_t* corner = source + (size_t)(y << level) * sourcePitch + (x << level);
      if (mode == 0) {
        out[x] = *corner;
      } else if (mode == 1 && palette) {
        int64_t sum[3] = {0, 0, 0};
        for (int32_t by = 0; by < block; ++by) {
          const uint8_t* row = corner + (size_t)by * sourcePitch;
          for (int32_t bx = 0; bx < block; ++bx) {
            const uint8_t* e = palette + row[bx] * 3;
            sum[0] += e[0];
            sum[1] += e[1];
            sum[2] += e[2];
          }
        }
        if (BumpMipMode) {
          out[x] = (uint8_t)(sum[0] / count);
        } else {
          out[x] = (uint8_t)KX_ClosestColor((int32_t)(sum[0] / count), (int32_t)(sum[1] / count),
                                            (int32_t)(sum[2] / count), palette);
        }
      }
    }
  }
}

KX_Surface* KX_MipMapCreate(KX_Surface* surface, int32_t level, int32_t mode, const uint8_t* palette) {
  if (!surface || level < 0 || level > 30) return nullptr;
  SurfaceView source;
  const int32_t width = KX_GetSurfaceWidth(surface), height = KX_GetSurfaceHeight(surface);
  KX_Surface* reduced = KX_AllocateSurface(width >> level, height >> level, D3DFMT_P8);
  if (!reduced) return nullptr;
  int32_t pitch = 0;
  auto* target = static_cast<uint8_t*>(KX_LockSurface(reduced, &pitch));
  if (target && source.Open(surface)) {
    KX_MipMapBits(source.bits, source.pitch, std::min(width, source.width), std::min(height, source.height),
                  target, pitch, level, mode, palette);
  }
  source.Close();
  if (target) KX_UnlockSurface(reduced);
  return reduced;
}

uint8_t* KX_MipMapCreate32(const uint8_t* pixels, int32_t width, int32_t height, int32_t level, int32_t mode) {
  if (!pixels || level < 0 || level > 30 || width < 0 || height < 0) return nullptr;
  const int32_t tw = width >> level, th = height >> level;
  auto* out = static_cast<uint8_t*>(KX_malloc((uint64_t)tw * th * 4));
  if (!out) return nullptr;
  const int32_t block = 1 << level;
  const int64_t count = (int64_t)block * block;
  for (int32_t y = 0; y < th; ++y) {
    for (int32_t x = 0; x < tw; ++x) {
      uint8_t* t = out + ((size_t)y * tw + x) * 4;
      const uint8_t* corner = pixels + ((size_t)(y << level) * width + (x << level)) * 4;
      if (mode == 0) {
        memcpy(t, corner, 4);
      } else if (mode == 1) {
        int64_t sum[3] = {0, 0, 0};
        for (int32_t by = 0; by < block; ++by) {
          const uint8_t* row = corner + (size_t)by * width * 4;
          for (int32_t bx = 0; bx < block; ++bx) {
            sum[0] += row[bx * 4];
            sum[1] += row[bx * 4 + 1];
            sum[2] += row[bx * 4 + 2];
          }
        }
        t[0] = (uint8_t)(sum[0] / count);
        t[1] = (uint8_t)(sum[1] / count);
        t[2] = (uint8_t)(sum[2] / count);
        t[3] = corner[3];
      }
    }
  }
  return out;
}

// --- Texel conversion ------------------------------------------------------------

void KX_ConvertBits8(const uint8_t* source, int32_t sourcePitch, int32_t width, int32_t height,
                     const uint8_t* palette, int32_t kind, const KX_TextureFormat& format, uint8_t* target,
                     int32_t targetPitch) {
  const int32_t bytes = KX_FormatBytesPerTexel(format.D3DFormat);
  if (bytes == 0 || width < 1 || height < 1) return;
  if (format.Palettised) {
    for (int32_t y = 0; y < height; ++y) {
      const uint8_t* in = source + (size_t)y * sourcePitch;
      uint8_t* out = target + (size_t)y * targetPitch;
      for (int32_t x = 0; x < width; ++x) StoreTexel(out + x * bytes, bytes, bytes == 1 ? in[x] : 0xFF00u | in[x]);
    }
    return;
  }
  // Palette index to red, green, blue, alpha: black is transparent.
  uint8_t table[256][4];
  for (int i = 0; i < 256; ++i) {
    const uint8_t* e = palette + i * 3;
    table[i][0] = Expand6(e[0]);
    table[i][1] = Expand6(e[1]);
    table[i][2] = Expand6(e[2]);
    table[i][3] = (e[0] | e[1] | e[2]) ? 255 : 0;
  }
  if (kind != 1 || height < 3) {
    // Without spreading each index packs to one value.
    uint32_t packed[256];
    for (int i = 0; i < 256; ++i) packed[i] = KX_PackTexel(format, table[i][0], table[i][1], table[i][2], table[i][3]);
    for (int32_t y = 0; y < height; ++y) {
      const uint8_t* in = source + (size_t)y * sourcePitch;
      uint8_t* out = target + (size_t)y * targetPitch;
      if (bytes == 2) {
        for (int32_t x = 0; x < width; ++x) {
          out[x * 2] = (uint8_t)packed[in[x]];
          out[x * 2 + 1] = (uint8_t)(packed[in[x]] >> 8);
        }
      } else {
        for (int32_t x = 0; x < width; ++x) StoreTexel(out + x * bytes, bytes, packed[in[x]]);
      }
    }
    return;
  }
  // Written whole before it is read: not cleared.
  std::unique_ptr<uint8_t[]> rgbaStore(new uint8_t[(size_t)width * height * 4]);
  uint8_t* const rgba = rgbaStore.get();
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* in = source + (size_t)y * sourcePitch;
    for (int32_t x = 0; x < width; ++x) memcpy(&rgba[((size_t)y * width + x) * 4], table[in[x]], 4);
  }
  {
    // Opaque colours bleed into their transparent neighbours so that filtering
    // does not darken the edges; later texels overwrite earlier ones.
    for (int32_t y = 1; y < height - 1; ++y) {
      for (int32_t x = 1; x < width - 1; ++x) {
        if (source[(size_t)y * sourcePitch + x] == 0) continue;
        const uint8_t* colour = &rgba[((size_t)y * width + x) * 4];
        for (int32_t dy = -1; dy <= 1; ++dy) {
          for (int32_t dx = -1; dx <= 1; ++dx) {
            if ((dx || dy) && source[(size_t)(y + dy) * sourcePitch + x + dx] == 0) {
              memcpy(&rgba[((size_t)(y + dy) * width + x + dx) * 4], colour, 3);
            }
          }
        }
      }
    }
  }
  const RowPacker packer(format);
  for (int32_t y = 0; y < height; ++y)
    packer.Row(&rgba[(size_t)y * width * 4], width, target + (size_t)y * targetPitch);
}

void KX_ConvertBitsWithAlpha(const uint8_t* colour, int32_t colourPitch, const uint8_t* alpha,
                             int32_t alphaPitch, int32_t width, int32_t height, const uint8_t* palette,
                             const KX_TextureFormat& format, uint8_t* target, int32_t targetPitch) {
  const int32_t bytes = KX_FormatBytesPerTexel(format.D3DFormat);
  if (bytes == 0 || width < 1 || height < 1) return;
  if (format.Palettised) {
    KX_ConvertBits8(colour, colourPitch, width, height, palette, 0, format, target, targetPitch);
    return;
  }
  uint8_t table[256][3];
  for (int i = 0; i < 256; ++i) {
    for (int c = 0; c < 3; ++c) table[i][c] = Expand6(palette[i * 3 + c]);
  }
  const RowPacker packer(format);
  std::unique_ptr<uint8_t[]> row(new uint8_t[(size_t)width * 4]);  // written whole per row
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* in = colour + (size_t)y * colourPitch;
    const uint8_t* a = alpha + (size_t)y * alphaPitch;
    for (int32_t x = 0; x < width; ++x) {
      memcpy(&row[(size_t)x * 4], table[in[x]], 3);
      row[(size_t)x * 4 + 3] = a[x];
    }
    packer.Row(row.get(), width, target + (size_t)y * targetPitch);
  }
}

void KX_ConvertBits32(const uint8_t* pixels, int32_t sourcePitch, int32_t width, int32_t height,
                      const KX_TextureFormat& format, uint8_t* target, int32_t targetPitch) {
  const RowPacker packer(format);
  if (packer.bytes() == 0 || format.Palettised) return;
  for (int32_t y = 0; y < height; ++y)
    packer.Row(pixels + (size_t)y * sourcePitch, width, target + (size_t)y * targetPitch);
}

void KX_BumpBits(const uint8_t* heights, int32_t heightPitch, int32_t width, int32_t height, int32_t d3dFormat,
                 uint8_t* target, int32_t targetPitch) {
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* row = heights + (size_t)y * heightPitch;
    const uint8_t* above = y > 0 ? row - heightPitch : row;
    const uint8_t* below = y < height - 1 ? row + heightPitch : row;
    uint8_t* out = target + (size_t)y * targetPitch;
    for (int32_t x = 0; x < width; ++x) {
      // Neighbours past the row's ends are the end texels themselves.
      const int32_t h = row[x];
      const int32_t l = row[x > 0 ? x - 1 : x];
      const int32_t r = row[x < width - 1 ? x + 1 : x];
      int32_t du = l - r;
      const int32_t dv = above[x] - below[x];
      if (h < l && h < r) du = l - h;
      switch (d3dFormat) {
        case D3DFMT_V8U8:
          out[x * 2] = (uint8_t)du;
          out[x * 2 + 1] = (uint8_t)dv;
          break;
        case D3DFMT_L6V5U5: {
          const uint16_t v = (uint16_t)(((du >> 3) & 31) | (((dv >> 3) & 31) << 5) | (63 << 10));
          out[x * 2] = (uint8_t)v;
          out[x * 2 + 1] = (uint8_t)(v >> 8);
          break;
        }
        case D3DFMT_X8L8V8U8:
          out[x * 4] = (uint8_t)du;
          out[x * 4 + 1] = (uint8_t)dv;
          out[x * 4 + 2] = 128;
          break;
      }
    }
  }
}

void KX_NormalMapBits(const uint8_t* pixels, int32_t width, int32_t height, uint8_t* target, int32_t targetPitch) {
  auto word = [&](int32_t x, int32_t y) { return kxp::LE32(pixels + ((size_t)y * width + x) * 4); };
  auto heightAt = [&](int32_t x, int32_t y) { return (float)pixels[((size_t)y * width + x) * 4] / 255.0f; };
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* out = target + (size_t)y * targetPitch;
    for (int32_t x = 0; x < width; ++x) {
      // The first row takes each texel as its own right neighbour, as the
      // engine always has.
      const int32_t rx = (y == 0 || x == width - 1) ? x : x + 1;
      const int32_t by = y == height - 1 ? y : y + 1;
      uint32_t texel = 0;
      if (word(x, y) || word(rx, y) || word(x, by)) {
        const float h = heightAt(x, y);
        float n[3] = {h - heightAt(rx, y), h - heightAt(x, by), 1.0f};
        KXVIRT_Normalize(n);
        const uint32_t r = (uint32_t)(int32_t)(127.0f * n[0] + 128.0f);
        const uint32_t g = (uint32_t)(int32_t)(127.0f * n[1] + 128.0f);
        const uint32_t b = (uint32_t)(int32_t)(127.0f * n[2] + 128.0f);
        texel = (r & 0xFF) << 16 | (g & 0xFF) << 8 | (b & 0xFF);
      }
      StoreTexel(out + x * 4, 4, texel);
    }
  }
}

// --- Device textures -------------------------------------------------------------

IDirect3DTexture8* KX_CreateBumpTexture(KX_Surface* heights, const uint8_t* palette, int32_t kind) {
  if (!palette) palette = kBlackPalette;
  if (!heights) {
    KX_FatalError("Bump map image not loaded", "InitBump");
    return nullptr;
  }
  const int32_t format = kind == 13 ? D3DFMT_L6V5U5 : kind == 14 ? D3DFMT_X8L8V8U8 : D3DFMT_V8U8;
  const int32_t width = KX_GetSurfaceWidth(heights), height = KX_GetSurfaceHeight(heights);
  BumpMipMode = 1;
  const int32_t levels = FitLevels(KX_MipMapLevelCount(width, height), width, height);
  IDirect3DTexture8* texture = NewTexture(width, height, levels, format);
  for (int32_t i = 0; texture && i < levels; ++i) {
    KX_Surface* reduced = KX_MipMapCreate(heights, i, 1, palette);
    SurfaceView view;
    if (reduced && view.Open(reduced)) {
      // Bump texels leave a byte of the 32-bit layout unwritten: the level is cleared first.
      texture = FillLevel(texture, i, Cover{}, [&](const LockedLevel& level) {
        KX_BumpBits(view.bits, view.pitch, std::min(view.width, level.width), std::min(view.height, level.height),
                    format, level.bits, level.pitch);
      });
    }
    view.Close();
    KX_FreeSurface(reduced);
  }
  BumpMipMode = 0;
  return texture;
}

IDirect3DTexture8* KX_CreateNormalMap(const uint8_t* pixels, int32_t width, int32_t height) {
  if (!pixels) {
    KX_FatalError("Bump map image not loaded", "InitBump");
    return nullptr;
  }
  const int32_t levels = FitLevels(KX_MipMapLevelCount(width, height), width, height);
  IDirect3DTexture8* texture = NewTexture(width, height, levels, D3DFMT_A8R8G8B8);
  for (int32_t i = 0; texture && i < levels; ++i) {
    uint8_t* reduced = KX_MipMapCreate32(pixels, width, height, i, 1);
    if (reduced) {
      texture = FillLevel(texture, i, Cover{}, [&](const LockedLevel& level) {
        const int32_t w = std::min(width >> i, level.width), h = std::min(height >> i, level.height);
        // The reduced buffer's rows are width >> i texels long.
        if ((width >> i) == w) {
          KX_NormalMapBits(reduced, w, h, level.bits, level.pitch);
        }
      });
      KX_free(reduced);
    }
  }
  return texture;
}

IDirect3DTexture8* KX_CreateTextureFromSurface(KX_Surface* surface, const uint8_t* palette, int32_t index) {
  if (!palette) palette = kBlackPalette;
  KX_GlobalsRecord& g = KX_Globals;
  const int32_t kind = g.TextureFormat;
  if (kind >= 13 && kind <= 15) {
    if (SlotOf(kind) != -1) return KX_CreateBumpTexture(surface, palette, kind);
    // Without the bump format this and every later texture is plain 5-6-5.
    g.TextureFormat = 0;
  }
  if (!surface) return nullptr;
  int32_t base = 0;
  const KX_TextureFormat format = ChosenFormat(&base);
  const int32_t width = KX_GetSurfaceWidth(surface), height = KX_GetSurfaceHeight(surface);
  const int32_t levels = FitLevels(KX_MipMapLevelCount(width, height), width, height);
  IDirect3DTexture8* texture = NewTexture(width, height, levels, format.D3DFormat);
  for (int32_t i = 0; texture && i < levels; ++i) {
    KX_Surface* reduced = i == 0 ? surface : KX_MipMapCreate(surface, i, 1, palette);
    SurfaceView view;
    if (reduced && view.Open(reduced)) {
      const Cover cover{view.width, view.height};
      texture = FillPictureLevel(texture, i, cover, format, palette, index, [&](const LockedLevel& level) {
        KX_ConvertBits8(view.bits, view.pitch, std::min(view.width, level.width),
                        std::min(view.height, level.height), palette, g.TextureFormat, format, level.bits,
                        level.pitch);
      });
    }
    view.Close();
    if (i > 0) KX_FreeSurface(reduced);
  }
  return texture;
}

IDirect3DTexture8* KX_CreateTextureWithAlpha(KX_Surface* colour, KX_Surface* alpha, const uint8_t* palette,
                                             int32_t index) {
  KX_GlobalsRecord& g = KX_Globals;
  if (!colour || !alpha) return nullptr;
  if (!palette) palette = kBlackPalette;
  // Chosen as the 4-4-4-4 kind, whatever kind is in force.
  const int32_t kind = g.TextureFormat;
  g.TextureFormat = 4;
  int32_t base = 0;
  const KX_TextureFormat format = ChosenFormat(&base);
  g.TextureFormat = kind;
  const int32_t width = KX_GetSurfaceWidth(colour), height = KX_GetSurfaceHeight(colour);
  const int32_t levels = FitLevels(KX_MipMapLevelCount(width, height), width, height);
  IDirect3DTexture8* texture = NewTexture(width, height, levels, format.D3DFormat);
  for (int32_t i = 0; texture && i < levels; ++i) {
    KX_Surface* c = i == 0 ? colour : KX_MipMapCreate(colour, i, 1, palette);
    KX_Surface* a = i == 0 ? alpha : KX_MipMapCreate(alpha, i, 1, palette);
    SurfaceView cv, av;
    if (c && a && cv.Open(c) && av.Open(a)) {
      const Cover cover{std::min(cv.width, av.width), std::min(cv.height, av.height)};
      texture = FillPictureLevel(texture, i, cover, format, palette, index, [&](const LockedLevel& level) {
        // Two pictures of different sizes meet only where both have texels.
        const int32_t w = std::min({cv.width, av.width, level.width});
        const int32_t h = std::min({cv.height, av.height, level.height});
        KX_ConvertBitsWithAlpha(cv.bits, cv.pitch, av.bits, av.pitch, w, h, palette, format, level.bits,
                                level.pitch);
      });
    }
    cv.Close();
    av.Close();
    if (i > 0) {
      KX_FreeSurface(c);
      KX_FreeSurface(a);
    }
  }
  return texture;
}

IDirect3DTexture8* KX_CreateTexture32(const uint8_t* pixels, int32_t width, int32_t height) {
  KX_GlobalsRecord& g = KX_Globals;
  if (g.TextureFormat == KX_KIND_NORMALMAP) return KX_CreateNormalMap(pixels, width, height);
  if (!pixels || width < 1 || height < 1) return nullptr;
  // Bump kinds have no meaning for colour pictures: those become 5-6-5.
  const int32_t kind = g.TextureFormat;
  if (kind >= 13 && kind <= 15) g.TextureFormat = 0;
  int32_t base = 0;
  const KX_TextureFormat format = ChosenFormat(&base);
  g.TextureFormat = kind;
  const int32_t levels = FitLevels(KX_MipMapLevelCount(width, height), width, height);
  IDirect3DTexture8* texture = NewTexture(width, height, levels, format.D3DFormat);
  for (int32_t i = 0; texture && i < levels; ++i) {
    uint8_t* reduced = i == 0 ? nullptr : KX_MipMapCreate32(pixels, width, height, i, 1);
    const uint8_t* source = i == 0 ? pixels : reduced;
    if (source) {
      // Palettised formats take no 32-bit picture: their levels stay cleared.
      const Cover cover = base != KX_BASE_PALETTISED ? Cover{width >> i, height >> i} : Cover{};
      texture = FillLevel(texture, i, cover, [&](const LockedLevel& level) {
        const int32_t sw = width >> i;
        const int32_t w = std::min(sw, level.width), h = std::min(height >> i, level.height);
        if (base != KX_BASE_PALETTISED) KX_ConvertBits32(source, sw * 4, w, h, format, level.bits, level.pitch);
      });
    }
    if (reduced) KX_free(reduced);
  }
  return texture;
}

// --- The texture table's converters --------------------------------------------------

namespace {

void StoreDeviceTexture(int32_t index, IDirect3DTexture8* texture) {
  if (!texture) return;
  if (index < 0 || index >= KX_Globals.NumTextures || !KX_Globals.Textures) {
    texture->Release();
    return;
  }
  KX_Globals.Textures[index].DeviceTexture = texture;
}

}  // namespace

void KX_ConvertTexture(KX_Surface* surface, uint8_t* palette, int32_t index) {
  StoreDeviceTexture(index, KX_CreateTextureFromSurface(surface, palette, index));
}

void KX_ConvertTextureWithAlpha(KX_Surface* colour, KX_Surface* alpha, uint8_t* palette, int32_t index) {
  StoreDeviceTexture(index, KX_CreateTextureWithAlpha(colour, alpha, palette, index));
}

void KX_ConvertTexture32(uint8_t* pixels, int32_t width, int32_t height, int32_t index) {
  StoreDeviceTexture(index, KX_CreateTexture32(pixels, width, height));
}
