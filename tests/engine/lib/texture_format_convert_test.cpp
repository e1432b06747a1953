// Texel conversions, mip reductions, bump and normal-map texels and the
// format choice, checked texel by texel on small pictures in memory.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include <kxp/byte_order.h>

#include "KX_Globals.h"
#include "KX_Math.h"
#include "KX_Memory.h"
#include "KX_TextureFormats.h"
#include "KX_TextureFormatsInternal.h"

namespace {

KX_TextureFormat Format(D3DFORMAT f, int r, int g, int b, int a) {
  KX_TextureFormat e{};
  e.D3DFormat = f;
  e.RedBits = r;
  e.GreenBits = g;
  e.BlueBits = b;
  e.AlphaBits = a;
  return e;
}

const KX_TextureFormat kRGB565 = Format(D3DFMT_R5G6B5, 5, 6, 5, 0);
const KX_TextureFormat kARGB1555 = Format(D3DFMT_A1R5G5B5, 5, 5, 5, 1);
const KX_TextureFormat kARGB4444 = Format(D3DFMT_A4R4G4B4, 4, 4, 4, 4);
const KX_TextureFormat kARGB8888 = Format(D3DFMT_A8R8G8B8, 8, 8, 8, 8);
const KX_TextureFormat kRGB332 = Format(D3DFMT_R3G3B2, 3, 3, 2, 0);

// A palette of 6-bit components: 0 black, 1 red, 2 green, 3 blue, 4 grey 20.
std::vector<uint8_t> TestPalette() {
  std::vector<uint8_t> p(768, 0);
  const uint8_t entries[][3] = {{0, 0, 0}, {63, 0, 0}, {0, 63, 0}, {0, 0, 63}, {20, 20, 20}};
  for (int i = 0; i < 5; ++i) memcpy(&p[i * 3], entries[i], 3);
  return p;
}

uint16_t Texel16(const std::vector<uint8_t>& t, int pitch, int x, int y) { return kxp::LE16(&t[y * pitch + x * 2]); }

uint32_t Texel32(const std::vector<uint8_t>& t, int pitch, int x, int y) { return kxp::LE32(&t[y * pitch + x * 4]); }

TEST(TextureFormatConvertPack, PlacesComponentsAsTheDeviceFormatsDefine) {
  struct Case {
    KX_TextureFormat format;
    uint8_t r, g, b, a;
    uint32_t expected;
  } cases[] = {
      {kRGB565, 0xFF, 0x00, 0x00, 0xFF, 0xF800},
      {kRGB565, 0x00, 0xFF, 0x00, 0x00, 0x07E0},
      {kRGB565, 0x08, 0x04, 0x0F, 0x00, (1u << 11) | (1u << 5) | 1u},
      {kARGB1555, 0xFF, 0xFF, 0xFF, 0x80, 0xFFFF},
      {kARGB1555, 0xFF, 0xFF, 0xFF, 0x7F, 0x7FFF},
      {kARGB4444, 0x12, 0x34, 0x56, 0x78, 0x7135},
      {kARGB8888, 0x12, 0x34, 0x56, 0x78, 0x78123456},
      {kRGB332, 0xE0, 0xE0, 0xC0, 0xFF, 0xFF},
      {Format(D3DFMT_A8R3G3B2, 3, 3, 2, 8), 0x20, 0x40, 0x40, 0xAB, 0xAB00 | (1 << 5) | (2 << 2) | 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KX_PackTexel(c.format, c.r, c.g, c.b, c.a), c.expected) << c.format.D3DFormat;
  }
  // Formats without bit counts pack nothing.
  EXPECT_EQ(KX_PackTexel(Format(D3DFMT_L8, 0, 0, 0, 0), 255, 255, 255, 255), 0u);
  EXPECT_EQ(KX_FormatBytesPerTexel(D3DFMT_R3G3B2), 1);
  EXPECT_EQ(KX_FormatBytesPerTexel(D3DFMT_R8G8B8), 3);
  EXPECT_EQ(KX_FormatBytesPerTexel(D3DFMT_X8L8V8U8), 4);
  EXPECT_EQ(KX_FormatBytesPerTexel(D3DFMT_DXT1), 0);
}

TEST(TextureFormatConvert8, BlackIsTransparentAndColoursExpandFromSixBits) {
  const auto palette = TestPalette();
  const uint8_t image[2][3] = {{0, 1, 2}, {3, 4, 0}};
  std::vector<uint8_t> t(2 * 8, 0xCD);
  KX_ConvertBits8(&image[0][0], 3, 3, 2, palette.data(), 4, kARGB4444, t.data(), 8);
  EXPECT_EQ(Texel16(t, 8, 0, 0), 0x0000);
  EXPECT_EQ(Texel16(t, 8, 1, 0), 0xFF00);
  EXPECT_EQ(Texel16(t, 8, 2, 0), 0xF0F0);
  EXPECT_EQ(Texel16(t, 8, 0, 1), 0xF00F);
  // 20 * 255 / 63 = 80 -> 0x5 in four bits.
  EXPECT_EQ(Texel16(t, 8, 1, 1), 0xF555);
  EXPECT_EQ(t[6], 0xCD) << "bytes past the row are left alone";

  std::vector<uint8_t> w(2 * 12, 0);
  KX_ConvertBits8(&image[0][0], 3, 3, 2, palette.data(), 16, kARGB8888, w.data(), 12);
  EXPECT_EQ(Texel32(w, 12, 0, 0), 0x00000000u);
  EXPECT_EQ(Texel32(w, 12, 1, 0), 0xFFFF0000u);
  EXPECT_EQ(Texel32(w, 12, 1, 1), 0xFF505050u);

  // An A1R5G5B5 texture standing in for 5-6-5: the alpha bit marks opaque texels.
  std::vector<uint8_t> a(2 * 6, 0);
  KX_ConvertBits8(&image[0][0], 3, 3, 2, palette.data(), 0, kARGB1555, a.data(), 6);
  EXPECT_EQ(Texel16(a, 6, 0, 0), 0x0000);
  EXPECT_EQ(Texel16(a, 6, 1, 0), 0xFC00);
  EXPECT_EQ(Texel16(a, 6, 0, 1), 0x801F);
}

TEST(TextureFormatConvert8, KindOneSpreadsOpaqueColoursIntoTransparentNeighbours) {
  const auto palette = TestPalette();
  // Two opaque interior texels: red at (1,1), blue at (2,1); the last visited
  // neighbour wins, so the blue one colours the texels both touch.
  const uint8_t image[3][4] = {{0, 0, 0, 0}, {0, 1, 3, 0}, {0, 0, 0, 0}};
  std::vector<uint8_t> t(3 * 16, 0);
  KX_ConvertBits8(&image[0][0], 4, 4, 3, palette.data(), 1, kARGB8888, t.data(), 16);
  EXPECT_EQ(Texel32(t, 16, 0, 0), 0x00FF0000u);  // touched by red only
  EXPECT_EQ(Texel32(t, 16, 1, 0), 0x000000FFu);  // touched by both: blue last
  EXPECT_EQ(Texel32(t, 16, 3, 2), 0x000000FFu);
  EXPECT_EQ(Texel32(t, 16, 1, 1), 0xFFFF0000u);
  EXPECT_EQ(Texel32(t, 16, 2, 1), 0xFF0000FFu);

  // Any other kind, or fewer than three rows, leaves transparent texels black.
  KX_ConvertBits8(&image[0][0], 4, 4, 3, palette.data(), 4, kARGB8888, t.data(), 16);
  EXPECT_EQ(Texel32(t, 16, 0, 0), 0u);
  KX_ConvertBits8(&image[0][0], 4, 4, 2, palette.data(), 1, kARGB8888, t.data(), 16);
  EXPECT_EQ(Texel32(t, 16, 0, 0), 0u);
}

TEST(TextureFormatConvert8, PalettisedFormatsCopyTheIndices) {
  const auto palette = TestPalette();
  const uint8_t image[2][2] = {{7, 9}, {200, 0}};
  KX_TextureFormat p8{};
  p8.D3DFormat = D3DFMT_P8;
  p8.Palettised = 1;
  p8.IndexBits = 8;
  std::vector<uint8_t> t(2 * 4, 0);
  KX_ConvertBits8(&image[0][0], 2, 2, 2, palette.data(), 11, p8, t.data(), 4);
  EXPECT_EQ(t[0], 7);
  EXPECT_EQ(t[1], 9);
  EXPECT_EQ(t[4], 200);
  EXPECT_EQ(t[5], 0);
}

TEST(TextureFormatConvertAlpha, AlphaComesFromTheAlphaPicture) {
  const auto palette = TestPalette();
  const uint8_t colour[1][3] = {{0, 1, 4}};
  const uint8_t alpha[1][3] = {{0x80, 0x00, 0x3F}};
  std::vector<uint8_t> t(8, 0);
  KX_ConvertBitsWithAlpha(&colour[0][0], 3, &alpha[0][0], 3, 3, 1, palette.data(), kARGB4444, t.data(), 8);
  EXPECT_EQ(Texel16(t, 8, 0, 0), 0x8000) << "black keeps the alpha picture's value";
  EXPECT_EQ(Texel16(t, 8, 1, 0), 0x0F00);
  EXPECT_EQ(Texel16(t, 8, 2, 0), 0x3555);
}

TEST(TextureFormatConvert32, PacksEachTexel) {
  const uint8_t pixels[] = {0xFF, 0x00, 0x00, 0x10, 0x00, 0xFF, 0x00, 0xFF,
                            0x08, 0x04, 0x08, 0x00, 0xFF, 0xFF, 0xFF, 0xF0};
  std::vector<uint8_t> t(2 * 4, 0);
  KX_ConvertBits32(pixels, 8, 2, 2, kRGB565, t.data(), 4);
  EXPECT_EQ(Texel16(t, 4, 0, 0), 0xF800);
  EXPECT_EQ(Texel16(t, 4, 1, 0), 0x07E0);
  EXPECT_EQ(Texel16(t, 4, 0, 1), 0x0821);
  EXPECT_EQ(Texel16(t, 4, 1, 1), 0xFFFF);
  std::vector<uint8_t> w(2 * 8, 0);
  KX_ConvertBits32(pixels, 8, 2, 2, kARGB8888, w.data(), 8);
  EXPECT_EQ(Texel32(w, 8, 0, 0), 0x10FF0000u);
  EXPECT_EQ(Texel32(w, 8, 1, 1), 0xF0FFFFFFu);
}

// Whole rows of every layout the device table fills, and of layouts it does
// not (packed texel by texel), agree with packing each texel alone.
TEST(TextureFormatConvert32, RowsOfEveryLayoutMatchTexelPacking) {
  const KX_TextureFormat formats[] = {
      kRGB565, kARGB1555, kARGB4444, kARGB8888, kRGB332, Format(D3DFMT_A8R3G3B2, 3, 3, 2, 8),
      Format(D3DFMT_R8G8B8, 8, 8, 8, 0), Format(D3DFMT_X8R8G8B8, 8, 8, 8, 0), Format(D3DFMT_L8, 0, 0, 0, 0)};
  constexpr int kWidth = 37, kHeight = 3;  // an odd width leaves a tail after any vector of texels
  std::vector<uint8_t> pixels(kWidth * kHeight * 4);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = (uint8_t)(i * 73 + (i >> 5) * 29);
  for (const KX_TextureFormat& f : formats) {
    const int bytes = KX_FormatBytesPerTexel(f.D3DFormat);
    const int pitch = kWidth * bytes + 3;
    std::vector<uint8_t> got(pitch * kHeight, 0xEE);
    KX_ConvertBits32(pixels.data(), kWidth * 4, kWidth, kHeight, f, got.data(), pitch);
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const uint8_t* p = &pixels[(y * kWidth + x) * 4];
        const uint32_t want = KX_PackTexel(f, p[0], p[1], p[2], p[3]);
        uint32_t texel = 0;
        for (int b = 0; b < bytes; ++b) texel |= (uint32_t)got[y * pitch + x * bytes + b] << (8 * b);
        ASSERT_EQ(texel, want) << "format " << f.D3DFormat << " at " << x << "," << y;
      }
      EXPECT_EQ(got[y * pitch + kWidth * bytes], 0xEE) << "format " << f.D3DFormat << ": wrote past the row";
    }
  }
}

