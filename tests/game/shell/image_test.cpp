// Interface pictures: sizes and texture extents, the quad, drawing and its
// states, copies, blank pictures and bad files.
#include <d3dx8.h>

#include <fstream>

#include "Image.h"
#include "ui_fixture.h"

namespace {

using ImageTest = UiTest;

// Checks pictures from loading to pixels: the size and texture extents they get, the four-vertex
// quad built from them, what drawing leaves on the target and in the device states, and copying
// between textures. Source files are written by the test that needs them, so the expected colours
// follow from known texels. Most checks use the device the fixture opened. Where device limits
// matter, a test closes it, sets a capability profile and opens it again. Creation reports failure
// as a null pointer, and the tests release the pictures they get.
constexpr uint32_t kRed = 0xFFFF0000, kBlue = 0xFF0000FF;

uint32_t HalfRedHalfBlue(int x, int) { return x < 32 ? kRed : kBlue; }

TEST_F(ImageTest, DrawsTexelsWherePointSamplingPutsThem) {
  WriteTga("split.tga", 64, 64, HalfRedHalfBlue);
  Image* image = Image::CreateFromFile(dev, "split.tga", 10, 20, 0.5f, 0, 0);
  ASSERT_NE(image, nullptr);
  Clear(0x000000);
  ASSERT_EQ(image->Draw(), D3D_OK);
  // The quad spans x0 .. x0 + width - 1; pixel x samples u = (x - x0) / (width - 1).
  // The first column samples u = 0 exactly, a texel boundary the rasteriser
  // may round either way (wrapping to the last texel); it is left out.
  const kxtest::Picture picture(dev);
  for (int x = 5; x < 80; ++x) {
    if (x == 10) continue;
    D3DCOLOR want = 0;
    // The 64 texels are spread over 63 pixels, so the colour changes one pixel later than the
    // middle: x 41 gives 31 / 63 * 64 = 31.5, still red, and x 42 gives 32.5, blue. The right edge
    // at 73 is itself not filled, so 72 is the last column drawn.
    if (x >= 10 && x <= 72) want = int((x - 10) / 63.0 * 64) < 32 ? 0xFF0000 : 0x0000FF;
    EXPECT_TRUE(RgbNear(picture.At(x, 40) & 0xFFFFFF, want)) << "x " << x;
  }
  // The same rule holds vertically: a height of 64 from y 20 puts the lower edge at 83, so rows 20
  // to 82 are filled and rows 19 and 83 stay black.
  EXPECT_EQ(Pixel(30, 19), 0u);
  EXPECT_EQ(Pixel(30, 20), 0xFF0000u);
  EXPECT_EQ(Pixel(30, 82), 0xFF0000u);
  EXPECT_EQ(Pixel(30, 83), 0u);
  image->Release();
}

TEST_F(ImageTest, BlendsByAlphaIgnoresDepthAndRestoresStates) {
  WriteSolidTga("red.tga", 16, 16, kRed);
  Image* image = Image::CreateFromFile(dev, "red.tga", 0, 0, 0.99f, 0, 0);
  ASSERT_NE(image, nullptr);
  image->SetAlpha(128);
  Clear(0x404040, 0.0f);  // everything already nearer than the picture
  ASSERT_EQ(image->Draw(), D3D_OK);
  const double a = 128 / 255.0;
  // Source-alpha blending over the grey background: 255 * 0.502 + 64 * 0.498 rounds to 160 for
  // red, and 64 * 0.498 rounds to 32 for green and blue.
  const int r = int(255 * a + 0x40 * (1 - a) + 0.5), g = int(0x40 * (1 - a) + 0.5);
  EXPECT_TRUE(RgbNear(Pixel(5, 5), D3DCOLOR(r << 16 | g << 8 | g)));

  DWORD v = 0;
  dev->GetRenderState(D3DRS_ALPHABLENDENABLE, &v);
  EXPECT_EQ(v, DWORD(FALSE));
  dev->GetRenderState(D3DRS_ZFUNC, &v);
  EXPECT_EQ(v, DWORD(D3DCMP_LESSEQUAL));
  // Starts as a non-null dummy so that the null seen afterwards must have been written by
  // GetTexture. It is never dereferenced.
  IDirect3DBaseTexture8* stage0 = reinterpret_cast<IDirect3DBaseTexture8*>(1);
  dev->GetTexture(0, &stage0);
  EXPECT_EQ(stage0, nullptr);

  // A hidden picture draws nothing and reports 0.
  Clear(0x404040);
  image->SetShown(false);
  EXPECT_EQ(image->Draw(), 0);
  EXPECT_EQ(Pixel(5, 5), 0x404040u);
  image->Release();
}

TEST_F(ImageTest, SizesAndTextureExtents) {
  // An asked size of 0 takes the texture's size on that axis alone. The extents are the picture's
  // size over the texture's, at most 1: 800 / 1024 = 0.78125, while 128 on a 64 texture stays at 1
  // and stretches.
  struct Case {
    const char* what;
    int fileW, fileH;
    bool pow2;
    float askW, askH;
    float width, height, texW, texH, u, v;
  } cases[] = {
      {"own size", 64, 64, false, 0, 0, 64, 64, 64, 64, 1, 1},
      {"padded 3 x 5 at its real size", 3, 5, true, 3, 5, 3, 5, 4, 8, 0.75f, 0.625f},
      {"padded 3 x 5 at size 0 takes the texture's", 3, 5, true, 0, 0, 4, 8, 4, 8, 1, 1},
      {"800 x 600 on 1024 x 1024", 800, 600, true, 800, 600, 800, 600, 1024, 1024, 0.78125f, 0.5859375f},
      {"larger than the texture stretches", 64, 64, false, 128, 32, 128, 32, 64, 64, 1, 0.5f},
      {"width 0 alone takes the texture's width", 64, 64, false, 0, 16, 64, 16, 64, 64, 1, 0.25f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The device is closed before the profile changes and opened after it, so each case loads its
    // picture on a device with its own power-of-two setting.
    Close();
    auto caps = kxp::d3dtest::DefaultCapsProfile();
    caps.pow2Only = c.pow2;
    kxp::d3dtest::SetCapsProfile(caps);
    Open(800, 600);
    WriteSolidTga("pic.tga", c.fileW, c.fileH, kRed);
    Image* image = Image::CreateFromFile(dev, "pic.tga", 0, 0, 0, c.askW, c.askH);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetWidth(), c.width);
    EXPECT_EQ(image->GetHeight(), c.height);
    EXPECT_EQ(image->GetTextureWidth(), c.texW);
    EXPECT_EQ(image->GetTextureHeight(), c.texH);
    EXPECT_FLOAT_EQ(image->GetUExtent(), c.u);
    EXPECT_FLOAT_EQ(image->GetVExtent(), c.v);
    EXPECT_FLOAT_EQ(image->GetQuad()[3].u, c.u);
    EXPECT_FLOAT_EQ(image->GetQuad()[3].v, c.v);
    image->Release();
  }
}

TEST_F(ImageTest, QuadFollowsPositionScaleAndAlpha) {
  WriteSolidTga("pic.tga", 64, 32, kRed);
  Image* image = Image::CreateFromFile(dev, "pic.tga", 10, 20, 0.25f, 40, 16);
  ASSERT_NE(image, nullptr);
  image->SetAlpha(100);
  // The pointer is fetched once and read again after SetScale and SetAlpha, so the test relies on
  // those calls updating the same four vertices in place.
  const Image::Vertex* q = image->GetQuad();
  // Corners run upper left, upper right, lower left, lower right. The far ones lie at position +
  // size - 1, so 10 + 40 - 1 = 49 and 20 + 16 - 1 = 35, with extents 40 / 64 = 0.625 and 16 / 32 =
  // 0.5.
  const float want[4][4] = {{10, 20, 0, 0}, {49, 20, 0.625f, 0}, {10, 35, 0, 0.5f}, {49, 35, 0.625f, 0.5f}};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(q[i].x, want[i][0]);
    EXPECT_EQ(q[i].y, want[i][1]);
    EXPECT_EQ(q[i].u, want[i][2]);
    EXPECT_EQ(q[i].v, want[i][3]);
    EXPECT_EQ(q[i].z, 0.25f);
    EXPECT_EQ(q[i].rhw, 0.25f);
    // Alpha 100 is 0x64 in the top byte; the colour below it stays white so the texture keeps its
    // own colours.
    EXPECT_EQ(q[i].diffuse, 0x64FFFFFFu);
  }

