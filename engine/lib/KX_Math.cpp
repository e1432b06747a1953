// Maths functions reached by name, the procedure pointers and the processor
// test that chooses which set fills them.
#include "KX_Math.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif

#include "KX_Entity.h"
#include "KX_Globals.h"
#include "KX_Log.h"
#include "KX_LogInternal.h"
#include "KX_MathInternal.h"
#include "KX_MathSets.h"

// --- Procedure pointers -----------------------------------------------------

KX_API void KX_TrapNULLProc(void) {
  std::fputs("KX ERROR: You tried to call a virtual procedure that hasn't been            initialized.\n",
             stdout);
  std::fflush(stdout);
  std::exit(1);
}

namespace {

// A stand-in of the pointer's own type for every unfilled pointer, so that a
// call before start-up reaches KX_TrapNULLProc without calling through a
// mistyped pointer.
template <typename F>
struct Trap;
template <typename R, typename... A>
struct Trap<R (*)(A...)> {
  static R Call(A...) {
    KX_TrapNULLProc();
    std::abort();
  }
};

bool g_has3DNow = false;

}  // namespace

// Declared extern "C" and exported in the header; defined here.
#define KX_VIRT(type, name) type name = Trap<type>::Call

KX_VIRT(KX_VectProc, KXVIRT_AddVect);
KX_VIRT(KX_VectProc, KXVIRT_SubVect);
KX_VIRT(KX_VectProc, KXVIRT_MultVect);
KX_VIRT(KX_ScaleVectProc, KXVIRT_ScaleVect);
KX_VIRT(KX_MagVectProc, KXVIRT_MagVect);
KX_VIRT(KX_DotVectProc, KXVIRT_DotVect);
KX_VIRT(KX_VectProc, KXVIRT_CrossVect);
KX_VIRT(KX_NormalizeProc, KXVIRT_Normalize);
KX_VIRT(KX_Distance2DProc, KXVIRT_Distance2D);
KX_VIRT(KX_Distance3DProc, KXVIRT_Distance3D);
KX_VIRT(KX_MatrixMultiplyProc, KXVIRT_MatrixMultiply);
KX_VIRT(KX_QuaternionMultiplyProc, KXVIRT_QuaternionMultiply);
KX_VIRT(KX_TransformVertexProc, KXVIRT_TransformVertex);
KX_VIRT(KX_IntersectClipProc, KXVIRT_IntersectClip);
KX_VIRT(KX_ScalarProc, KXVIRT_KXMATH_sqrt);
KX_VIRT(KX_ScalarProc, KXVIRT_KXMATH_fabs);
KX_VIRT(KX_ScalarProc, KXVIRT_KXMATH_ceil);
KX_VIRT(KX_ScalarProc, KXVIRT_KXMATH_floor);
KX_VIRT(KX_ScalarProc, KXVIRT_KXMATH_sin);
KX_VIRT(KX_ScalarProc, KXVIRT_KXMATH_cos);
KX_VIRT(KX_ScalarProc, KXVIRT_KXMATH_tan);
KX_VIRT(KX_ScalarProc, KXVIRT_KXMATH_atan);
KX_VIRT(KX_ScalarProc, KXVIRT_KXMATH_acos);
KX_VIRT(KX_ScalarProc, KXVIRT_KXMATH_asin);
KX_VIRT(KX_SinCosProc, KXVIRT_KXMATH_sincos);

#undef KX_VIRT

void KX_SelectMathProcedures(bool use3DNow) {
  const KX_MathProcedures& p = use3DNow ? KX_PackedMath : KX_PlainMath;
  KXVIRT_AddVect = p.AddVect;
  KXVIRT_SubVect = p.SubVect;
  KXVIRT_MultVect = p.MultVect;
  KXVIRT_ScaleVect = p.ScaleVect;
  KXVIRT_MagVect = p.MagVect;
  KXVIRT_DotVect = p.DotVect;
  KXVIRT_CrossVect = p.CrossVect;
  KXVIRT_Normalize = p.Normalize;
  KXVIRT_Distance2D = p.Distance2D;
  KXVIRT_Distance3D = p.Distance3D;
  KXVIRT_MatrixMultiply = p.MatrixMultiply;
  KXVIRT_QuaternionMultiply = p.QuaternionMultiply;
  KXVIRT_TransformVertex = p.TransformVertex;
  KXVIRT_IntersectClip = p.IntersectClip;
  KXVIRT_KXMATH_sqrt = p.sqrt;
  KXVIRT_KXMATH_fabs = p.fabs;
  KXVIRT_KXMATH_ceil = p.ceil;
  KXVIRT_KXMATH_floor = p.floor;
  KXVIRT_KXMATH_sin = p.sin;
  KXVIRT_KXMATH_cos = p.cos;
  KXVIRT_KXMATH_tan = p.tan;
  KXVIRT_KXMATH_atan = p.atan;
  KXVIRT_KXMATH_acos = p.acos;
  KXVIRT_KXMATH_asin = p.asin;
  KXVIRT_KXMATH_sincos = p.sincos;
}