TEST(TextureFormatConvertMipMap, EightBitReductions) {
  auto palette = TestPalette();
  // Entry 5: (40, 0, 0), halfway-ish between black and red.
  palette[15] = 32;
  // 4 x 4: top-left block red/black mix, top-right all green.
  const uint8_t image[4][4] = {{1, 0, 2, 2}, {0, 1, 2, 2}, {3, 3, 4, 4}, {3, 3, 4, 4}};
  uint8_t out[2][2];
  KX_MipMapBits(&image[0][0], 4, 4, 4, &out[0][0], 2, 1, 0, palette.data());
  EXPECT_EQ(out[0][0], 1);
  EXPECT_EQ(out[0][1], 2);
  EXPECT_EQ(out[1][0], 3);
  EXPECT_EQ(out[1][1], 4);
  // Mode 1: the average (31, 0, 0) is nearest to entry 5 (32, 0, 0).
  KX_MipMapBits(&image[0][0], 4, 4, 4, &out[0][0], 2, 1, 1, palette.data());
  EXPECT_EQ(out[0][0], 5);
  EXPECT_EQ(out[0][1], 2);
  EXPECT_EQ(out[1][1], 4);
  // Bump mode averages the red component into a height.
  BumpMipMode = 1;
  KX_MipMapBits(&image[0][0], 4, 4, 4, &out[0][0], 2, 1, 1, palette.data());
  BumpMipMode = 0;
  EXPECT_EQ(out[0][0], 31);
  EXPECT_EQ(out[0][1], 0);
  EXPECT_EQ(out[1][1], 20);
  // Level 2 is one texel covering all sixteen.
  uint8_t one = 0xEE;
  KX_MipMapBits(&image[0][0], 4, 4, 4, &one, 1, 2, 0, palette.data());
  EXPECT_EQ(one, 1);
  // Other modes write nothing.
  one = 0xEE;
  KX_MipMapBits(&image[0][0], 4, 4, 4, &one, 1, 2, 7, palette.data());
  EXPECT_EQ(one, 0xEE);
}

