// PCX pictures: the writer's round trip and header, padded lines and runs
// that pass a line's end, and damaged files.
#include "KX_ImageInternal.h"
#include <kxp/byte_order.h>

#include "image_fixture.h"

namespace {

Bytes PcxHeader(int xmin, int ymin, int xmax, int ymax, int bytesPerLine, int bits = 8) {
  Bytes h(128, 0);
  h[0] = 10;
  h[1] = 5;
  h[2] = 1;
  h[3] = (uint8_t)bits;
  kxp::PutLE16(&h[4], (uint32_t)xmin);
  kxp::PutLE16(&h[6], (uint32_t)ymin);
  kxp::PutLE16(&h[8], (uint32_t)xmax);
  kxp::PutLE16(&h[10], (uint32_t)ymax);
  h[65] = 1;
  kxp::PutLE16(&h[66], (uint32_t)bytesPerLine);
  return h;
}

Bytes WithPalette(Bytes b) {
  b.push_back(12);
  for (int i = 0; i < 768; ++i) b.push_back((uint8_t)i);
  return b;
}

class ImagePcx : public ImageTest {};

TEST_F(ImagePcx, WriterRoundTripsRunsAndHighBytes) {
  Bytes palette(768);
  for (int i = 0; i < 768; ++i) palette[i] = (uint8_t)((i * 3 + 2) % 64);
  const int32_t w = 151, h = 3, pitch = 160;
  Bytes rows((size_t)pitch * h, 0x77);
  for (int x = 0; x < w; ++x) {
    rows[x] = (uint8_t)(0xC0 + x % 64);               // single bytes that look like counts
    rows[pitch + x] = 0xC5;                            // a run longer than 63
    rows[2 * pitch + x] = (uint8_t)(x / 2 + x / 3);    // runs of 2 and 3
  }
  FILE* out = KX_CreateImageFile("rt.pcx");
  ASSERT_NE(out, nullptr);
  ASSERT_TRUE(KX_WritePCXIndexed(out, rows.data(), pitch, w, h, palette.data()));
  fclose(out);

  const Bytes file = ReadFile("rt.pcx");
  // The writer's own header, whatever was read before.
  Bytes header = PcxHeader(0, 0, w - 1, h - 1, w);
  kxp::PutLE16(&header[12], 75);
  kxp::PutLE16(&header[14], 75);
  header[64] = 0x13;
  ASSERT_GT(file.size(), 128u + 769u);
  EXPECT_EQ(Bytes(file.begin(), file.begin() + 128), header);
  EXPECT_EQ(file[file.size() - 769], 12);

  Indexed idx = ReadIndexed(KX_ReadPCXIndexed, "rt.pcx");
  ASSERT_TRUE(idx.ok);
  ASSERT_EQ(idx.width, w);
  ASSERT_EQ(idx.height, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      ASSERT_EQ(idx.pixels[(size_t)y * w + x], rows[(size_t)y * pitch + x]) << x << "," << y;
  EXPECT_EQ(idx.palette, palette);
}

TEST_F(ImagePcx, PaddedLinesAndLongRunsStayInTheirRow) {
  // Three pixels wide, four bytes a line. Row 0 is a run of 5 (the part past
  // the line is dropped), row 1 four literal bytes, the last of them padding.
  Bytes b = PcxHeader(10, 20, 12, 21, 4);
  PutBytes(b, {0xC5, 9, 1, 2, 3, 4});
  WriteFile("p.pcx", WithPalette(b));
  Indexed idx = ReadIndexed(KX_ReadPCXIndexed, "p.pcx");
  ASSERT_TRUE(idx.ok);
  EXPECT_EQ(idx.width, 3);
  EXPECT_EQ(idx.height, 2);
  EXPECT_EQ(idx.pixels, (Bytes{9, 9, 9, 1, 2, 3}));
  EXPECT_EQ(idx.palette[0], 0);
  EXPECT_EQ(idx.palette[767], 255 >> 2);

  // Without a palette argument the palette is not read, nor needed.
  WriteFile("np.pcx", b);
  idx = ReadIndexed(KX_ReadPCXIndexed, "np.pcx", false);
  ASSERT_TRUE(idx.ok);
  EXPECT_EQ(idx.pixels, (Bytes{9, 9, 9, 1, 2, 3}));
  EXPECT_FALSE(ReadIndexed(KX_ReadPCXIndexed, "np.pcx").ok);  // palette wanted, file ends
}

TEST_F(ImagePcx, DamagedFilesFailCleanly) {
  Bytes good = PcxHeader(0, 0, 1, 1, 2);
  PutBytes(good, {1, 2, 3, 4});
  good = WithPalette(good);
  auto cases = DamagedVersions(good);
  Bytes four = good;
  four[3] = 4;
  cases.push_back({"four bits", four});
  // More than one plane (24-bit files have three of 8 bits) cannot be held.
  for (uint8_t planes : {0, 3, 4}) {
    Bytes planar = good;
    planar[65] = planes;
    cases.push_back({std::to_string(planes) + " planes", planar});
  }
  Bytes huge = good;
  kxp::PutLE16(&huge[8], 65535);
  kxp::PutLE16(&huge[10], 65535);
  cases.push_back({"oversized", huge});
  Bytes rows = good;
  kxp::PutLE16(&rows[8], 1999);
  kxp::PutLE16(&rows[10], 1999);
  kxp::PutLE16(&rows[66], 2000);
  cases.push_back({"rows missing", rows});
  Bytes inverted = good;
  kxp::PutLE16(&inverted[4], 5);
  cases.push_back({"xmin past xmax", inverted});
  Bytes runEnds = PcxHeader(0, 0, 1, 0, 2);
  PutBytes(runEnds, {0xC2});
  cases.push_back({"run without its byte", runEnds});
  for (const auto& [what, bytes] : cases) {
    SCOPED_TRACE(what);
    WriteFile("bad.pcx", bytes);
    EXPECT_FALSE(ReadIndexed(KX_ReadPCXIndexed, "bad.pcx").ok);
  }
}

}  // namespace
