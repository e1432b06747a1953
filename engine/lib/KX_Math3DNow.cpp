// The packed-float procedure set, written for processors with AMD's packed
// single-precision instructions and kept here in portable form: every
// intermediate is single precision, roots come from an estimate of the
// reciprocal square root refined by one Newton-Raphson step, and the
// trigonometric functions are polynomial approximations. Results agree with
// the plain set to about single-precision accuracy; the one difference in
// contract is that Normalize leaves vectors shorter than 0.01 unchanged.
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>

#include "KX_Clip.h"
#include "KX_MathSets.h"
#include "KX_Transform.h"

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kHalfPi = 1.57079632679490f;
constexpr float kSixthPi = 0.523598775598299f;
constexpr float kSqrt3 = 1.73205080756888f;
constexpr float kTan12th = 0.267949192431123f;  // tan(pi / 12)
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// About 17 bits, as good as the hardware's table estimate: the bit-pattern
// guess (within 3.5%) and two Newton-Raphson steps.
inline float RsqrtEstimate(float x) {
  float y = std::bit_cast<float>(0x5f3759dfu - (std::bit_cast<uint32_t>(x) >> 1));
  y = y * (1.5f - 0.5f * x * y * y);
  return y * (1.5f - 0.5f * x * y * y);
}

// Reciprocal square root: the estimate refined by one more step. Zero and
// denormals count as zero (the packed unit flushes them).
inline float Rsqrt(float x) {
  if (!(x >= FLT_MIN)) return x < 0.0f || x != x ? kNaN : kInf;
  if (x == kInf) return 0.0f;
  const float y = RsqrtEstimate(x);
  return y * (1.5f - 0.5f * x * y * y);
}

float Sqrt(float x) {
  if (!(x >= FLT_MIN)) return x < 0.0f || x != x ? kNaN : 0.0f;
  if (x == kInf) return x;
  return x * Rsqrt(x);
}

void AddVect(float* out, const float* a, const float* b) {
  out[0] = a[0] + b[0];
  out[1] = a[1] + b[1];
  out[2] = a[2] + b[2];
}

void SubVect(float* out, const float* a, const float* b) {
  out[0] = a[0] - b[0];
  out[1] = a[1] - b[1];
  out[2] = a[2] - b[2];
}

void MultVect(float* out, const float* a, const float* b) {
  out[0] = a[0] * b[0];
  out[1] = a[1] * b[1];
  out[2] = a[2] * b[2];
}

void ScaleVect(float* out, const float* a, float s) {
  out[0] = a[0] * s;
  out[1] = a[1] * s;
  out[2] = a[2] * s;
}