TEST(TextureFormatConvertMipMap, ThirtyTwoBitReductionsKeepTheCornerAlpha) {
  // 2 x 2 block: averages 2.5 truncate to 2, alpha from the top-left texel.
  const uint8_t pixels[] = {0, 10, 255, 7, 1, 10, 255, 99, 4, 10, 255, 99, 5, 11, 254, 99};
  uint8_t* half = KX_MipMapCreate32(pixels, 2, 2, 1, 1);
  ASSERT_NE(half, nullptr);
  EXPECT_EQ(half[0], 2);
  EXPECT_EQ(half[1], 10);
  EXPECT_EQ(half[2], 254);
  EXPECT_EQ(half[3], 7);
  KX_free(half);
  uint8_t* corner = KX_MipMapCreate32(pixels, 2, 2, 1, 0);
  ASSERT_NE(corner, nullptr);
  EXPECT_EQ(0, memcmp(corner, pixels, 4));
  KX_free(corner);
  EXPECT_EQ(KX_MipMapCreate32(nullptr, 2, 2, 1, 1), nullptr);
  EXPECT_EQ(KX_MipMapCreate(nullptr, 1, 1, nullptr), nullptr);
}

TEST(TextureFormatConvertMipMap, LevelCounts) {
  struct Case {
    int32_t setting, width, height, levels;
  } cases[] = {
      {-1, 256, 256, 5}, {-1, 16, 256, 2}, {-1, 512, 512, 5}, {-1, 8, 8, 1}, {-1, 9, 9, 2},
      {1, 256, 256, 1},  {0, 256, 256, 1}, {3, 64, 64, 3},
      // More levels than the size allows are cut to the chain's length.
      {9, 4, 4, 3},
  };
  for (const Case& c : cases) {
    KX_Settings.MipMapLevels = c.setting;
    EXPECT_EQ(KX_MipMapLevelCount(c.width, c.height), c.levels) << c.setting << " " << c.width << "x" << c.height;
  }
}

