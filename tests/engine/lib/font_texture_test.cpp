// Texture fonts from a test-made library: font.dat written byte by byte and a
// TGA page from the data writers, letter sizes, names, broken files, and
// scaled glyphs drawn.
#include <cstdlib>
#include <cstring>

#include "KXLIB.h"
#include "KX_Font.h"
#include "KX_Light.h"
#include "KX_Material.h"
#include "KX_NTK.h"
#include "KX_NTKInternal.h"
#include "datawriters/TgaFile.h"
#include "overlay_fixture.h"

namespace {

// Side of the square test page in texels. Glyph rectangles are stored as fractions of the page, so
// 16 texels become 16 / 256 = 0.0625, which a float holds exactly.
constexpr int kPage = 256;
constexpr float kTexel = 1.0f / kPage;

// A glyph as the tests state it. The code only selects the slot in the file; the other five fields
// are what gets written there, four bytes each.
struct GlyphRecord {
  int code;
  uint32_t page;
  float left, top, right, bottom;
};

// Lays out the file as a 128-byte name, three 4-byte words at 128, 132 and 136, then 256 glyph
// records of 20 bytes from 140, which gives 140 + 256 x 20 = 5260 bytes. Codes must lie in 0..255,
// since the writes are not checked against the end. Slots not listed stay zero.
std::vector<uint8_t> FontDat(const char* name, uint32_t pages, uint32_t first, uint32_t last,
                             const std::vector<GlyphRecord>& glyphs) {
  std::vector<uint8_t> dat(5260, 0);
  // A name of 128 characters or more fills the field and leaves no terminating zero; a shorter one
  // is ended by the zeros already there.
  std::memcpy(dat.data(), name, std::min<size_t>(std::strlen(name), 128));
  auto put = [&](size_t at, const void* v) { std::memcpy(&dat[at], v, 4); };
  put(128, &pages), put(132, &first), put(136, &last);
  for (const GlyphRecord& g : glyphs) {
    // For 'A', code 65, this is 140 + 65 x 20 = 1440.
    const size_t at = 140 + size_t(g.code) * 20;
    put(at, &g.page), put(at + 4, &g.left), put(at + 8, &g.top), put(at + 12, &g.right), put(at + 16, &g.bottom);
  }
  return dat;
}

// A 256 x 256 page, top row first: a white block at texels 0-15 and a red one
// at 16-31 of rows 0-15, clear elsewhere.
std::vector<uint8_t> PageTga() {
  kxdata::Canvas page(kPage, kPage, 0);
  page.Fill(0, 0, 16, 16, 0xFFFFFFFF);
  page.Fill(16, 0, 16, 16, 0xFFFF0000);
  return kxdata::TgaBytes(page);
}

// A null dat leaves FONT.DAT out of the library, while an empty vector still adds it as a member
// of length 0. A failed write ends only this helper, not the test that called it.
void WriteLibrary(const char* path, const std::vector<uint8_t>* dat, bool withPage = true) {
  const std::vector<uint8_t> page = PageTga();
  // The members hold bare pointers into page and dat, so both must stay alive until the library is
  // written.
  std::vector<NTK_WriteMember> members;
  if (dat) members.push_back({"FONT.DAT", dat->data(), uint32_t(dat->size())});
  if (withPage) members.push_back({"FONTP0.TGA", page.data(), uint32_t(page.size())});
  ASSERT_TRUE(NTK_WriteLibrary(path, NTK_LONG_FORM, NTK_DEFAULT_SEED, members.data(), int32_t(members.size())));
}

class FontTexture : public OverlayTest {
 protected:
  // The font is detached before it is freed, so the globals never point at a freed font, and scale
  // and spacing go back to 1 and 0.
  void TearDown() override {
    KX_SetFont(nullptr);
    KX_SetFontScale(1.0f);
    KX_SetFontSpacing(0);
    if (font_) KX_FreeFont(font_);
    OverlayTest::TearDown();
  }
  // "Test": one page; A white and B red (16 x 16), C on a page past the
  // count, D nine texels wide.
  KX_Font* LoadTestFont(bool withPage = true) {
    const auto dat = FontDat("Test", 1, 32, 126,
                             {{'A', 0, 0, 0, 16 * kTexel, 16 * kTexel},
                              {'B', 0, 16 * kTexel, 0, 32 * kTexel, 16 * kTexel},
                              {'C', 5, 0, 0, 16 * kTexel, 16 * kTexel},
                              {'D', 0, 0, 0, 9 * kTexel, 16 * kTexel}});
    WriteLibrary("font.lib", &dat, withPage);
    font_ = KX_LoadFont("font.lib");
    KX_SetFont(font_);
    return font_;
  }
  // The font TearDown frees. A test that frees it early must set this to null, or it would be
  // freed twice.
  KX_Font* font_ = nullptr;
};

TEST_F(FontTexture, LoadsPagesAsTexturesMaterialsAndOverlays) {
  ASSERT_NE(LoadTestFont(), nullptr);
  EXPECT_EQ(KXLIB_Settings.LibraryOpen, 0);
  EXPECT_STREQ(font_->Name, "Test");
  const KX_FontPage& page = font_->Pages[0];
  EXPECT_EQ(page.Texture, KX_FindTexture("Testtp0.tga"));
  EXPECT_EQ(page.Material, KX_FindMaterial("Testmat0"));
  const KX_Material& m = KX_Globals.MaterialTable[page.Material];
  EXPECT_EQ(m.Method, 20);
  EXPECT_EQ(m.Texture, page.Texture);
  EXPECT_EQ(m.Alpha, 255.0f);
  ASSERT_NE(page.Overlay, nullptr);
  EXPECT_STREQ(page.Overlay->Name, "overlay");
  EXPECT_EQ(page.Overlay->Object, page.Sprite);
  KX_FreeFont(font_);
  font_ = nullptr;
  // A negative index means not found: freeing the font also removes its texture and material.
  EXPECT_LT(KX_FindTexture("Testtp0.tga"), 0);
  EXPECT_LT(KX_FindMaterial("Testmat0"), 0);
}

TEST_F(FontTexture, LetterSizesAndAdvances) {
  ASSERT_NE(LoadTestFont(), nullptr);
  KX_SetFontSpacing(2);
  EXPECT_EQ(KX_GetLetterWidth(31), 0) << "below the first code";
  EXPECT_EQ(KX_GetLetterWidth(127), 0) << "above the last code";
  // A glyph 16 texels wide counts as 15, and the spacing of 2 is added to that, giving 17. The
  // height has no spacing in it.
  EXPECT_EQ(KX_GetLetterWidth('A'), 16 + 2 - 1);
  EXPECT_EQ(KX_GetLetterHeight('A'), 15);
  KX_SetFontScale(2.0f);
  KX_SetFontSpacing(1);
  KX_NewFrame();
  // D is 9 texels wide and counts as 8. Only the glyph is scaled, not the spacing: 8 x 2 + 1 = 17,
  // and for C 15 x 2 + 1 = 31.
  EXPECT_EQ(KX_FontPrintChar(0, 0, 5, 'D'), 17) << "trunc(8 x 2 + 1)";
  EXPECT_EQ(KX_FontPrintChar(0, 0, 5, 'C'), 31) << "a page past the count advances, draws nothing";
  EXPECT_EQ(KX_FontPrintChar(0, 0, 5, 200), 0);
  KX_RenderFrame();
}

// Channels of a drawn pixel within a step of the wanted ones.
::testing::AssertionResult NearColour(D3DCOLOR got, const uint8_t (&want)[3]) {
  for (int c = 0; c < 3; ++c) {
    // Shifts of 16, 8 and 0 pick red, green and blue; alpha is not compared.
    const int g = int((got >> (16 - 8 * c)) & 0xFF);
    if (std::abs(g - int(want[c])) > 2)
      return ::testing::AssertionFailure() << "channel " << c << ": " << g << ", want " << int(want[c]);
  }
  return ::testing::AssertionSuccess();
}

TEST_F(FontTexture, PrintDrawsScaledGlyphsInTheFontColour) {
  ASSERT_NE(LoadTestFont(), nullptr);
  KX_SetFontScale(2.0f);
  KX_SetFontDepth(5.0f);
  // The colour multiplies the page's texels (A white, B red); lit colours
  // never go below 1.
  const struct {
    uint8_t colour[3];
    uint8_t a[3], b[3];
  } cases[] = {
      {{255, 255, 255}, {255, 255, 255}, {255, 0, 0}},
      {{255, 0, 0}, {255, 1, 1}, {255, 0, 0}},
      {{0, 255, 0}, {1, 255, 1}, {1, 0, 0}},
      {{40, 120, 200}, {40, 120, 200}, {40, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << int(c.colour[0]) << "," << int(c.colour[1]) << "," << int(c.colour[2]));
    // The fractions show what printing does to the ambient light: it comes back as whole numbers,
    // cut and not rounded, so 30.9 ends as 30.
    KX_SetAmbientLight(10.6f, 20.2f, 30.9f);
    KX_SetFontColor(c.colour[0], c.colour[1], c.colour[2]);
    Clear();
    KX_NewFrame();
    // The literal is split because "\x01B" would be read as the single byte 0x1B. The skipped byte
    // takes no width either: B starts at 2 + 15 x 2 = 32.
    KX_FontPrint(2, 4, "A\x01" "B");  // the byte 1 lies outside 32..126: skipped
    KX_RenderFrame();
    // A covers 2..32 and B 32..62 across, 4..34 down.
    EXPECT_TRUE(NearColour(Pixel(10, 10), c.a));
    // Inside A only at double scale; at scale 1 the glyph would end well before this point.
    EXPECT_TRUE(NearColour(Pixel(28, 30), c.a));
    EXPECT_TRUE(NearColour(Pixel(40, 10), c.b));
    EXPECT_EQ(Pixel(10, 40) & 0xFFFFFF, 0u);
    EXPECT_EQ(KX_Globals.Ambient[0], 10.0f);
    EXPECT_EQ(KX_Globals.Ambient[1], 20.0f);
    EXPECT_EQ(KX_Globals.Ambient[2], 30.0f);
  }
}

// The font state lives in the engine's globals record: what start-up leaves
// and what the setters write.
TEST_F(FontTexture, TheSettersWriteTheGlobals) {
  KX_GlobalsRecord& g = KX_Globals;
  EXPECT_EQ(g.CurrentFont, nullptr);
  EXPECT_EQ(g.FontScale, 1.0f);
  EXPECT_EQ(g.FontDepth, 1.0f);
  EXPECT_EQ(g.FontSpacing, 0);
  // The AND is 255 only if all three channels have their low eight bits set.
  EXPECT_EQ(g.FontColor[0] & g.FontColor[1] & g.FontColor[2], 255);
  ASSERT_NE(LoadTestFont(), nullptr);
  KX_SetFontScale(2.5f);
  KX_SetFontDepth(7.0f);
  KX_SetFontSpacing(3);
  KX_SetFontColor(10, 20, 30);
  EXPECT_EQ(g.CurrentFont, font_);
  EXPECT_EQ(g.FontScale, 2.5f);
  EXPECT_EQ(g.FontDepth, 7.0f);
  EXPECT_EQ(g.FontSpacing, 3);
  EXPECT_EQ(g.FontColor[0], 10);
  EXPECT_EQ(g.FontColor[1], 20);
  EXPECT_EQ(g.FontColor[2], 30);
  // The drawing reads them there.
  EXPECT_EQ(KX_GetLetterWidth('A'), 16 + 3 - 1);
  // Written past the setter on purpose: the width must follow at once, 16 + 5 - 1 = 20.
  g.FontSpacing = 5;
  EXPECT_EQ(KX_GetLetterWidth('A'), 16 + 5 - 1);
}

TEST_F(FontTexture, BrokenFilesAreRefusedOrCut) {
  struct Case {
    const char* what;
    std::vector<uint8_t> dat;
    bool loads;
    uint32_t last;
  };
  std::vector<uint8_t> truncated = FontDat("Cut", 1, 32, 126, {{'A', 0, 0, 0, 16 * kTexel, 16 * kTexel}});
  // 700 bytes keep the header and the records of codes 0 to 27 (140 + 28 x 20), so the record of
  // 'A' at 1440 is lost although the code range still includes it.
  truncated.resize(700);
  const std::vector<Case> cases = {
      {"empty (the file layer reads it as absent)", {}, false, 0},
      {"truncated", truncated, true, 126},
      {"too many pages", FontDat("Many", 257, 32, 126, {}), false, 0},
      {"last code past the table", FontDat("Last", 1, 32, 4000, {}), true, 255},
  };
  for (const Case& c : cases) {
    WriteLibrary("broken.lib", &c.dat);
    KX_Font* f = KX_LoadFont("broken.lib");
    EXPECT_EQ(f != nullptr, c.loads) << c.what;
    EXPECT_EQ(KXLIB_Settings.LibraryOpen, 0) << c.what;
    if (!f) continue;
    EXPECT_EQ(f->Last, c.last) << c.what;
    KX_SetFont(f);
    KX_NewFrame();
    // Prints a listed code, the last code 126 of the truncated font, and 255, which is outside
    // that font but the last code of the one cut to 255.
    KX_FontPrint(0, 0, "A~\xFF");
    KX_RenderFrame();
    KX_SetFont(nullptr);
    KX_FreeFont(f);
  }
  WriteLibrary("nofont.lib", nullptr);
  EXPECT_EQ(KX_LoadFont("nofont.lib"), nullptr);
  EXPECT_EQ(KXLIB_Settings.LibraryOpen, 0);
}

TEST_F(FontTexture, LongNamesAndMissingPages) {
  const std::string name(128, 'n');  // no NUL in the field
  // The font claims two pages and puts 'A' on the second, but the library holds only the first.
  const auto dat = FontDat(name.c_str(), 2, 32, 126, {{'A', 1, 0, 0, 16 * kTexel, 16 * kTexel}});
  WriteLibrary("long.lib", &dat);
  font_ = KX_LoadFont("long.lib");
  ASSERT_NE(font_, nullptr);
  EXPECT_EQ(std::strlen(font_->Name), 127u);
  const KX_FontPage& loaded = font_->Pages[0];
  EXPECT_EQ(KX_FindTexture((std::string(127, 'n') + "tp0.tga").c_str()), loaded.Texture);
  // The texture is found under the full 127-character name plus suffix, while the material's name
  // is cut to fit its field.
  EXPECT_EQ(std::strlen(KX_Globals.MaterialTable[loaded.Material].Name), size_t(KX_MATERIAL_NAME_SIZE - 1));
  const KX_FontPage& missing = font_->Pages[1];  // no fontp1.tga
  EXPECT_EQ(missing.Texture, -1);
  EXPECT_EQ(missing.Overlay, nullptr);
  KX_SetFont(font_);
  Clear();
  KX_NewFrame();
  // The glyph still advances by 16 + 0 - 1 = 15 without its page, and the pixel at (5, 5), which
  // it would have covered, stays black.
  EXPECT_EQ(KX_FontPrintChar(0, 0, 5, 'A'), 15);
  KX_RenderFrame();
  EXPECT_EQ(Pixel(5, 5) & 0xFFFFFF, 0u);
}

}  // namespace
