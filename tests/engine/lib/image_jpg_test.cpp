// JPEG: the writer's round trip, grey pictures, progressive files and the
// limit on their scans, truncated files that decode with a warning, decoding
// errors that are fatal, and the writer's exit.
#include <cstdio>
#include <functional>

#include <kxp/byte_order.h>

#include "datawriters/JpegFile.h"
#include "image_fixture.h"

namespace {

Bytes Gradient(int w, int h) {
  Bytes p((size_t)w * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* q = &p[((size_t)y * w + x) * 4];
      q[0] = (uint8_t)(x * 255 / (w - 1));
      q[1] = (uint8_t)(y * 255 / (h - 1));
      q[2] = (uint8_t)(128 + (x - y) / 2);
      q[3] = 17;  // not written: JPEG has no alpha
    }
  return p;
}

// A grey (one component), RGB (three) or CMYK (four) picture written with
// libjpeg itself (the data writer's), kept in the file in fileSpace,
// baseline or with the library's own progression of scans.
Bytes LibJpeg(int w, int h, int components, J_COLOR_SPACE fileSpace,
              const std::function<uint8_t(int x, int y, int c)>& sample, bool progressive = false) {
  return kxdata::LibJpegBytes(w, h, components, fileSpace, sample, progressive);
}

// Offset of the first start-of-frame segment's height field.
size_t FrameSizeOffset(const Bytes& b) {
  for (size_t i = 2; i + 8 < b.size(); ++i)
    if (b[i] == 0xFF && b[i + 1] == 0xC0) return i + 5;
  return 0;
}

// Offsets of the bytes 0xFF, marker: the segments with that marker, as in
// coded data a 0xFF is followed by 0 or a restart marker (and the tables of
// the files made here hold no 0xFF).
std::vector<size_t> MarkerOffsets(const Bytes& b, uint8_t marker) {
  std::vector<size_t> at;
  for (size_t i = 2; i + 1 < b.size(); ++i)
    if (b[i] == 0xFF && b[i + 1] == marker) at.push_back(i);
  return at;
}

// The colour progressive file's scans, and copies of its last one (an
// ordinary scan of the luminance's last bit) before the end of the image,
// for `scans` scans in all.
Bytes WithScans(const Bytes& progressive, size_t scans) {
  const std::vector<size_t> starts = MarkerOffsets(progressive, 0xDA);
  EXPECT_EQ(starts.size(), 10u);  // libjpeg's progression of a colour picture
  EXPECT_GE(scans, starts.size());
  const size_t last = starts.back(), end = progressive.size() - 2;  // before the end-of-image marker
  Bytes out(progressive.begin(), progressive.begin() + (long)end);
  for (size_t k = starts.size(); k < scans; ++k) out.insert(out.end(), progressive.begin() + (long)last, progressive.begin() + (long)end);
  out.insert(out.end(), {0xFF, 0xD9});
  return out;
}

class ImageJpg : public ImageTest {};

TEST_F(ImageJpg, WriterRoundTripsWithinTolerance) {
  const int w = 37, h = 21;
  const Bytes src = Gradient(w, h);
  KX_SaveJPG("rt.jpg", 95, src.data(), w, h);
  const Bytes file = ReadFile("rt.jpg");
  ASSERT_GT(file.size(), 4u);
  EXPECT_EQ(file[0], 0xFF);
  EXPECT_EQ(file[1], 0xD8);
  EXPECT_NE(FrameSizeOffset(file), 0u);  // baseline frame

  auto [ok, img] = Load(KX_LoadJPG, "rt.jpg");
  ASSERT_TRUE(ok);
  ASSERT_EQ(img.width, w);
  ASSERT_EQ(img.height, h);
  int worst = 0;
  for (size_t i = 0; i < src.size(); ++i) {
    if (i % 4 == 3) {
      ASSERT_EQ(img.pixels[i], 255);
      continue;
    }
    worst = std::max(worst, std::abs((int)img.pixels[i] - (int)src[i]));
  }
  EXPECT_LE(worst, 12);
  EXPECT_TRUE(Fatals().empty());
}

TEST_F(ImageJpg, GreyPicturesSpreadToThreeColours) {
  WriteFile("grey.jpg", LibJpeg(29, 9, 1, JCS_GRAYSCALE, [](int x, int y, int) { return (uint8_t)(x * 8 + y * 2); }));
  auto [ok, img] = Load(KX_LoadJPG, "grey.jpg");
  ASSERT_TRUE(ok);
  ASSERT_EQ(img.width, 29);
  ASSERT_EQ(img.height, 9);
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 29; ++x) {
      const uint8_t* p = img.At(x, y);
      EXPECT_EQ(p[0], p[1]);
      EXPECT_EQ(p[0], p[2]);
      EXPECT_NEAR(p[0], x * 8 + y * 2, 3);
      EXPECT_EQ(p[3], 255);
    }
}

