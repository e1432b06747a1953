// Quaternions: construction, Hamilton product, conversions and slerp.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "KX_Math.h"
#include "KX_MathInternal.h"

namespace {

using Q = std::array<float, 4>;
using M = std::array<float, 16>;

// Hamilton product in double, components (x, y, z, w).
std::array<double, 4> Hamilton(const Q& a, const Q& b) {
  // Widening to double first keeps rounding in this reference far below the float tolerances it is
  // compared with. For i times j, ax = 1 and by = 1 leave just the ax * by term, so z = 1, which
  // is k.
  const double ax = a[0], ay = a[1], az = a[2], aw = a[3];
  const double bx = b[0], by = b[1], bz = b[2], bw = b[3];
  return {aw * bx + ax * bw + ay * bz - az * by, aw * by - ax * bz + ay * bw + az * bx,
          aw * bz + ax * by - ay * bx + az * bw, aw * bw - ax * bx - ay * by - az * bz};
}

// The axis may have any length but zero, since it is divided by its norm n; a zero axis would give
// NaN. A quarter turn about z gives (0, 0, 0.7071, 0.7071).
Q AxisAngle(double x, double y, double z, double angle) {
  const double n = std::sqrt(x * x + y * y + z * z), s = std::sin(angle / 2);
  return {float(x / n * s), float(y / n * s), float(z / n * s), float(std::cos(angle / 2))};
}

// For unit quaternions this is the cosine of the angle between them on the 4D sphere, half the
// angle of the rotation that separates them. With a twice it is the squared length.
double Dot4(const Q& a, const Q& b) {
  return double(a[0]) * b[0] + double(a[1]) * b[1] + double(a[2]) * b[2] + double(a[3]) * b[3];
}

// The comparison is sensitive to sign: q and -q are the same rotation but fail here. A tolerance
// of 0 demands equal values.
void ExpectQuatNear(const Q& a, const Q& b, double tol) {
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(a[i], b[i], tol) << "component " << i;
}

class MathQuaternion : public ::testing::TestWithParam<bool> {
 protected:
  // The parameter picks the set of math procedures before the test body runs, so one body checks
  // both sets.
  void SetUp() override { KX_SelectMathProcedures(GetParam()); }
};

TEST_P(MathQuaternion, FromVectorUsesHalfTheAngle) {
  // The axis already has unit length, 0.36 + 0.64 = 1. The expected result is (0, 0.6 sin 0.6, 0.8
  // sin 0.6, cos 0.6).
  const float axis[3] = {0, 0.6f, 0.8f};
  Q q;
  KX_QuaternionFromVector(q.data(), axis, 1.2f);
  ExpectQuatNear(q, AxisAngle(0, 0.6, 0.8, 1.2), 1e-6);
}

TEST_P(MathQuaternion, MultiplyIsTheHamiltonProduct) {
  // Multiplying the units in both orders pins the operand order: i times j is k, j times i is -k.
  // Products of 0 and 1 are exact, hence the tolerance of 0.
  const Q i = {1, 0, 0, 0}, j = {0, 1, 0, 0}, k = {0, 0, 1, 0};
  Q out;
  KXVIRT_QuaternionMultiply(out.data(), i.data(), j.data());
  ExpectQuatNear(out, k, 0);
  KXVIRT_QuaternionMultiply(out.data(), j.data(), i.data());
  ExpectQuatNear(out, {0, 0, -1, 0}, 0);

  // The first and last pairs are not of unit length, so a product that normalised its result would
  // fail. The last one gives (-16, -18, 68, -4).
  const Q pairs[][2] = {
      {{0.1f, 0.2f, 0.3f, 0.9f}, {-0.5f, 0.4f, 0.7f, 0.2f}},
      {AxisAngle(1, 2, 3, 0.7), AxisAngle(-3, 1, 0.5, 2.9)},
      {{1, -2, 3, -4}, {5, 6, -7, 8}},
  };
  for (const auto& p : pairs) {
    KXVIRT_QuaternionMultiply(out.data(), p[0].data(), p[1].data());
    const auto want = Hamilton(p[0], p[1]);
    // The tolerance grows with the expected value, as float error does: 1e-5 near zero, but 6.9e-4
    // for a component of 68.
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(out[c], want[c], 1e-5 * (1 + std::fabs(want[c])));
    Q plain;
    // The selected product must match the plain one exactly, so a change in the order of its
    // additions can fail here while passing the check above.
    KX_QuaternionMultiply_FPU(plain.data(), p[0].data(), p[1].data());
    EXPECT_EQ(out, plain);
  }
}

TEST_P(MathQuaternion, ToMatrixAndBack) {
  // The matrix of a zero quaternion is the identity; scale does not matter.
  M m, id;
  KX_MatrixIdentity(id.data());
  const Q zero = {0, 0, 0, 0};
  KX_QuaternionToMatrix(zero.data(), m.data());
  EXPECT_EQ(m, id);

  // The angles stay below pi, so w is positive and the way back can be compared without allowing
  // for -q. The trace, 1 + 2 cos(angle), takes both signs: it is about -0.88 for the angle 2.8.
  const Q samples[] = {AxisAngle(0, 0, 1, 0.5), AxisAngle(1, 0, 0, 2.0), AxisAngle(1, 2, -3, 1.1),
                       AxisAngle(-0.3, 0.9, 0.1, 2.8), AxisAngle(0, 1, 0, 0.001)};
  for (const Q& q : samples) {
    KX_QuaternionToMatrix(q.data(), m.data());
    const Q doubled = {q[0] * 2, q[1] * 2, q[2] * 2, q[3] * 2};
    M m2;
    KX_QuaternionToMatrix(doubled.data(), m2.data());
    for (int e = 0; e < 16; ++e) EXPECT_NEAR(m[e], m2[e], 1e-6);
    // Orthonormal rows, last row and column untouched.
    for (int a = 0; a < 3; ++a)
      for (int b = 0; b < 3; ++b) {
        // The dot product of rows a and b over the first three columns is 1 for a row with itself
        // and 0 for two different rows.
        const double d = double(m[a * 4]) * m[b * 4] + double(m[a * 4 + 1]) * m[b * 4 + 1] +
                         double(m[a * 4 + 2]) * m[b * 4 + 2];
        EXPECT_NEAR(d, a == b ? 1 : 0, 1e-6);
      }
    EXPECT_EQ(m[15], 1.0f);
    EXPECT_EQ(m[3], 0.0f);
    EXPECT_EQ(m[12], 0.0f);

    Q back;
    KX_MatrixToQuaternion(m.data(), back.data());
    // Among the samples just the angle 0.001 passes the threshold, with w = cos 0.0005; the next
    // largest w is cos 0.25, about 0.969.
    const double tol = q[3] > 0.9999f ? 2e-3 : 2e-4;  // tiny angles come back less exactly
    ExpectQuatNear(back, q, tol);
  }

  Q q;
  KX_MatrixToQuaternion(id.data(), q.data());
  ExpectQuatNear(q, {0, 0, 0, 1}, 0);
}

TEST_P(MathQuaternion, ConjugateNegatesTheVectorPart) {
  Q q = {1, -2, 3, 4};
  EXPECT_EQ(KX_QuaternionConjugate(q.data()), q.data());
  ExpectQuatNear(q, {-1, 2, -3, 4}, 0);
}

TEST_P(MathQuaternion, SlerpOfEqualOrOppositeEndsIsTheStart) {
  // The ends are 0 or pi apart, where the sine that slerp divides by vanishes. The start is
  // expected even at t = 1 with the negated end, and for t beyond 1.
  const Q a = AxisAngle(1, 2, 3, 0.8);
  const Q negA = {-a[0], -a[1], -a[2], -a[3]};
  for (float t : {0.0f, 0.25f, 0.5f, 1.0f, 1.7f}) {
    Q out;
    KX_QuaternionSlerp(out.data(), a.data(), a.data(), t, 0);
    ExpectQuatNear(out, a, 1e-6);
    KX_QuaternionSlerp(out.data(), a.data(), negA.data(), t, 0);
    ExpectQuatNear(out, a, 1e-6);
  }
}

TEST_P(MathQuaternion, SlerpFollowsTheGreatCircle) {
  struct Case { Q a, b; int spins; };
  const Case cases[] = {
      {AxisAngle(0, 0, 1, 0), AxisAngle(0, 0, 1, M_PI / 2), 0},
      {AxisAngle(1, 0, 0, 0.3), AxisAngle(0, 1, 1, 2.0), 0},
      {AxisAngle(1, 1, 0, 0.5), AxisAngle(1, -1, 0, 1.5), 1},
      {AxisAngle(0, 0, 1, 0.2), AxisAngle(0, 1, 0, 2.5), 2},
      // Ends on opposite hemispheres: slerp takes the short way to -b.
      {AxisAngle(0, 0, 1, 0.1), AxisAngle(0, 0, 1, 5.9), 0},
  };
  for (const Case& c : cases) {
    double cosom = Dot4(c.a, c.b);
    Q b = c.b;
    // The expectation flips b when the dot product is negative, while slerp gets the unflipped end
    // and has to do so itself. In the last case the dot is cos 2.9, about -0.97, so omega becomes
    // pi - 2.9, about 0.24.
    if (cosom < 0) {
      cosom = -cosom;
      for (float& v : b) v = -v;
    }
    // A spin adds half a turn on the 4D sphere. At t = 1 one spin therefore ends on -b, the same
    // rotation as b, and two spins end on b.
    const double omega = std::acos(cosom), phi = omega + c.spins * M_PI;
    for (float t : {0.0f, 0.3f, 0.5f, 0.9f, 1.0f}) {
      Q out;
      KX_QuaternionSlerp(out.data(), c.a.data(), c.b.data(), t, c.spins);
      SCOPED_TRACE(testing::Message() << "spins " << c.spins << " t " << t);
      EXPECT_NEAR(Dot4(out, out), 1.0, 2e-5);
      // The angle travelled from a is t x phi.
      EXPECT_NEAR(Dot4(out, c.a), std::cos(t * phi), 2e-4);
      const double sk = 1 / std::sin(omega);
      for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(out[i], std::sin(omega - t * phi) * sk * c.a[i] + std::sin(t * phi) * sk * b[i], 2e-4);
    }
  }
  // The quarter turn about z, halfway: an eighth turn.
  Q mid;
  const Q a = AxisAngle(0, 0, 1, 0), b = AxisAngle(0, 0, 1, M_PI / 2);
  KX_QuaternionSlerp(mid.data(), a.data(), b.data(), 0.5f, 0);
  ExpectQuatNear(mid, AxisAngle(0, 0, 1, M_PI / 4), 1e-5);
}

INSTANTIATE_TEST_SUITE_P(BothSets, MathQuaternion, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Packed" : "Plain"; });

}  // namespace