float DotVect(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

float MagVect(const float* a) { return Sqrt(DotVect(a, a)); }

void CrossVect(float* out, const float* a, const float* b) {
  const float x = a[1] * b[2] - a[2] * b[1];
  const float y = a[2] * b[0] - a[0] * b[2];
  const float z = a[0] * b[1] - a[1] * b[0];
  out[0] = x;
  out[1] = y;
  out[2] = z;
}

void Normalize(float* v) {
  const float sq = DotVect(v, v);
  if (sq < 0.0001f) return;
  const float k = Rsqrt(sq);
  v[0] *= k;
  v[1] *= k;
  v[2] *= k;
}

float Distance2D(float x1, float y1, float x2, float y2) {
  const float dx = x2 - x1, dy = y2 - y1;
  return Sqrt(dx * dx + dy * dy);
}

float Distance3D(float x1, float y1, float z1, float x2, float y2, float z2) {
  const float dx = x2 - x1, dy = y2 - y1, dz = z2 - z1;
  return Sqrt(dx * dx + dy * dy + dz * dz);
}

void MatrixMultiply(const float* a, const float* b, float* out) {
  float r[16];
  for (int i = 0; i < 4; ++i) {
    const float b0 = b[i * 4], b1 = b[i * 4 + 1], b2 = b[i * 4 + 2], b3 = b[i * 4 + 3];
    for (int j = 0; j < 4; ++j) r[i * 4 + j] = b0 * a[j] + b1 * a[4 + j] + b2 * a[8 + j] + b3 * a[12 + j];
  }
  for (int i = 0; i < 16; ++i) out[i] = r[i];
}

void TransformVertex(const float* p, const float* m, KX_TransformedVertex* out) {
  const float x = p[0], y = p[1], z = p[2];
  out->ViewX = x * m[0] + y * m[4] + z * m[8] + m[12];
  out->ViewY = x * m[1] + y * m[5] + z * m[9] + m[13];
  out->ViewZ = x * m[2] + y * m[6] + z * m[10] + m[14];
}

float Fabs(float x) { return std::bit_cast<float>(std::bit_cast<uint32_t>(x) & 0x7fffffffu); }

// Truncation and a correction of one. Beyond the 32-bit integer range every
// float is already whole (and a NaN stays a NaN), so it is returned as it is.
float Floor(float x) {
  if (!(Fabs(x) < 2147483648.0f)) return x;
  const float t = static_cast<float>(static_cast<int32_t>(x));
  return t > x ? t - 1.0f : t;
}

float Ceil(float x) {
  if (!(Fabs(x) < 2147483648.0f)) return x;
  const float t = static_cast<float>(static_cast<int32_t>(x));
  return t < x ? t + 1.0f : t;
}

// Sine and cosine of r in [-pi/4, pi/4].
inline float SinPoly(float r) {
  const float r2 = r * r;
  return r + r * r2 * (-1.6666667e-1f + r2 * (8.3333333e-3f + r2 * (-1.9841270e-4f + r2 * 2.7557319e-6f)));
}
inline float CosPoly(float r) {
  const float r2 = r * r;
  return 1.0f + r2 * (-0.5f + r2 * (4.1666667e-2f +
                                    r2 * (-1.3888889e-3f + r2 * (2.4801587e-5f - r2 * 2.7557319e-7f))));
}

// Sine and cosine of any finite angle: reduced by quarter turns to
// [-pi/4, pi/4], where the polynomials hold.
void SinCosCore(float angle, float* s, float* c) {
  if (!std::isfinite(angle)) {
    *s = *c = kNaN;
    return;
  }
  const double a = angle;
  const double k = std::nearbyint(a * 0.63661977236758134);
  const float r = static_cast<float>(a - k * 1.5707963267341256 - k * 6.077100506506192e-11);
  int q = static_cast<int>(std::fmod(k, 4.0));
  if (q < 0) q += 4;
  const float sr = SinPoly(r), cr = CosPoly(r);
  switch (q) {
    case 0: *s = sr; *c = cr; break;
    case 1: *s = cr; *c = -sr; break;
    case 2: *s = -sr; *c = -cr; break;
    default: *s = -cr; *c = sr; break;
  }
}

float Sin(float x) {
  float s, c;
  SinCosCore(x, &s, &c);
  return s;
}

float Cos(float x) {
  float s, c;
  SinCosCore(x, &s, &c);
  return c;
}

float Tan(float x) {
  float s, c;
  SinCosCore(x, &s, &c);
  return s / c;
}

float* SinCos(float angle, float* out) {
  SinCosCore(angle, &out[1], &out[0]);
  return out;
}

// Arctangent: folded to [0, 1] by the reciprocal, then to [0, tan(pi/12)] by
// the addition formula, where the series converges fast.
float Atan(float x) {
  float ax = Fabs(x);
  const bool inverted = ax > 1.0f;
  if (inverted) ax = 1.0f / ax;
  const bool shifted = ax > kTan12th;
  if (shifted) ax = (ax * kSqrt3 - 1.0f) / (ax + kSqrt3);
  const float a2 = ax * ax;
  float r = ax + ax * a2 * (-1.0f / 3 + a2 * (1.0f / 5 + a2 * (-1.0f / 7 + a2 * (1.0f / 9 - a2 * (1.0f / 11)))));
  if (shifted) r += kSixthPi;
  if (inverted) r = kHalfPi - r;
  return x < 0.0f ? -r : r;
}

// Arcsine of |x| <= 0.5, where 1 - x^2 loses nothing.
inline float AsinSmall(float x) { return Atan(x * Rsqrt(1.0f - x * x)); }

float Asin(float x) {
  const float ax = Fabs(x);
  if (!(ax <= 1.0f)) return kNaN;
  if (ax <= 0.5f) return AsinSmall(x);
  const float r = kHalfPi - 2.0f * AsinSmall(Sqrt((1.0f - ax) * 0.5f));
  return x < 0.0f ? -r : r;
}

float Acos(float x) {
  if (!(Fabs(x) <= 1.0f)) return kNaN;
  if (x > 0.5f) return 2.0f * AsinSmall(Sqrt((1.0f - x) * 0.5f));
  if (x < -0.5f) return kPi - 2.0f * AsinSmall(Sqrt((1.0f + x) * 0.5f));
  return kHalfPi - AsinSmall(x);
}

}  // namespace

const KX_MathProcedures KX_PackedMath = {
    AddVect,    SubVect,    MultVect,   ScaleVect,  MagVect,
    DotVect,    CrossVect,  Normalize,  Distance2D, Distance3D,
    MatrixMultiply, KX_QuaternionMultiply_FPU, TransformVertex, KX_IntersectClip_FPU,
    Sqrt,       Fabs,       Ceil,       Floor,      Sin,
    Cos,        Tan,        Atan,       Acos,       Asin,
    SinCos,
};