// Inverted inks c, m, y, k give red c * k / 255, green m * k / 255, blue
// y * k / 255 (each ink's complement times black's complement).
TEST_F(ImageJpg, CmykAndYcckPicturesConvertFromInvertedInks) {
  struct Case {
    const char* what;
    uint8_t stored[4];
    int red, green, blue;
  } cases[] = {
      {"no ink", {255, 255, 255, 255}, 255, 255, 255},
      {"half black", {255, 255, 255, 128}, 128, 128, 128},
      {"orange, some black", {255, 128, 0, 200}, 200, 100, 0},
      {"cyan", {0, 255, 255, 255}, 0, 255, 255},
  };
  for (J_COLOR_SPACE space : {JCS_CMYK, JCS_YCCK})
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (space == JCS_CMYK ? " (CMYK)" : " (YCCK)"));
      // libjpeg marks CMYK and YCCK files with the Adobe marker and keeps the
      // bytes as given, so they are read as inverted inks.
      WriteFile("cmyk.jpg", LibJpeg(16, 8, 4, space, [&](int, int, int k) { return c.stored[k]; }));
      auto [ok, img] = Load(KX_LoadJPG, "cmyk.jpg");
      ASSERT_TRUE(ok);
      ASSERT_EQ(img.width, 16);
      const uint8_t* p = img.At(9, 5);
      EXPECT_NEAR(p[0], c.red, 3);
      EXPECT_NEAR(p[1], c.green, 3);
      EXPECT_NEAR(p[2], c.blue, 3);
      EXPECT_EQ(p[3], 255);
    }
}

// A progressive file holds the same coefficients as the baseline one, in
// several scans: both decode to the same pixels.
TEST_F(ImageJpg, ProgressivePicturesGiveTheBaselinePixels) {
  const auto colour = [](int x, int y, int c) { return (uint8_t)(x * (5 + c) + y * (9 - c) + ((x / 8 + y / 8) % 2) * 60); };
  for (int components : {1, 3}) {
    SCOPED_TRACE(components == 1 ? "grey" : "colour");
    const J_COLOR_SPACE space = components == 1 ? JCS_GRAYSCALE : JCS_YCbCr;
    const Bytes progressive = LibJpeg(45, 27, components, space, colour, true);
    ASSERT_EQ(MarkerOffsets(progressive, 0xC2).size(), 1u);  // a progressive frame
    ASSERT_EQ(MarkerOffsets(progressive, 0xDA).size(), components == 1 ? 6u : 10u);
    WriteFile("baseline.jpg", LibJpeg(45, 27, components, space, colour));
    WriteFile("progressive.jpg", progressive);
    auto [baselineOk, baseline] = Load(KX_LoadJPG, "baseline.jpg");
    auto [ok, img] = Load(KX_LoadJPG, "progressive.jpg");
    ASSERT_TRUE(baselineOk);
    ASSERT_TRUE(ok);
    EXPECT_EQ(img.width, 45);
    EXPECT_EQ(img.height, 27);
    EXPECT_EQ(img.pixels, baseline.pixels);
  }
  EXPECT_TRUE(Fatals().empty());
}

// Each scan costs the library a pass over the whole picture, so a file of
// repeated scans is read up to a hundred scans and refused past that, as any
// decoding error.
TEST_F(ImageJpg, MoreThanAHundredScansAreAFatalError) {
  const Bytes progressive = LibJpeg(64, 48, 3, JCS_YCbCr, [](int x, int y, int c) { return (uint8_t)(x * 3 + y * c); }, true);
  WriteFile("hundred.jpg", WithScans(progressive, 100));
  EXPECT_TRUE(Load(KX_LoadJPG, "hundred.jpg").first);
  EXPECT_TRUE(Fatals().empty());

  for (size_t scans : {101, 1000}) {
    SCOPED_TRACE(scans);
    Fatals().clear();
    WriteFile("more.jpg", WithScans(progressive, scans));
    EXPECT_FALSE(Load(KX_LoadJPG, "more.jpg").first);
    ASSERT_EQ(Fatals().size(), 1u);
    EXPECT_EQ(Fatals()[0].message, "Error reading jpeg file");
  }
}

