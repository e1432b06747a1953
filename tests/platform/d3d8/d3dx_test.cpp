// The extension library: maths, texture creation, filling and loading.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <kxp/d3d_test.h>

#include "byte_builder.h"
#include "d3d_fixture.h"
#include "d3dx8.h"

namespace {

std::string DataFile(const char* name) {
  const char* root = std::getenv("KX_TEST_DATA");
  return std::string(root ? root : "tests/data") + "/d3dx/" + name;
}

std::string WriteTemp(const char* name, const std::vector<uint8_t>& bytes) {
  std::string path = ::testing::TempDir() + name;
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), (std::streamsize)bytes.size());
  return path;
}

DWORD Texel(IDirect3DTexture8* t, UINT x, UINT y) {
  D3DLOCKED_RECT lr;
  if (FAILED(t->LockRect(0, &lr, nullptr, D3DLOCK_READONLY))) return 0xDEADBEEF;
  DWORD v = reinterpret_cast<const DWORD*>(static_cast<const uint8_t*>(lr.pBits) + y * lr.Pitch)[x];
  t->UnlockRect(0);
  return v;
}

using kxtest::Put16;
using kxtest::Put32;

// A 3x2 24-bit bitmap, stored bottom row first with rows padded to 4 bytes.
std::vector<uint8_t> Bmp24() {
  std::vector<uint8_t> b = {'B', 'M'};
  Put32(b, 54 + 2 * 12);
  Put32(b, 0);
  Put32(b, 54);
  Put32(b, 40);
  Put32(b, 3);
  Put32(b, 2);
  Put16(b, 1);
  Put16(b, 24);
  for (int i = 0; i < 6; ++i) Put32(b, 0);
  // bottom row: blue, blue, blue; top row: red, green, white
  for (int i = 0; i < 3; ++i) b.insert(b.end(), {0xFF, 0x00, 0x00});
  b.insert(b.end(), {0, 0, 0});
  b.insert(b.end(), {0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0xFF, 0xFF});
  b.insert(b.end(), {0, 0, 0});
  return b;
}