TEST(TextureFormatConvertBump, SlopesOfEachFormat) {
  // Heights of one 3 x 3 picture; the row ends clamp to the row.
  const uint8_t h[3][3] = {{10, 20, 30}, {10, 5, 30}, {40, 40, 40}};
  std::vector<uint8_t> v(3 * 6, 0);
  KX_BumpBits(&h[0][0], 3, 3, 3, D3DFMT_V8U8, v.data(), 6);
  auto u = [&](int x, int y) { return (int)(int8_t)v[y * 6 + x * 2]; };
  auto w = [&](int x, int y) { return (int)(int8_t)v[y * 6 + x * 2 + 1]; };
  EXPECT_EQ(u(0, 0), 10 - 20);  // the left neighbour clamps to the texel
  EXPECT_EQ(w(0, 0), 0);        // the upper one on the first row is itself
  EXPECT_EQ(u(1, 0), 10 - 30);
  EXPECT_EQ(w(1, 0), 20 - 5);
  EXPECT_EQ(u(2, 0), 20 - 30);
  // (1,1) lies below both neighbours: du = l - h.
  EXPECT_EQ(u(1, 1), 10 - 5);
  EXPECT_EQ(w(1, 1), 20 - 40);
  EXPECT_EQ(u(1, 2), 0);
  EXPECT_EQ(w(1, 2), 5 - 40);  // the lower one on the last row is itself

  std::vector<uint8_t> l(3 * 6, 0);
  KX_BumpBits(&h[0][0], 3, 3, 3, D3DFMT_L6V5U5, l.data(), 6);
  const uint16_t t = (uint16_t)(l[6 + 2] | l[6 + 3] << 8);
  EXPECT_EQ(t & 31, (5 >> 3) & 31);
  EXPECT_EQ((t >> 5) & 31, (-20 >> 3) & 31);
  EXPECT_EQ(t >> 10, 63);

  std::vector<uint8_t> x(3 * 12, 0xAA);
  KX_BumpBits(&h[0][0], 3, 3, 3, D3DFMT_X8L8V8U8, x.data(), 12);
  EXPECT_EQ((int8_t)x[12 + 4], 5);
  EXPECT_EQ((int8_t)x[12 + 5], -20);
  EXPECT_EQ(x[12 + 6], 128);
  EXPECT_EQ(x[12 + 7], 0xAA) << "the fourth byte is left as is";
}

