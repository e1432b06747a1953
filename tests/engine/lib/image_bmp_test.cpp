// Windows bitmaps: both readers on files made byte by byte, the writer's
// round trip, and damaged files.
#include "KX_ImageInternal.h"
#include <kxp/byte_order.h>

#include "image_fixture.h"

namespace {

// A bitmap with the given depth; rows are given top first, each as its
// unpadded bytes, and stored bottom-up with padding as the format wants.
// infoSize is the information header's size (40, or 108 and 124 with their
// extra fields left 0); colorsUsed goes into the header as it is.
Bytes MakeBMP(int bits, int32_t w, int32_t h, const std::vector<Bytes>& rowsTopFirst,
              const Bytes& quads = {}, uint32_t compression = 0, uint32_t infoSize = 40,
              uint32_t colorsUsed = 0) {
  Bytes pixels;
  for (int y = h - 1; y >= 0; --y) {
    Bytes row = rowsTopFirst[y];
    while (row.size() % 4) row.push_back(0xAB);
    pixels.insert(pixels.end(), row.begin(), row.end());
  }
  const uint32_t offset = 14 + infoSize + (uint32_t)quads.size();
  Bytes b;
  PutText(b, "BM");
  Put32(b, offset + (uint32_t)pixels.size());
  Put32(b, 0);
  Put32(b, offset);
  Put32(b, infoSize);
  Put32(b, (uint32_t)w);
  Put32(b, (uint32_t)h);
  Put16(b, 1);
  Put16(b, (uint32_t)bits);
  Put32(b, compression);
  Put32(b, (uint32_t)pixels.size());
  Put32(b, 0);
  Put32(b, 0);
  Put32(b, colorsUsed);
  Put32(b, 0);
  b.resize(14 + infoSize, 0);
  b.insert(b.end(), quads.begin(), quads.end());
  b.insert(b.end(), pixels.begin(), pixels.end());
  return b;
}

// Rows of 3 pixels: red, green, blue / white, black, grey (bytes blue, green, red).
Bytes Make24() {
  return MakeBMP(24, 3, 2,
                 {{0, 0, 255, 0, 255, 0, 255, 0, 0}, {255, 255, 255, 0, 0, 0, 128, 128, 128}});
}

class ImageBmp : public ImageTest {};

TEST_F(ImageBmp, TwentyFourBitThreeWideReadsWithBothReaders) {
  WriteFile("rgb.bmp", Make24());
  EXPECT_EQ(KX_GetBMPBitDepth("rgb.bmp"), 24);

  auto [ok, rgba] = Load(KX_LoadBMP32bit, "rgb.bmp");
  ASSERT_TRUE(ok);
  ASSERT_EQ(rgba.width, 3);
  ASSERT_EQ(rgba.height, 2);
  const uint8_t expect[2][3][4] = {{{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}},
                                   {{255, 255, 255, 255}, {0, 0, 0, 255}, {128, 128, 128, 255}}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(0, memcmp(rgba.At(x, y), expect[y][x], 4)) << x << "," << y;

  // The palettised reader turns colours into grey levels of a grey ramp.
  Indexed idx = ReadIndexed(KX_ReadBMPIndexed, "rgb.bmp");
  ASSERT_TRUE(idx.ok);
  EXPECT_EQ(idx.pixels, (Bytes{76, 150, 28, 254, 0, 127}));
  for (int i : {0, 3, 4, 200, 255}) {
    EXPECT_EQ(idx.palette[i * 3], i >> 2);
    EXPECT_EQ(idx.palette[i * 3 + 2], i >> 2);
  }
}

TEST_F(ImageBmp, PalettisedDepthsGiveIndicesAndSixBitPalette) {
  Bytes quads16;
  for (int i = 0; i < 16; ++i) PutBytes(quads16, {i * 16, i * 8, i * 4 + 3, 99});
  Bytes quads256;
  for (int i = 0; i < 256; ++i) PutBytes(quads256, {255 - i, i, i / 2, 0});
  // 1-bit: the file's palette is ignored; entries 0 and 1 are black and white.
  Bytes quads2;
  PutBytes(quads2, {10, 20, 30, 0, 40, 50, 60, 0});

  struct Case {
    const char* name;
    Bytes file;
    Bytes pixels;
  } cases[] = {
      {"one", MakeBMP(1, 10, 2, {{0xA5, 0xC0}, {0x01, 0x40}}, quads2),
       {1, 0, 1, 0, 0, 1, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1}},
      {"four", MakeBMP(4, 3, 1, {{0x1F, 0x70}}, quads16), {1, 15, 7}},
      {"eight", MakeBMP(8, 5, 1, {{0, 1, 128, 254, 255}}, quads256), {0, 1, 128, 254, 255}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile("p.bmp", c.file);
    Indexed idx = ReadIndexed(KX_ReadBMPIndexed, "p.bmp");
    ASSERT_TRUE(idx.ok);
    EXPECT_EQ(idx.pixels, c.pixels);
    EXPECT_EQ((Bytes(idx.palette.begin(), idx.palette.begin() + 6)),
              (std::string(c.name) == "four"   ? Bytes{0, 0, 0, 1, 2, 4}
               : std::string(c.name) == "eight" ? Bytes{0, 0, 63, 0, 0, 63}
                                                : Bytes{0, 0, 0, 63, 63, 63}));
    // The 32-bit reader reads no palettised depth.
    EXPECT_FALSE(Load(KX_LoadBMP32bit, "p.bmp").first);
  }
  // Entry 255 of the 8-bit file: blue 0, green 255, red 127.
  WriteFile("p.bmp", cases[2].file);
  Indexed idx = ReadIndexed(KX_ReadBMPIndexed, "p.bmp");
  EXPECT_EQ(idx.palette[765], 127 >> 2);
  EXPECT_EQ(idx.palette[766], 63);
  EXPECT_EQ(idx.palette[767], 0);
}

// The palette follows the information header of any size (108 and 124 are
// common tools' defaults) and holds the colours-used count of entries.
TEST_F(ImageBmp, PaletteFollowsLongerHeadersAndHonoursColoursUsed) {
  // Entry i: blue 4i, green 8i, red 12i, so the six-bit palette is 3i, 2i, i.
  auto quads = [](int n) {
    Bytes q;
    for (int i = 0; i < n; ++i) PutBytes(q, {4 * i, 8 * i, 12 * i, 0});
    return q;
  };
  struct Case {
    const char* what;
    int bits;
    uint32_t infoSize, colorsUsed;
    int entriesInFile;
  } cases[] = {
      {"8-bit, 40-byte header", 8, 40, 0, 256},   {"8-bit, 108-byte header", 8, 108, 0, 256},
      {"8-bit, 124-byte header", 8, 124, 0, 256}, {"4-bit, 124-byte header", 4, 124, 0, 16},
      {"8-bit, 124, 5 colours", 8, 124, 5, 5},    {"4-bit, 40, 3 colours", 4, 40, 3, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes row = c.bits == 8 ? Bytes{0, 1, 2, 4} : Bytes{0x01, 0x24};
    WriteFile("p.bmp", MakeBMP(c.bits, 4, 1, {row}, quads(c.entriesInFile), 0, c.infoSize, c.colorsUsed));
    Indexed idx = ReadIndexed(KX_ReadBMPIndexed, "p.bmp");
    ASSERT_TRUE(idx.ok);
    EXPECT_EQ(idx.pixels, (Bytes{0, 1, 2, 4}));
    for (int i : {1, 2, 4}) {
      const Bytes expect = i < c.entriesInFile ? Bytes{uint8_t(3 * i), uint8_t(2 * i), uint8_t(i)} : Bytes{0, 0, 0};
      EXPECT_EQ(Bytes(idx.palette.begin() + 3 * i, idx.palette.begin() + 3 * i + 3), expect) << "entry " << i;
    }
  }
}

// The pixels start at the header's data offset, also behind a 124-byte
// information header.
TEST_F(ImageBmp, ThirtyTwoBitKeepsAlphaAndRowsBottomUp) {
  for (const uint32_t infoSize : {40u, 124u}) {
    SCOPED_TRACE(infoSize);
    WriteFile("a.bmp", MakeBMP(32, 2, 2, {{1, 2, 3, 4, 5, 6, 7, 8}, {9, 10, 11, 12, 13, 14, 15, 16}}, {}, 0, infoSize));
    auto [ok, rgba] = Load(KX_LoadBMP32bit, "a.bmp");
    ASSERT_TRUE(ok);
    EXPECT_EQ(rgba.pixels, (Bytes{3, 2, 1, 4, 7, 6, 5, 8, 11, 10, 9, 12, 15, 14, 13, 16}));
    EXPECT_FALSE(ReadIndexed(KX_ReadBMPIndexed, "a.bmp").ok);  // no 32-bit palettised picture
  }
}

TEST_F(ImageBmp, RunLengthCompressedIsRefusedByEveryReader) {
  WriteFile("rle.bmp", MakeBMP(8, 4, 1, {{1, 2, 3, 4}}, Bytes(1024, 0), 1));
  EXPECT_EQ(KX_GetBMPBitDepth("rle.bmp"), 0);
  EXPECT_FALSE(ReadIndexed(KX_ReadBMPIndexed, "rle.bmp").ok);
  EXPECT_FALSE(Load(KX_LoadBMP32bit, "rle.bmp").first);
}

TEST_F(ImageBmp, WriterRoundTripsOddWidths) {
  Bytes palette(768);
  for (int i = 0; i < 768; ++i) palette[i] = (uint8_t)(i * 7 % 64);
  for (int32_t w : {1, 3, 6, 33}) {
    SCOPED_TRACE(w);
    const int32_t h = 3, pitch = w + 5;
    Bytes rows((size_t)pitch * h, 0xCC);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) rows[(size_t)y * pitch + x] = (uint8_t)(x * 31 + y * 17);
    FILE* out = KX_CreateImageFile("rt.bmp");
    ASSERT_NE(out, nullptr);
    ASSERT_TRUE(KX_WriteBMPIndexed(out, rows.data(), pitch, w, h, palette.data()));
    fclose(out);

    const Bytes file = ReadFile("rt.bmp");
    const uint32_t rowBytes = (uint32_t)(w + 3) & ~3u;
    ASSERT_EQ(file.size(), 1078 + rowBytes * h);
    EXPECT_EQ(kxp::LE32(&file[2]), file.size());
    EXPECT_EQ(kxp::LE32(&file[34]), (uint32_t)(w * h));
    EXPECT_EQ(KX_GetBMPBitDepth("rt.bmp"), 8);

    Indexed idx = ReadIndexed(KX_ReadBMPIndexed, "rt.bmp");
    ASSERT_TRUE(idx.ok);
    ASSERT_EQ(idx.width, w);
    ASSERT_EQ(idx.height, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) EXPECT_EQ(idx.pixels[(size_t)y * w + x], rows[(size_t)y * pitch + x]);
    EXPECT_EQ(idx.palette, palette);
  }
}

TEST_F(ImageBmp, DamagedFilesFailCleanly) {
  auto cases = DamagedVersions(Make24());
  // Sizes the file cannot hold, and sizes no reader takes.
  Bytes big = Make24();
  kxp::PutLE32(&big[18], 30000);
  kxp::PutLE32(&big[22], 30000);
  cases.push_back({"rows missing", big});
  Bytes huge = Make24();
  kxp::PutLE32(&huge[18], 0x7FFFFFFF);
  kxp::PutLE32(&huge[22], 0x7FFFFFFF);
  cases.push_back({"oversized", huge});
  Bytes negative = Make24();
  kxp::PutLE32(&negative[22], (uint32_t)-2);
  cases.push_back({"negative height", negative});
  Bytes offset = Make24();
  kxp::PutLE32(&offset[10], 0xFFFFFFF0u);
  cases.push_back({"offset past the end", offset});
  Bytes shortPalette = MakeBMP(8, 1, 1, {{0}}, Bytes(40, 0));
  shortPalette.resize(54 + 40);
  cases.push_back({"short palette", shortPalette});
  for (const auto& [what, bytes] : cases) {
    SCOPED_TRACE(what);
    WriteFile("bad.bmp", bytes);
    EXPECT_FALSE(ReadIndexed(KX_ReadBMPIndexed, "bad.bmp").ok);
    EXPECT_FALSE(Load(KX_LoadBMP32bit, "bad.bmp").first);
  }
  EXPECT_EQ(KX_GetBMPBitDepth("absent.bmp"), 0);
  EXPECT_FALSE(Load(KX_LoadBMP32bit, "absent.bmp").first);
}

}  // namespace
