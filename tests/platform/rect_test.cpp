// Rectangle arithmetic.
#include <gtest/gtest.h>
#include <windows.h>

namespace {

TEST(Rectangles, Helpers) {
  RECT a, b{5, 5, 15, 15}, c;
  SetRect(&a, 0, 0, 10, 10);
  EXPECT_TRUE(PtInRect(&a, POINT{0, 0}));
  EXPECT_FALSE(PtInRect(&a, POINT{10, 5}));  // right and bottom edges are outside
  // The overlap takes the larger left and top and the smaller right and bottom: (5,5)-(10,10).
  EXPECT_TRUE(IntersectRect(&c, &a, &b));
  EXPECT_TRUE(EqualRect(&c, &b) == FALSE);
  EXPECT_EQ(c.left, 5);
  EXPECT_EQ(c.right, 10);
  RECT far{20, 20, 30, 30};
  EXPECT_FALSE(IntersectRect(&c, &a, &far));
  EXPECT_TRUE(IsRectEmpty(&c));
  // The union is (0,0)-(30,30), the offset makes it (1,2)-(31,32), and inflating brings left back
  // to 0.
  UnionRect(&c, &a, &far);
  EXPECT_EQ(c.right, 30);
  OffsetRect(&c, 1, 2);
  EXPECT_EQ(c.top, 2);
  InflateRect(&c, 1, 1);
  EXPECT_EQ(c.left, 0);
}

}  // namespace
