// Device textures made from palettised, colour-plus-alpha and 32-bit
// pictures: their formats, texels, mip levels, and what draws.
#include "KX_Memory.h"
#include "KX_Surface.h"
#include "KX_TextureFormats.h"
#include "KX_TextureFormatsInternal.h"
#include "texture_format_device.h"

namespace {

// 0 black, 1 red, 2 green, 3 blue, 4 white, 5 grey 32.
std::vector<uint8_t> Palette() {
  // There are 256 entries of three bytes, with components running from 0 to 63 rather than 255.
  // Entries past 5 stay black.
  std::vector<uint8_t> p(768, 0);
  const uint8_t e[][3] = {{0, 0, 0}, {63, 0, 0}, {0, 63, 0}, {0, 0, 63}, {63, 63, 63}, {32, 32, 32}};
  memcpy(p.data(), e, sizeof e);
  return p;
}

// Builds pictures, probes the formats and reads texels back. A test owns what it makes: pictures
// go back through KX_FreeSurface and textures through Release, both before the device is closed.
class TextureFormatTexture : public EngineDeviceTest {
 protected:
  // A P8 surface filled by f(x, y).
  template <typename F>
  KX_Surface* Picture(int w, int h, F f) {
    KX_Surface* s = KX_AllocateSurface(w, h, D3DFMT_P8);
    EXPECT_NE(s, nullptr);
    // A method that returns a value cannot use ASSERT, so a failed allocation is recorded above
    // and handed on as null.
    if (!s) return nullptr;
    int32_t pitch = 0;
    auto* bits = static_cast<uint8_t*>(KX_LockSurface(s, &pitch));
    // Rows are stepped by the pitch from the lock, which may be larger than the width.
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) bits[y * pitch + x] = (uint8_t)f(x, y);
    KX_UnlockSurface(s);
    return s;
  }
  void Prepare(const std::vector<D3DFORMAT>& formats) {
    Open(formats);
    // The probe must follow the opening, since creating a texture picks its format from the slots
    // filled here.
    KX_FindTextureFormats();
  }
  static D3DFORMAT FormatOf(IDirect3DTexture8* t) {
    D3DSURFACE_DESC d{};
    t->GetLevelDesc(0, &d);
    return d.Format;
  }
  static uint32_t Texel(IDirect3DTexture8* t, UINT level, int x, int y, int bytes) {
    D3DLOCKED_RECT lr{};
    EXPECT_EQ(t->LockRect(level, &lr, nullptr, D3DLOCK_READONLY), D3D_OK);
    const uint8_t* p = static_cast<const uint8_t*>(lr.pBits) + y * lr.Pitch + x * bytes;
    uint32_t v = 0;
    // Bytes are joined lowest first, as the formats lie in memory: 00 F8 gives 0xF800, pure red in
    // 5-6-5.
    for (int i = 0; i < bytes; ++i) v |= (uint32_t)p[i] << (8 * i);
    t->UnlockRect(level);
    return v;
  }
  const std::vector<uint8_t> palette = Palette();
};

TEST_F(TextureFormatTexture, KindZeroIsFiveSixFiveAndDraws) {
  Prepare(AllCandidateFormats());
  KX_Surface* s = Picture(4, 4, [](int x, int) { return x + 1; });
  IDirect3DTexture8* t = KX_CreateTextureFromSurface(s, palette.data(), 0);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(FormatOf(t), D3DFMT_R5G6B5);
  EXPECT_EQ(t->GetLevelCount(), 1u);
  EXPECT_EQ(Texel(t, 0, 0, 0, 2), 0xF800u);
  EXPECT_EQ(Texel(t, 0, 1, 2, 2), 0x07E0u);
  EXPECT_EQ(Texel(t, 0, 3, 3, 2), 0xFFFFu);
  // Drawn one texel per pixel: column 0 red, 1 green, 2 blue, 3 white.
  EXPECT_EQ(DrawAndRead(t, 4, 4, 0, 1), 0xFF0000u);
  EXPECT_EQ(DrawAndRead(t, 4, 4, 1, 1), 0x00FF00u);
  EXPECT_EQ(DrawAndRead(t, 4, 4, 2, 3), 0x0000FFu);
  EXPECT_EQ(DrawAndRead(t, 4, 4, 3, 0), 0xFFFFFFu);
  t->Release();
  KX_FreeSurface(s);
}

