// Which DDS files the reader accepts, and how it lays out their levels.
#include <gtest/gtest.h>

#include "KX_ImageDDS.h"
#include "KX_ImageInternal.h"
#include "image_dds_fixture.h"

namespace {

using ddsfix::DXT;
using ddsfix::Make;
using ddsfix::Plain;

bool Parse(const std::vector<uint8_t>& file, KX_DDSLayout* out) { return KX_ParseDDS(file.data(), file.size(), out); }

TEST(ImageDdsParse, AcceptedPixelFormats) {
  struct Case {
    ddsfix::Header header;
    int32_t format, bytesPerPixel, blockBytes;
  } cases[] = {
      {DXT("DXT1", 8, 8), D3DFMT_DXT1, 0, 8},
      {DXT("DXT2", 8, 8), D3DFMT_DXT2, 0, 16},
      {DXT("DXT3", 8, 8), D3DFMT_DXT3, 0, 16},
      {DXT("DXT4", 8, 8), D3DFMT_DXT4, 0, 16},
      {DXT("DXT5", 8, 8), D3DFMT_DXT5, 0, 16},
      {Plain(0x41, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u, 8, 8), D3DFMT_A8R8G8B8, 4, 0},
      {Plain(0x41, 16, 0x7C00, 0x3E0, 0x1F, 0x8000, 8, 8), D3DFMT_A1R5G5B5, 2, 0},
      {Plain(0x41, 16, 0xF00, 0xF0, 0xF, 0xF000, 8, 8), D3DFMT_A4R4G4B4, 2, 0},
      {Plain(0x40, 24, 0xFF0000, 0xFF00, 0xFF, 0, 8, 8), D3DFMT_R8G8B8, 3, 0},
      {Plain(0x40, 16, 0xF800, 0x7E0, 0x1F, 0, 8, 8), D3DFMT_R5G6B5, 2, 0},
  };
  for (const Case& c : cases) {
    KX_DDSLayout l{};
    const auto file = Make(c.header, std::vector<uint8_t>(8 * 8 * 4, 0));
    ASSERT_TRUE(Parse(file, &l)) << c.format;
    EXPECT_EQ(l.Format, c.format);
    EXPECT_EQ(l.BytesPerPixel, c.bytesPerPixel);
    EXPECT_EQ(l.BlockBytes, c.blockBytes);
    EXPECT_EQ(l.Width, 8);
    EXPECT_EQ(l.Height, 8);
    EXPECT_EQ(l.Levels, 1) << "a mip-map count of 0 means one level";
    EXPECT_EQ(l.Faces, 1);
  }
}

TEST(ImageDdsParse, RefusedFiles) {
  const std::vector<uint8_t> data(4096, 0);
  std::vector<std::vector<uint8_t>> refused = {
      Make(Plain(0x40, 32, 0xFF0000, 0xFF00, 0xFF, 0, 8, 8), data),           // 32-bit RGB without alpha
      Make(Plain(0x41, 16, 0x7C00, 0x3E0, 0x1F, 0x0F00, 8, 8), data),         // unknown alpha mask
      Make(Plain(0x40, 16, 0x7C00, 0x3E0, 0x1F, 0, 8, 8), data),              // 5-5-5 without alpha
      Make(DXT("DXT9", 8, 8), data),                                        // unknown FourCC
      Make(DXT("DXT1", 0, 8), data),                                        // no width
      Make(DXT("DXT1", 8, 8, 5), data),                                     // more levels than 8 x 8 has
      Make(DXT("DXT1", 100000, 4), data),                                   // beyond any device
  };
  auto badMagic = Make(DXT("DXT1", 8, 8), data);
  badMagic[3] = 'X';
  refused.push_back(badMagic);
  auto badSize = Make(DXT("DXT1", 8, 8), data);
  badSize[4] = 100;
  refused.push_back(badSize);
  refused.push_back(std::vector<uint8_t>(badSize.begin(), badSize.begin() + 100));  // header cut short
  for (size_t i = 0; i < refused.size(); ++i) {
    KX_DDSLayout l{};
    EXPECT_FALSE(Parse(refused[i], &l)) << i;
  }
  KX_DDSLayout l{};
  EXPECT_FALSE(KX_ParseDDS(nullptr, 0, &l));
}

TEST(ImageDdsParse, LevelSizesAndTruncatedData) {
  // DXT1 256 x 256 with 9 levels: 32768 + 8192 + ... + 8 + 8 + 8 bytes.
  KX_DDSLayout l{};
  size_t total = 0;
  for (int i = 0; i < 9; ++i) {
    const size_t side = std::max(1, 256 >> i);
    total += ((side + 3) / 4) * ((side + 3) / 4) * 8;
  }
  auto file = Make(DXT("DXT1", 256, 256, 9), std::vector<uint8_t>(total, 0));
  ASSERT_TRUE(Parse(file, &l));
  EXPECT_EQ(l.Levels, 9);
  EXPECT_EQ(l.DataBytes, total);
  EXPECT_EQ(KX_DDSLevelBytes(l, 0), 32768u);
  EXPECT_EQ(KX_DDSLevelBytes(l, 8), 8u);
  // One byte short of the last level: refused.
  file.pop_back();
  EXPECT_FALSE(Parse(file, &l));

  // Uncompressed rows: 3 x 2 R8G8B8 is 18 bytes, then 1 x 1 is 3.
  auto rgb = Make(Plain(0x40, 24, 0xFF0000, 0xFF00, 0xFF, 0, 3, 2, 2), std::vector<uint8_t>(21, 0));
  ASSERT_TRUE(Parse(rgb, &l));
  EXPECT_EQ(KX_DDSLevelBytes(l, 0), 18u);
  EXPECT_EQ(KX_DDSLevelBytes(l, 1), 3u);
  rgb.resize(rgb.size() - 1);
  EXPECT_FALSE(Parse(rgb, &l));
}

TEST(ImageDdsParse, CubeMapsNeedAllSixFaces) {
  // 4 x 4 A8R8G8B8 with 3 levels: 64 + 16 + 4 bytes per face.
  auto h = Plain(0x41, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u, 4, 4, 3);
  h.caps2 = 0xFE00;
  KX_DDSLayout l{};
  ASSERT_TRUE(Parse(Make(h, std::vector<uint8_t>(6 * 84, 0)), &l));
  EXPECT_EQ(l.Faces, 6);
  EXPECT_EQ(l.DataBytes, 6u * 84);
  // Only five faces in the file.
  EXPECT_FALSE(Parse(Make(h, std::vector<uint8_t>(5 * 84, 0)), &l));

  // Cube faces are square: a cube whose sides differ is refused, even with
  // data enough for six faces of its stated size (8192 x 4 DXT1: 16 KB each).
  auto wide = DXT("DXT1", 8192, 4);
  wide.caps2 = 0xFE00;
  EXPECT_FALSE(Parse(Make(wide, std::vector<uint8_t>(6 * 2048 * 8, 0)), &l));
  wide.caps2 = 0;
  EXPECT_TRUE(Parse(Make(wide, std::vector<uint8_t>(2048 * 8, 0)), &l)) << "a flat texture may be wide";
}

}  // namespace
