// How texture levels reach OpenGL: a new level reads and draws as zeros
// until written, a level locked whole with DISCARD is sent once as written,
// a level's first upload makes its storage whatever the order of the levels,
// the layouts OpenGL takes directly keep every texel in its place, and an
// unlock sends only the dirty region (the locked rectangle, AddDirtyRect's).
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "d3d_fixture.h"

namespace {

class TextureUploadTest : public D3DTest {
 protected:
  void SetUp() override {
    Open(16, 16, D3DFMT_D24S8, D3DFMT_A8R8G8B8);
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    dev->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_POINT);
    dev->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);
  }
  // The texture over the whole target, read back at (x, y).
  D3DCOLOR Draw(IDirect3DBaseTexture8* t, UINT x = 8, UINT y = 8) {
    dev->SetTexture(0, t);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF123456, 1.f, 0);
    Quad(0, 0, 16, 16, 0xFFFFFFFF);
    dev->SetTexture(0, nullptr);
    return Pixel(x, y);
  }
};

TEST_F(TextureUploadTest, NewLevelsReadAndDrawAsZeros) {
  IDirect3DTexture8* t = nullptr;
  ASSERT_EQ(dev->CreateTexture(8, 8, 2, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t), D3D_OK);
  // Drawn before any lock: zeros, not whatever the driver's storage held.
  EXPECT_EQ(Draw(t), 0x00000000u);
  // A lock that keeps the contents sees zeros, for reading and for a part.
  D3DLOCKED_RECT lr;
  ASSERT_EQ(t->LockRect(1, &lr, nullptr, D3DLOCK_READONLY), D3D_OK);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4 * 4; ++x) EXPECT_EQ(static_cast<uint8_t*>(lr.pBits)[y * lr.Pitch + x], 0) << x << "," << y;
  t->UnlockRect(1);
  const RECT part{0, 0, 4, 4};
  ASSERT_EQ(t->LockRect(0, &lr, &part, D3DLOCK_DISCARD), D3D_OK);
  for (int y = 0; y < 4; ++y) std::memset(static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch, 0xFF, 16);
  t->UnlockRect(0);
  EXPECT_EQ(Draw(t, 2, 2), 0xFFFFFFFFu);
  EXPECT_EQ(Draw(t, 12, 12), 0x00000000u) << "the part not written stays zero";
  t->Release();
}

TEST_F(TextureUploadTest, ALevelDiscardedWholeIsSentOnceAsWritten) {
  IDirect3DTexture8* t = nullptr;
  ASSERT_EQ(dev->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t), D3D_OK);
  const uint64_t before = kxp::d3dtest::GetCounters(dev).textureUploads;
  D3DLOCKED_RECT lr;
  ASSERT_EQ(t->LockRect(0, &lr, nullptr, D3DLOCK_DISCARD), D3D_OK);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      reinterpret_cast<DWORD*>(static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch)[x] = 0x80000000u | (DWORD)(x * 0x40 << 8 | y * 0x40);
  t->UnlockRect(0);
  EXPECT_EQ(Draw(t, 2 * 4 + 1, 3 * 4 + 1), 0x800080C0u);
  EXPECT_EQ(Draw(t, 1, 1), 0x80000000u);
  EXPECT_EQ(kxp::d3dtest::GetCounters(dev).textureUploads - before, 1u) << "written, unlocked, drawn twice: one upload";
  t->Release();
}