// --- Processor test ---------------------------------------------------------

bool KX_HostCpuid(uint32_t leaf, uint32_t regs[4]) {
#if defined(__i386__) || defined(__x86_64__)
  // __get_cpuid_max checks first that the instruction exists (always on
  // 64-bit processors), so no fault can happen.
  if (__get_cpuid_max(0, nullptr) == 0) return false;
  unsigned a, b, c, d;
  __cpuid_count(leaf, 0, a, b, c, d);
  regs[0] = a;
  regs[1] = b;
  regs[2] = c;
  regs[3] = d;
  return true;
#else
  (void)leaf;
  (void)regs;
  return false;
#endif
}

uint32_t KX_ProcessorFeatures(KX_CpuidQuery query) {
  uint32_t r[4] = {};
  if (!query(0, r)) return 0;
  uint32_t mask = KX_CPU_CPUID;
  const uint32_t maxLeaf = r[0];
  char vendor[13];
  std::memcpy(vendor, &r[1], 4);
  std::memcpy(vendor + 4, &r[3], 4);
  std::memcpy(vendor + 8, &r[2], 4);
  vendor[12] = '\0';
  if (maxLeaf != 0) {
    mask |= KX_CPU_STANDARD;
    query(1, r);
    const uint32_t signature = r[0], edx = r[3];
    if (edx & (1u << 4)) mask |= KX_CPU_TSC;
    if (edx & (1u << 23)) mask |= KX_CPU_MMX;
    if (edx & (1u << 15)) mask |= KX_CPU_CMOV;
    if (edx & (1u << 12)) mask |= KX_CPU_MTRR;
    if (edx & (1u << 25)) mask |= KX_CPU_MMX_EXT | KX_CPU_SSE;
    query(0x80000000u, r);
    if (r[0] > 0x80000000u) {
      mask |= KX_CPU_EXTENDED;
      query(0x80000001u, r);
      const uint32_t ext = r[3];
      if (ext & (1u << 31)) mask |= KX_CPU_3DNOW;
      if (std::strcmp(vendor, "AuthenticAMD") == 0) {
        if (ext & (1u << 30)) mask |= KX_CPU_3DNOW_EXT;
        if (!(mask & KX_CPU_MMX_EXT) && (ext & (1u << 22))) mask |= KX_CPU_MMX_EXT;
        const uint32_t family = signature & 0xFFF;
        if (family >= 0x588 && family <= 0x5FF) mask |= KX_CPU_K7;
      }
    }
  }
  // The operating systems this engine runs on save the SSE registers for
  // every process that can have them, so the processor's word stands.
  return mask;
}

bool KX_Has3DNow(void) { return g_has3DNow; }

KX_API void KX_InitializeMath(void) {
  g_has3DNow = (KX_ProcessorFeatures(KX_HostCpuid) & KX_CPU_3DNOW) != 0;
  KX_LOG("%s", g_has3DNow ? "AMD 3D Now Processor found" : "AMD 3D Now Processor not found");
  KX_SelectMathProcedures(g_has3DNow);
}

// --- Matrices ---------------------------------------------------------------

KX_API int KX_MatrixClear(float* m) {
  for (int i = 0; i < 16; ++i) m[i] = 0.0f;
  return 0;
}

KX_API void KX_MatrixIdentity(float* m) {
  KX_MatrixClear(m);
  m[0] = m[5] = m[10] = m[15] = 1.0f;
}

KX_API void KX_MatrixScale(float* m, float sx, float sy, float sz) {
  KX_MatrixIdentity(m);
  m[0] = sx;
  m[5] = sy;
  m[10] = sz;
}

KX_API void KX_MatrixTranslate(float* m, float tx, float ty, float tz) {
  KX_MatrixIdentity(m);
  m[12] = tx;
  m[13] = ty;
  m[14] = tz;
}