  // Scaling stretches from the base values; the extents stay; 0 keeps a factor.
  image->SetScale(2, 0.5f);
  EXPECT_EQ(q[0].x, 20);
  EXPECT_EQ(q[0].y, 10);
  // Position and size are both scaled before the 1 is taken off: 10 * 2 + 40 * 2 - 1 = 99 across
  // and 20 * 0.5 + 16 * 0.5 - 1 = 17 down.
  EXPECT_EQ(q[3].x, 20 + 80 - 1);
  EXPECT_EQ(q[3].y, 10 + 8 - 1);
  EXPECT_EQ(q[3].u, 0.625f);
  EXPECT_EQ(image->GetZ(), 0.25f);
  image->SetScale(0, 3);
  EXPECT_EQ(image->GetScaleX(), 2);
  EXPECT_EQ(image->GetScaleY(), 3);

  struct {
    int in, stored;
  } alphas[] = {{300, 255}, {-5, 0}, {0, 0}, {255, 255}, {77, 77}};
  for (auto& a : alphas) {
    image->SetAlpha(a.in);
    EXPECT_EQ(image->GetAlpha(), a.stored) << a.in;
    EXPECT_EQ(q[0].diffuse >> 24, DWORD(a.stored));
  }
  image->Release();
}

TEST_F(ImageTest, CopyToPlacesARectangleInTheTarget) {
  // Each texel holds its own column in red and row in blue, times 16, so a copied texel tells
  // where it came from.
  WriteTga("src.tga", 8, 8, [](int x, int y) { return 0xFF000000u | uint32_t(x * 16) << 16 | uint32_t(y * 16); });
  Image* src = Image::CreateFromFile(dev, "src.tga", 0, 0, 0, 0, 0);
  Image* dst = Image::CreateBlank(dev, D3DFMT_X8R8G8B8, 32, 32);
  ASSERT_NE(src, nullptr);
  ASSERT_NE(dst, nullptr);
  // Right and bottom are exclusive, so this is 4 x 3 texels: columns 2 to 5 and rows 1 to 3.
  // Placed at (10, 20) they end at (13, 22), which must hold source texel (5, 3).
  RECT part{2, 1, 6, 4};
  EXPECT_EQ(src->CopyTo(10, 20, &part, dst), D3D_OK);
  EXPECT_EQ(src->CopyTo(0, 0, nullptr, dst), D3D_OK);
  EXPECT_EQ(src->CopyTo(0, 0, nullptr, nullptr), E_FAIL);
  EXPECT_NE(src->CopyTo(30, 30, nullptr, dst), D3D_OK);  // would spill past the target

  D3DLOCKED_RECT lr;
  ASSERT_EQ(dst->GetTexture()->LockRect(0, &lr, nullptr, D3DLOCK_READONLY), D3D_OK);
  // Rows are stepped by Pitch in bytes, since a locked row may be longer than its texels. The mask
  // drops the top byte, which carries no meaning in X8R8G8B8.
  auto texel = [&](int x, int y) { return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch)[x] & 0xFFFFFF; };
  EXPECT_EQ(texel(10, 20), (2u * 16) << 16 | 1u * 16);
  EXPECT_EQ(texel(13, 22), (5u * 16) << 16 | 3u * 16);
  EXPECT_EQ(texel(14, 22), 0u);  // outside the copied rectangle: still black
  EXPECT_EQ(texel(7, 7), (7u * 16) << 16 | 7u * 16);
  dst->GetTexture()->UnlockRect(0);
  src->Release();
  dst->Release();
}

