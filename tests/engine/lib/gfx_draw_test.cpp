// The 2D toolkit on 16- and 32-bit back buffers: device fills, lines, picture
// puts, region reads, texture quads and screenshots, read back as pixels.
#include <cstdio>
#include <fstream>
#include <iterator>

#include "KX_Camera.h"
#include "KX_Memory.h"
#include "KX_RenderState.h"
#include "KX_Texture.h"
#include "gfx_fixture.h"

namespace {

using GfxDraw = GfxTest;

TEST(GfxDrawColour, WordsAndDeviceColours) {
  // A colour word holds red, green, blue and then 0xFF in its lowest byte, so shifting right by 8
  // leaves the 0x00RRGGBB form that Pixel and Rows compare against.
  EXPECT_EQ(KXGFX_MakeColor(255, 128, 0), 0xFF8000FFu);
  EXPECT_EQ(KXGFX_MakeColor(255, 128, 0) >> 8, 0x00FF8000u);
}

TEST_P(GfxDraw, BarTakesCornersInAnyOrderCutToTheClip) {
  KXGFX_SetColor(KXGFX_MakeColor(255, 0, 0));
  // Both corners belong to the bar: 5 to 10 is six pixels each way, and the window starting at 4
  // leaves a one-pixel margin on all sides to catch overdraw.
  KXGFX_Bar(10, 10, 5, 5);
  EXPECT_EQ(Rows(4, 4, 8, 8, kRed), (std::vector<std::string>{"........", ".######.", ".######.", ".######.",
                                                               ".######.", ".######.", ".######.", "........"}));
  KXGFX_Clip(20, 20, 30, 30);
  KXGFX_SetColor(KXGFX_MakeColor(0, 255, 0));
  KXGFX_Bar(40, 40, 50, 50);  // wholly outside
  // Cut to the inclusive clip, this bar covers x 25 to 30 and y 20 to 25. The checks take pixels
  // just inside and just outside that area.
  KXGFX_Bar(25, 15, 35, 25);
  EXPECT_EQ(Pixel(45, 45), kBlack);
  EXPECT_EQ(Pixel(25, 20), kGreen);
  EXPECT_EQ(Pixel(30, 25), kGreen);
  EXPECT_EQ(Pixel(25, 19), kBlack);
  EXPECT_EQ(Pixel(31, 25), kBlack);
}

TEST_P(GfxDraw, RectangleIsFourBars) {
  KXGFX_SetColor(KXGFX_MakeColor(0, 0, 255));
  KXGFX_Rectangle(2, 2, 6, 5);
  EXPECT_EQ(Rows(1, 1, 7, 6, kBlue),
            (std::vector<std::string>{".......", ".#####.", ".#...#.", ".#...#.", ".#####.", "......."}));
}

TEST_P(GfxDraw, LinesStepAsTheErrorReachesTheMajorExtent) {
  KXGFX_SetColor(KXGFX_MakeColor(255, 255, 255));
  // The major extent is 4 and y adds 1 to the error per step, so the error reaches 4 only after
  // the fourth pixel and just the last one drops to row 1.
  KXGFX_Line(0, 0, 4, 1);
  EXPECT_EQ(Rows(0, 0, 6, 2, kWhite), (std::vector<std::string>{"####..", "....#."}));
  KXGFX_Line(10, 10, 10, 10);
  EXPECT_EQ(Rows(9, 9, 3, 3, kWhite), (std::vector<std::string>{"...", ".#.", "..."}));
  // Here y is the major axis with extent 4 and x adds 1 per step, so x stays 20 for rows 4 to 1
  // and becomes 19 on row 0.
  KXGFX_Line(20, 4, 19, 0);  // y-major, backwards
  EXPECT_EQ(Rows(19, 0, 2, 5, kWhite), (std::vector<std::string>{"#.", ".#", ".#", ".#", ".#"}));
  KXGFX_Clip(0, 0, 40, 40);
  // The clip's right edge, 40, is still drawn, so columns 38, 39 and 40 are lit in a window that
  // starts at 37.
  KXGFX_Line(38, 30, 45, 30);
  EXPECT_EQ(Rows(37, 30, 6, 1, kWhite), (std::vector<std::string>{".###.."}));
}

TEST_P(GfxDraw, PalettePutsClipAndSkipTransparentEntries) {
  KX_Surface* picture = KX_AllocateSurface(4, 2, D3DFMT_P8);
  ASSERT_NE(picture, nullptr);
  int32_t pitch = 0;
  auto* bits = static_cast<uint8_t*>(KX_LockSurface(picture, &pitch));
  const uint8_t indices[2][4] = {{1, 0, 2, 1}, {2, 2, 0, 1}};
  // Rows are copied one at a time because the surface's pitch can be larger than its 4 bytes of
  // pixels.
  for (int r = 0; r < 2; ++r) std::memcpy(bits + r * pitch, indices[r], 4);
  KX_UnlockSurface(picture);
  uint8_t palette[768] = {};
  // Palette channels run from 0 to 63, three bytes per entry in the order red, green, blue, so
  // entry 1 starts at byte 3.
  palette[3] = 63;      // 1: red
  palette[6 + 1] = 63;  // 2: green
  Fill(kBlue);
  KXGFX_Clip(0, 0, 62, 63);
  // The puts are made between KX_BeginScreen and KX_EndScreen, and pixels are read back only after
  // the screen is ended.
  ASSERT_NE(KX_BeginScreen(), nullptr);
  // A last argument of 1 leaves index 0 undrawn; with 0 it is written like any other entry.
  KXGFX_PutSurface8bit(10, 10, picture, palette, 1);
  // The picture would span columns 60 to 63, but the clip ends at 62, so its last column is
  // dropped.
  KXGFX_PutSurface8bit(60, 20, picture, palette, 0);  // cut at the right edge
  KXGFX_PutSurface8bit(20, -1, picture, palette, 0);  // first row above the clip
  KX_EndScreen();
  // 63 x 4 = 252: the top bits of the channel.
  EXPECT_EQ(Pixel(10, 10) & 0xF80000, 0xF80000u);
  EXPECT_EQ(Pixel(11, 10), kBlue) << "index 0 is transparent";
  EXPECT_EQ(Pixel(11, 11) & 0x00F800, 0x00F800u);
  EXPECT_EQ(Pixel(12, 11), kBlue);
  EXPECT_EQ(Pixel(14, 10), kBlue);
  EXPECT_EQ(Pixel(61, 20), kBlack) << "opaque puts write index 0 too";
  EXPECT_EQ(Pixel(63, 20), kBlue) << "right of the clip";
  EXPECT_EQ(Pixel(20, 0) & 0x00F800, 0x00F800u) << "the second row lands on row 0";
  KX_FreeSurface(picture);
}

TEST_P(GfxDraw, TrueColourPutsWriteBlueGreenRedAndSkipBlack) {
  // Each source pixel takes four bytes in the order red, green, blue and one more. The second
  // pixel is black with a 9 in its fourth byte, which shows that this byte does not stop it from
  // being skipped.
  const uint8_t pixels[2 * 4] = {255, 0, 0, 7, 0, 0, 0, 9};
  Fill(kBlue);
  ASSERT_NE(KX_BeginScreen(), nullptr);
  KXGFX_PutSurface24bit(5, 5, pixels, 2, 1, 1);
  KXGFX_PutSurface24bit(5, 6, pixels, 2, 1, 0);
  KXGFX_PutSurface24bit(-1, 7, pixels, 2, 1, 0);
  KX_EndScreen();
  EXPECT_EQ(Pixel(5, 5), kRed);
  EXPECT_EQ(Pixel(6, 5), kBlue);
  EXPECT_EQ(Pixel(6, 6), kBlack);
  EXPECT_EQ(Pixel(0, 7), kBlack) << "the picture's second pixel lands on column 0";
}

TEST_P(GfxDraw, ReadRegionCopiesPixelsOfTheDestinationsDepth) {
  // The fixture clips to 64 x 64, so the clip is widened to the whole back buffer before drawing
  // at its right edge.
  KXGFX_Clip(0, 0, kWidth - 1, kHeight - 1);
  KXGFX_SetColor(KXGFX_MakeColor(255, 0, 0));
  KXGFX_Bar(kWidth - 3, 0, kWidth - 1, 3);
  const int bytes = GetParam() / 8;
  D3DSURFACE_DESC desc{};
  KX_Globals.BackBuffer->GetDesc(&desc);
  // A surface wider than what is left of the row: only the row's end is copied.
  KX_Surface* copy = KX_AllocateSurface(8, 2, desc.Format);
  ASSERT_NE(copy, nullptr);
  // The region starts at column 636 and asks for eight columns where four are left. Copied column
  // 0 is black, 1 to 3 are the red bar from 637 to 639, and 4 onwards must stay zero rather than
  // take pixels of the next row.
  KXGFX_ReadRegion(kWidth - 4, 1, kWidth + 3, 2, copy);
  int32_t pitch = 0;
  auto* bits = static_cast<uint8_t*>(KX_LockSurface(copy, &pitch));
  auto at = [&](int x, int y) {
    uint32_t v = 0;
    std::memcpy(&v, bits + y * pitch + x * bytes, bytes);
    // At 32 bits the top byte of a pixel carries no colour, so it is masked off before comparing.
    return v & (bytes == 4 ? 0xFFFFFFu : 0xFFFFu);
  };
  const uint32_t red = KXGFX_PackColour(KXGFX_MakeColor(255, 0, 0));
  EXPECT_EQ(at(0, 0), 0u);
  for (int x = 1; x < 4; ++x) EXPECT_EQ(at(x, 1), red) << x;
  EXPECT_EQ(at(4, 0), 0u) << "nothing from past the row's end";
  KX_UnlockSurface(copy);
  KX_FreeSurface(copy);
}

TEST_P(GfxDraw, SurfacesGrabbedAndPutBack) {
  KXGFX_SetColor(KXGFX_MakeColor(0, 255, 0));
  KXGFX_Bar(2, 2, 3, 3);
  // The corners are inclusive, so 2 to 5 makes a surface four pixels wide whose top-left 2 x 2
  // pixels are green; put at (40, 40), they land on 40 and 41.
  KX_Surface* grab = KXGFX_NewSurface(2, 2, 5, 5);
  ASSERT_NE(grab, nullptr);
  EXPECT_EQ(KX_GetSurfaceWidth(grab), 4);
  KXGFX_PutSurface(40, 40, 0, 0, grab);
  EXPECT_EQ(Rows(39, 39, 4, 4, kGreen), (std::vector<std::string>{"....", ".##.", ".##.", "...."}));
  KX_FreeSurface(grab);
}

TEST_P(GfxDraw, TextureQuadCutAtTheClipKeepsItsTexelsInPlace) {
  // Four texels across: black, black, green, white; stretched over 32 pixels.
  const uint8_t texels[16] = {0, 0, 0, 255, 0, 0, 0, 255, 0, 255, 0, 255, 255, 255, 255, 255};
  auto* pixels = static_cast<uint8_t*>(KX_malloc(sizeof texels));
  std::memcpy(pixels, texels, sizeof texels);
  KX_AllocTextures(4);
  KX_SetTextureFormat(4);
  const int32_t texture = KX_AddTexture32("quad", pixels, 4, 1);
  ASSERT_GE(texture, 0);
  KX_Camera* camera = KX_AllocCamera();
  KX_InitializeCamera(camera);
  camera->Far = 100.0f;
  KX_Globals.ActiveCamera = camera;
  KX_SetConstantZ(10.0f);
  KX_Settings.TexCoordMin = 0.0f, KX_Settings.TexCoordMax = 1.0f;
  KX_TexFilterMode(0, 0);
  KXGFX_Clip(16, 0, 63, 63);
  // The quad spans columns 0 to 31, eight pixels per texel, so green belongs to 16 to 23 and white
  // to 24 to 31. With the clip starting at 16, the left texture coordinate has to move to 0.5; if
  // it stayed at 0, column 17 would show the black first texel.
  KXGFX_ResizeTexture(0, 10, 31, 12, texture, 0);
  EXPECT_EQ(Pixel(15, 11), kBlack) << "left of the clip";
  EXPECT_EQ(Pixel(17, 11), kGreen) << "the cut edge starts half way into the texture";
  EXPECT_EQ(Pixel(30, 11), kWhite);
  EXPECT_EQ(Pixel(31, 12), kWhite);
  EXPECT_EQ(Pixel(32, 11), kBlack);
  EXPECT_EQ(Pixel(20, 13), kBlack);
  EXPECT_EQ(Pixel(20, 9), kBlack);
  EXPECT_EQ(KX_Globals.LastMethodState, -1);
  // The global pointer is cleared before the camera is freed, so it never points at released
  // memory.
  KX_Globals.ActiveCamera = nullptr;
  KX_FreeCamera(camera);
  KX_DeleteAllTextures();
}

TEST_P(GfxDraw, ScreenshotTakesTheFirstFreeNumberAndWritesRowsTopFirst) {
  // Numbers 1 and 2 are taken by dummy files, so the dump has to go to shot3.tga.
  std::ofstream("shot1.tga") << "x";
  std::ofstream("shot2.tga") << "x";
  Fill(kWhite);
  KXGFX_SetColor(KXGFX_MakeColor(255, 0, 0));
  KXGFX_Bar(1, 0, 1, 0);
  // The picture's size comes from the viewport; shrinking it to 4 x 2 gives 24 bytes of pixels
  // behind the 18-byte header.
  KX_Globals.Viewport.Width = 4, KX_Globals.Viewport.Height = 2;
  KX_DumpScreenshot("shot");
  std::ifstream in("shot3.tga", std::ios::binary);
  ASSERT_TRUE(in.good());
  const std::vector<uint8_t> file{std::istreambuf_iterator<char>(in), {}};
  ASSERT_EQ(file.size(), 18u + 4 * 2 * 3);
  const std::vector<uint8_t> header(file.begin(), file.begin() + 18);
  // The header says uncompressed true colour (2), width 4, height 2 and 24 bits; 0x20 in the last
  // byte marks the rows as stored top first.
  EXPECT_EQ(header, (std::vector<uint8_t>{0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 2, 0, 24, 0x20}));
  // White: 248, 252, 248 from a 16-bit 0xFFFF; 255 each from 32 bits.
  const std::vector<uint8_t> white =
      GetParam() == 16 ? std::vector<uint8_t>{248, 252, 248} : std::vector<uint8_t>{255, 255, 255};
  EXPECT_EQ(std::vector<uint8_t>(file.begin() + 18, file.begin() + 21), white);
  // The red pixel is the second of row 0, at bytes 21 to 23, stored blue, green, red.
  EXPECT_EQ(file[21], 0);
  EXPECT_EQ(file[23], GetParam() == 16 ? 248 : 255) << "the red pixel's red byte";
  EXPECT_EQ(std::vector<uint8_t>(file.end() - 3, file.end()), white);
}

TEST_P(GfxDraw, DrawingBeforeAndAfterALockSurvives) {
  KXGFX_SetColor(KXGFX_MakeColor(255, 0, 0));
  // Bars and text alternate so that a bar still pending when the text locks the buffer, or a
  // lock's result overwritten by a later bar, would show as missing pixels. KX_printf is called
  // here without KX_BeginScreen around it.
  KXGFX_Bar(0, 0, 9, 9);
  KXGFX_SetTextForeground(KXGFX_MakeColor(255, 255, 255));
  KXGFX_SetTextTransparent(0);
  KX_printf(20, 20, "%s", "Hi");
  KXGFX_SetColor(KXGFX_MakeColor(0, 0, 255));
  KXGFX_Bar(40, 40, 49, 49);
  KX_printf(20, 30, "%s", "Hi");
  EXPECT_EQ(Pixel(5, 5), kRed);
  EXPECT_EQ(Pixel(45, 45), kBlue);
  EXPECT_EQ(Rows(20, 20, 8, 8, kWhite), Glyph('H'));
  EXPECT_EQ(Rows(20, 30, 8, 8, kWhite), Glyph('H'));
}

INSTANTIATE_TEST_SUITE_P(Depths, GfxDraw, ::testing::Values(16, 32), DepthName);

}  // namespace
