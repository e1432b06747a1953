// Direct3D 8 texel layouts: sizes, pitches, the layouts OpenGL takes as they
// are, and the conversion to and from RGBA bytes for the others.
#include <algorithm>
#include <cstring>

#include <kxp/byte_order.h>

#include "d3d8_internal.h"

namespace kxp::d3d {

namespace {

// In each row exactly one of the texel size in bits and the block size in bytes is nonzero. A
// nonzero blockBytes sends FormatPitch, FormatRows and DecodeTexels to their 4x4 block arithmetic.
// DecodeTexels zeroes its output for a format with no row here, so a new case in its switch has no
// effect until the format is listed.
const FormatInfo kFormats[] = {
    {D3DFMT_A8R8G8B8, 32, 0, Storage::Color, false, true},
    {D3DFMT_X8R8G8B8, 32, 0, Storage::Color, false, false},
    {D3DFMT_R8G8B8, 24, 0, Storage::Color, false, false},
    {D3DFMT_R5G6B5, 16, 0, Storage::Color, false, false},
    {D3DFMT_X1R5G5B5, 16, 0, Storage::Color, false, false},
    {D3DFMT_A1R5G5B5, 16, 0, Storage::Color, false, true},
    {D3DFMT_A4R4G4B4, 16, 0, Storage::Color, false, true},
    {D3DFMT_X4R4G4B4, 16, 0, Storage::Color, false, false},
    {D3DFMT_R3G3B2, 8, 0, Storage::Color, false, false},
    {D3DFMT_A8R3G3B2, 16, 0, Storage::Color, false, true},
    {D3DFMT_A8, 8, 0, Storage::Color, false, true},
    {D3DFMT_L8, 8, 0, Storage::Color, false, false},
    {D3DFMT_A8L8, 16, 0, Storage::Color, false, true},
    {D3DFMT_A4L4, 8, 0, Storage::Color, false, true},
    {D3DFMT_P8, 8, 0, Storage::Color, true, true},
    {D3DFMT_A8P8, 16, 0, Storage::Color, true, true},
    {D3DFMT_V8U8, 16, 0, Storage::Signed, false, false},
    {D3DFMT_L6V5U5, 16, 0, Storage::Signed, false, false},
    {D3DFMT_X8L8V8U8, 32, 0, Storage::Signed, false, false},
    {D3DFMT_Q8W8V8U8, 32, 0, Storage::Signed, false, true},
    {D3DFMT_DXT1, 0, 8, Storage::Color, false, true},
    {D3DFMT_DXT2, 0, 16, Storage::Color, false, true},
    {D3DFMT_DXT3, 0, 16, Storage::Color, false, true},
    {D3DFMT_DXT4, 0, 16, Storage::Color, false, true},
    {D3DFMT_DXT5, 0, 16, Storage::Color, false, true},
    {D3DFMT_D16_LOCKABLE, 16, 0, Storage::Depth, false, false},
    {D3DFMT_D16, 16, 0, Storage::Depth, false, false},
    {D3DFMT_D32, 32, 0, Storage::Depth, false, false},
    {D3DFMT_D15S1, 16, 0, Storage::Depth, false, false},
    {D3DFMT_D24S8, 32, 0, Storage::Depth, false, false},
    {D3DFMT_D24X8, 32, 0, Storage::Depth, false, false},
    {D3DFMT_D24X4S4, 32, 0, Storage::Depth, false, false},
};

// Scales a field of `bits` bits to 0..255, rounded to nearest, so zero stays 0 and the field's
// maximum becomes exactly 255. For five bits, 16 gives (16 * 255 + 15) / 31 = 132. The value must
// already be masked to its field, or the result wraps in the byte.
inline uint8_t Expand(uint32_t v, int bits) {
  uint32_t max = (1u << bits) - 1;
  return (uint8_t)((v * 255 + max / 2) / max);
}
// Inverse of Expand, also rounded to nearest: 132 at five bits gives (132 * 31 + 127) / 255 = 16
// again. The result never exceeds the field's maximum, so callers can shift and OR the fields
// without masking.
inline uint32_t Reduce(uint8_t v, int bits) {
  uint32_t max = (1u << bits) - 1;
  return (v * max + 127) / 255;
}
// Storing byte by byte puts the low byte first on any host and asks no alignment of the
// destination.
inline void Wr16(uint8_t* p, uint32_t v) {
  p[0] = (uint8_t)v;
  p[1] = (uint8_t)(v >> 8);
}
inline void Wr32(uint8_t* p, uint32_t v) {
  p[0] = (uint8_t)v;
  p[1] = (uint8_t)(v >> 8);
  p[2] = (uint8_t)(v >> 16);
  p[3] = (uint8_t)(v >> 24);
}
// A signed component of `bits` bits as a two's-complement byte scaled to -127..127.
inline uint8_t SignedByte(uint32_t raw, int bits) {
  // Moves the field's sign bit to bit 31, then shifts back so that it fills the upper bits: five
  // bits of 0x1F become -1. Bits above the field fall off on the left shift.
  int v = (int)(raw << (32 - bits)) >> (32 - bits);
  int maxv = (1 << (bits - 1)) - 1;
  int s = v * 127 / maxv;
  // The lowest code has no positive counterpart and overshoots: at five bits, -16 * 127 / 15 is
  // -135, held here to -127.
  s = std::clamp(s, -127, 127);
  return (uint8_t)(int8_t)s;
}
// An unsigned component stored in a signed channel (0..127).
inline uint8_t UnsignedInSigned(uint32_t raw, int bits) {
  uint32_t max = (1u << bits) - 1;
  return (uint8_t)((raw * 127 + max / 2) / max);
}

// Writes only the three colour bytes; the caller has to set the fourth.
void Rgb565(uint16_t c, uint8_t* o) {
  o[0] = Expand((c >> 11) & 31, 5);
  o[1] = Expand((c >> 5) & 63, 6);
  o[2] = Expand(c & 31, 5);
}

// Decodes one block to sixteen RGBA texels in row order, texel i at column i & 3 and row i >> 2.
// DXT1 is the colour part alone; the others put eight bytes of alpha before it. DXT2 and DXT4
// share the paths of DXT3 and DXT5, so their colour comes out as stored, still multiplied by
// alpha.
void DecodeDxtBlock(D3DFORMAT f, const uint8_t* b, uint8_t out[16][4]) {
  const uint8_t* colour = (f == D3DFMT_DXT1) ? b : b + 8;
  uint16_t c0 = kxp::LE16(colour), c1 = kxp::LE16(colour + 2);
  uint8_t pal[4][4];
  Rgb565(c0, pal[0]);
  Rgb565(c1, pal[1]);
  pal[0][3] = pal[1][3] = 255;
  // The order of the two raw 16-bit endpoints selects the DXT1 mode: c0 above c1 means four opaque
  // colours, while equal or lower means three colours and a transparent black. The other formats
  // use four colours whatever the order.
  if (f != D3DFMT_DXT1 || c0 > c1) {
    for (int k = 0; k < 3; ++k) {
      // Blends at one third and two thirds, rounded: endpoints 255 and 0 give 170 and 85.
      pal[2][k] = (uint8_t)((2 * pal[0][k] + pal[1][k] + 1) / 3);
      pal[3][k] = (uint8_t)((pal[0][k] + 2 * pal[1][k] + 1) / 3);
    }
    pal[2][3] = pal[3][3] = 255;
  } else {
    for (int k = 0; k < 3; ++k) {
      pal[2][k] = (uint8_t)((pal[0][k] + pal[1][k]) / 2);
      pal[3][k] = 0;
    }
    pal[2][3] = 255;
    pal[3][3] = 0;
  }
  uint32_t bits = kxp::LE32(colour + 4);
  // Two bits a texel, the lowest pair first. The palette's alpha is copied too, which is final for
  // DXT1 and overwritten below for the other formats.
  for (int i = 0; i < 16; ++i) std::memcpy(out[i], pal[(bits >> (2 * i)) & 3], 4);
  if (f == D3DFMT_DXT2 || f == D3DFMT_DXT3) {
    for (int i = 0; i < 16; ++i) {
      // Two texels share a byte, the even one in the low nibble: texel 5 is the high nibble of
      // byte 2.
      uint8_t nib = (b[i / 2] >> ((i & 1) * 4)) & 15;
      out[i][3] = Expand(nib, 4);
    }
  } else if (f == D3DFMT_DXT4 || f == D3DFMT_DXT5) {
    uint8_t a[8];
    a[0] = b[0];
    a[1] = b[1];
    // Endpoint order picks the mode here as well. With the first higher, six values are
    // interpolated between them: 255 and 0 give (6 * 255 + 3) / 7 = 219 for index 2. Otherwise
    // four are, and indices 6 and 7 are fixed at 0 and 255.
    if (a[0] > a[1]) {
      for (int k = 1; k < 7; ++k) a[k + 1] = (uint8_t)(((7 - k) * a[0] + k * a[1] + 3) / 7);
    } else {
      for (int k = 1; k < 5; ++k) a[k + 1] = (uint8_t)(((5 - k) * a[0] + k * a[1] + 2) / 5);
      a[6] = 0;
      a[7] = 255;
    }
    // The sixteen 3-bit indices are gathered into one 48-bit number because some straddle bytes:
    // texel 5 takes bits 15 to 17, from the second and third index bytes.
    uint64_t idx = 0;
    for (int k = 0; k < 6; ++k) idx |= (uint64_t)b[2 + k] << (8 * k);
    for (int i = 0; i < 16; ++i) out[i][3] = a[(idx >> (3 * i)) & 7];
  }
}

}  // namespace

// The pointer refers to the static table, so it stays valid and must not be freed. It is null for
// a format without a row.
const FormatInfo* GetFormatInfo(D3DFORMAT format) {
  for (const auto& f : kFormats)
    if (f.format == format) return &f;
  return nullptr;
}

bool IsDepthFormat(D3DFORMAT format) {
  const FormatInfo* f = GetFormatInfo(format);
  return f && f->storage == Storage::Depth;
}

// Bytes in one tightly packed row, or in one row of blocks for the DXT formats: width 5 is 15
// bytes in R8G8B8, but two blocks or 16 bytes in DXT1. An unknown format gives 0, which makes
// FormatLevelSize 0 too.
UINT FormatPitch(D3DFORMAT format, UINT width) {
  const FormatInfo* f = GetFormatInfo(format);
  if (!f) return 0;
  if (f->blockBytes) return std::max(1u, (width + 3) / 4) * f->blockBytes;
  return width * (UINT)f->bits / 8;
}

// Counts the rows that FormatPitch measures, so a DXT level of height 5 has two.
UINT FormatRows(D3DFORMAT format, UINT height) {
  const FormatInfo* f = GetFormatInfo(format);
  if (f && f->blockBytes) return std::max(1u, (height + 3) / 4);
  return height;
}

UINT FormatLevelSize(D3DFORMAT format, UINT width, UINT height) {
  return FormatPitch(format, width) * FormatRows(format, height);
}

// On false both outputs are left untouched, so the caller must test the result before using them.
bool DirectUploadFormat(D3DFORMAT format, GLenum* glFormat, GLenum* glType) {
  // Direct3D's layouts are little-endian words with blue lowest, which is
  // OpenGL's BGRA order (reversed packings for the 16-bit words); 5-6-5 has
  // red highest, OpenGL's RGB with the plain packing.
  switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
      *glFormat = GL_BGRA;
      *glType = GL_UNSIGNED_BYTE;
      return true;
    case D3DFMT_R5G6B5:
      *glFormat = GL_RGB;
      *glType = GL_UNSIGNED_SHORT_5_6_5;
      return true;
    case D3DFMT_A1R5G5B5:
    case D3DFMT_X1R5G5B5:
      *glFormat = GL_BGRA;
      *glType = GL_UNSIGNED_SHORT_1_5_5_5_REV;
      return true;
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4:
      *glFormat = GL_BGRA;
      *glType = GL_UNSIGNED_SHORT_4_4_4_4_REV;
      return true;
    default:
      return false;
  }
}