TEST_F(ImageTest, BlankPicturesAreOneLevelManagedOpaqueBlack) {
  Image* blank = Image::CreateBlank(dev, D3DFMT_A8R8G8B8, 20, 10);
  ASSERT_NE(blank, nullptr);
  IDirect3DTexture8* t = blank->GetTexture();
  EXPECT_EQ(t->GetLevelCount(), 1u);
  EXPECT_EQ(blank->GetSurfaceDesc().Pool, D3DPOOL_MANAGED);
  EXPECT_EQ(blank->GetWidth(), 20);
  D3DLOCKED_RECT lr;
  ASSERT_EQ(t->LockRect(0, &lr, nullptr, D3DLOCK_READONLY), D3D_OK);
  // Row 9 is the last of the 10, and its first and last texels are checked, so a fill that stopped
  // short of the end would show.
  const auto* row = reinterpret_cast<const uint32_t*>(static_cast<uint8_t*>(lr.pBits) + 9 * lr.Pitch);
  EXPECT_EQ(row[0], 0xFF000000u);
  EXPECT_EQ(row[19], 0xFF000000u);
  t->UnlockRect(0);
  blank->Release();
}

TEST_F(ImageTest, BadPicturesGiveNoImage) {
  WriteSolidTga("good.tga", 64, 64, kRed);
  WriteBytes("empty.png", {});
  std::vector<uint8_t> tga;
  {
    std::ifstream in("good.tga", std::ios::binary);
    tga.assign(std::istreambuf_iterator<char>(in), {});
  }
  // Keeps the 18-byte TGA header, which still promises 64 x 64, and only 82 bytes after it.
  WriteBytes("truncated.tga", std::vector<uint8_t>(tga.begin(), tga.begin() + 100));
  WriteBytes("text.png", {'h', 'e', 'l', 'l', 'o'});
  std::vector<uint8_t> zero(tga.begin(), tga.begin() + 18);
  // Bytes 12 to 15 of a TGA header hold width and height, so this header describes a picture of 0
  // x 0.
  zero[12] = zero[13] = zero[14] = zero[15] = 0;
  WriteBytes("zero.tga", zero);
  for (const char* file : {"missing.png", "empty.png", "truncated.tga", "text.png", "zero.tga", ""}) {
    EXPECT_EQ(Image::CreateFromFile(dev, file, 0, 0, 0, 0, 0), nullptr) << file;
  }
  EXPECT_EQ(Image::CreateFromFile(nullptr, "good.tga", 0, 0, 0, 0, 0), nullptr);

  // Larger than the largest texture, and no usable texture format at all.
  Close();
  auto caps = kxp::d3dtest::DefaultCapsProfile();
  caps.maxTextureWidth = caps.maxTextureHeight = 32;
  kxp::d3dtest::SetCapsProfile(caps);
  Open(800, 600);
  EXPECT_EQ(Image::CreateFromFile(dev, "good.tga", 0, 0, 0, 0, 0), nullptr);
  Close();
  // The size limit is raised again so that the empty format list is what makes the 32 x 32 blank
  // picture fail.
  caps.maxTextureWidth = caps.maxTextureHeight = 4096;
  caps.textureFormats.clear();
  kxp::d3dtest::SetCapsProfile(caps);
  Open(800, 600);
  EXPECT_EQ(Image::CreateBlank(dev, D3DFMT_X8R8G8B8, 32, 32), nullptr);
}

}  // namespace
