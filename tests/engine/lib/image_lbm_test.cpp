// IFF pictures: the chunky writer's round trip and its packing, planar files
// made byte by byte, runs that pass a row's end, and damaged files.
#include "KX_ImageInternal.h"
#include <kxp/byte_order.h>

#include "image_fixture.h"

namespace {

void Chunk(Bytes& b, const char* id, const Bytes& data) {
  PutText(b, id);
  PutB32(b, (uint32_t)data.size());
  b.insert(b.end(), data.begin(), data.end());
  if (data.size() & 1) b.push_back(0);
}

Bytes Bmhd(int w, int h, int planes, int compression) {
  Bytes d;
  PutB16(d, (uint32_t)w);
  PutB16(d, (uint32_t)h);
  PutB32(d, 0);
  PutBytes(d, {planes, 0, compression, 0, 0, 0, 0, 0});
  PutB16(d, (uint32_t)w);
  PutB16(d, (uint32_t)h);
  return d;
}

Bytes Form(const char* type, const std::vector<std::pair<const char*, Bytes>>& chunks) {
  Bytes body;
  PutText(body, type);
  for (const auto& [id, data] : chunks) Chunk(body, id, data);
  Bytes b;
  PutText(b, "FORM");
  PutB32(b, (uint32_t)body.size());
  b.insert(b.end(), body.begin(), body.end());
  return b;
}

class ImageLbm : public ImageTest {};

TEST_F(ImageLbm, ChunkyWriterRoundTripsAndPacksRowsEvenly) {
  Bytes palette(768);
  for (int i = 0; i < 768; ++i) palette[i] = (uint8_t)((i * 5 + 1) % 64);
  const int32_t w = 301, h = 4;
  Bytes rows((size_t)w * h);
  for (int x = 0; x < w; ++x) {
    rows[x] = (uint8_t)x;                  // literals only, more than 127
    rows[w + x] = 7;                       // one long run, more than 128
    rows[2 * w + x] = (uint8_t)(x / 3);    // short runs
    rows[3 * w + x] = x % 2 ? 9 : (uint8_t)(x / 2);  // alternating
  }
  FILE* out = KX_CreateImageFile("pic.lbm");
  ASSERT_NE(out, nullptr);
  ASSERT_TRUE(KX_WriteLBMIndexed(out, rows.data(), w, w, h, palette.data()));
  fclose(out);

  const Bytes file = ReadFile("pic.lbm");
  ASSERT_GT(file.size(), 824u);
  EXPECT_EQ(file.size() % 2, 0u);
  EXPECT_EQ(0, memcmp(file.data(), "FORM", 4));
  EXPECT_EQ(kxp::BE32(&file[4]), file.size() - 8);
  EXPECT_EQ(0, memcmp(&file[8], "PBM BMHD", 8));
  EXPECT_EQ(0, memcmp(&file[816], "BODY", 4));
  EXPECT_EQ(kxp::BE32(&file[820]), file.size() - 824);

  Indexed idx = ReadIndexed(KX_ReadLBMIndexed, "pic.lbm");
  ASSERT_TRUE(idx.ok);
  EXPECT_EQ(idx.width, w);
  EXPECT_EQ(idx.height, h);
  EXPECT_EQ(idx.pixels, rows);
  EXPECT_EQ(idx.palette, palette);
}

TEST_F(ImageLbm, PlanarRowsRawAndPacked) {
  // 10 pixels, 2 planes: each plane row is 2 bytes. Pixel values 0-3.
  const Bytes plane0 = {0xA0, 0x40}, plane1 = {0xC0, 0xC0};
  const Bytes expect = {3, 2, 1, 0, 0, 0, 0, 0, 2, 3};
  Bytes palette(48);
  for (int i = 0; i < 48; ++i) palette[i] = (uint8_t)(i * 4 + 3);
  Bytes raw;
  raw.insert(raw.end(), plane0.begin(), plane0.end());
  raw.insert(raw.end(), plane1.begin(), plane1.end());
  // The same row packed: a literal of 2 bytes, then 0xC0 twice.
  const Bytes packed = {1, 0xA0, 0x40, 0xFF, 0xC0};

  for (int compression : {0, 1}) {
    SCOPED_TRACE(compression);
    WriteFile("p.iff", Form("ILBM", {{"BMHD", Bmhd(10, 1, 2, compression)},
                                     {"CMAP", palette},
                                     {"BODY", compression ? packed : raw}}));
    Indexed idx = ReadIndexed(KX_ReadLBMIndexed, "p.iff");
    ASSERT_TRUE(idx.ok);
    EXPECT_EQ(idx.pixels, expect);
    // A short colour map is read whole; entries past it keep the caller's
    // values, shifted like the rest.
    EXPECT_EQ(idx.palette[0], 3 >> 2);
    EXPECT_EQ(idx.palette[47], (47 * 4 + 3) >> 2);
    EXPECT_EQ(idx.palette[48], 0xEE >> 2);
  }
}

TEST_F(ImageLbm, RunsPastTheRowEndStayInTheirRow) {
  // One plane of 10 pixels: 2 bytes a row. Row 0 is a run of 5 bytes, row 1 a
  // literal of 5; the bytes past each row are dropped, and row 2 still
  // starts where the data says.
  const Bytes body = {(uint8_t)-4, 0xFF, 4, 0x80, 0x01, 0x11, 0x22, 0x33, 1, 0x00, 0x40};
  WriteFile("r.iff", Form("ILBM", {{"BMHD", Bmhd(10, 3, 1, 1)}, {"BODY", body}}));
  Indexed idx = ReadIndexed(KX_ReadLBMIndexed, "r.iff");
  ASSERT_TRUE(idx.ok);
  const Bytes expect = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  //
                        1, 0, 0, 0, 0, 0, 0, 0, 0, 0,  //
                        0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  EXPECT_EQ(idx.pixels, expect);

  // A chunky picture: a run of 128 bytes into a row of 3.
  WriteFile("c.lbm", Form("PBM ", {{"BMHD", Bmhd(3, 2, 8, 1)}, {"BODY", {(uint8_t)-127, 5, 2, 6, 7, 8}}}));
  idx = ReadIndexed(KX_ReadLBMIndexed, "c.lbm");
  ASSERT_TRUE(idx.ok);
  EXPECT_EQ(idx.pixels, (Bytes{5, 5, 5, 6, 7, 8}));
}

TEST_F(ImageLbm, DamagedFilesFailCleanly) {
  const Bytes good = Form("PBM ", {{"BMHD", Bmhd(4, 2, 8, 0)}, {"BODY", Bytes(8, 3)}});
  WriteFile("good.lbm", good);
  ASSERT_TRUE(ReadIndexed(KX_ReadLBMIndexed, "good.lbm").ok);

  auto cases = DamagedVersions(good);
  cases.push_back({"no body", Form("PBM ", {{"BMHD", Bmhd(4, 2, 8, 0)}})});
  cases.push_back({"no header", Form("PBM ", {{"BODY", Bytes(8, 3)}})});
  cases.push_back({"short body", Form("PBM ", {{"BMHD", Bmhd(4, 2, 8, 0)}, {"BODY", Bytes(5, 3)}})});
  cases.push_back({"packed body ends", Form("PBM ", {{"BMHD", Bmhd(4, 2, 8, 1)}, {"BODY", {3, 1, 2, 3, 4, 0x83}}})});
  cases.push_back({"oversized", Form("PBM ", {{"BMHD", Bmhd(65535, 65535, 8, 1)}, {"BODY", Bytes(64, 0x81)}})});
  cases.push_back({"rows missing", Form("ILBM", {{"BMHD", Bmhd(8000, 8000, 8, 0)}, {"BODY", Bytes(64, 0)}})});
  cases.push_back({"short header", Form("PBM ", {{"BMHD", Bytes(10, 1)}})});
  Bytes bigChunk = Form("PBM ", {{"ANNO", Bytes(4, 0)}, {"BMHD", Bmhd(4, 2, 8, 0)}, {"BODY", Bytes(8, 3)}});
  kxp::PutBE32(&bigChunk[16], 0xFFFFFFF0u);
  cases.push_back({"chunk size past the end", bigChunk});
  for (const auto& [what, bytes] : cases) {
    SCOPED_TRACE(what);
    WriteFile("bad.lbm", bytes);
    EXPECT_FALSE(ReadIndexed(KX_ReadLBMIndexed, "bad.lbm").ok);
  }
}

}  // namespace
