// The HUD from the generated art: bar fills, numbers composed from glyphs,
// the weapon icons, depths and drawing.
#include <cstring>

#include "ArtColours.h"
#include "GameHUD.h"
#include "GfxProgressBar.h"
#include "Image.h"
#include "menu_fixture.h"

namespace {

using HudTest = MenuSizeTest;


TEST_P(HudTest, BarsFillWithinTheirRange) {
  GameHUD hud(dev, GameHudName);
  const float sy = height_ / 600.0f;
  // Vertical bars: available = 256 sy - 2 * 59 sy; filled = value * available / 100 + 2.
  const float available = 256 * sy - 2 * 59 * sy;
  struct {
    int set, value;
    float filled;
  } cases[] = {{150, 100, available + 2}, {-20, 0, 2}, {50, 50, 50 * available / 100 + 2}};
  for (auto& c : cases) {
    EXPECT_EQ(hud.SetHealth(c.set), c.value);
    EXPECT_NEAR(hud.GetHealthBar()->GetBar()->GetHeight(), c.filled, 0.01) << c.set;
  }
  EXPECT_EQ(hud.SetMana(30), 30);
  EXPECT_EQ(hud.SetOxygen(101), 100);
  EXPECT_EQ(hud.GetBackground()->GetZ(), 0.1f);

  hud.SetHealth(100);
  Clear(0);
  hud.Render();
  const POINT inBar = At(16 + 32, 300);
  EXPECT_EQ(Pixel(inBar.x, inBar.y), menuart::kHealthBar & 0xFFFFFF);
  const POINT oxygen = At(272 + 128, 16 + 32);
  EXPECT_EQ(Pixel(oxygen.x, oxygen.y), menuart::kOxygenBar & 0xFFFFFF);
  hud.ShowOxygen(false);
  Clear(0);
  hud.Render();
  EXPECT_EQ(Pixel(oxygen.x, oxygen.y), 0u);
  EXPECT_EQ(Pixel(inBar.x, inBar.y), menuart::kHealthBar & 0xFFFFFF);
}

TEST_P(HudTest, CountsAreComposedOnceFromTheirGlyphs) {
  GameHUD hud(dev, GameHudName);
  Image* digits = Image::CreateFromFile(dev, "Gfx\\HUD\\Digits.png", 0, 0, 0, 0, 0);
  ASSERT_NE(digits, nullptr);
  const auto glyphs = Texels(digits);
  digits->Release();

  hud.SetHealthPotions(12);
  EXPECT_EQ(hud.GetComposedCount(), 1);
  hud.SetHealthPotions(12);
  EXPECT_EQ(hud.GetComposedCount(), 1);
  Image* number = hud.GetHealthNumber();
  ASSERT_NE(number, nullptr);
  EXPECT_EQ(number->GetTextureWidth(), 32);
  EXPECT_EQ(number->GetTextureHeight(), 16);
  EXPECT_EQ(number->GetZ(), 0.09f);
  const POINT at = At(480 + 44, 520 + 6);
  EXPECT_NEAR(number->GetX(), at.x, 1);
  const auto texels = Texels(number);
  // "1" in cells 0..5, "2" in 6..11, then clear.
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 12; ++x) {
      const int digit = x < 6 ? 1 : 2;
      ASSERT_EQ(texels[y * 32 + x], glyphs[y * 60 + digit * 6 + x % 6]) << x << "," << y;
    }
  EXPECT_EQ(texels[3 * 32 + 14] >> 24, 0u);
  EXPECT_EQ(texels[12 * 32 + 3] >> 24, 0u);

  hud.SetManaPotions(123456);  // glyphs past 32 pixels are left out
  EXPECT_EQ(hud.GetComposedCount(), 2);
  hud.SetHealthPotions(-3);  // no glyph for '-'
  EXPECT_EQ(Texels(hud.GetHealthNumber())[2 * 32 + 2] >> 24, 0u);
}

// A count reads over the scene: its glyphs show their ink and its shadow,
// and beside them (within the number's 32 x 16 picture) the scene shows.
TEST_P(HudTest, CountsReadAsNumbersOverTheScene) {
  GameHUD hud(dev, GameHudName);
  hud.SetHealthPotions(12);
  hud.SetManaPotions(3);
  constexpr D3DCOLOR kScene = 0x00408030;
  Clear(kScene);
  hud.Render();
  const float sx = width_ / 800.0f, sy = height_ / 600.0f;
  for (const float left : {480.0f + 44, 552.0f + 44}) {
    const float top = 520 + 6;
    // Beside the digits and below them, inside the number's picture.
    EXPECT_EQ(Pixel(UINT((left + 26) * sx), UINT((top + 4) * sy)), kScene) << left;
    EXPECT_EQ(Pixel(UINT((left + 3) * sx), UINT((top + 13) * sy)), kScene) << left;
    // The first digit's cell holds ink and shadow.
    bool ink = false, shadow = false;
    for (UINT y = UINT(top * sy); y < UINT((top + 9) * sy); ++y)
      for (UINT x = UINT(left * sx); x < UINT((left + 6) * sx); ++x) {
        ink = ink || Pixel(x, y) == (menuart::kHudInk & 0xFFFFFF);
        shadow = shadow || Pixel(x, y) == (menuart::kHudShadow & 0xFFFFFF);
      }
    EXPECT_TRUE(ink && shadow) << left;
  }
}

