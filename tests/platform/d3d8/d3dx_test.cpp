// The extension library: maths, texture creation, filling and loading.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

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
