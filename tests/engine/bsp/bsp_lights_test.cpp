// Dynamic lights on lightmaps: the texels of a lit face as the test works
// them out, lights that do not count, a lightmap restored and uploaded once
// when its light goes, lightmaps not drawn the frame before left alone, and
// the 16-bit texels of a device without 32-bit formats.
#include <algorithm>

#include "KX_TextureFormats.h"
#include "bsp_render_fixture.h"

namespace {

using namespace bsptest;
using bspmake::Plain;

constexpr uint32_t kUnlit = 0x404040;

// The wall's face (level axes): origin (-1024, 256, -1024), s along x, t
// along z (the third axis), normal -y; its lightmap rect is texels 0-15 of
// lightmap 0 both ways.
struct LitTexels {
  float at[3];  // the light, level axes
  float radius;
  int red, green, blue, intensity;

  // The bytes blue, green, red of texel (x, y) after the light, from the
  // unlit grey: the distance of the light's point to the texel in steps of
  // 16, the longer way plus half the shorter.
  std::array<int, 3> Texel(int x, int y) const {
    const float d = std::fabs(at[1] - 256);
    const int rmax = std::min(int(std::floor(radius - d)), 255);
    const int s = int(std::floor(at[0])) + 1024, t = int(std::floor(at[2])) + 1024;
    const int sl = s / 16, tl = t / 16;  // both are positive here
    const int sd = std::abs(sl - 16 * x), td = std::abs(tl - 16 * y);
    const int distance = sd > td ? sd + td / 2 : td + sd / 2;
    std::array<int, 3> out{0x40, 0x40, 0x40};
    if (rmax <= 0 || distance >= rmax) return out;
    const int add = std::min((rmax - distance) * intensity, 255);
    const int colour[3] = {blue, green, red};
    for (int c = 0; c < 3; ++c) out[size_t(c)] = std::min(0x40 + ((colour[c] * add) >> 8), 255);
    return out;
  }
};

class BspLights : public BspRenderTest {
 protected:
  void TearDown() override {
    KX_Globals.FrameNumber = 0;
    BspRenderTest::TearDown();
  }

  KXBSP_Entity* MakeLit() {
    ViewLevel v;
    v.lightmaps = {kUnlit};
    return Make(v, {Plain("wall.tga", 8, 8, 0xFFFFFFFF)});
  }

  // Light 0 at a level point, in engine axes.
  static void SetLight(const LitTexels& l, int32_t enabled = 1) {
    KXBSP_GlobalsRecord& b = KXBSP_Globals;
    b.NumLights = 1;
    KXBSP_Light& light = b.Lights[0];
    light.Position[0] = l.at[0];
    light.Position[1] = l.at[2];
    light.Position[2] = l.at[1];
    light.Radius = l.radius;
    light.Red = l.red;
    light.Green = l.green;
    light.Blue = l.blue;
    light.Intensity = l.intensity;
    light.Enabled = enabled;
  }

  static uint64_t Uploads() { return kxp::d3dtest::GetCounters(KX_Globals.Device).textureUploads; }
};

TEST_F(BspLights, ALightAddsToTheTexelsItReaches) {
  ASSERT_NE(MakeLit(), nullptr);
  Draw();  // the lightmap is drawn, so the next frame may light it
  const LitTexels cases[] = {
      {{-1024 + 40, 226, -1024 + 24}, 100, 255, 128, 64, 2},
      {{-1024 + 100, 200, -1024 + 130}, 120, 200, 255, 30, 1},
      // Saturates: every channel at 255 near the light.
      {{-1024 + 8, 250, -1024 + 8}, 255, 255, 255, 255, 100},
  };
  for (const auto& c : cases) {
    SetLight(c);
    Draw();
    const KXBSP_Lightmap& l = level_->Lightmaps[0];
    EXPECT_EQ(l.ShowsLight, 1);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) {
        const uint8_t* texel = l.Working + (y * 128 + x) * 4;
        ASSERT_EQ((std::array<int, 3>{texel[0], texel[1], texel[2]}), c.Texel(x, y)) << x << " " << y;
      }
    // Texels outside the face's rect are not touched.
    EXPECT_EQ(l.Working[(20 * 128 + 20) * 4], 0x40);
  }
  // The uploaded texture holds the working copy.
  auto* texture = (IDirect3DTexture8*)KX_Globals.Textures[level_->LightmapTextures[0]].DeviceTexture;
  D3DLOCKED_RECT rect{};
  ASSERT_EQ(texture->LockRect(0, &rect, nullptr, D3DLOCK_READONLY), D3D_OK);
  for (int y : {0, 5, 15}) EXPECT_EQ(std::memcmp((uint8_t*)rect.pBits + y * rect.Pitch, level_->Lightmaps[0].Working + y * 512, 64), 0);
  texture->UnlockRect(0);
}

