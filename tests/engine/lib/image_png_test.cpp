// PNG pictures written by libpng in every colour type the reader meets, read
// back as 32-bit pictures, and damaged files.
#include <png.h>
#include <zlib.h>

#include <kxp/byte_order.h>

#include "image_fixture.h"

namespace {

// An untouched shape is a 3 x 2, 8-bit RGB picture; tests change just the fields they are about.
// EncodePng and the expected values both call Sample on the same shape, so a change to Sample
// moves the two together.
struct PngShape {
  int w = 3, h = 2;
  int colorType = PNG_COLOR_TYPE_RGB;
  int depth = 8;
  bool interlaced = false;
  std::vector<png_color> palette;
  Bytes trns;                     // palette alpha, or empty
  png_color_16 trnsColor = {};    // grey or RGB transparent colour
  bool useTrnsColor = false;
  bool flat = false;              // every sample 0: compresses as well as deflate can
};

// Sample value of channel c of pixel (x, y), in the file's depth.
uint32_t Sample(const PngShape& s, int x, int y, int c) {
  const uint32_t max = (1u << s.depth) - 1;
  if (s.flat) return 0;
  // Pixels count through the palette entries in reading order: the default 3 x 2 picture uses
  // entries 0 to 5.
  if (s.colorType == PNG_COLOR_TYPE_PALETTE) return (uint32_t)(x + y * s.w) % (max + 1);
  // The multiplication comes before the modulo. Pixel (2, 1), channel 2 gives 194 + 61 + 82 = 337:
  // 81 at 8 bits, while at 16 bits 337 * 257 wraps to 0x5251, whose two bytes differ, so swapped
  // bytes would show there.
  return (uint32_t)(x * 97 + y * 61 + c * 41) * (s.depth == 16 ? 257u : 1u) % (max + 1);
}

int Channels(int colorType) {
  switch (colorType) {
    case PNG_COLOR_TYPE_GRAY: return 1;
    case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
    case PNG_COLOR_TYPE_RGB: return 3;
    case PNG_COLOR_TYPE_RGB_ALPHA: return 4;
    // A palette picture lands here: it stores one index per pixel.
    default: return 1;
  }
}

Bytes EncodePng(const PngShape& s) {
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports an error by jumping back to this point, so it must be set before the calls that
  // can fail. The empty result then stands for a failed write.
  if (setjmp(png_jmpbuf(png))) {
    ADD_FAILURE() << "png write failed";
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep data, png_size_t n) {
        auto* o = (Bytes*)png_get_io_ptr(p);
        o->insert(o->end(), data, data + n);
      },
      nullptr);
  png_set_IHDR(png, info, (png_uint_32)s.w, (png_uint_32)s.h, s.depth, s.colorType,
               s.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  // Palette and transparency have to be set before png_write_info, which writes the chunks that
  // precede the pixel data.
  if (!s.palette.empty()) png_set_PLTE(png, info, s.palette.data(), (int)s.palette.size());
  if (!s.trns.empty()) png_set_tRNS(png, info, s.trns.data(), (int)s.trns.size(), nullptr);
  if (s.useTrnsColor) png_set_tRNS(png, info, nullptr, 0, const_cast<png_color_16*>(&s.trnsColor));
  png_write_info(png, info);
  const int ch = Channels(s.colorType);
  // Rows end on a whole byte: three 4-bit pixels are 12 bits and take (12 + 7) / 8 = 2 bytes.
  const size_t rowBytes = ((size_t)s.w * ch * s.depth + 7) / 8;
  std::vector<Bytes> rows(s.h, Bytes(rowBytes, 0));
  for (int y = 0; y < s.h; ++y)
    for (int x = 0; x < s.w; ++x)
      for (int c = 0; c < ch; ++c) {
        const uint32_t v = Sample(s, x, y, c);
        const size_t bit = ((size_t)x * ch + c) * s.depth;
        if (s.depth == 16) {
          // PNG stores 16-bit samples high byte first.
          rows[y][bit / 8] = (uint8_t)(v >> 8);
          rows[y][bit / 8 + 1] = (uint8_t)v;
        } else if (s.depth == 8) {
          rows[y][bit / 8] = (uint8_t)v;
        } else {
          // Small samples fill a byte from its high bits down. At 4 bits, x = 1 has bit = 4 and
          // shift 0, the low half of byte 0; x = 2 has bit = 8 and shift 4, the high half of byte
          // 1. The OR relies on the rows starting as zeros.
          rows[y][bit / 8] |= (uint8_t)(v << (8 - s.depth - bit % 8));
        }
      }
  std::vector<png_bytep> pointers;
  for (auto& r : rows) pointers.push_back(r.data());
  // Takes whole rows even for an interlaced picture; libpng splits them into passes itself.
  png_write_image(png, pointers.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

class ImagePng : public ImageTest {};

TEST_F(ImagePng, EveryColourTypeBecomesRgba) {
  PngShape rgb;
  PngShape rgba;
  rgba.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
  PngShape grey;
  grey.colorType = PNG_COLOR_TYPE_GRAY;
  PngShape greyAlpha;
  greyAlpha.colorType = PNG_COLOR_TYPE_GRAY_ALPHA;
  PngShape grey2 = grey;
  grey2.depth = 2;
  PngShape rgb16 = rgb;
  rgb16.depth = 16;
  PngShape greyAlpha16 = greyAlpha;
  greyAlpha16.depth = 16;
  PngShape interlaced = rgba;
  // Neither side is a multiple of 8, so the passes also end in partly filled 8 x 8 blocks.
  interlaced.w = 13;
  interlaced.h = 11;
  interlaced.interlaced = true;

  struct Case {
    const char* name;
    PngShape shape;
  } cases[] = {{"rgb", rgb},       {"rgba", rgba},     {"grey", grey},
               {"grey alpha", greyAlpha}, {"grey 2 bits", grey2}, {"rgb 16", rgb16},
               {"grey alpha 16", greyAlpha16}, {"interlaced", interlaced}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const PngShape& s = c.shape;
    WriteFile("p.png", EncodePng(s));
    auto [ok, img] = Load(KX_LoadPNG, "p.png");
    ASSERT_TRUE(ok);
    ASSERT_EQ(img.width, s.w);
    ASSERT_EQ(img.height, s.h);
    // Brings a file sample to 8 bits: 16-bit samples keep their high byte, and 2-bit ones spread
    // over the full range, 0, 85, 170, 255.
    auto to8 = [&](uint32_t v) {
      if (s.depth == 16) return (uint8_t)(v >> 8);
      if (s.depth == 2) return (uint8_t)(v * 85);
      return (uint8_t)v;
    };
    for (int y = 0; y < s.h; ++y)
      for (int x = 0; x < s.w; ++x) {
        uint8_t expect[4];
        const bool grey = s.colorType == PNG_COLOR_TYPE_GRAY || s.colorType == PNG_COLOR_TYPE_GRAY_ALPHA;
        for (int k = 0; k < 3; ++k) expect[k] = to8(Sample(s, x, y, grey ? 0 : k));
        // Alpha is the last channel where the file has one; -1 means none, and the pixel must be
        // opaque. Grey alpha pixel (1, 0) expects 97, 97, 97 and alpha 97 + 41 = 138.
        const int alphaChannel = s.colorType == PNG_COLOR_TYPE_RGB_ALPHA ? 3
                                 : s.colorType == PNG_COLOR_TYPE_GRAY_ALPHA ? 1
                                                                             : -1;
        expect[3] = alphaChannel < 0 ? 255 : to8(Sample(s, x, y, alphaChannel));
        ASSERT_EQ(0, memcmp(img.At(x, y), expect, 4)) << x << "," << y;
      }
  }
}

TEST_F(ImagePng, TransparencyGivesAlphaZero) {
  // A palette picture whose entry 1 is transparent.
  PngShape pal;
  pal.colorType = PNG_COLOR_TYPE_PALETTE;
  pal.depth = 4;
  for (int i = 0; i < 16; ++i) pal.palette.push_back({(uint8_t)(i * 16), (uint8_t)(255 - i), 7});
  // Two alphas for sixteen entries: PNG treats the entries past the end of the list as opaque.
  pal.trns = {255, 0};
  WriteFile("pal.png", EncodePng(pal));
  auto [ok, img] = Load(KX_LoadPNG, "pal.png");
  ASSERT_TRUE(ok);
  for (int i = 0; i < 6; ++i) {
    const uint8_t* p = &img.pixels[i * 4];
    EXPECT_EQ(p[0], i * 16);
    EXPECT_EQ(p[1], 255 - i);
    EXPECT_EQ(p[3], i == 1 ? 0 : 255) << i;
  }

  // An RGB picture with a transparent colour: that colour's pixel gets alpha 0.
  PngShape rgb;
  rgb.useTrnsColor = true;
  // Pixel (1, 1) is 158, 199, 240. The six pixels have different reds (0, 97, 194, 61, 158, 255),
  // so the key matches just this one.
  rgb.trnsColor.red = (png_uint_16)Sample(rgb, 1, 1, 0);
  rgb.trnsColor.green = (png_uint_16)Sample(rgb, 1, 1, 1);
  rgb.trnsColor.blue = (png_uint_16)Sample(rgb, 1, 1, 2);
  WriteFile("rgb.png", EncodePng(rgb));
  std::tie(ok, img) = Load(KX_LoadPNG, "rgb.png");
  ASSERT_TRUE(ok);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(img.At(x, y)[3], x == 1 && y == 1 ? 0 : 255);
}

// Pictures that compress far better than their 32-bit size suggests are
// legal: the file's size bounds the rows as stored, not the expanded picture.
TEST_F(ImagePng, WellCompressedPicturesLoad) {
  struct Case {
    const char* what;
    int side, colorType, depth;
    bool interlaced;
  } cases[] = {
      {"flat 8-bit grey", 1024, PNG_COLOR_TYPE_GRAY, 8, false},
      {"flat 1-bit mask", 2048, PNG_COLOR_TYPE_GRAY, 1, false},
      {"flat interlaced grey", 1024, PNG_COLOR_TYPE_GRAY, 8, true},
  };
  for (const Case& c : cases) {
    PngShape s;
    s.w = s.h = c.side;
    s.colorType = c.colorType;
    s.depth = c.depth;
    s.interlaced = c.interlaced;
    s.flat = true;
    // The 1-bit mask shows the gap: 2048 rows of 256 bytes plus a filter byte are about 514 KiB,
    // against 16 MiB as 32-bit pixels. A limit computed from the expanded size would turn it away.
    const Bytes file = EncodePng(s);
    WriteFile("flat.png", file);
    auto [ok, img] = Load(KX_LoadPNG, "flat.png");
    ASSERT_TRUE(ok) << c.what << " (" << file.size() << " bytes)";
    EXPECT_EQ(img.width, c.side);
    const uint8_t* last = img.At(c.side - 1, c.side - 1);
    EXPECT_EQ(std::vector<int>(last, last + 4), (std::vector<int>{0, 0, 0, 255})) << c.what;
  }
}

// Ancillary chunks larger than any picture of ours carries end the load
// instead of being warned about and read into memory.
TEST_F(ImagePng, OversizedAncillaryChunkIsRefused) {
  const Bytes good = EncodePng(PngShape{});
  constexpr size_t kAfterHeader = 8 + 12 + 13;  // signature, IHDR chunk
  // Inserts one chunk right after the header, so it is met before any pixel data. The declared
  // length is separate from the bytes present so that a chunk can claim more than it holds;
  // present must be at least 8 for the keyword and its zero.
  auto withChunk = [&](const char* type, uint32_t declared, size_t present) {
    Bytes chunk(8 + present + 4, 'a');
    kxp::PutBE32(&chunk[0], declared);
    memcpy(&chunk[4], type, 4);
    std::string keyword = "Comment";
    memcpy(&chunk[8], keyword.c_str(), keyword.size() + 1);
    // A chunk's CRC covers its type and data but not its length field, hence the start at byte 4.
    kxp::PutBE32(&chunk[8 + present], (uint32_t)crc32(0, &chunk[4], (uInt)(4 + present)));
    Bytes b(good.begin(), good.begin() + kAfterHeader);
    b.insert(b.end(), chunk.begin(), chunk.end());
    b.insert(b.end(), good.begin() + kAfterHeader, good.end());
    return b;
  };
  WriteFile("small.png", withChunk("tEXt", 100, 100));
  EXPECT_TRUE(Load(KX_LoadPNG, "small.png").first) << "a small text chunk is read past";
  const size_t nineMiB = 9u << 20;
  // Length and CRC are both correct here, so size is what sets this chunk apart from the small one
  // that loads.
  WriteFile("large.png", withChunk("tEXt", (uint32_t)nineMiB, nineMiB));
  EXPECT_FALSE(Load(KX_LoadPNG, "large.png").first);
  // The length is still within PNG's 31-bit limit, but far more than the file has left.
  WriteFile("claims.png", withChunk("zTXt", 0x7FFFFFF0u, 100));
  EXPECT_FALSE(Load(KX_LoadPNG, "claims.png").first);
}

TEST_F(ImagePng, DamagedFilesFailCleanly) {
  PngShape s;
  s.w = 40;
  s.h = 40;
  const Bytes good = EncodePng(s);
  auto cases = DamagedVersions(good);
  // Twenty bytes are the 12-byte IEND chunk, the CRC of the pixel data chunk and the 4-byte
  // checksum that ends the zlib stream.
  cases.push_back({"last bytes missing", Bytes(good.begin(), good.end() - 20)});
  // The header claims a huge picture (its CRC fixed up so libpng reads on).
  auto withSize = [&](uint32_t w, uint32_t h) {
    Bytes b = good;
    // The signature (8), length (4) and type (4) put the width at 16 and the height at 20. The CRC
    // at 29 covers the 17 bytes of type and header data from 12.
    kxp::PutBE32(&b[16], w);
    kxp::PutBE32(&b[20], h);
    kxp::PutBE32(&b[29], (uint32_t)crc32(0, &b[12], 17));
    return b;
  };
  cases.push_back({"oversized", withSize(100000, 100000)});
  // Claims 8000 rows of 24000 bytes, 192 MB, while the stream still inflates to 40 rows of 121
  // bytes.
  cases.push_back({"rows missing", withSize(8000, 8000)});
  for (const auto& [what, bytes] : cases) {
    SCOPED_TRACE(what);
    WriteFile("bad.png", bytes);
    EXPECT_FALSE(Load(KX_LoadPNG, "bad.png").first);
  }
  EXPECT_FALSE(Load(KX_LoadPNG, "absent.png").first);
}

}  // namespace