TEST_F(TextureFormatTexture, WithoutFiveSixFiveTheAlphaBitMarksOpaqueTexels) {
  Prepare({D3DFMT_A1R5G5B5, D3DFMT_A4R4G4B4});
  // A checkerboard: black, index 0, where x + y is even and red where it is odd.
  KX_Surface* s = Picture(2, 2, [](int x, int y) { return (x + y) % 2 ? 1 : 0; });
  IDirect3DTexture8* t = KX_CreateTextureFromSurface(s, palette.data(), 0);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(FormatOf(t), D3DFMT_A1R5G5B5);
  EXPECT_EQ(Texel(t, 0, 0, 0, 2), 0x0000u);
  // The alpha bit 0x8000 plus full red, 31 << 10 = 0x7C00. Black from index 0 has the bit clear,
  // so it reads as 0x0000 above.
  EXPECT_EQ(Texel(t, 0, 1, 0, 2), 0xFC00u);
  t->Release();
  KX_FreeSurface(s);
}

TEST_F(TextureFormatTexture, KindOneSpreadsAndDrawsFourFourFourFour) {
  Prepare(AllCandidateFormats());
  KX_Globals.TextureFormat = 1;
  // One green texel at (1, 1) among index 0, so its eight neighbours and the texels further off
  // can be told apart.
  KX_Surface* s = Picture(4, 4, [](int x, int y) { return x == 1 && y == 1 ? 2 : 0; });
  IDirect3DTexture8* t = KX_CreateTextureFromSurface(s, palette.data(), 0);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(FormatOf(t), D3DFMT_A4R4G4B4);
  EXPECT_EQ(Texel(t, 0, 1, 1, 2), 0xF0F0u);
  // Alpha stays 0 while green is 15. Filtering across the edge then mixes in green and not black.
  EXPECT_EQ(Texel(t, 0, 0, 0, 2), 0x00F0u) << "a transparent neighbour takes the green";
  EXPECT_EQ(Texel(t, 0, 3, 3, 2), 0x0000u) << "not a neighbour";
  EXPECT_EQ(DrawAndRead(t, 4, 4, 1, 1), 0x00FF00u);
  t->Release();
  KX_FreeSurface(s);
}

TEST_F(TextureFormatTexture, MipLevelsAreBoxAverages) {
  Prepare(AllCandidateFormats());
  KX_Settings.MipMapLevels = -1;
  // 16 x 16: left half red, right half blue, top-left 2 x 2 block half white.
  auto pal = palette;
  pal[6 * 3] = 31;  // entry 6: dark red, nearest to half red
  // Grey 47 widens to 47 * 255 / 63 = 190, which packs as 23, 47, 23, or 0xBDF7. It has to beat
  // grey 32 as well, whose distance from the average (63, 31, 31) is 31^2 + 1 + 1 = 963 against
  // 768.
  pal[7 * 3] = pal[7 * 3 + 1] = pal[7 * 3 + 2] = 47;
  // White falls on (1, 0) and (0, 1), red on (0, 0) and (1, 1). Those four texels make up texel
  // (0, 0) of level 1, while the other blocks have one colour.
  KX_Surface* s = Picture(16, 16, [](int x, int y) { return x < 8 ? ((x + y) % 2 && x < 2 && y < 2 ? 4 : 1) : 3; });
  IDirect3DTexture8* t = KX_CreateTextureFromSurface(s, pal.data(), 0);
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(t->GetLevelCount(), 2u);
  D3DSURFACE_DESC d{};
  t->GetLevelDesc(1, &d);
  EXPECT_EQ(d.Width, 8u);
  // This texel covers (6, 6) to (7, 7), all red, and the next covers (10, 0) to (11, 1), all blue,
  // so averaging must not change them.
  EXPECT_EQ(Texel(t, 1, 3, 3, 2), 0xF800u);
  EXPECT_EQ(Texel(t, 1, 5, 0, 2), 0x001Fu);
  // (63 + 63 + 63 + 63, 0 + 63 + 63 + 0, ...) / 4 = (63, 31, 31): nearest is
  // grey 47 at distance 16^2 + 16^2 + 16^2 against red's 31^2 * 2.
  EXPECT_EQ(Texel(t, 1, 0, 0, 2), (uint32_t)(((47 * 255 / 63) >> 3) << 11 | ((47 * 255 / 63) >> 2) << 5 | ((47 * 255 / 63) >> 3)));
  t->Release();
  KX_FreeSurface(s);
}