// These are the three X layouts that DirectUploadFormat accepts under a format with an alpha
// channel, where their unused bits land in alpha. DecodeTexels writes 255 for them instead.
bool IgnoresAlphaBits(D3DFORMAT format) {
  return format == D3DFMT_X8R8G8B8 || format == D3DFMT_X1R5G5B5 || format == D3DFMT_X4R4G4B4;
}

// Fills dst with width * height * 4 bytes without row padding, while pitch is the byte step
// between source rows, or between block rows for DXT. The bump layouts produce two's-complement
// bytes, so their result has to be read as signed. A palette is used only by P8 and A8P8 and needs
// 256 entries.
void DecodeTexels(D3DFORMAT format, const uint8_t* src, UINT pitch, UINT width, UINT height, uint8_t* dst,
                  const PALETTEENTRY* palette) {
  const FormatInfo* info = GetFormatInfo(format);
  if (!info) {
    std::memset(dst, 0, (size_t)width * height * 4);
    return;
  }
  if (info->blockBytes) {
    UINT bw = std::max(1u, (width + 3) / 4), bh = std::max(1u, (height + 3) / 4);
    for (UINT by = 0; by < bh; ++by) {
      for (UINT bx = 0; bx < bw; ++bx) {
        uint8_t texels[16][4];
        DecodeDxtBlock(format, src + by * pitch + bx * info->blockBytes, texels);
        for (int i = 0; i < 16; ++i) {
          UINT x = bx * 4 + (i & 3), y = by * 4 + (i >> 2);
          // Blocks at the right and bottom edges can reach past the level. At width 5 the second
          // block supplies column 4 alone; its other columns would spill into the next row, or
          // past the end of dst on the last.
          if (x < width && y < height) std::memcpy(dst + ((size_t)y * width + x) * 4, texels[i], 4);
        }
      }
    }
    return;
  }
  for (UINT y = 0; y < height; ++y) {
    const uint8_t* s = src + (size_t)y * pitch;
    uint8_t* o = dst + (size_t)y * width * 4;
    for (UINT x = 0; x < width; ++x, o += 4) {
      switch (format) {
        case D3DFMT_A8R8G8B8:
        case D3DFMT_X8R8G8B8: {
          const uint8_t* p = s + x * 4;
          o[0] = p[2];
          o[1] = p[1];
          o[2] = p[0];
          o[3] = format == D3DFMT_A8R8G8B8 ? p[3] : 255;
          break;
        }
        case D3DFMT_R8G8B8: {
          const uint8_t* p = s + x * 3;
          o[0] = p[2];
          o[1] = p[1];
          o[2] = p[0];
          o[3] = 255;
          break;
        }
        case D3DFMT_R5G6B5:
          Rgb565(kxp::LE16(s + x * 2), o);
          o[3] = 255;
          break;
        case D3DFMT_X1R5G5B5:
        case D3DFMT_A1R5G5B5: {
          uint16_t c = kxp::LE16(s + x * 2);
          o[0] = Expand((c >> 10) & 31, 5);
          o[1] = Expand((c >> 5) & 31, 5);
          o[2] = Expand(c & 31, 5);
          // The single alpha bit becomes fully opaque or fully clear.
          o[3] = (format == D3DFMT_X1R5G5B5 || (c & 0x8000)) ? 255 : 0;
          break;
        }
        case D3DFMT_A4R4G4B4:
        case D3DFMT_X4R4G4B4: {
          uint16_t c = kxp::LE16(s + x * 2);
          o[0] = Expand((c >> 8) & 15, 4);
          o[1] = Expand((c >> 4) & 15, 4);
          o[2] = Expand(c & 15, 4);
          o[3] = format == D3DFMT_A4R4G4B4 ? Expand(c >> 12, 4) : 255;
          break;
        }
        case D3DFMT_R3G3B2:
        case D3DFMT_A8R3G3B2: {
          uint16_t c = format == D3DFMT_R3G3B2 ? s[x] : kxp::LE16(s + x * 2);
          o[0] = Expand((c >> 5) & 7, 3);
          o[1] = Expand((c >> 2) & 7, 3);
          o[2] = Expand(c & 3, 2);
          o[3] = format == D3DFMT_A8R3G3B2 ? (uint8_t)(c >> 8) : 255;
          break;
        }
        case D3DFMT_A8:
          o[0] = o[1] = o[2] = 0;
          o[3] = s[x];
          break;
        case D3DFMT_L8:
          o[0] = o[1] = o[2] = s[x];
          o[3] = 255;
          break;
        case D3DFMT_A8L8: {
          uint16_t c = kxp::LE16(s + x * 2);
          o[0] = o[1] = o[2] = (uint8_t)c;
          o[3] = (uint8_t)(c >> 8);
          break;
        }
        case D3DFMT_A4L4:
          o[0] = o[1] = o[2] = Expand(s[x] & 15, 4);
          o[3] = Expand(s[x] >> 4, 4);
          break;
        case D3DFMT_P8:
        case D3DFMT_A8P8: {
          uint16_t c = format == D3DFMT_P8 ? s[x] : kxp::LE16(s + x * 2);
          // Without a palette each texel is opaque black. The conditional yields a temporary
          // entry, which the const reference keeps alive to the end of the case.
          const PALETTEENTRY& e = palette ? palette[c & 0xff] : PALETTEENTRY{0, 0, 0, 255};
          o[0] = e.peRed;
          o[1] = e.peGreen;
          o[2] = e.peBlue;
          // P8 takes its alpha from the palette entry's peFlags, A8P8 from its own high byte.
          o[3] = format == D3DFMT_P8 ? e.peFlags : (uint8_t)(c >> 8);
          break;
        }
        case D3DFMT_V8U8: {
          uint16_t c = kxp::LE16(s + x * 2);
          o[0] = SignedByte(c & 0xff, 8);
          o[1] = SignedByte(c >> 8, 8);
          // The channels this layout lacks are filled with 127, the signed scale's 1.0.
          o[2] = 127;
          o[3] = 127;
          break;
        }
        case D3DFMT_L6V5U5: {
          uint16_t c = kxp::LE16(s + x * 2);
          o[0] = SignedByte(c & 31, 5);
          o[1] = SignedByte((c >> 5) & 31, 5);
          o[2] = UnsignedInSigned(c >> 10, 6);
          o[3] = 127;
          break;
        }
        case D3DFMT_X8L8V8U8: {
          uint32_t c = kxp::LE32(s + x * 4);
          o[0] = SignedByte(c & 0xff, 8);
          o[1] = SignedByte((c >> 8) & 0xff, 8);
          // Luminance is unsigned but shares signed bytes with U and V, so it is squeezed to
          // 0..127: 255 becomes 127 and 128 becomes 64.
          o[2] = UnsignedInSigned((c >> 16) & 0xff, 8);
          o[3] = 127;
          break;
        }
        case D3DFMT_Q8W8V8U8: {
          uint32_t c = kxp::LE32(s + x * 4);
          o[0] = SignedByte(c & 0xff, 8);
          o[1] = SignedByte((c >> 8) & 0xff, 8);
          o[2] = SignedByte((c >> 16) & 0xff, 8);
          o[3] = SignedByte(c >> 24, 8);
          break;
        }
        // The depth formats end up here: they have a table row but no case, and read as opaque
        // black.
        default:
          o[0] = o[1] = o[2] = 0;
          o[3] = 255;
          break;
      }
    }
  }
}