std::vector<uint8_t> ReadData(const char* name) {
  std::ifstream in(DataFile(name), std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A bitmap header of the given depth (no compression, no palette size
// given), then `palette` bytes, then `data` bytes of pixels (0x5A).
std::vector<uint8_t> BmpHeader(int32_t w, int32_t h, uint16_t bpp, size_t palette, size_t data) {
  std::vector<uint8_t> b = {'B', 'M'};
  Put32(b, uint32_t(54 + palette + data));
  Put32(b, 0);
  Put32(b, uint32_t(54 + palette));
  Put32(b, 40);
  Put32(b, uint32_t(w));
  Put32(b, uint32_t(h));
  Put16(b, 1);
  Put16(b, bpp);
  for (int i = 0; i < 6; ++i) Put32(b, 0);
  b.resize(54 + palette, 0);
  b.resize(54 + palette + data, 0x5A);
  return b;
}

// An 18-byte targa header: type 2 (raw) or 10 (run-length), 32 bits.
std::vector<uint8_t> TgaHeader(uint8_t type, uint16_t w, uint16_t h) {
  std::vector<uint8_t> b = {0, 0, type, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  Put16(b, w);
  Put16(b, h);
  b.push_back(32);
  b.push_back(0x28);
  return b;
}

uint32_t Crc32(const uint8_t* p, size_t n) {
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i) {
    c ^= p[i];
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
  }
  return ~c;
}

// A 2x2 run-length 32-bit targa, top row first.
std::vector<uint8_t> TgaRle() {
  std::vector<uint8_t> b = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  Put16(b, 2);
  Put16(b, 2);
  b.push_back(32);
  b.push_back(0x28);  // top-left origin, 8 alpha bits
  b.insert(b.end(), {0x81, 0x10, 0x20, 0x30, 0x80});  // two texels B,G,R,A
  b.insert(b.end(), {0x01, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0xFF, 0x00, 0x40});  // two raw texels
  return b;
}

// A 16 x 8 grey progressive JPEG with `scans` scans and quantiser 1: a scan
// of the two blocks' DC values (400 and 96, so 128 + 400 / 8 = 178 and
// 128 + 96 / 8 = 140 grey everywhere in them), then scans of all their AC
// coefficients, each block's coded as an end of block at once.
std::vector<uint8_t> ProgressiveGrey(int scans) {
  std::vector<uint8_t> b = {0xFF, 0xD8};
  auto segment = [&b](uint8_t marker, std::initializer_list<int> body) {
    b.insert(b.end(), {0xFF, marker});
    kxtest::PutB16(b, uint32_t(body.size() + 2));
    kxtest::PutBytes(b, body);
  };
  b.insert(b.end(), {0xFF, 0xDB, 0x00, 0x43, 0x00});  // quantiser 0: all ones
  b.insert(b.end(), 64, 1);
  segment(0xC2, {8, 0, 8, 0, 16, 1, 1, 0x11, 0});  // progressive frame, one component
  // DC table 0: category 0 is "0", category 9 "10". AC table 0: end of block is "0".
  segment(0xC4, {0x00, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9,
                 0x10, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00});
  // DC differences +400 and -304, both of category 9; a negative one is
  // sent as itself plus 511. Padded with ones: 10 110010000 10 011001111 11.
  segment(0xDA, {1, 1, 0x00, 0, 0, 0x00});
  const uint32_t bits = (0b10u << 22) | (400u << 13) | (0b10u << 11) | ((511u - 304u) << 2) | 0b11u;
  b.insert(b.end(), {uint8_t(bits >> 16), uint8_t(bits >> 8), uint8_t(bits)});
  for (int k = 1; k < scans; ++k) {
    segment(0xDA, {1, 1, 0x00, 1, 63, 0x00});
    b.push_back(0x3F);  // "0" "0", padded
  }
  b.insert(b.end(), {0xFF, 0xD9});
  return b;
}

}  // namespace

// The fixture of this file, so a filter on its suite selects this file.
class D3DXTest : public D3DTest {};

TEST(D3DXMath, NamedFunctions) {
  D3DXVECTOR3 v(3, 0, 4), n;
  D3DXVec3Normalize(&n, &v);
  EXPECT_FLOAT_EQ(n.x, 0.6f);
  EXPECT_FLOAT_EQ(n.z, 0.8f);
  D3DXVECTOR3 zero(0, 0, 0);
  D3DXVec3Normalize(&n, &zero);
  EXPECT_EQ(n, zero);
  D3DXVECTOR2 v2(0, -2), n2;
  D3DXVec2Normalize(&n2, &v2);
  EXPECT_FLOAT_EQ(n2.y, -1.f);
  // Yaw turns +z toward +x (left-handed), pitch turns +z toward -y.
  D3DXMATRIX m;
  D3DXMatrixRotationYawPitchRoll(&m, D3DX_PI / 2, 0, 0);
  D3DXVECTOR3 z(0, 0, 1), out;
  D3DXVec3TransformCoord(&out, &z, &m);
  EXPECT_NEAR(out.x, 1.f, 1e-6f);
  EXPECT_NEAR(out.z, 0.f, 1e-6f);
  D3DXMatrixRotationYawPitchRoll(&m, 0, D3DX_PI / 2, 0);
  D3DXVec3TransformCoord(&out, &z, &m);
  EXPECT_NEAR(out.y, -1.f, 1e-6f);
  D3DXMatrixRotationYawPitchRoll(&m, 0, 0, D3DX_PI / 2);
  D3DXVECTOR3 x(1, 0, 0);
  D3DXVec3TransformCoord(&out, &x, &m);
  EXPECT_NEAR(out.y, 1.f, 1e-6f);
  // Roll, then pitch, then yaw.
  D3DXMATRIX y, p, r, all, prod;
  D3DXMatrixRotationYawPitchRoll(&y, 0.3f, 0, 0);
  D3DXMatrixRotationYawPitchRoll(&p, 0, 0.5f, 0);
  D3DXMatrixRotationYawPitchRoll(&r, 0, 0, 0.7f);
  D3DXMatrixRotationYawPitchRoll(&all, 0.3f, 0.5f, 0.7f);
  D3DXMatrixMultiply(&prod, &r, &p);
  D3DXMatrixMultiply(&prod, &prod, &y);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(((float*)all)[i], ((float*)prod)[i], 1e-6f);
  D3DXMATRIX t;
  D3DXMatrixTranspose(&t, &all);
  EXPECT_FLOAT_EQ(t._12, all._21);
  // The w division of TransformCoord.
  D3DXMATRIX proj(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0);
  D3DXVECTOR3 pnt(2, 4, 2);
  D3DXVec3TransformCoord(&out, &pnt, &proj);
  EXPECT_FLOAT_EQ(out.x, 1.f);
  EXPECT_FLOAT_EQ(out.y, 2.f);
  EXPECT_EQ(D3DXGetFVFVertexSize(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX2), 44u);
}

TEST_F(D3DXTest, CreateAndFillTexture) {
  IDirect3DTexture8* t = nullptr;
  ASSERT_EQ(D3DXCreateTexture(dev, 6, 3, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t), D3D_OK);
  ASSERT_EQ(D3DXFillTexture(t,
                            [](D3DXVECTOR4* o, D3DXVECTOR2* c, D3DXVECTOR2* s, LPVOID) {
                              *o = D3DXVECTOR4(c->x, c->y, s->x, 1.f);
                            },
                            nullptr),
            D3D_OK);
  // Texel (1, 2): centre (1.5/6, 2.5/3), size 1/6.
  DWORD v = Texel(t, 1, 2);
  EXPECT_NEAR((int)((v >> 16) & 0xff), 64, 1);
  EXPECT_NEAR((int)((v >> 8) & 0xff), 213, 1);
  EXPECT_NEAR((int)(v & 0xff), 43, 1);
  t->Release();
  auto p = kxp::d3dtest::CurrentCapsProfile();
  p.pow2Only = true;
  p.textureFormats = {D3DFMT_X8R8G8B8, D3DFMT_A4R4G4B4};
  kxp::d3dtest::SetCapsProfile(p);
  ASSERT_EQ(D3DXCreateTexture(dev, 100, 50, D3DX_DEFAULT, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t), D3D_OK);
  D3DSURFACE_DESC d;
  t->GetLevelDesc(0, &d);
  EXPECT_EQ(d.Width, 128u);
  EXPECT_EQ(d.Height, 64u);
  EXPECT_EQ(d.Format, D3DFMT_A4R4G4B4);  // the nearest format with alpha
  EXPECT_EQ(t->GetLevelCount(), 8u);
  t->Release();
}

TEST_F(D3DXTest, LoadPicturesOneToOne) {
  IDirect3DTexture8* t = nullptr;
  ASSERT_EQ(D3DXCreateTextureFromFileA(dev, DataFile("rgba5x3.png").c_str(), &t), D3D_OK);
  D3DSURFACE_DESC d;
  t->GetLevelDesc(0, &d);
  EXPECT_EQ(d.Width, 5u);
  EXPECT_EQ(d.Height, 3u);
  EXPECT_EQ(d.Format, D3DFMT_A8R8G8B8);
  EXPECT_EQ(Texel(t, 1, 2), 0xFF32C8C8u);
  EXPECT_EQ(Texel(t, 4, 0) >> 24, 0u);
  t->Release();

  auto p = kxp::d3dtest::CurrentCapsProfile();
  p.pow2Only = true;
  kxp::d3dtest::SetCapsProfile(p);
  ASSERT_EQ(D3DXCreateTextureFromFileA(dev, DataFile("rgba5x3.png").c_str(), &t), D3D_OK);
  t->GetLevelDesc(0, &d);
  EXPECT_EQ(d.Width, 8u);
  EXPECT_EQ(d.Height, 4u);
  EXPECT_EQ(Texel(t, 1, 2), 0xFF32C8C8u);  // not stretched
  EXPECT_EQ(Texel(t, 6, 3), 0u);           // padding
  t->Release();

  ASSERT_EQ(D3DXCreateTextureFromFileA(dev, DataFile("solid8x8.jpg").c_str(), &t), D3D_OK);
  EXPECT_TRUE(ColourNear(Texel(t, 3, 3) | 0xFF000000, 0xFFC8285A, 4));
  t->Release();

  ASSERT_EQ(D3DXCreateTextureFromFileA(dev, WriteTemp("pic.bmp", Bmp24()).c_str(), &t), D3D_OK);
  EXPECT_EQ(Texel(t, 0, 0) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(Texel(t, 1, 0) & 0xFFFFFF, 0x00FF00u);
  EXPECT_EQ(Texel(t, 2, 1) & 0xFFFFFF, 0x0000FFu);
  t->Release();

  ASSERT_EQ(D3DXCreateTextureFromFileA(dev, WriteTemp("pic.tga", TgaRle()).c_str(), &t), D3D_OK);
  EXPECT_EQ(Texel(t, 0, 0), 0x80302010u);
  EXPECT_EQ(Texel(t, 1, 0), 0x80302010u);
  EXPECT_EQ(Texel(t, 0, 1), 0xFFFF0000u);
  EXPECT_EQ(Texel(t, 1, 1), 0x4000FF00u);
  t->Release();
}

// A folder's name is not a picture: it opened as a stream whose size was
// nonsense and asked for a buffer of it.
TEST_F(D3DXTest, AFolderIsNotFound) {
  IDirect3DTexture8* t = nullptr;
  EXPECT_EQ(D3DXCreateTextureFromFileA(dev, ::testing::TempDir().c_str(), &t), D3DERR_NOTFOUND);
  EXPECT_EQ(t, nullptr);
}

// Bitmaps of a depth the format does not define are refused: 0 bits gave
// rows of no bytes that were still read, 3, 5, 6 and 7 bits shifted by a
// negative count.
TEST_F(D3DXTest, BitmapsOfUndefinedDepthsAreRefused) {
  IDirect3DTexture8* t = nullptr;
  for (uint16_t bpp : {0, 2, 3, 5, 6, 7, 12, 48}) {
    const size_t palette = bpp <= 8 ? (size_t(1) << bpp) * 4 : 0;
    const std::vector<uint8_t> bmp = BmpHeader(3, 2, bpp, palette, bpp == 0 ? 0 : 64);
    EXPECT_EQ(D3DXCreateTextureFromFileA(dev, WriteTemp("depth.bmp", bmp).c_str(), &t), D3DXERR_INVALIDDATA) << bpp;
    EXPECT_EQ(t, nullptr);
  }
  // One-bit rows are read.
  std::vector<uint8_t> one = BmpHeader(3, 1, 1, 8, 4);
  one[58] = one[59] = one[60] = 0xFF;  // palette entry 1 white, entry 0 black
  one[62] = 0xA0;                      // 1 0 1
  ASSERT_EQ(D3DXCreateTextureFromFileA(dev, WriteTemp("one.bmp", one).c_str(), &t), D3D_OK);
  EXPECT_EQ(Texel(t, 0, 0) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(Texel(t, 1, 0) & 0xFFFFFF, 0u);
  EXPECT_EQ(Texel(t, 2, 0) & 0xFFFFFF, 0xFFFFFFu);
  t->Release();
}

// A header claiming more pixels than its file could hold is refused before
// any buffer is made for it, in each of the four formats.
TEST_F(D3DXTest, HeadersTheFileCannotBackAllocateNothing) {
  std::vector<uint8_t> jpg = ReadData("solid8x8.jpg");
  ASSERT_GT(jpg.size(), 0x50u);
  ASSERT_EQ(jpg[0x48], 0xC0);
  kxp::PutBE16(&jpg[0x4C], 4096);
  kxp::PutBE16(&jpg[0x4E], 4096);
  std::vector<uint8_t> png = ReadData("rgba5x3.png");
  ASSERT_GT(png.size(), 33u);
  kxp::PutBE32(&png[16], 4096);
  kxp::PutBE32(&png[20], 4096);
  kxp::PutBE32(&png[29], Crc32(&png[12], 17));
  std::vector<uint8_t> rle = TgaHeader(10, 4096, 4096);
  for (int i = 0; i < 100; ++i) kxtest::PutBytes(rle, {0xFF, 1, 2, 3, 4});  // 12,800 of the 16.7 million pixels
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"raw.tga", TgaHeader(2, 4096, 4096)},
      {"rle.tga", rle},
      {"big.jpg", jpg},
      {"big.png", png},
      {"big.bmp", BmpHeader(4096, 4096, 24, 0, 100)},
  };
  IDirect3DTexture8* t = nullptr;
  for (const auto& c : cases) {
    kxp::d3dtest::ResetLargestPictureBuffer();
    EXPECT_EQ(D3DXCreateTextureFromFileA(dev, WriteTemp(c.name, c.bytes).c_str(), &t), D3DXERR_INVALIDDATA) << c.name;
    EXPECT_EQ(t, nullptr);
    EXPECT_EQ(kxp::d3dtest::LargestPictureBuffer(), 0u) << c.name;
  }
  // A picture its file does hold still loads, its buffers the size of its pixels.
  kxp::d3dtest::ResetLargestPictureBuffer();
  ASSERT_EQ(D3DXCreateTextureFromFileA(dev, WriteTemp("pic.tga", TgaRle()).c_str(), &t), D3D_OK);
  EXPECT_EQ(kxp::d3dtest::LargestPictureBuffer(), 2u * 2 * 4);
  t->Release();
}

// Each scan of a progressive JPEG costs the library a pass over the whole
// picture, so a file of repeated scans is read up to a hundred scans and
// refused past that, as any picture that does not decode.
TEST_F(D3DXTest, AJpegOfMoreThanAHundredScansIsRefused) {
  IDirect3DTexture8* t = nullptr;
  ASSERT_EQ(D3DXCreateTextureFromFileA(dev, WriteTemp("hundred.jpg", ProgressiveGrey(100)).c_str(), &t), D3D_OK);
  for (UINT y : {0u, 7u})
    for (UINT x = 0; x < 16; ++x) EXPECT_EQ(Texel(t, x, y) & 0xFFFFFF, x < 8 ? 0xB2B2B2u : 0x8C8C8Cu) << x << ", " << y;
  t->Release();
  for (int scans : {101, 1000}) {
    t = nullptr;
    EXPECT_EQ(D3DXCreateTextureFromFileA(dev, WriteTemp("more.jpg", ProgressiveGrey(scans)).c_str(), &t),
              D3DXERR_INVALIDDATA)
        << scans;
    EXPECT_EQ(t, nullptr);
  }
}

TEST_F(D3DXTest, BrokenPicturesFailCleanly) {
  IDirect3DTexture8* t = nullptr;
  EXPECT_TRUE(FAILED(D3DXCreateTextureFromFileA(dev, "no/such/file.png", &t)));
  EXPECT_EQ(t, nullptr);
  std::ifstream in(DataFile("rgba5x3.png"), std::ios::binary);
  std::vector<uint8_t> png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(png.size(), 40u);
  std::vector<uint8_t> cut(png.begin(), png.begin() + 40);
  EXPECT_TRUE(FAILED(D3DXCreateTextureFromFileA(dev, WriteTemp("cut.png", cut).c_str(), &t)));
  std::vector<uint8_t> bmp = Bmp24();
  bmp.resize(60);
  EXPECT_TRUE(FAILED(D3DXCreateTextureFromFileA(dev, WriteTemp("cut.bmp", bmp).c_str(), &t)));
  std::vector<uint8_t> tga = TgaRle();
  tga.resize(tga.size() - 3);
  EXPECT_TRUE(FAILED(D3DXCreateTextureFromFileA(dev, WriteTemp("cut.tga", tga).c_str(), &t)));
  std::vector<uint8_t> jpg = {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x11, 0x08};
  EXPECT_TRUE(FAILED(D3DXCreateTextureFromFileA(dev, WriteTemp("cut.jpg", jpg).c_str(), &t)));
  EXPECT_EQ(t, nullptr);
  LPD3DXBUFFER code = nullptr, errors = nullptr;
  EXPECT_TRUE(FAILED(D3DXAssembleShader("vs.1.1\nbad", 10, 0, nullptr, &code, &errors)));
  ASSERT_NE(errors, nullptr);
  EXPECT_GT(errors->GetBufferSize(), 1u);
  errors->Release();
}
