// The plain procedure set: double-precision intermediates, exact roots and
// the library's transcendental functions.
#include <cmath>

#include "KX_Clip.h"
#include "KX_MathSets.h"
#include "KX_Transform.h"

namespace {

// Casting one operand widens the whole operation to double, so each result is rounded to float
// only when stored. Each component is finished before the next is read, so out may be the same
// array as a or b.
void AddVect(float* out, const float* a, const float* b) {
  out[0] = static_cast<float>(static_cast<double>(a[0]) + b[0]);
  out[1] = static_cast<float>(static_cast<double>(a[1]) + b[1]);
  out[2] = static_cast<float>(static_cast<double>(a[2]) + b[2]);
}

// The product of two floats fits a double exactly, so the store is the one rounding.
void MultVect(float* out, const float* a, const float* b) {
  out[0] = static_cast<float>(static_cast<double>(a[0]) * b[0]);
  out[1] = static_cast<float>(static_cast<double>(a[1]) * b[1]);
  out[2] = static_cast<float>(static_cast<double>(a[2]) * b[2]);
}

void ScaleVect(float* out, const float* a, float s) {
  out[0] = static_cast<float>(static_cast<double>(a[0]) * s);
  out[1] = static_cast<float>(static_cast<double>(a[1]) * s);
  out[2] = static_cast<float>(static_cast<double>(a[2]) * s);
}

// Stays in double for MagVect and Normalize, which take their root before narrowing. A component
// of 1e30 squares to 1e60, far beyond a float, yet its root fits again.
double Dot(const float* a, const float* b) {
  return static_cast<double>(a[0]) * b[0] + static_cast<double>(a[1]) * b[1] +
         static_cast<double>(a[2]) * b[2];
}

float MagVect(const float* a) { return static_cast<float>(std::sqrt(Dot(a, a))); }

// All three components are computed before the first store, because each needs inputs that an out
// aliasing a or b would already have overwritten.
void CrossVect(float* out, const float* a, const float* b) {
  const double x = static_cast<double>(a[1]) * b[2] - static_cast<double>(a[2]) * b[1];
  const double y = static_cast<double>(a[2]) * b[0] - static_cast<double>(a[0]) * b[2];
  const double z = static_cast<double>(a[0]) * b[1] - static_cast<double>(a[1]) * b[0];
  out[0] = static_cast<float>(x);
  out[1] = static_cast<float>(y);
  out[2] = static_cast<float>(z);
}

// Short vectors are scaled too, unlike in the packed set: (0.003, 0.004, 0) has sq = 0.000025 and
// k = 200, giving (0.6, 0.8, 0), where the packed Normalize returns early and leaves it as it was.
void Normalize(float* v) {
  const double sq = Dot(v, v);
  // Negated because a NaN fails every ordered comparison; a test for sq <= 0.0 would let it
  // through to the division.
  if (!(sq > 0.0)) {  // zero, negative zero or not a number
    v[0] = v[1] = v[2] = 0.0f;
    return;
  }
  const double k = 1.0 / std::sqrt(sq);
  v[0] = static_cast<float>(v[0] * k);
  v[1] = static_cast<float>(v[1] * k);
  v[2] = static_cast<float>(v[2] * k);
}

float Distance2D(float x1, float y1, float x2, float y2) {
  const double dx = static_cast<double>(x2) - x1, dy = static_cast<double>(y2) - y1;
  return static_cast<float>(std::sqrt(dx * dx + dy * dy));
}

float Distance3D(float x1, float y1, float z1, float x2, float y2, float z2) {
  const double dx = static_cast<double>(x2) - x1, dy = static_cast<double>(y2) - y1,
               dz = static_cast<double>(z2) - z1;
  return static_cast<float>(std::sqrt(dx * dx + dy * dy + dz * dz));
}

// Treats p as a point, with the translation added in full, and does not read the fourth column of
// m. Only the three view fields of out are written. p is copied first, so it may lie inside out; m
// may not.
void TransformVertex(const float* p, const float* m, KX_TransformedVertex* out) {
  const double x = p[0], y = p[1], z = p[2];
  out->ViewX = static_cast<float>(x * m[0] + y * m[4] + z * m[8] + m[12]);
  out->ViewY = static_cast<float>(x * m[1] + y * m[5] + z * m[9] + m[13]);
  out->ViewZ = static_cast<float>(x * m[2] + y * m[6] + z * m[10] + m[14]);
}

float Sqrt(float x) { return static_cast<float>(std::sqrt(static_cast<double>(x))); }
float Fabs(float x) { return std::fabs(x); }
float Ceil(float x) { return std::ceil(x); }
float Floor(float x) { return std::floor(x); }
float Sin(float x) { return static_cast<float>(std::sin(static_cast<double>(x))); }
float Cos(float x) { return static_cast<float>(std::cos(static_cast<double>(x))); }
float Tan(float x) { return static_cast<float>(std::tan(static_cast<double>(x))); }
// With a second argument of 1.0 the quadrant is fixed, so this equals the plain arctangent,
// between -pi/2 and pi/2.
float Atan(float x) { return static_cast<float>(std::atan2(static_cast<double>(x), 1.0)); }
// Input is not clamped: a cosine that rounding has pushed just above 1 gives a NaN, here and in
// Asin.
float Acos(float x) { return static_cast<float>(std::acos(static_cast<double>(x))); }
float Asin(float x) { return static_cast<float>(std::asin(static_cast<double>(x))); }

float* SinCos(float angle, float* out) {
  const double a = angle;
  out[0] = static_cast<float>(std::cos(a));
  out[1] = static_cast<float>(std::sin(a));
  return out;
}

}  // namespace