// Each level's storage is made by its first upload: levels written out of
// order, in a layout OpenGL takes as it is and in one converted first, draw
// as written, and a part of a level written later changes that part only.
TEST_F(TextureUploadTest, LevelsMadeByTheirFirstUploadDrawAsWritten) {
  struct Case {
    D3DFORMAT format;
    int bytes;
    uint32_t texel[3];  // of levels 0, 1, 2
    D3DCOLOR want[3];
  } cases[] = {
      {D3DFMT_A8R8G8B8, 4, {0xFF102030, 0x80405060, 0x40A0B0C0}, {0xFF102030, 0x80405060, 0x40A0B0C0}},
      {D3DFMT_L8, 1, {0x20, 0x80, 0xF0}, {0xFF202020, 0xFF808080, 0xFFF0F0F0}},
  };
  auto fill = [](IDirect3DTexture8* t, UINT level, const RECT* part, uint32_t texel, int bytes, UINT side) {
    D3DLOCKED_RECT lr;
    ASSERT_EQ(t->LockRect(level, &lr, part, part ? 0 : D3DLOCK_DISCARD), D3D_OK);
    const UINT w = part ? UINT(part->right - part->left) : side, h = part ? UINT(part->bottom - part->top) : side;
    for (UINT y = 0; y < h; ++y)
      for (UINT x = 0; x < w; ++x)
        std::memcpy(static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch + x * bytes, &texel, size_t(bytes));
    t->UnlockRect(level);
  };
  dev->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_POINT);
  for (const Case& c : cases) {
    IDirect3DTexture8* t = nullptr;
    ASSERT_EQ(dev->CreateTexture(8, 8, 3, 0, c.format, D3DPOOL_MANAGED, &t), D3D_OK);
    for (UINT level : {2u, 0u, 1u}) fill(t, level, nullptr, c.texel[level], c.bytes, 8u >> level);
    for (UINT level = 0; level < 3; ++level) {
      dev->SetTextureStageState(0, D3DTSS_MAXMIPLEVEL, level);  // the level a magnified quad shows
      EXPECT_TRUE(ColourNear(Draw(t), c.want[level])) << "format " << c.format << " level " << level;
    }
    const RECT left{0, 0, 2, 4};  // the left half of level 1
    fill(t, 1, &left, c.texel[0], c.bytes, 4);
    dev->SetTextureStageState(0, D3DTSS_MAXMIPLEVEL, 1);
    EXPECT_TRUE(ColourNear(Draw(t, 3, 8), c.want[0])) << "format " << c.format << " written part";
    EXPECT_TRUE(ColourNear(Draw(t, 12, 8), c.want[1])) << "format " << c.format << " part kept";
    dev->SetTextureStageState(0, D3DTSS_MAXMIPLEVEL, 0);
    t->Release();
  }
}

// Texels that differ across the texture, in every layout OpenGL takes as it
// is: a swapped component or a wrong packing shows at its own texel.
TEST_F(TextureUploadTest, DirectLayoutsKeepEveryTexelInPlace) {
  struct Case {
    D3DFORMAT format;
    uint32_t texels[2];  // left half, right half
    D3DCOLOR want[2];
  } cases[] = {
      {D3DFMT_A8R8G8B8, {0x40102030, 0xC0A0B0F0}, {0x40102030, 0xC0A0B0F0}},
      {D3DFMT_X8R8G8B8, {0x00102030, 0x55A0B0F0}, {0xFF102030, 0xFFA0B0F0}},
      {D3DFMT_R5G6B5, {0xF800, 0x07FF}, {0xFFFF0000, 0xFF00FFFF}},
      {D3DFMT_A1R5G5B5, {0x801F, 0x7C00}, {0xFF0000FF, 0x00FF0000}},
      {D3DFMT_X1R5G5B5, {0x03E0, 0x7C1F}, {0xFF00FF00, 0xFFFF00FF}},
      {D3DFMT_A4R4G4B4, {0x8F00, 0x40F8}, {0x88FF0000, 0x4400FF88}},
      {D3DFMT_X4R4G4B4, {0x00F0, 0x5F0F}, {0xFF00FF00, 0xFFFF00FF}},
  };
  for (const Case& c : cases) {
    IDirect3DTexture8* t = nullptr;
    ASSERT_EQ(dev->CreateTexture(4, 2, 1, 0, c.format, D3DPOOL_MANAGED, &t), D3D_OK);
    D3DLOCKED_RECT lr;
    ASSERT_EQ(t->LockRect(0, &lr, nullptr, 0), D3D_OK);
    const int bytes = c.format == D3DFMT_A8R8G8B8 || c.format == D3DFMT_X8R8G8B8 ? 4 : 2;
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 4; ++x)
        std::memcpy(static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch + x * bytes, &c.texels[x / 2], (size_t)bytes);
    t->UnlockRect(0);
    EXPECT_TRUE(ColourNear(Draw(t, 2, 4), c.want[0])) << "format " << c.format << " left";
    EXPECT_TRUE(ColourNear(Draw(t, 13, 12), c.want[1])) << "format " << c.format << " right";
    t->Release();
  }
}