TEST_F(TextureFormatTexture, BumpKindsNeedTheirFormat) {
  Prepare({D3DFMT_R5G6B5, D3DFMT_V8U8});
  // Kind 14 needs X8L8V8U8. The V8U8 on offer does not serve it, so the texture falls back to
  // 5-6-5 and the kind in force becomes 0.
  KX_Globals.TextureFormat = 14;
  KX_Surface* s = Picture(4, 4, [](int x, int) { return x; });
  IDirect3DTexture8* t = KX_CreateTextureFromSurface(s, palette.data(), 0);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(FormatOf(t), D3DFMT_R5G6B5);
  EXPECT_EQ(KX_Globals.TextureFormat, 0) << "later textures are 5-6-5 too";
  t->Release();
  KX_FreeSurface(s);
  Close();

  Prepare({D3DFMT_R5G6B5, D3DFMT_X8L8V8U8});
  // Set again because the fallback above changed it to 0.
  KX_Globals.TextureFormat = 14;
  // Heights are the red components: 0, 63, 0, 0 across each row.
  t = KX_CreateTextureFromSurface(s = Picture(4, 4, [](int x, int) { return x == 1 ? 1 : 0; }), palette.data(), 0);
  ASSERT_NE(t, nullptr);
  // The low byte is U, then V, then luminance. A U of 63 is 0x3F and -63 is 0x100 - 0x3F = 0xC1. V
  // is 0 because the rows are alike, and the masks below drop the unused top byte.
  EXPECT_EQ(FormatOf(t), D3DFMT_X8L8V8U8);
  EXPECT_EQ(KX_Globals.TextureFormat, 14);
  EXPECT_EQ(BumpMipMode, 0);
  // Texel (2, 1): l 63, r 0, h 0 below both: du = 63 - 0.
  EXPECT_EQ(Texel(t, 0, 2, 1, 4) & 0xFFFFFF, 0x80003Fu);
  // Texel (0, 1): l is itself (0), r 63: du = -63.
  EXPECT_EQ(Texel(t, 0, 0, 1, 4) & 0xFFFFFF, 0x8000C1u);
  t->Release();
  KX_FreeSurface(s);
}

TEST_F(TextureFormatTexture, ColourWithAlphaPictures) {
  Prepare(AllCandidateFormats());
  KX_Surface* c = Picture(2, 2, [](int x, int) { return x ? 1 : 0; });
  // The alpha picture's bytes are taken as alpha directly, not through the palette: 0x40 gives 4
  // and 0xFF gives 15, though both are black entries there.
  KX_Surface* a = Picture(2, 2, [](int, int y) { return y ? 0xFF : 0x40; });
  IDirect3DTexture8* t = KX_CreateTextureWithAlpha(c, a, palette.data(), 0);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(FormatOf(t), D3DFMT_A4R4G4B4);
  EXPECT_EQ(Texel(t, 0, 0, 0, 2), 0x4000u);
  EXPECT_EQ(Texel(t, 0, 1, 1, 2), 0xFF00u);
  EXPECT_EQ(KX_Globals.TextureFormat, 0) << "the kind in force is kept";
  t->Release();
  KX_FreeSurface(c);
  KX_FreeSurface(a);
}

TEST_F(TextureFormatTexture, ThirtyTwoBitPictures) {
  Prepare(AllCandidateFormats());
  std::vector<uint8_t> px(4 * 4 * 4);
  for (int i = 0; i < 16; ++i) {
    // Source bytes run red, green, blue, alpha. Texel (1, 2) is number 2 * 4 + 1 = 9, so its red
    // is 9 * 16 = 0x90.
    px[i * 4] = (uint8_t)(i * 16);
    px[i * 4 + 1] = 0x80;
    px[i * 4 + 2] = 0x11;
    px[i * 4 + 3] = 0xFF;
  }
  KX_Globals.TextureFormat = 16;
  IDirect3DTexture8* t = KX_CreateTexture32(px.data(), 4, 4);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(FormatOf(t), D3DFMT_A8R8G8B8);
  EXPECT_EQ(Texel(t, 0, 1, 2, 4), 0xFF908011u);
  EXPECT_EQ(DrawAndRead(t, 4, 4, 1, 2), 0x908011u);
  t->Release();
  Close();

  // Without 8-8-8-8 kind 16 makes a 5-6-5 texture.
  Prepare({D3DFMT_R5G6B5});
  t = KX_CreateTexture32(px.data(), 4, 4);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(FormatOf(t), D3DFMT_R5G6B5);
  // The components lose their low bits: 0x90 becomes 18, 0x80 becomes 32 and 0x11 becomes 2, which
  // packs to 0x9402.
  EXPECT_EQ(Texel(t, 0, 1, 2, 2), (0x90u >> 3) << 11 | (0x80u >> 2) << 5 | (0x11u >> 3));
  t->Release();
}