// Outside the unnamed namespace because it is also exported for direct calls, which work before
// KX_InitializeMath has filled the pointers.
KX_API void KX_SubVect_FPU(float* out, const float* a, const float* b) {
  out[0] = static_cast<float>(static_cast<double>(a[0]) - b[0]);
  out[1] = static_cast<float>(static_cast<double>(a[1]) - b[1]);
  out[2] = static_cast<float>(static_cast<double>(a[2]) - b[2]);
}

KX_API float KX_DotVect_FPU(const float* a, const float* b) { return static_cast<float>(Dot(a, b)); }

// Argument order matters: with b scaling by 2 and a moving x by 5, the point (1, 0, 0) goes to x =
// 7; swapped, it goes to 12.
KX_API void KX_MatrixMultiply_FPU(const float* a, const float* b, float* out) {
  // Row i of b times column j of a: b is applied to a row vector first. The
  // product is built aside so that an out aliasing a or b still comes out right.
  float r[16];
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      double s = 0.0;
      for (int k = 0; k < 4; ++k) s += static_cast<double>(b[i * 4 + k]) * a[k * 4 + j];
      r[i * 4 + j] = static_cast<float>(s);
    }
  }
  for (int i = 0; i < 16; ++i) out[i] = r[i];
}

// Inputs are copied first, so out may alias either. The product is not renormalised, so rounding
// can slowly pull a long chain away from unit length.
KX_API void KX_QuaternionMultiply_FPU(float* out, const float* a, const float* b) {
  const double ax = a[0], ay = a[1], az = a[2], aw = a[3];
  const double bx = b[0], by = b[1], bz = b[2], bw = b[3];
  const double w = aw * bw - ax * bx - ay * by - az * bz;
  const double x = aw * bx + ax * bw + ay * bz - az * by;
  const double y = aw * by - ax * bz + ay * bw + az * bx;
  const double z = aw * bz + ax * by - ay * bx + az * bw;
  out[0] = static_cast<float>(x);
  out[1] = static_cast<float>(y);
  out[2] = static_cast<float>(z);
  out[3] = static_cast<float>(w);
}

// Entries are matched to KX_MathProcedures by position. Many share one type, so swapping Ceil and
// Floor, say, would still compile.
const KX_MathProcedures KX_PlainMath = {
    AddVect,    KX_SubVect_FPU, MultVect,   ScaleVect,  MagVect,
    KX_DotVect_FPU, CrossVect,  Normalize,  Distance2D, Distance3D,
    KX_MatrixMultiply_FPU, KX_QuaternionMultiply_FPU, TransformVertex, KX_IntersectClip_FPU,
    Sqrt,       Fabs,       Ceil,       Floor,      Sin,
    Cos,        Tan,        Atan,       Acos,       Asin,
    SinCos,
};