TEST_F(ImageJpg, TruncatedFileDecodesToTheEndWithAWarningOnly) {
  const int w = 64, h = 64;
  const Bytes src = Gradient(w, h);
  KX_SaveJPG("full.jpg", 90, src.data(), w, h);
  const Bytes full = ReadFile("full.jpg");
  WriteFile("cut.jpg", Bytes(full.begin(), full.begin() + (long)full.size() * 2 / 3));
  auto [ok, img] = Load(KX_LoadJPG, "cut.jpg");
  ASSERT_TRUE(ok);
  EXPECT_EQ(img.width, w);
  EXPECT_EQ(img.height, h);
  // The top survives; the rest is whatever the library filled in.
  EXPECT_NEAR(img.At(w - 1, 0)[0], 255, 12);
  EXPECT_TRUE(Fatals().empty());
}

TEST_F(ImageJpg, DecodingErrorsAreFatalAndGiveZeroWhenTheHandlerReturns) {
  const Bytes src = Gradient(16, 16);
  KX_SaveJPG("good.jpg", 80, src.data(), 16, 16);
  const Bytes good = ReadFile("good.jpg");
  const size_t sof = FrameSizeOffset(good);
  ASSERT_NE(sof, 0u);

  std::vector<std::pair<std::string, Bytes>> cases = {
      {"empty", {}},
      {"three bytes", Bytes(good.begin(), good.begin() + 3)},
  };
  Bytes magic = good;
  magic[0] = 0x12;
  cases.push_back({"wrong magic", magic});
  Bytes huge = good;
  kxp::PutBE16(&huge[sof], 60000);
  kxp::PutBE16(&huge[sof + 2], 60000);
  cases.push_back({"oversized", huge});
  // A header the file cannot back: 4000 x 4000 from a file of a few hundred
  // bytes would otherwise decode 64 MiB of fill.
  Bytes claims = good;
  kxp::PutBE16(&claims[sof], 4000);
  kxp::PutBE16(&claims[sof + 2], 4000);
  cases.push_back({"more pixels than the file can hold", claims});
  Bytes zero = good;
  kxp::PutBE16(&zero[sof + 2], 0);
  cases.push_back({"no width", zero});
  Bytes components = good;
  components[sof + 4] = 2;  // two components, but the segment describes three
  cases.push_back({"bad frame", components});
  for (const auto& [what, bytes] : cases) {
    SCOPED_TRACE(what);
    Fatals().clear();
    WriteFile("bad.jpg", bytes);
    EXPECT_FALSE(Load(KX_LoadJPG, "bad.jpg").first);
    ASSERT_EQ(Fatals().size(), 1u);
    EXPECT_EQ(Fatals()[0].message, "Error reading jpeg file");
    EXPECT_EQ(Fatals()[0].title, " ");
  }
  // A file that does not open is a quiet failure.
  Fatals().clear();
  EXPECT_FALSE(Load(KX_LoadJPG, "absent.jpg").first);
  EXPECT_TRUE(Fatals().empty());
}

using ImageJpgDeathTest = ImageJpg;

TEST_F(ImageJpgDeathTest, WithoutAHandlerADecodingErrorEndsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  WriteFile("bad.jpg", {0xFF, 0xD8, 0xFF, 0x00, 1, 2, 3});
  auto load = [] {
    KX_RegisterErrorHandler(nullptr);
    int32_t w, h;
    KX_LoadJPG("bad.jpg", &w, &h);
  };
  EXPECT_EXIT(load(), testing::ExitedWithCode(1), "");
}

TEST_F(ImageJpgDeathTest, WriterEndsTheProcessWhenItCannotCreateItsFile) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const Bytes src = Gradient(4, 4);
  EXPECT_EXIT(KX_SaveJPG("no/such/folder/x.jpg", 75, src.data(), 4, 4), testing::ExitedWithCode(1),
              "can't open no/such/folder/x.jpg");
}

}  // namespace
