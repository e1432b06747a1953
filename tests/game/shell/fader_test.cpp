// The fader: its picture, fade-outs and fade-ins over a grey screen, and a
// fader whose picture could not be made.
#include <algorithm>

#include "CFader.h"
#include "Image.h"
#include "ui_fixture.h"

namespace {

using FaderTest = UiTest;

constexpr D3DCOLOR kGrey = 0x808080;

TEST_F(FaderTest, InitMakesAStretchedBlackPictureOverTheTarget) {
  CFader fader(dev);
  EXPECT_EQ(fader.GetMode(), 0);
  ASSERT_TRUE(fader.Init());
  Image* p = fader.GetPicture();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->GetTextureWidth(), 32);
  EXPECT_EQ(p->GetSurfaceDesc().Format, D3DFMT_X8R8G8B8);  // the render target's
  EXPECT_EQ(p->GetWidth(), 800);
  EXPECT_EQ(p->GetHeight(), 600);
  EXPECT_EQ(p->GetZ(), 0.001f);
  EXPECT_EQ(p->GetAlpha(), 0);
}

TEST_F(FaderTest, FadeOutDarkensOverFiftyOneFramesAndStaysBlack) {
  CFader fader(dev);
  ASSERT_TRUE(fader.Init());
  fader.Start(2);
  for (int k = 1; k <= 52; ++k) {
    Clear(kGrey);
    fader.Render();
    const double f = 1 - std::min(5 * k, 255) / 255.0;
    const int c = int(0x80 * f + 0.5);
    EXPECT_TRUE(RgbNear(Pixel(400, 300), D3DCOLOR(c << 16 | c << 8 | c))) << "render " << k;
    EXPECT_EQ(fader.GetMode(), k < 51 ? 2 : 0) << "render " << k;
  }
}

TEST_F(FaderTest, FadeInBrightensAndThenDrawsNothing) {
  CFader fader(dev);
  ASSERT_TRUE(fader.Init());
  fader.Start(1);
  EXPECT_EQ(fader.GetPicture()->GetAlpha(), 255);
  for (int k = 1; k <= 53; ++k) {
    Clear(kGrey);
    fader.Render();
    const double f = std::max(255 - 5 * k, 0) / 255.0;
    const int c = int(0x80 * (1 - f) + 0.5);
    EXPECT_TRUE(RgbNear(Pixel(10, 590), D3DCOLOR(c << 16 | c << 8 | c))) << "render " << k;
    EXPECT_EQ(fader.GetMode(), k < 51 ? 1 : 0) << "render " << k;
  }
}

// A step is a frame of the fade that draws nothing: the same alpha and the
// same end as a drawn frame, the screen left as it was.
TEST_F(FaderTest, AStepFadesAsARenderDoesWithoutDrawing) {
  for (int mode : {1, 2}) {
    CFader drawn(dev), stepped(dev);
    ASSERT_TRUE(drawn.Init());
    ASSERT_TRUE(stepped.Init());
    drawn.Start(mode);
    stepped.Start(mode);
    for (int k = 1; k <= 53; ++k) {
      Clear(kGrey);
      EXPECT_EQ(stepped.Step(), mode == 2 || k < 51) << mode << " step " << k;
      EXPECT_EQ(Pixel(400, 300), kGrey) << mode << " step " << k;
      drawn.Render();
      EXPECT_EQ(stepped.GetPicture()->GetAlpha(), drawn.GetPicture()->GetAlpha()) << mode << " step " << k;
      EXPECT_EQ(stepped.GetMode(), drawn.GetMode()) << mode << " step " << k;
    }
  }
}

TEST_F(FaderTest, AFaderWithoutPictureDrawsNothingAndStillFinishes) {
  Close();
  auto caps = kxp::d3dtest::DefaultCapsProfile();
  caps.textureFormats.clear();
  kxp::d3dtest::SetCapsProfile(caps);
  Open(800, 600);
  CFader fader(dev);
  EXPECT_FALSE(fader.Init());
  EXPECT_EQ(fader.GetPicture(), nullptr);
  fader.Start(2);
  Clear(kGrey);
  fader.Render();
  EXPECT_EQ(fader.GetMode(), 0);
  EXPECT_EQ(Pixel(400, 300), kGrey);

  CFader never(nullptr);  // no device at all
  EXPECT_FALSE(never.Init());
  never.Start(1);
  never.Render();
  EXPECT_EQ(never.GetMode(), 0);
}

}  // namespace