// Memory written outside the dirty region stays unseen: a lock with
// NO_DIRTY_UPDATE writes the whole level and sends nothing, a later lock of a
// part sends that part alone, AddDirtyRect sends what it names. Each step is
// checked at every texel against what should have been sent so far.
TEST_F(TextureUploadTest, AnUnlockSendsOnlyTheDirtyRegion) {
  struct Case {
    D3DFORMAT format;
    int bytes;
    uint32_t a, b, c;  // texels written in turn
    D3DCOLOR wantA, wantB, wantC;
  } cases[] = {
      {D3DFMT_A8R8G8B8, 4, 0xFF102030, 0xFF405060, 0xFFA0B0C0, 0xFF102030, 0xFF405060, 0xFFA0B0C0},
      {D3DFMT_R5G6B5, 2, 0xF800, 0x07E0, 0x001F, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF},
      {D3DFMT_L8, 1, 0x20, 0x80, 0xF0, 0xFF202020, 0xFF808080, 0xFFF0F0F0},  // decoded before it goes up
  };
  constexpr UINT kSide = 8;
  auto fill = [](IDirect3DTexture8* t, const RECT* part, DWORD flags, uint32_t texel, int bytes) {
    D3DLOCKED_RECT lr;
    ASSERT_EQ(t->LockRect(0, &lr, part, flags), D3D_OK);
    const RECT r = part ? *part : RECT{0, 0, LONG(kSide), LONG(kSide)};
    for (LONG y = 0; y < r.bottom - r.top; ++y)
      for (LONG x = 0; x < r.right - r.left; ++x)
        std::memcpy(static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch + x * bytes, &texel, size_t(bytes));
    ASSERT_EQ(t->UnlockRect(0), D3D_OK);
  };
  auto inside = [](const RECT& r, UINT x, UINT y) {
    return LONG(x) >= r.left && LONG(x) < r.right && LONG(y) >= r.top && LONG(y) < r.bottom;
  };
  const RECT part{2, 2, 5, 6}, corner{6, 0, 8, 2};
  for (const Case& c : cases) {
    IDirect3DTexture8* t = nullptr;
    ASSERT_EQ(dev->CreateTexture(kSide, kSide, 1, 0, c.format, D3DPOOL_MANAGED, &t), D3D_OK);
    fill(t, nullptr, 0, c.a, c.bytes);
    const kxp::d3dtest::Counters before = kxp::d3dtest::GetCounters(dev);
    fill(t, nullptr, D3DLOCK_NO_DIRTY_UPDATE, c.b, c.bytes);
    EXPECT_EQ(kxp::d3dtest::GetCounters(dev).textureUploads, before.textureUploads) << "format " << c.format;
    fill(t, &part, 0, c.c, c.bytes);
    EXPECT_EQ(kxp::d3dtest::GetCounters(dev).texelsUploaded - before.texelsUploaded, 12u) << "format " << c.format;
    // Sent so far: a everywhere but the part; then the corner named dirty
    // shows b; then the whole level shows memory: b, and c in the part.
    for (int step = 0; step < 3; ++step) {
      if (step > 0) {
        EXPECT_EQ(t->AddDirtyRect(step == 1 ? &corner : nullptr), D3D_OK);
      }
      dev->SetTexture(0, t);
      dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF123456, 1.f, 0);
      Quad(0, 0, 16, 16, 0xFFFFFFFF);
      dev->SetTexture(0, nullptr);
      for (UINT y = 0; y < kSide; ++y)
        for (UINT x = 0; x < kSide; ++x) {
          D3DCOLOR want = step == 2 ? c.wantB : c.wantA;
          if (step == 1 && inside(corner, x, y)) want = c.wantB;
          if (inside(part, x, y)) want = c.wantC;
          ASSERT_TRUE(ColourNear(Pixel(2 * x + 1, 2 * y + 1), want))
              << "format " << c.format << " step " << step << " texel " << x << "," << y;
        }
    }
    t->Release();
  }
}

}  // namespace