// Takes tightly packed RGBA and writes rows pitch bytes apart, leaving any padding between them
// alone. The packed fields come from Reduce, so values that DecodeTexels expanded return to their
// original codes.
void EncodeTexels(D3DFORMAT format, const uint8_t* rgba, UINT width, UINT height, uint8_t* dst, UINT pitch) {
  // The layout of nearly every picture, in a loop of its own: unoptimised,
  // a choice and a call per texel were a fifth of a menu's load time.
  if (format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8) {
    const bool alpha = format == D3DFMT_A8R8G8B8;
    for (UINT y = 0; y < height; ++y) {
      const uint8_t* i = rgba + (size_t)y * width * 4;
      uint8_t* d = dst + (size_t)y * pitch;
      for (UINT x = 0; x < width; ++x, i += 4, d += 4) {
        d[0] = i[2];
        d[1] = i[1];
        d[2] = i[0];
        d[3] = alpha ? i[3] : 255;
      }
    }
    return;
  }
  for (UINT y = 0; y < height; ++y) {
    const uint8_t* i = rgba + (size_t)y * width * 4;
    uint8_t* d = dst + (size_t)y * pitch;
    for (UINT x = 0; x < width; ++x, i += 4) {
      uint8_t r = i[0], g = i[1], b = i[2], a = i[3];
      switch (format) {
        case D3DFMT_A8R8G8B8:
        case D3DFMT_X8R8G8B8:
          Wr32(d + x * 4, ((uint32_t)(format == D3DFMT_A8R8G8B8 ? a : 255) << 24) | (r << 16) | (g << 8) | b);
          break;
        case D3DFMT_R8G8B8:
          d[x * 3] = b;
          d[x * 3 + 1] = g;
          d[x * 3 + 2] = r;
          break;
        case D3DFMT_R5G6B5:
          Wr16(d + x * 2, (Reduce(r, 5) << 11) | (Reduce(g, 6) << 5) | Reduce(b, 5));
          break;
        case D3DFMT_X1R5G5B5:
        case D3DFMT_A1R5G5B5:
          // Alpha is cut at 128, so the 0 and 255 that DecodeTexels makes from this bit survive a
          // round trip. The X layout always sets the bit.
          Wr16(d + x * 2, ((format == D3DFMT_X1R5G5B5 || a >= 128) ? 0x8000 : 0) | (Reduce(r, 5) << 10) |
                              (Reduce(g, 5) << 5) | Reduce(b, 5));
          break;
        case D3DFMT_A4R4G4B4:
        case D3DFMT_X4R4G4B4:
          Wr16(d + x * 2, ((format == D3DFMT_A4R4G4B4 ? Reduce(a, 4) : 15) << 12) | (Reduce(r, 4) << 8) |
                              (Reduce(g, 4) << 4) | Reduce(b, 4));
          break;
        case D3DFMT_R3G3B2:
          d[x] = (uint8_t)((Reduce(r, 3) << 5) | (Reduce(g, 3) << 2) | Reduce(b, 2));
          break;
        case D3DFMT_A8R3G3B2:
          Wr16(d + x * 2, ((uint32_t)a << 8) | (Reduce(r, 3) << 5) | (Reduce(g, 3) << 2) | Reduce(b, 2));
          break;
        case D3DFMT_A8:
          d[x] = a;
          break;
        case D3DFMT_L8:
          // Luminance is taken from red alone, which is enough for texels decoded from a luminance
          // format, where the three colours are equal. Green and blue of other input are dropped,
          // as in the two cases below.
          d[x] = r;
          break;
        case D3DFMT_A8L8:
          Wr16(d + x * 2, ((uint32_t)a << 8) | r);
          break;
        case D3DFMT_A4L4:
          d[x] = (uint8_t)((Reduce(a, 4) << 4) | Reduce(r, 4));
          break;
        // Palettized, signed, block-compressed and depth formats have no encoding here; dst keeps
        // what it held and the caller is not told.
        default:
          break;
      }
    }
  }
}

}  // namespace kxp::d3d
