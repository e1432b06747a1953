// Matrix conventions and operations, checked against independent
// double-precision computations.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "KX_Entity.h"
#include "KX_Globals.h"
#include "KX_Math.h"
#include "KX_MathInternal.h"
#include "KX_Transform.h"

namespace {

using M = std::array<float, 16>;
using V = std::array<double, 3>;

// A point taken through a matrix as a row vector, in double.
V Apply(const M& m, V p) {
  // The fourth column is never read, so the result is right only for affine matrices, where m[12]
  // to m[14] are added as the translation.
  return {p[0] * m[0] + p[1] * m[4] + p[2] * m[8] + m[12],
          p[0] * m[1] + p[1] * m[5] + p[2] * m[9] + m[13],
          p[0] * m[2] + p[1] * m[6] + p[2] * m[10] + m[14]};
}

// Rotations about one axis by the right-hand rule on row vectors.
V RotX(V p, double deg) {
  const double a = deg * M_PI / 180, c = std::cos(a), s = std::sin(a);
  return {p[0], p[1] * c - p[2] * s, p[1] * s + p[2] * c};
}
// The sine signs are mirrored against the other two: 90 degrees takes +z to +x here, while RotX
// takes +y to +z and RotZ takes +x to +y.
V RotY(V p, double deg) {
  const double a = deg * M_PI / 180, c = std::cos(a), s = std::sin(a);
  return {p[0] * c + p[2] * s, p[1], -p[0] * s + p[2] * c};
}
V RotZ(V p, double deg) {
  const double a = deg * M_PI / 180, c = std::cos(a), s = std::sin(a);
  return {p[0] * c - p[1] * s, p[0] * s + p[1] * c, p[2]};
}

void ExpectNear(const V& a, const V& b, double tol) {
  EXPECT_NEAR(a[0], b[0], tol);
  EXPECT_NEAR(a[1], b[1], tol);
  EXPECT_NEAR(a[2], b[2], tol);
}

// Streams the index so that a failure names the element; row and column are index / 4 and index %
// 4.
void ExpectMatrixNear(const M& a, const M& b, double tol) {
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(a[i], b[i], tol) << "element " << i;
}

M Identity() {
  M m;
  KX_MatrixIdentity(m.data());
  return m;
}

// The parameter goes to KX_SelectMathProcedures before each body, so every TEST_P below runs once
// with either set behind the KXVIRT_ pointers.
class MathMatrix : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override { KX_SelectMathProcedures(GetParam()); }
};

TEST_P(MathMatrix, ElementaryMatricesUseTheLastRowForTranslation) {
  M m;
  // A non-zero fill exposes any element that the clear would skip.
  m.fill(7.0f);
  EXPECT_EQ(KX_MatrixClear(m.data()), 0);
  for (float v : m) EXPECT_EQ(v, 0.0f);

  KX_MatrixTranslate(m.data(), 1, 2, 3);
  EXPECT_EQ(m[12], 1.0f);
  EXPECT_EQ(m[13], 2.0f);
  EXPECT_EQ(m[14], 3.0f);
  ExpectNear(Apply(m, {10, 20, 30}), {11, 22, 33}, 0);

  // Written over the translation without a clear in between. The exact {2, 3, 4} needs the old
  // last row gone; with it the point would come out as {3, 5, 7}.
  KX_MatrixScale(m.data(), 2, 3, 4);
  ExpectNear(Apply(m, {1, 1, 1}), {2, 3, 4}, 0);
  EXPECT_EQ(m[15], 1.0f);
}

TEST_P(MathMatrix, RotateTurnsAboutXThenYThenZ) {
  struct Case { float ax, ay, az; V p; };
  const Case cases[] = {
      {0, 0, 90, {1, 0, 0}},  {90, 0, 0, {0, 1, 0}},    {0, 90, 0, {0, 0, 1}},
      {30, 45, 60, {1, 2, 3}}, {-120, 10, 200, {-4, 0.5, 7}}, {0, 0, 0, {3, 4, 5}},
  };
  for (const Case& c : cases) {
    M m;
    KX_MatrixRotate(m.data(), c.ax, c.ay, c.az);
    // Read from the inside out: X first, then Y, then Z. Rotations do not commute, so the cases
    // with several non-zero angles pin this order.
    const V want = RotZ(RotY(RotX(c.p, c.ax), c.ay), c.az);
    SCOPED_TRACE(testing::Message() << c.ax << " " << c.ay << " " << c.az);
    ExpectNear(Apply(m, c.p), want, 2e-5);
    EXPECT_EQ(m[15], 1.0f);
    EXPECT_EQ(m[12], 0.0f);
  }
  M m;
  KX_MatrixRotate(m.data(), 0, 0, 90);
  ExpectNear(Apply(m, {1, 0, 0}), {0, 1, 0}, 1e-6);
}

