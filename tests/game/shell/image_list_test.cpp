// Image lists: adding, choosing the page, and the slide show with fades.
#include "Image.h"
#include "ImageList.h"
#include "ui_fixture.h"

namespace {

// Checks how a list of pictures picks, fades and draws its current page. The fixture writes one
// green picture before each test, and a test builds its own list on the fixture's device, giving
// the page time as the second constructor argument. Pages are added first and one is then made
// current, because a new list has none. From there Update moves alpha and index on, and the tests
// compare both after each call.
class ImageListTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    WriteSolidTga("page.tga", 16, 16, 0xFF00FF00);
  }
};

TEST_F(ImageListTest, AddRefusesNullAndPlacesAtTheListPosition) {
  ImageList list(dev, 0);
  list.SetPosition(30, 40, 0.9f);
  EXPECT_FALSE(list.Add(nullptr));
  EXPECT_FALSE(list.AddFile("missing.tga", 0, 0));
  ASSERT_TRUE(list.AddFile("page.tga", 0, 0));
  ASSERT_TRUE(list.AddFile("page.tga", 0, 0));
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(list.GetImage(1)->GetX(), 30);
  EXPECT_EQ(list.GetImage(1)->GetZ(), 0.9f);
  EXPECT_EQ(list.GetCurrentIndex(), -1);

  list.SetCurrent(1);
  EXPECT_EQ(list.GetCurrent(), list.GetImage(1));
  // An index out of range, including 2, which equals the count, sets the index to -1 but leaves
  // the page chosen last as the current one. Index and page can therefore disagree until Clear
  // resets the page to null.
  for (int bad : {2, -1, 99}) {
    list.SetCurrent(bad);
    EXPECT_EQ(list.GetCurrentIndex(), -1) << bad;
    EXPECT_EQ(list.GetCurrent(), list.GetImage(1)) << bad;
  }
  list.SetAlpha(400);
  EXPECT_EQ(list.GetImage(0)->GetAlpha(), 255);
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.GetCurrent(), nullptr);
}

TEST_F(ImageListTest, SlideShowFadesOutTurnsThePageAndFadesIn) {
  ImageList list(dev, 2);
  ASSERT_TRUE(list.AddFile("page.tga", 0, 0));
  ASSERT_TRUE(list.AddFile("page.tga", 0, 0));
  list.SetFade(true, 85);
  list.SetCurrent(0);
  EXPECT_EQ(list.GetAlpha(), 0);
  // One tick a call: fade in by 85 to 255, wait two ticks, fade out, turn.
  const struct {
    // Reaching alpha 0 and turning take separate updates: update 8 ends the fade at 0 still on
    // page 0, and update 9 moves to page 1 with alpha still 0.
    int alpha, index;
  } want[] = {{85, 0}, {170, 0}, {255, 0}, {255, 0}, {255, 0}, {170, 0}, {85, 0},
              {0, 0},  {0, 1},   {85, 1},  {170, 1}, {255, 1}, {255, 1}, {255, 1}};
  for (size_t i = 0; i < std::size(want); ++i) {
    list.Update(1);
    EXPECT_EQ(list.GetAlpha(), want[i].alpha) << "update " << i + 1;
    EXPECT_EQ(list.GetCurrentIndex(), want[i].index) << "update " << i + 1;
  }
}

TEST_F(ImageListTest, PagesTurnWithoutFadesAndWrap) {
  ImageList list(dev, 2);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(list.AddFile("page.tga", 0, 0));
  list.Update(1);  // nothing current: nothing happens
  EXPECT_EQ(list.GetCurrentIndex(), -1);
  list.SetCurrent(0);
  // With a page time of 2 the index moves on every second update, and update 6 wraps from page 2
  // to page 0.
  const int want[] = {0, 1, 1, 2, 2, 0, 0, 1};
  for (size_t i = 0; i < std::size(want); ++i) {
    list.Update(1);
    EXPECT_EQ(list.GetCurrentIndex(), want[i]) << "update " << i + 1;
  }
  EXPECT_EQ(list.GetAlpha(), 255);

  ImageList still(dev, 0);  // a page time of 0 never turns
  ASSERT_TRUE(still.AddFile("page.tga", 0, 0));
  ASSERT_TRUE(still.AddFile("page.tga", 0, 0));
  still.SetCurrent(0);
  for (int i = 0; i < 10; ++i) still.Update(5);
  EXPECT_EQ(still.GetCurrentIndex(), 0);
}

TEST_F(ImageListTest, DrawsOnlyTheCurrentPage) {
  WriteSolidTga("blue.tga", 16, 16, 0xFF0000FF);
  ImageList list(dev, 0);
  list.SetPosition(100, 100, 0.5f);
  ASSERT_TRUE(list.AddFile("page.tga", 0, 0));
  ASSERT_TRUE(list.AddFile("blue.tga", 0, 0));
  Clear(0);
  list.Draw();
  // No page has been chosen yet, so the first Draw must leave the cleared black.
  EXPECT_EQ(Pixel(105, 105), 0u);
  list.SetCurrent(1);
  list.Draw();
  EXPECT_EQ(Pixel(105, 105), 0x0000FFu);
}

}  // namespace
