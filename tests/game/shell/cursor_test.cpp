// The cursor: its hot spot and the pulse of its alpha.
#include "Cursor.h"
#include "ui_fixture.h"

namespace {

using CursorTest = UiTest;

TEST_F(CursorTest, HotSpotSitsAtThePosition) {
  WriteSolidTga("Cursor.tga", 20, 30, 0xFFFFFFFF);
  EXPECT_EQ(Cursor::Create(dev, "missing.tga", 1, 1), nullptr);
  Cursor* cursor = Cursor::Create(dev, "Cursor.tga", 4, 6);
  ASSERT_NE(cursor, nullptr);
  EXPECT_EQ(cursor->GetZ(), 0.01f);
  EXPECT_EQ(cursor->GetWidth(), 20);
  EXPECT_EQ(cursor->GetHeight(), 30);
  cursor->SetPosition(100, 200, 0.01f);
  EXPECT_EQ(cursor->GetQuad()[0].x, 96);
  EXPECT_EQ(cursor->GetQuad()[0].y, 194);
  cursor->SetScale(2, 2);  // the hot spot scales with the picture
  EXPECT_EQ(cursor->GetQuad()[0].x, 200 - 8);
  cursor->Release();
}

TEST_F(CursorTest, PulseRunsBetweenItsBoundsOneUnitACall) {
  WriteSolidTga("Cursor.tga", 8, 8, 0xFFFFFFFF);
  Cursor* cursor = Cursor::Create(dev, "Cursor.tga", 1, 1);
  ASSERT_NE(cursor, nullptr);
  cursor->SetMinAlpha(192);
  cursor->SetMaxAlpha(255);
  cursor->SetAlphaStep(1);
  // From 255 down to 192 in 63 calls, back up to 255 in 63 more, then down.
  const struct {
    int calls, alpha;
  } want[] = {{1, 254}, {62, 193}, {63, 192}, {64, 193}, {126, 255}, {127, 254}, {189, 192}};
  int done = 0;
  for (auto& w : want) {
    while (done < w.calls) {
      cursor->Pulse();
      ++done;
      ASSERT_GE(cursor->GetAlpha(), 192);
      ASSERT_LE(cursor->GetAlpha(), 255);
    }
    EXPECT_EQ(cursor->GetAlpha(), w.alpha) << "after " << w.calls;
  }

  // The range setters pull the alpha in.
  cursor->SetAlpha(100);
  cursor->SetMinAlpha(192);
  EXPECT_EQ(cursor->GetAlpha(), 192);
  cursor->SetMaxAlpha(150);
  EXPECT_EQ(cursor->GetAlpha(), 150);
  cursor->Release();
}

}  // namespace