TEST_P(HudTest, WeaponIndexOutsideTheIconsKeepsTheIconAndShowsZero) {
  GameHUD hud(dev, GameHudName);
  EXPECT_TRUE(hud.AddWeaponIcon("Gfx\\HUD\\Weapon\\Sword.png", 0, 0));
  EXPECT_TRUE(hud.AddWeaponIcon("Gfx\\HUD\\Weapon\\Axe.png", 0, 0));
  EXPECT_FALSE(hud.AddWeaponIcon("Gfx\\HUD\\Weapon\\None.png", 0, 0));
  EXPECT_EQ(hud.SetWeapon(1), 1);
  Image* axe = hud.GetWeaponIcons().GetCurrent();
  EXPECT_EQ(axe->GetZ(), 0.09f);
  const POINT icon = At(184, 520);
  EXPECT_NEAR(axe->GetX(), icon.x, 1);
  EXPECT_NEAR(axe->GetWidth(), 64 * width_ / 800.0f, 0.01);
  Image* two = hud.GetWeaponNumber();
  ASSERT_NE(two, nullptr);
  EXPECT_EQ(hud.SetWeapon(5), -1);
  EXPECT_EQ(hud.GetWeaponIcons().GetCurrent(), axe);
  ASSERT_NE(hud.GetWeaponNumber(), nullptr);
  // The number shown is 0: its first cell is the glyph of '0'.
  Image* digits = Image::CreateFromFile(dev, "Gfx\\HUD\\Digits.png", 0, 0, 0, 0, 0);
  ASSERT_NE(digits, nullptr);
  const auto glyphs = Texels(digits), shown = Texels(hud.GetWeaponNumber());
  digits->Release();
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 6; ++x) ASSERT_EQ(shown[y * 32 + x], glyphs[y * 60 + x]);
  hud.ClearWeaponIcons();
  EXPECT_EQ(hud.GetWeaponIcons().Count(), 0);
  Clear(0);
  hud.Render();  // nothing current: still draws the rest
}

// Each icon stands at the weapon slot at the HUD's scale and in front of the
// frame, whether it was added before or after the scale changed; an icon
// given a size keeps it, scaled.
TEST_P(HudTest, EveryWeaponIconStandsAtTheSlotAtTheHudsScale) {
  GameHUD hud(dev, GameHudName);
  const char* sword = "Gfx\\HUD\\Weapon\\Sword.png";
  const char* axe = "Gfx\\HUD\\Weapon\\Axe.png";
  const struct {
    float width, height;  // as the icon was added; 0 takes the texture's 64
  } added[] = {{0, 0}, {0, 0}, {0, 0}, {32, 16}};
  const auto expectPlaced = [&](float sx, float sy, int count) {
    const ImageList& icons = hud.GetWeaponIcons();
    ASSERT_EQ(icons.Count(), count);
    for (int i = 0; i < count; ++i) {
      SCOPED_TRACE(i);
      const Image* icon = icons.GetImage(i);
      const float width = (added[i].width == 0 ? 64 : added[i].width) * sx;
      const float height = (added[i].height == 0 ? 64 : added[i].height) * sy;
      EXPECT_FLOAT_EQ(icon->GetX(), HudWeaponSlotX * sx);
      EXPECT_FLOAT_EQ(icon->GetY(), HudSlotsY * sy);
      EXPECT_FLOAT_EQ(icon->GetWidth(), width);
      EXPECT_FLOAT_EQ(icon->GetHeight(), height);
      EXPECT_EQ(icon->GetZ(), 0.09f);
      // The quad drawn spans the same.
      EXPECT_FLOAT_EQ(icon->GetQuad()[3].x, HudWeaponSlotX * sx + width - 1);
      EXPECT_FLOAT_EQ(icon->GetQuad()[3].y, HudSlotsY * sy + height - 1);
      EXPECT_EQ(icon->GetQuad()[3].z, 0.09f);
    }
  };
  ASSERT_TRUE(hud.AddWeaponIcon(sword, 0, 0));
  ASSERT_TRUE(hud.AddWeaponIcon(axe, 0, 0));
  expectPlaced(width_ / 800.0f, height_ / 600.0f, 2);
  hud.SetScale(2, 1.5f);
  ASSERT_TRUE(hud.AddWeaponIcon(sword, 0, 0));
  EXPECT_FALSE(hud.AddWeaponIcon("Gfx\\HUD\\Weapon\\None.png", 0, 0));
  ASSERT_TRUE(hud.AddWeaponIcon(axe, 32, 16));
  expectPlaced(2, 1.5f, 4);
  hud.SetScale(0.5f, 0.25f);
  expectPlaced(0.5f, 0.25f, 4);
}

INSTANTIATE_TEST_SUITE_P(Sizes, HudTest,
                         ::testing::Values(std::pair<UINT, UINT>{800, 600}, std::pair<UINT, UINT>{1024, 768}),
                         [](const auto& info) {
                           return std::to_string(info.param.first) + "x" + std::to_string(info.param.second);
                         });

}  // namespace