TEST_F(TextureFormatTexture, NormalMapOfAFlatPicture) {
  Prepare(AllCandidateFormats());
  KX_InitializeMath();
  KX_Settings.MipMapLevels = -1;
  std::vector<uint8_t> px(16 * 16 * 4, 90);
  KX_Globals.TextureFormat = KX_KIND_NORMALMAP;
  IDirect3DTexture8* t = KX_CreateTexture32(px.data(), 16, 16);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(FormatOf(t), D3DFMT_A8R8G8B8);
  ASSERT_EQ(t->GetLevelCount(), 2u);
  // Equal heights have no slope, so x and y sit at the midpoint 0x80 and z is full at 0xFF. Alpha
  // is 0.
  EXPECT_EQ(Texel(t, 0, 5, 7, 4), 0x008080FFu);
  EXPECT_EQ(Texel(t, 1, 7, 7, 4), 0x008080FFu);
  EXPECT_EQ(DrawAndRead(t, 16, 16, 9, 3), 0x8080FFu);
  t->Release();
}

TEST_F(TextureFormatTexture, MissingBumpPicturesAreFatal) {
  Prepare(AllCandidateFormats());
  // The handler below is a plain function pointer and cannot capture, so it can only reach static
  // variables.
  static std::string message, title;
  // Replaces the fixture's handler, which would count the expected error as a failure. SetUp
  // registers that one again for the next test.
  KX_RegisterErrorHandler([](const char* m, const char* t) -> int32_t {
    message = m;
    title = t;
    return 0;
  });
  KX_Globals.TextureFormat = 15;
  EXPECT_EQ(KX_CreateTextureFromSurface(nullptr, palette.data(), 0), nullptr);
  EXPECT_EQ(message, "Bump map image not loaded");
  EXPECT_EQ(title, "InitBump");
  // Emptied so that the first message cannot pass for the second.
  message.clear();
  KX_Globals.TextureFormat = KX_KIND_NORMALMAP;
  EXPECT_EQ(KX_CreateTexture32(nullptr, 4, 4), nullptr);
  EXPECT_EQ(message, "Bump map image not loaded");
}

TEST_F(TextureFormatTexture, ConvertersFillTheTableRecord) {
  Prepare(AllCandidateFormats());
  KX_Texture records[2] = {};
  // The table points at a local array, so the pointer must be cleared before this test returns.
  KX_Globals.Textures = records;
  KX_Globals.NumTextures = 2;
  KX_Surface* s = Picture(2, 2, [](int, int) { return 3; });
  KX_ConvertTexture(s, const_cast<uint8_t*>(palette.data()), 1);
  ASSERT_NE(records[1].DeviceTexture, nullptr);
  EXPECT_EQ(records[0].DeviceTexture, nullptr);
  std::vector<uint8_t> px(2 * 2 * 4, 0xFF);
  KX_ConvertTexture32(px.data(), 2, 2, 0);
  ASSERT_NE(records[0].DeviceTexture, nullptr);
  // An index outside the table stores nothing and keeps nothing alive.
  KX_ConvertTextureWithAlpha(s, s, const_cast<uint8_t*>(palette.data()), 2);
  KX_ConvertTexture32(px.data(), 2, 2, -1);
  // Each record holds a reference of its own. The loop uses both pointers unchecked and relies on
  // the two ASSERT lines above.
  for (KX_Texture& r : records) r.DeviceTexture->Release();
  KX_Globals.Textures = nullptr;
  KX_Globals.NumTextures = 0;
  KX_FreeSurface(s);
}

}  // namespace
