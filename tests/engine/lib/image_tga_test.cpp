// Truevision pictures made byte by byte: raw and run-length, every depth,
// both row orders, packets that run on past a row or the picture, and
// damaged files.

#include "image_fixture.h"
#include <kxp/byte_order.h>

namespace {

Bytes TgaHeader(int type, int w, int h, int depth, int descriptor, int idLength = 0, int cmap = 0) {
  Bytes b;
  PutBytes(b, {idLength, cmap, type, 0, 0, 0, 0, 0});
  Put16(b, 0);
  Put16(b, 0);
  Put16(b, (uint32_t)w);
  Put16(b, (uint32_t)h);
  PutBytes(b, {depth, descriptor});
  for (int i = 0; i < idLength; ++i) b.push_back((uint8_t)('a' + i));
  return b;
}

// The 2 x 2 test picture in file pixel order (bottom row first), as
// blue, green, red, alpha.
const uint8_t kPix[4][4] = {{10, 20, 30, 40}, {50, 60, 70, 80}, {90, 100, 110, 120}, {130, 140, 150, 160}};

Bytes PixelBytes(int i, int depth) {
  Bytes b(kPix[i], kPix[i] + depth / 8);
  return b;
}

class ImageTga : public ImageTest {};

TEST_F(ImageTga, RawAndPackedGiveTheSamePicture) {
  for (int depth : {24, 32}) {
    SCOPED_TRACE(depth);
    Bytes raw = TgaHeader(2, 2, 2, depth, 0, 5);
    for (int i = 0; i < 4; ++i) {
      Bytes p = PixelBytes(i, depth);
      raw.insert(raw.end(), p.begin(), p.end());
    }
    // Packed: a raw packet of two, then one pixel repeated once (a run
    // packet of 1) and a raw packet of one.
    Bytes rle = TgaHeader(10, 2, 2, depth, 0);
    rle.push_back(1);
    for (int i : {0, 1}) {
      Bytes p = PixelBytes(i, depth);
      rle.insert(rle.end(), p.begin(), p.end());
    }
    rle.push_back(128);
    Bytes p2 = PixelBytes(2, depth);
    rle.insert(rle.end(), p2.begin(), p2.end());
    rle.push_back(0);
    Bytes p3 = PixelBytes(3, depth);
    rle.insert(rle.end(), p3.begin(), p3.end());

    WriteFile("raw.tga", raw);
    WriteFile("rle.tga", rle);
    auto [okRaw, a] = Load(KX_LoadTGA, "raw.tga");
    auto [okRle, b] = Load(KX_LoadTGA, "rle.tga");
    ASSERT_TRUE(okRaw);
    ASSERT_TRUE(okRle);
    EXPECT_EQ(a.width, 2);
    EXPECT_EQ(a.height, 2);
    // 24-bit pixels are opaque; 32-bit ones keep their alpha.
    auto A = [depth](int v) { return (uint8_t)(depth == 24 ? 255 : v); };
    // Bottom-up: the file's first pixels are the picture's last row.
    const Bytes expect = {110, 100, 90, A(120), 150, 140, 130, A(160),
                          30,  20,  10, A(40),  70,  60,  50,  A(80)};
    EXPECT_EQ(a.pixels, expect);
    EXPECT_EQ(b.pixels, expect);
  }
}

TEST_F(ImageTga, RowOrderAndDirectionFollowTheDescriptor) {
  // One row of three and two rows: the same picture stored four ways.
  auto make = [](int descriptor, bool packed) {
    const uint8_t top[3] = {1, 2, 3}, bottom[3] = {4, 5, 6};
    Bytes b = TgaHeader(packed ? 10 : 2, 3, 2, 24, descriptor);
    const bool topDown = descriptor & 0x20, rtl = descriptor & 0x10;
    for (int r = 0; r < 2; ++r) {
      const uint8_t* row = (r == 0) == topDown ? top : bottom;
      if (packed) b.push_back(2);
      for (int i = 0; i < 3; ++i) {
        const uint8_t v = row[rtl ? 2 - i : i];
        PutBytes(b, {v, v, v});
      }
    }
    return b;
  };
  Rgba first;
  for (int descriptor : {0x00, 0x20, 0x10, 0x30}) {
    for (bool packed : {false, true}) {
      SCOPED_TRACE(testing::Message() << descriptor << " " << packed);
      WriteFile("o.tga", make(descriptor, packed));
      auto [ok, img] = Load(KX_LoadTGA, "o.tga");
      ASSERT_TRUE(ok);
      EXPECT_EQ(img.At(0, 0)[0], 1);
      EXPECT_EQ(img.At(2, 0)[0], 3);
      EXPECT_EQ(img.At(0, 1)[0], 4);
      if (first.pixels.empty()) first = img;
      EXPECT_EQ(img.pixels, first.pixels);
    }
  }
}

TEST_F(ImageTga, SixteenAndFifteenBitPixelsConvertFromFiveFiveFive) {
  // 0x7C00 red, 0x03E0 green, 0x001F blue, 0x8000 | 0x4210 grey with the top bit.
  const uint16_t values[4] = {0x7C00, 0x03E0, 0x001F, 0xC210};
  struct Case {
    int depth, descriptor, type;
    bool alpha;
  } cases[] = {{16, 0x21, 2, true}, {16, 0x20, 2, false}, {15, 0x20, 2, false}, {16, 0x21, 10, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.depth << " " << c.descriptor << " " << c.type);
    Bytes b = TgaHeader(c.type, 4, 1, c.depth, c.descriptor);
    if (c.type == 10) b.push_back(3);
    for (uint16_t v : values) Put16(b, v);
    WriteFile("s.tga", b);
    auto [ok, img] = Load(KX_LoadTGA, "s.tga");
    ASSERT_TRUE(ok);
    const uint8_t a0 = c.alpha ? 0 : 255, a3 = 255;
    const Bytes expect = {255, 0, 0, a0, 0, 255, 0, a0, 0, 0, 255, a0, 132, 132, 132, a3};
    EXPECT_EQ(img.pixels, expect);
  }
}

TEST_F(ImageTga, PacketsRunOnAcrossRowsButNeverPastThePicture) {
  // A 3 x 2 picture packed as one run of 6 and, in the second file, one raw
  // packet of 2 followed by a run of 128 that overshoots the picture.
  Bytes run = TgaHeader(10, 3, 2, 24, 0x20);
  PutBytes(run, {128 + 5, 7, 8, 9});
  WriteFile("run.tga", run);
  auto [ok, img] = Load(KX_LoadTGA, "run.tga");
  ASSERT_TRUE(ok);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(0, memcmp(&img.pixels[i * 4], "\x09\x08\x07\xFF", 4)) << i;

  Bytes over = TgaHeader(10, 3, 2, 24, 0x20);
  PutBytes(over, {1, 1, 1, 1, 2, 2, 2, 255, 3, 3, 3});
  WriteFile("over.tga", over);
  std::tie(ok, img) = Load(KX_LoadTGA, "over.tga");
  ASSERT_TRUE(ok);
  EXPECT_EQ(img.pixels[0], 1);
  EXPECT_EQ(img.pixels[4], 2);
  for (int i = 2; i < 6; ++i) EXPECT_EQ(img.pixels[i * 4], 3) << i;
}

TEST_F(ImageTga, RefusedAndDamagedFiles) {
  Bytes good = TgaHeader(2, 2, 2, 32, 0);
  for (int i = 0; i < 16; ++i) good.push_back((uint8_t)i);
  WriteFile("good.tga", good);
  ASSERT_TRUE(Load(KX_LoadTGA, "good.tga").first);

  std::vector<std::pair<std::string, Bytes>> cases = {
      {"empty", {}},
      {"header cut", Bytes(good.begin(), good.begin() + 10)},
      {"pixels cut", Bytes(good.begin(), good.end() - 1)},
  };
  Bytes mapped = good;
  mapped[1] = 1;
  cases.push_back({"colour-mapped", mapped});
  Bytes zero = good;
  kxp::PutLE16(&zero[12], 0);
  cases.push_back({"no width", zero});
  Bytes big = good;
  kxp::PutLE16(&big[12], 65535);
  kxp::PutLE16(&big[14], 65535);
  cases.push_back({"oversized", big});
  Bytes rows = good;
  kxp::PutLE16(&rows[12], 4000);
  kxp::PutLE16(&rows[14], 4000);
  cases.push_back({"rows missing", rows});
  // Depths without a conversion: refused, not a blank picture (an 18-byte
  // header alone once gave a zeroed picture of the size it claimed).
  for (int depth : {0, 8, 12, 48}) {
    Bytes odd = TgaHeader(2, 2, 2, depth, 0);
    for (int i = 0; i < 32; ++i) odd.push_back((uint8_t)i);
    cases.push_back({"depth " + std::to_string(depth), odd});
  }
  Bytes bare = TgaHeader(2, 8192, 8192, 8, 0);
  cases.push_back({"header only, unknown depth", bare});
  Bytes packedCut = TgaHeader(10, 4, 4, 24, 0);
  PutBytes(packedCut, {3, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 128 + 11, 1, 2});
  cases.push_back({"packets cut", packedCut});
  Bytes idPast = TgaHeader(2, 1, 1, 24, 0);
  idPast[0] = 200;
  PutBytes(idPast, {1, 2, 3});
  cases.push_back({"identification past the end", idPast});
  for (const auto& [what, bytes] : cases) {
    SCOPED_TRACE(what);
    WriteFile("bad.tga", bytes);
    EXPECT_FALSE(Load(KX_LoadTGA, "bad.tga").first);
  }
  EXPECT_FALSE(Load(KX_LoadTGA, "absent.tga").first);
}

}  // namespace
