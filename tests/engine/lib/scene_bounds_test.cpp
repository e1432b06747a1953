// Bounding boxes, radius overlap tests and vertex morphing.
#include <gtest/gtest.h>

#include "KX_Bounds.h"
#include "scene_fixture.h"

namespace {

using SceneBounds = SceneTest;

TEST_F(SceneBounds, SegmentBoxExtentsCornersCentreAndRadius) {
  KX_Object* object = BuildObject({{{{-1, 0, 0}, {3, 2, 0}, {0, 0, 5}}, {}}, {{{10, -4, 1}}, {}}, {}});
  object->Segments[2].Box.Extents[0][0] = -50;  // no vertices: its box stays, and counts
  // A marker: the view-space centre is not part of this calculation and has to survive it.
  object->Segments[0].Box.ViewCentre[0] = 77;
  KX_ObjectCalcBoundingBox(object);
  const KX_BoundingBox& b = object->Segments[0].Box;
  EXPECT_EQ(b.Extents[0][0], -1);
  EXPECT_EQ(b.Extents[0][1], 3);
  EXPECT_EQ(b.Extents[1][1], 2);
  EXPECT_EQ(b.Extents[2][1], 5);
  EXPECT_EQ(b.Centre[0], 1);
  EXPECT_EQ(b.Centre[1], 1);
  EXPECT_EQ(b.Centre[2], 2.5f);
  // Half the longest side, here 5 / 2 along z. It is not half the diagonal, which would be about
  // 3.35, so the corners lie outside this radius.
  EXPECT_EQ(b.Radius, 2.5f);
  EXPECT_EQ(b.ViewCentre[0], 77);
  // The corners go round the rectangle at minimum z and then round the one at maximum z in the
  // same order.
  const float corners[8][3] = {{-1, 0, 0}, {3, 0, 0}, {3, 2, 0}, {-1, 2, 0},
                               {-1, 0, 5}, {3, 0, 5}, {3, 2, 5}, {-1, 2, 5}};
  for (int c = 0; c < 8; ++c)
    for (int a = 0; a < 3; ++a) EXPECT_EQ(b.Corners[c][a], corners[c][a]) << c;
  EXPECT_EQ(object->Segments[1].Box.Radius, 0);  // a single point
  const KX_BoundingBox& o = object->Box;
  EXPECT_EQ(o.Extents[0][0], -50);
  EXPECT_EQ(o.Extents[0][1], 10);
  EXPECT_EQ(o.Extents[1][0], -4);
  // The object's longest side runs along x from -50 to 10, and half of 60 is 30.
  EXPECT_EQ(o.Radius, 30);
  KX_FreeObject(object);
}

TEST_F(SceneBounds, OverlapsCountEqualityAsOverlap) {
  KX_Segment a{}, b{};
  a.Box.Radius = 2;
  b.Box.Radius = 3;
  b.Box.ViewCentre[0] = 5;  // exactly the sum on x
  b.Box.ViewCentre[1] = 4.9f;
  // Each axis is compared on its own with the summed radii. The true distance is about 7, more
  // than 2 + 3, but no single axis exceeds 5.
  EXPECT_EQ(KX_SegmentCollideRadius(&a, &b), 1);
  b.Box.ViewCentre[2] = -5.01f;
  EXPECT_EQ(KX_SegmentCollideRadius(&a, &b), 0);

  KX_Object object{};
  object.Box.Radius = 4;
  KX_Entity e1{}, e2{};
  e1.Object = e2.Object = &object;
  // Both entities share the object of radius 4, so 8 is the exact sum and still counts.
  e2.Transform.Position[1] = 8;
  e2.Transform.Scale[0] = 100;  // scale plays no part
  EXPECT_EQ(KX_EntityCollideRadius(&e1, &e1), 1);
  EXPECT_EQ(KX_EntityCollideRadius(&e1, &e2), 1);
  e2.Transform.Position[1] = 8.01f;
  EXPECT_EQ(KX_EntityCollideRadius(&e1, &e2), 0);
  // 4 + 1 = 5 reaches the sphere exactly; at -5.5 it no longer does.
  EXPECT_EQ(KX_SphereInEntity(&e1, 0, 0, -5, 1), 1);
  EXPECT_EQ(KX_SphereInEntity(&e1, 0, 0, -5.5f, 1), 0);
}

TEST_F(SceneBounds, MorphsBlendPositionsAndTruncateNormals) {
  KX_Vertex a[2] = {}, b[2] = {}, out[2] = {};
  a[0].Position[0] = 2;
  b[0].Position[0] = 6;
  a[1].Normal[0] = 1024;
  b[1].Normal[1] = 1024;
  a[0].Normal[2] = 3;
  b[0].Normal[2] = -4;
  out[1].Normal[2] = 99;
  struct Case {
    float t, x;
  } cases[] = {{0, 2}, {1, 6}, {0.5f, 4}};
  for (const auto& c : cases) {
    KX_Morph(a, b, out, 2, c.t);
    EXPECT_EQ(out[0].Position[0], c.x) << c.t;
    EXPECT_EQ(out[1].Normal[2], 99);  // normals untouched
  }
  KX_MorphWithNormals(a, b, out, 2, 0.5f);
  EXPECT_EQ(out[1].Normal[0], 512);
  EXPECT_EQ(out[1].Normal[1], 512);
  EXPECT_EQ(out[1].Normal[2], 0);
  // 3 + (-4 - 3) * 0.5 is -0.5; rounding down would give -1.
  EXPECT_EQ(out[0].Normal[2], 0);  // -0.5 truncates toward zero
  KX_MorphWithNormals(a, b, out, 2, 50000.0f);  // far past the second shape
  // The blend gives about -51 million here, which is clamped to the 16-bit limits and does not
  // wrap round.
  EXPECT_EQ(out[1].Normal[0], INT16_MIN);
  EXPECT_EQ(out[1].Normal[1], INT16_MAX);
  out[0].Position[0] = 42;
  // A count of zero writes nothing.
  KX_Morph(a, b, out, 0, 0.5f);
  EXPECT_EQ(out[0].Position[0], 42);
}

}  // namespace