TEST_P(MathMatrix, MultiplyAppliesTheSecondMatrixFirst) {
  M a, b, out;
  KX_MatrixRotate(a.data(), 10, 20, 30);
  KX_MatrixTranslate(b.data(), 5, -6, 7);
  // The destination is the last argument. On row vectors out equals b times a, so a point is moved
  // by b and the moved point is then turned by a.
  KXVIRT_MatrixMultiply(a.data(), b.data(), out.data());
  const V p = {1.5, -2, 0.25};
  ExpectNear(Apply(out, p), Apply(a, Apply(b, p)), 1e-5);

  // The exported plain form gives the same product.
  M plain;
  KX_MatrixMultiply_FPU(a.data(), b.data(), plain.data());
  ExpectMatrixNear(out, plain, 1e-6);

  // Against a straightforward product with row i of b and column j of a.
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      double s = 0;
      for (int k = 0; k < 4; ++k) s += double(b[i * 4 + k]) * a[k * 4 + j];
      EXPECT_NEAR(out[i * 4 + j], s, 1e-5);
    }
}

TEST_P(MathMatrix, TransposeSwapsRowsAndColumns) {
  M m, t, back;
  // Sixteen distinct values, all exact in float, so each misplaced element is seen: m[1] = 1 must
  // land in t[4].
  for (int i = 0; i < 16; ++i) m[i] = float(i);
  KX_MatrixTranspose(m.data(), t.data());
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_EQ(t[j * 4 + i], m[i * 4 + j]);
  KX_MatrixTranspose(t.data(), back.data());
  EXPECT_EQ(back, m);
  // Source and destination are the same array, so a pair must be read before either half is
  // overwritten.
  KX_MatrixTranspose(m.data(), m.data());  // in place
  EXPECT_EQ(m, t);
}

TEST_P(MathMatrix, InverseUndoesAffineMatrices) {
  struct Case { float ax, ay, az, sx, sy, sz, tx, ty, tz; };
  const Case cases[] = {
      {0, 0, 0, 1, 1, 1, 0, 0, 0},         {0, 0, 0, 1, 1, 1, 3, -4, 5},
      {30, 60, 90, 1, 1, 1, 10, 20, 30},   {15, -40, 170, 2, 0.5, 3, -7, 0.25, 100},
      {0, 0, 0, -1, 2, 1, 1, 1, 1},
  };
  for (const Case& c : cases) {
    M r, s, t, rs, m, inv, prod;
    KX_MatrixRotate(r.data(), c.ax, c.ay, c.az);
    KX_MatrixScale(s.data(), c.sx, c.sy, c.sz);
    KX_MatrixTranslate(t.data(), c.tx, c.ty, c.tz);
    // The second operand acts first, which is why s stands after r here and rs after t below.
    // Swapping operands would shear the non-uniform scale or scale the translation.
    KX_MatrixMultiply_FPU(r.data(), s.data(), rs.data());  // scale, then rotate
    KX_MatrixMultiply_FPU(t.data(), rs.data(), m.data());  // then translate
    // The destination comes first here, unlike in the multiply calls, where it is last.
    KX_MatrixInverse(inv.data(), m.data());
    KX_MatrixMultiply_FPU(inv.data(), m.data(), prod.data());
    ExpectMatrixNear(prod, Identity(), 1e-5);
    // The last column must be exact, not merely near: Apply ignores it, so the point check below
    // could not notice an error there.
    EXPECT_EQ(inv[3], 0.0f);
    EXPECT_EQ(inv[7], 0.0f);
    EXPECT_EQ(inv[11], 0.0f);
    EXPECT_EQ(inv[15], 1.0f);
    const V p = {2, -3, 4};
    ExpectNear(Apply(inv, Apply(m, p)), p, 1e-4);
  }
}