TEST(TextureFormatConvertNormalMap, FlatZeroAndSlopedPictures) {
  KX_InitializeMath();
  std::vector<uint8_t> flat(3 * 3 * 4);
  for (size_t i = 0; i < flat.size(); i += 4) flat[i] = 100, flat[i + 1] = 100, flat[i + 2] = 100, flat[i + 3] = 255;
  std::vector<uint8_t> t(3 * 12, 0xEE);
  KX_NormalMapBits(flat.data(), 3, 3, t.data(), 12);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(Texel32(t, 12, x, y), 0x008080FFu) << x << "," << y;

  std::vector<uint8_t> zero(3 * 3 * 4, 0);
  KX_NormalMapBits(zero.data(), 3, 3, t.data(), 12);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(Texel32(t, 12, x, y), 0u);

  // A ramp rising to the right by 255 per texel: slope across is -1 except in
  // the first row (its own right neighbour) and the last column.
  std::vector<uint8_t> ramp(2 * 2 * 4, 0);
  for (int y = 0; y < 2; ++y) ramp[(y * 2 + 1) * 4] = 255;
  std::vector<uint8_t> r(2 * 8, 0);
  KX_NormalMapBits(ramp.data(), 2, 2, r.data(), 8);
  EXPECT_EQ(Texel32(r, 8, 0, 0), 0u) << "itself, its right and lower texels all 0";
  EXPECT_EQ(Texel32(r, 8, 1, 0), 0x008080FFu);
  // (0 - 1, 0, 1) / sqrt 2: red 127 * -0.7071 + 128 = 38.2, blue 217.8.
  EXPECT_EQ(Texel32(r, 8, 0, 1), (38u << 16) | (128u << 8) | 217u);
}

