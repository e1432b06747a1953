// Bitmap text: the built-in font's layout, glyphs drawn into 16- and 32-bit
// back buffers in the three modes, clipping, and a caller's font.
#include <cstring>

#include "KX_SurfaceInternal.h"
#include "gfx_fixture.h"

namespace {

TEST(GfxTextBuiltinFont, LayoutHoldsEightByEightGlyphsInCodeOrder) {
  const uint8_t* font = KXGFX_BuiltinFont;
  // The size adds up from a 17-byte header (15 of signature, 2 of table offset), 128 glyphs of 12
  // bytes ending at 1553, and 128 two-byte offsets: 1553 + 256 = 1809.
  EXPECT_EQ(sizeof KXGFX_BuiltinFont, 1809u);
  EXPECT_EQ(std::memcmp(font, "NTK Font File  ", 15), 0);
  EXPECT_EQ(font[15] | font[16] << 8, 1553);
  int drawn = 0;
  for (int code = 0; code < 128; ++code) {
    // Table entries are low byte first and count from the start of the font. The check that
    // follows is an ASSERT because the offset is then used to index the font.
    const int at = font[1553 + code * 2] | font[1554 + code * 2] << 8;
    ASSERT_EQ(at, 17 + code * 12) << code;
    EXPECT_EQ(font[at] | font[at + 1] << 8, 8) << code;
    EXPECT_EQ(font[at + 2] | font[at + 3] << 8, 8) << code;
    bool any = false;
    // A glyph is its width and height, two bytes each, followed by one byte per row.
    for (int r = 0; r < 8; ++r) any |= font[at + 4 + r] != 0;
    if (code < 33 || code == 127) {
      EXPECT_FALSE(any) << "code " << code << " has no picture";
    }
    drawn += any;
  }
  // Codes 33 to 126 make 94.
  EXPECT_EQ(drawn, 94) << "every printable character but the blank";
}

using GfxText = GfxTest;

TEST_P(GfxText, TextAdvancesByTheGlyphWidthAndSkipsHighBytes) {
  KXGFX_SetTextForeground(KXGFX_MakeColor(255, 255, 255));
  KXGFX_SetTextTransparent(0);
  KXGFX_OutTextXY(10, 4, "AB");
  EXPECT_EQ(Rows(10, 4, 8, 8, kWhite), Glyph('A'));
  EXPECT_EQ(Rows(18, 4, 8, 8, kWhite), Glyph('B'));
  // Byte 0xC8 lies above 127: it draws nothing and advances by 0, so the 'g' still starts at
  // column 10.
  KX_printf(10, 20, "%s%c", "\xC8", 'g');
  EXPECT_EQ(Rows(10, 20, 8, 8, kWhite), Glyph('g'));
}

TEST_P(GfxText, ModesPaintTheGlyphTheBoxOrBoth) {
  struct Case {
    int mode;
    D3DCOLOR glyph, box;
  };
  // Each case gives the colour expected on glyph pixels and on the rest of the box. Blue is the
  // fill beneath, so it stands for pixels the mode leaves alone: the box in mode 0, the glyph in
  // mode 1.
  const Case cases[] = {{0, kWhite, kBlue}, {1, kBlue, kRed}, {2, kWhite, kRed}};
  KXGFX_SetTextForeground(KXGFX_MakeColor(255, 255, 255));
  KXGFX_SetTextBackground(KXGFX_MakeColor(255, 0, 0));
  for (const Case& c : cases) {
    Fill(kBlue);
    KXGFX_SetTextTransparent(c.mode);
    EXPECT_EQ(KX_Dest.TextTransparent, c.mode);
    KX_printf(8, 8, "M");
    std::vector<std::string> want = Glyph('M');
    for (auto& row : want)
      for (char& p : row) p = p == '#' ? 'g' : 'b';
    std::vector<std::string> got(8, std::string(8, '?'));
    const kxtest::Picture picture(KX_Globals.Device);
    for (int r = 0; r < 8; ++r)
      for (int x = 0; x < 8; ++x) {
        const D3DCOLOR p = picture.At(8 + x, 8 + r) & 0xFFFFFF;
        // A pixel gets its letter only if both its colour and its place are as expected; otherwise
        // it becomes '?', so a failure prints where in the glyph it went wrong.
        got[r][x] = p == c.glyph && want[r][x] == 'g' ? 'g' : p == c.box && want[r][x] == 'b' ? 'b' : '?';
      }
    EXPECT_EQ(got, want) << "mode " << c.mode;
    EXPECT_EQ(Pixel(16, 8), kBlue) << "the box ends at the glyph width";
  }
}

TEST_P(GfxText, GlyphsAreCutAtTheClipAndStillAdvance) {
  KXGFX_SetTextForeground(KXGFX_MakeColor(255, 255, 255));
  KXGFX_SetTextBackground(KXGFX_MakeColor(255, 0, 0));
  KXGFX_SetTextTransparent(2);
  KXGFX_Clip(4, 10, 40, 50);
  // KXGFX_outchar is called inside KX_BeginScreen and KX_EndScreen, unlike KX_printf above. It
  // returns the advance, which stays 8 even when the clip hides the whole glyph.
  ASSERT_NE(KX_BeginScreen(), nullptr);
  EXPECT_EQ(KXGFX_outchar('W', 37, 20, nullptr), 8);  // clip right - 3
  EXPECT_EQ(KXGFX_outchar('W', 41, 20, nullptr), 8);  // wholly right: no columns
  EXPECT_EQ(KXGFX_outchar('W', 20, 51, nullptr), 8);  // wholly below: no rows
  EXPECT_EQ(KXGFX_outchar('W', 20, 7, nullptr), 8);   // three rows above the top
  EXPECT_EQ(KXGFX_outchar('W', 0, 30, nullptr), 8);   // four columns left of the left
  EXPECT_EQ(KXGFX_outchar(200, 20, 40, nullptr), 0);
  // -56 is what byte 200 becomes in a signed char, so both forms have to be refused.
  EXPECT_EQ(KXGFX_outchar(-56, 20, 40, nullptr), 0);
  KX_EndScreen();
  const std::vector<std::string> w = Glyph('W');
  auto cut = [&](int from, int to, int firstRow) {
    std::vector<std::string> out;
    for (int r = firstRow; r < 8; ++r) out.push_back(w[r].substr(from, to - from));
    return out;
  };
  EXPECT_EQ(Rows(37, 20, 4, 8, kWhite), cut(0, 4, 0));
  EXPECT_EQ(Pixel(41, 20), kBlack);
  EXPECT_EQ(Rows(20, 10, 8, 5, kWhite), cut(0, 8, 3));
  EXPECT_EQ(Pixel(20, 9), kBlack);
  EXPECT_EQ(Rows(4, 30, 4, 8, kWhite), cut(4, 8, 0));
  EXPECT_EQ(Pixel(3, 30), kBlack);
  EXPECT_EQ(Pixel(20, 40), kBlack) << "codes above 127 draw nothing";
}

TEST_P(GfxText, CallerFontsDrawWideGlyphsClampedTo64) {
  // One glyph for 'x' (code 120), said to be 70 pixels wide: read as 64, in
  // rows of 8 bytes; all other codes point at it too.
  std::vector<uint8_t> font(17 + 256 + 4 + 18, 0);
  const int table = 17, glyph = table + 256;
  font[15] = table;
  for (int c = 0; c < 128; ++c) font[table + c * 2] = uint8_t(glyph), font[table + c * 2 + 1] = uint8_t(glyph >> 8);
  font[glyph] = 70;
  font[glyph + 2] = 2;
  font[glyph + 4] = 0x80;       // row 0: the leftmost pixel
  font[glyph + 4 + 8] = 0x01;  // row 1: pixel 7
  KXGFX_SetTextForeground(KXGFX_MakeColor(0, 255, 0));
  KXGFX_SetTextTransparent(0);
  ASSERT_NE(KX_BeginScreen(), nullptr);
  EXPECT_EQ(KXGFX_outchar('x', 2, 2, font.data()), 64);
  KX_EndScreen();
  EXPECT_EQ(Pixel(2, 2), kGreen);
  // Pixel 7 of row 1, drawn from (2, 2), is at (9, 3); with 9-byte rows that bit would have landed
  // on row 0.
  EXPECT_EQ(Pixel(9, 3), kGreen);
  EXPECT_EQ(Pixel(3, 2), kBlack);
}

INSTANTIATE_TEST_SUITE_P(Depths, GfxText, ::testing::Values(16, 32), DepthName);

}  // namespace