TEST_F(BspLights, LightsThatDoNotReachChangeNothing) {
  ASSERT_NE(MakeLit(), nullptr);
  Draw();
  const uint64_t before = Uploads();
  const struct {
    const char* what;
    LitTexels light;
    int32_t enabled;
  } cases[] = {
      {"switched off", {{-1000, 230, -1000}, 100, 255, 255, 255, 4}, 0},
      {"as far from the plane as its radius", {{-1000, 156, -1000}, 100, 255, 255, 255, 4}, 1},
      {"outside the level's boxes", {{5000, 230, -1000}, 100, 255, 255, 255, 4}, 1},
  };
  for (const auto& c : cases) {
    SetLight(c.light, c.enabled);
    Draw();
    EXPECT_EQ(level_->Lightmaps[0].ShowsLight, 0) << c.what;
    EXPECT_EQ(Uploads(), before) << c.what;
  }
}

TEST_F(BspLights, ALightmapIsRestoredAndUploadedOnceWhenItsLightGoes) {
  ASSERT_NE(MakeLit(), nullptr);
  Draw();
  uint64_t uploads = Uploads();
  SetLight({{-1000, 230, -1000}, 100, 255, 255, 255, 4});
  Draw();
  EXPECT_EQ(Uploads() - uploads, 1u);  // lit
  KXBSP_Globals.Lights[0].Enabled = 0;
  uploads = Uploads();
  Draw();
  EXPECT_EQ(Uploads() - uploads, 1u);  // restored
  EXPECT_EQ(level_->Lightmaps[0].ShowsLight, 0);
  EXPECT_EQ(std::memcmp(level_->Lightmaps[0].Working, level_->Lightmaps[0].Unlit, 128 * 128 * 4), 0);
  uploads = Uploads();
  Draw();
  EXPECT_EQ(Uploads(), uploads);  // then left alone
}

TEST_F(BspLights, LightmapsNotDrawnTheFrameBeforeAreNotLit) {
  ASSERT_NE(MakeLit(), nullptr);
  Draw();
  // Two frames on: the lightmap was last used before the frame before.
  KX_Globals.FrameNumber += 2;
  SetLight({{-1000, 230, -1000}, 100, 255, 255, 255, 4});
  Draw();
  EXPECT_EQ(level_->Lightmaps[0].ShowsLight, 0);
}

// A device without a 32-bit texture format.
class BspLights16 : public BspLights {
 protected:
  void ChooseProfile() override { std::erase(profile_.textureFormats, D3DFMT_A8R8G8B8); }
};

TEST_F(BspLights16, LitTexelsArePackedIntoTheSixteenBitLightmap) {
  ASSERT_LT(KX_Globals.FormatRGBA8888, 0);
  ASSERT_NE(MakeLit(), nullptr);
  Draw();
  SetLight({{-1024 + 40, 226, -1024 + 24}, 100, 255, 128, 64, 2});
  Draw();
  auto* texture = (IDirect3DTexture8*)KX_Globals.Textures[level_->LightmapTextures[0]].DeviceTexture;
  D3DSURFACE_DESC desc{};
  texture->GetLevelDesc(0, &desc);
  ASSERT_EQ(desc.Format, D3DFMT_R5G6B5);
  D3DLOCKED_RECT rect{};
  ASSERT_EQ(texture->LockRect(0, &rect, nullptr, D3DLOCK_READONLY), D3D_OK);
  const LitTexels light{{-1024 + 40, 226, -1024 + 24}, 100, 255, 128, 64, 2};
  for (int y = 0; y < 16; y += 3)
    for (int x = 0; x < 16; x += 3) {
      const auto bgr = light.Texel(x, y);
      const uint16_t want = uint16_t((bgr[2] >> 3) << 11 | (bgr[1] >> 2) << 5 | bgr[0] >> 3);
      EXPECT_EQ(((const uint16_t*)((const uint8_t*)rect.pBits + y * rect.Pitch))[x], want) << x << " " << y;
    }
  texture->UnlockRect(0);
}

}  // namespace