KX_API void KX_MatrixRotate(float* m, float ax, float ay, float az) {
  const double degToRad = 0.017453292519943295;
  float x[2], y[2], z[2];  // cosine, sine
  KXVIRT_KXMATH_sincos(static_cast<float>(ax * degToRad), x);
  KXVIRT_KXMATH_sincos(static_cast<float>(ay * degToRad), y);
  KXVIRT_KXMATH_sincos(static_cast<float>(az * degToRad), z);
  const float rx[16] = {1, 0, 0, 0, 0, x[0], x[1], 0, 0, -x[1], x[0], 0, 0, 0, 0, 1};
  const float ry[16] = {y[0], 0, -y[1], 0, 0, 1, 0, 0, y[1], 0, y[0], 0, 0, 0, 0, 1};
  const float rz[16] = {z[0], z[1], 0, 0, -z[1], z[0], 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  float t[16];
  KXVIRT_MatrixMultiply(ry, rx, t);  // Rx x Ry
  KXVIRT_MatrixMultiply(rz, t, m);   // Rx x Ry x Rz
}

KX_API void KX_MatrixTranspose(const float* src, float* dst) {
  float t[16];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) t[j * 4 + i] = src[i * 4 + j];
  std::memcpy(dst, t, sizeof t);
}

KX_API void KX_MatrixInverse(float* result, const float* matrix) {
  const double a = matrix[0], b = matrix[1], c = matrix[2];
  const double d = matrix[4], e = matrix[5], f = matrix[6];
  const double g = matrix[8], h = matrix[9], i = matrix[10];
  // Cofactors of the 3 x 3 rotation-and-scale part.
  const double c00 = e * i - f * h, c01 = f * g - d * i, c02 = d * h - e * g;
  const double det = a * c00 + b * c01 + c * c02;
  if (det == 0.0) {
    KX_MatrixIdentity(result);
    return;
  }
  const double k = 1.0 / det;
  double inv[9] = {
      c00 * k, (c * h - b * i) * k, (b * f - c * e) * k,
      c01 * k, (a * i - c * g) * k, (c * d - a * f) * k,
      c02 * k, (b * g - a * h) * k, (a * e - b * d) * k,
  };
  const double tx = matrix[12], ty = matrix[13], tz = matrix[14];
  float r[16];
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) r[row * 4 + col] = static_cast<float>(inv[row * 3 + col]);
    r[row * 4 + 3] = 0.0f;
  }
  for (int col = 0; col < 3; ++col)
    r[12 + col] = static_cast<float>(-(tx * inv[col] + ty * inv[3 + col] + tz * inv[6 + col]));
  r[15] = 1.0f;
  std::memcpy(result, r, sizeof r);
}

KX_API void KX_Transform(const float* m) {
  float* p = KX_Globals.WorkPoint;
  const float x = p[0], y = p[1], z = p[2];
  p[0] = x * m[0] + y * m[4] + z * m[8] + m[12];
  p[1] = x * m[1] + y * m[5] + z * m[9] + m[13];
  p[2] = x * m[2] + y * m[6] + z * m[10] + m[14];
}

KX_API void KX_MatrixOrtho(KX_EntitySegment* block) {
  float* m = block->Rotation;
  float x[3];
  float y[3] = {m[1], m[5], m[9]};
  float z[3] = {m[2], m[6], m[10]};
  KXVIRT_Normalize(z);
  KXVIRT_Normalize(y);
  KXVIRT_CrossVect(x, y, z);
  KXVIRT_CrossVect(y, z, x);
  for (int row = 0; row < 3; ++row) {
    m[row * 4 + 0] = x[row];
    m[row * 4 + 1] = y[row];
    m[row * 4 + 2] = z[row];
  }
}

// --- Scalars and paths ------------------------------------------------------

KX_API float* KX_BezierPath(float* out, float* p1, const float* p2, const float* p3,
                            const float* p4, float t) {
  // f(u) = u^4 / 16 - u^2 / 2 + 1 = (u^2 / 4 - 1)^2: never negative, and at
  // most two of the four weights can be zero, so the sum never is.
  auto weight = [](float u) {
    const float u2 = u * u;
    return u2 * u2 / 16.0f - u2 / 2.0f + 1.0f;
  };
  const float w1 = weight(t + 1.0f), w2 = weight(t), w3 = weight(t - 1.0f), w4 = weight(t - 2.0f);
  const float sum = w1 + w2 + w3 + w4;
  for (int i = 0; i < 3; ++i) out[i] = (w1 * p1[i] + w2 * p2[i] + w3 * p3[i] + w4 * p4[i]) / sum;
  return p1;
}