// Slots filled by hand stand for what a device offers.
void SetEntries(std::initializer_list<KX_TextureFormat> entries) {
  KX_GlobalsRecord& g = KX_Globals;
  g.NumTextureFormats = 0;
  for (const auto& e : entries) g.TextureFormats[g.NumTextureFormats++] = e;
  g.FormatP8 = g.FormatRGB565 = g.FormatRGB555 = g.FormatRGBA4444 = g.FormatRGBA8888 = -1;
  g.FormatL6V5U5 = g.FormatX8L8V8U8 = g.FormatV8U8 = -1;
}

TEST(TextureFormatConvertChoose, KindsMapToBaseKindsWithFallBacks) {
  SetEntries({kRGB565, kARGB4444, kARGB8888, Format(D3DFMT_V8U8, 0, 0, 0, 0), Format(D3DFMT_X8L8V8U8, 0, 0, 0, 0)});
  KX_GlobalsRecord& g = KX_Globals;
  g.FormatRGB565 = 0;
  g.FormatRGBA4444 = 1;
  g.FormatRGBA8888 = 2;
  g.FormatV8U8 = 3;
  g.FormatX8L8V8U8 = 4;
  struct Case {
    int32_t kind, base, format, bytes;
  } cases[] = {
      {0, 0, D3DFMT_R5G6B5, 2},    {7, 0, D3DFMT_R5G6B5, 2},    {1, 4, D3DFMT_A4R4G4B4, 2},
      {10, 4, D3DFMT_A4R4G4B4, 2}, {8, 0, D3DFMT_R5G6B5, 2},    {17, 0, D3DFMT_R5G6B5, 2},
      {11, 0, D3DFMT_R5G6B5, 2},   {16, 16, D3DFMT_A8R8G8B8, 4}, {13, 15, D3DFMT_V8U8, 2},
      {14, 14, D3DFMT_X8L8V8U8, 3}, {15, 15, D3DFMT_V8U8, 2},
  };
  for (const Case& c : cases) {
    g.TextureFormat = c.kind;
    int32_t format = -1, bytes = -1;
    EXPECT_EQ(KX_ChooseTextureFormat(&format, &bytes), c.base) << c.kind;
    EXPECT_EQ(format, c.format) << c.kind;
    EXPECT_EQ(bytes, c.bytes) << c.kind;
  }
  // Without 8-8-8-8 kind 16 gives 5-6-5.
  g.FormatRGBA8888 = -1;
  g.TextureFormat = 16;
  int32_t format = 0, bytes = 0;
  EXPECT_EQ(KX_ChooseTextureFormat(&format, &bytes), 0);
  EXPECT_EQ(format, D3DFMT_R5G6B5);
}

TEST(TextureFormatConvertChoose, LastResortsArePaletteThenTheFirstEntry) {
  SetEntries({kRGB332});
  KX_GlobalsRecord& g = KX_Globals;
  g.TextureFormat = 4;
  int32_t format = 0, bytes = 0;
  EXPECT_EQ(KX_ChooseTextureFormat(&format, &bytes), 0);
  EXPECT_EQ(format, D3DFMT_R3G3B2);
  EXPECT_EQ(bytes, 2);

  KX_TextureFormat p8{};
  p8.D3DFormat = D3DFMT_P8;
  p8.Palettised = 1;
  SetEntries({kRGB332, p8});
  g.FormatP8 = 1;
  EXPECT_EQ(KX_ChooseTextureFormat(&format, &bytes), 11);
  EXPECT_EQ(format, D3DFMT_P8);
  EXPECT_EQ(bytes, 1);

  SetEntries({});
  EXPECT_EQ(KX_ChooseTextureFormat(&format, &bytes), 0);
  EXPECT_EQ(format, D3DFMT_UNKNOWN);
}

}  // namespace