TEST_P(MathMatrix, InverseOfTranslationAndOfSingularMatrix) {
  M t, inv;
  KX_MatrixTranslate(t.data(), 3, -4, 5);
  KX_MatrixInverse(inv.data(), t.data());
  M want;
  KX_MatrixTranslate(want.data(), -3, 4, -5);
  // Zero tolerance: negating 3, -4 and 5 loses nothing in float, so the inverse has no rounding to
  // excuse.
  ExpectMatrixNear(inv, want, 0);

  M singular = {1, 2, 3, 0, 2, 4, 6, 0, 0, 1, 1, 0, 9, 9, 9, 1};  // rows 0 and 1 dependent
  // The fill makes sure the identity seen below was written by the call and not left over. Row 1
  // is twice row 0, so no inverse exists.
  inv.fill(5.0f);
  KX_MatrixInverse(inv.data(), singular.data());
  EXPECT_EQ(inv, Identity());

  M zero;
  KX_MatrixClear(zero.data());
  KX_MatrixInverse(inv.data(), zero.data());
  EXPECT_EQ(inv, Identity());
}

TEST_P(MathMatrix, OrthoRestoresAnOrthonormalRotation) {
  KX_EntitySegment block{};
  KX_MatrixRotate(block.Rotation, 20, 35, -50);
  M clean;
  // Keeps the undisturbed rotation for the closeness check at the end. The drift then added skips
  // indices 3, 7 and 11, where the factor is 0; element 0 gains 0.001 and element 1 loses 0.0007.
  std::copy(std::begin(block.Rotation), std::end(block.Rotation), clean.begin());
  // Drift as from many incremental rotations.
  for (int i = 0; i < 12; ++i) block.Rotation[i] += (i % 3 == 0 ? 1e-3f : -7e-4f) * float(i % 4 != 3);
  KX_MatrixOrtho(&block);
  const float* m = block.Rotation;
  for (int a = 0; a < 3; ++a)
    for (int b = 0; b < 3; ++b) {
      // Dot product of columns a and b, whose elements lie four apart. It must be 1 for a column
      // with itself and 0 for two different ones.
      const double d = double(m[a]) * m[b] + double(m[4 + a]) * m[4 + b] + double(m[8 + a]) * m[8 + b];
      EXPECT_NEAR(d, a == b ? 1.0 : 0.0, 2e-5) << "columns " << a << " " << b;
    }
  for (int i = 0; i < 12; ++i)
    if (i % 4 != 3) {
      // Orthonormal columns alone would also fit an unrelated rotation; this bound ties the result
      // to the one before the drift.
      EXPECT_NEAR(m[i], clean[i], 5e-3);
    }
}

TEST_P(MathMatrix, TransformVertexWritesViewCoordinates) {
  M m;
  KX_MatrixRotate(m.data(), 10, 80, -30);
  m[12] = 1;
  m[13] = 2;
  m[14] = 3;
  KX_TransformedVertex out{};
  // Marker values in two fields outside the view coordinates; the call has to leave both as they
  // are.
  out.ScreenX = -99.0f;
  out.LitAlpha = -99.0f;
  const float p[3] = {4, -5, 6};
  KXVIRT_TransformVertex(p, m.data(), &out);
  const V want = Apply(m, {4, -5, 6});
  EXPECT_NEAR(out.ViewX, want[0], 1e-5);
  EXPECT_NEAR(out.ViewY, want[1], 1e-5);
  EXPECT_NEAR(out.ViewZ, want[2], 1e-5);
  EXPECT_EQ(out.ScreenX, -99.0f);
  EXPECT_EQ(out.LitAlpha, -99.0f);
}

TEST(MathMatrixTransform, TransformMovesTheWorkPointInPlace) {
  // This test has no parameter, so it selects a set itself instead of inheriting whichever one an
  // earlier test left in the shared pointers.
  KX_SelectMathProcedures(false);
  M m;
  KX_MatrixRotate(m.data(), 0, 0, 90);
  m[12] = 10;
  KX_Globals.WorkPoint[0] = 1;
  KX_Globals.WorkPoint[1] = 2;
  KX_Globals.WorkPoint[2] = 3;
  KX_Transform(m.data());
  // Computed from the literal point, because WorkPoint already holds the result. The quarter turn
  // takes (1, 2, 3) to (-2, 1, 3), and m[12] = 10 moves that to (8, 1, 3).
  const V want = Apply(m, {1, 2, 3});
  EXPECT_NEAR(KX_Globals.WorkPoint[0], want[0], 1e-6);
  EXPECT_NEAR(KX_Globals.WorkPoint[1], want[1], 1e-6);
  EXPECT_NEAR(KX_Globals.WorkPoint[2], want[2], 1e-6);
}

// false selects the plain set and true the packed one; the lambda turns that into the suffix of
// the test name.
INSTANTIATE_TEST_SUITE_P(BothSets, MathMatrix, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Packed" : "Plain"; });

}  // namespace