KX_API float KX_GetAngle(float x1, float y1, float x2, float y2) {
  const float dx = x2 - x1, dy = y2 - y1;
  float ratio;
  if (dx != 0.0f) {
    ratio = dy / dx;
  } else if (dy != 0.0f) {
    // A vertical line: the quotient's infinity, whose arctangent is +-90.
    ratio = dy > 0.0f ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
  } else {
    return 0.0f;  // two equal points have no direction
  }
  return KXVIRT_KXMATH_atan(ratio) * 57.29577f;
}

KX_API int32_t KX_FixedDiv(int32_t a, int32_t b) {
  if (b >= 0 && b < 4096) b = 4096;
  else if (b < 0 && b > -4096) b = -4096;
  const int64_t q = (static_cast<int64_t>(a) * 65536) / b;
  // A quotient beyond 32 bits is clamped rather than left to the hardware's
  // divide fault.
  if (q > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (q < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(q);
}

// --- Quaternions ------------------------------------------------------------

KX_API void KX_QuaternionFromVector(float* q, const float* axis, float angle) {
  float cs[2];
  KXVIRT_KXMATH_sincos(angle * 0.5f, cs);
  q[0] = cs[1] * axis[0];
  q[1] = cs[1] * axis[1];
  q[2] = cs[1] * axis[2];
  q[3] = cs[0];
}

KX_API void KX_QuaternionToMatrix(const float* q, float* m) {
  const float x = q[0], y = q[1], z = q[2], w = q[3];
  const float n = x * x + y * y + z * z + w * w;
  const float k = n > 0.0f ? 2.0f / n : 0.0f;
  const float xs = x * k, ys = y * k, zs = z * k;
  const float wx = w * xs, wy = w * ys, wz = w * zs;
  const float xx = x * xs, xy = x * ys, xz = x * zs;
  const float yy = y * ys, yz = y * zs, zz = z * zs;
  m[0] = 1.0f - (yy + zz);
  m[1] = xy - wz;
  m[2] = xz + wy;
  m[3] = 0.0f;
  m[4] = xy + wz;
  m[5] = 1.0f - (xx + zz);
  m[6] = yz - wx;
  m[7] = 0.0f;
  m[8] = xz - wy;
  m[9] = yz + wx;
  m[10] = 1.0f - (xx + yy);
  m[11] = 0.0f;
  m[12] = m[13] = m[14] = 0.0f;
  m[15] = 1.0f;
}

KX_API float* KX_QuaternionConjugate(float* q) {
  q[0] = -q[0];
  q[1] = -q[1];
  q[2] = -q[2];
  return q;
}

KX_API void KX_QuaternionSlerp(float* out, const float* a, const float* b, float t, int32_t spins) {
  float cosom = a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
  float sign = 1.0f;
  if (cosom < 0.0f) {
    cosom = -cosom;
    sign = -1.0f;
  }
  float scale0, scale1;
  if (1.0f - cosom >= 0.000001f) {
    const float omega = KXVIRT_KXMATH_acos(cosom);
    const float k = 1.0f / KXVIRT_KXMATH_sin(omega);
    const float phi = omega + static_cast<float>(spins) * 3.14159265358979f;
    scale0 = KXVIRT_KXMATH_sin(omega - t * phi) * k;
    scale1 = KXVIRT_KXMATH_sin(t * phi) * k;
  } else {
    scale0 = 1.0f - t;
    scale1 = t;
  }
  scale1 *= sign;
  float r[4];
  for (int i = 0; i < 4; ++i) r[i] = scale0 * a[i] + scale1 * b[i];
  std::memcpy(out, r, sizeof r);
}

KX_API void KX_MatrixToQuaternion(const float* m, float* q) {
  const float angle = KXVIRT_KXMATH_acos((m[0] + m[5] + m[10] - 1.0f) * 0.5f);
  const float axis[3] = {m[9] - m[6], m[2] - m[8], m[4] - m[1]};
  const float len = KXVIRT_KXMATH_sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
  if (len >= 0.000001f) {
    // Divided by its length directly: the packed set's Normalize would leave
    // the short axes of small rotations as they are.
    float cs[2];
    KXVIRT_KXMATH_sincos(angle * 0.5f, cs);
    const float s = cs[1] / len;
    q[0] = s * axis[0];
    q[1] = s * axis[1];
    q[2] = s * axis[2];
    q[3] = cs[0];
  } else {
    q[0] = q[1] = q[2] = 0.0f;
    q[3] = 1.0f;
  }
}
