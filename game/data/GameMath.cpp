#include "GameMath.h"

#include <climits>
#include <cstring>
#include <cmath>
#include <cstdlib>
#include <ctime>

#include "OM_Types.h"
#include "d3d8.h"

namespace {

// One draw of the process's one generator (the platform's rand, shared with
// the engine): 0 to 32767. The game seeds it once, before its first draw.
int Draw() {
  static bool seeded = false;
  if (!seeded) {
    srand(static_cast<unsigned>(std::time(nullptr)));
    seeded = true;
  }
  return rand();
}

double Dot(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

void Sub(const float* a, const float* b, double* out) {
  for (int i = 0; i < 3; ++i) out[i] = static_cast<double>(a[i]) - static_cast<double>(b[i]);
}

double CosAngleD(const double* a, const double* b) {
  const double aa = Dot(a, a), bb = Dot(b, b);
  if (aa == 0.0 || bb == 0.0) return 0.0;
  return Dot(a, b) / std::sqrt(aa * bb);
}

void Store(float* out, const double* v) {
  for (int i = 0; i < 3; ++i) out[i] = static_cast<float>(v[i]);
}

// Truncation toward zero that stays defined for products outside int's range.
int TruncToInt(float v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483648.0f) return INT_MAX;
  if (v <= -2147483648.0f) return INT_MIN;
  return static_cast<int>(v);
}

}  // namespace

int RandomInt(int a, int b) {
  // In 64 bits, so that no pair of ints overflows.
  const long long span = std::llabs(static_cast<long long>(b) - a) + 1;
  return static_cast<int>(a + Draw() % span);
}

int RollDice(int count, int faces) {
  int sum = 0;
  for (int i = 0; i < count; ++i) sum += faces == 1 ? 1 : RandomInt(1, faces);
  return sum;
}

double SquaredDistance(const float* a, const float* b) {
  double d[3];
  Sub(b, a, d);
  return Dot(d, d);
}

double CosAngle(const float* a, const float* b) {
  const double da[3] = {a[0], a[1], a[2]}, db[3] = {b[0], b[1], b[2]};
  return CosAngleD(da, db);
}

double NormalizeAngle(double x) {
  if (!std::isfinite(x)) return 0.0;
  // The same result as adding or taking away 360 until the angle is in range
  // (each of those steps is exact for any angle below 2^55), without a loop
  // that very large angles would never leave.
  if (x < 0) {
    x = std::fmod(x, 360.0);
    if (x < 0) x += 360.0;
    if (x == 0) x = 0.0;  // not -0
  } else if (x > 360.0) {
    x = std::fmod(x, 360.0);
    if (x == 0) x = 360.0;
  }
  return x;
}

double AngleToTarget(const float* from, const float* to, double yaw) {
  // from - to, so that a target straight along an axis gives +0, not -0.
  const double mx = static_cast<double>(from[0]) - to[0];
  const double mz = static_cast<double>(from[2]) - to[2];
  const double h = NormalizeAngle(std::atan2(mx, mz) * 57.29577791868205);
  double d = h - yaw;
  if (d < 0) d += 360.0;
  if (d > 180.0) d -= 360.0;
  return d;
}

bool PointNearSegment(const float* a, const float* b, const float* p, double radius, double* outDistance,
                      float* outNearest) {
  const double r2 = radius * radius;
  double u[3], w[3];
  Sub(b, a, u);
  Sub(p, a, w);
  if (a[0] == b[0] && a[1] == b[1] && a[2] == b[2]) {
    const double d2 = Dot(w, w);
    if (outDistance) *outDistance = std::sqrt(d2);
    if (outNearest) {
      for (int i = 0; i < 3; ++i) outNearest[i] = b[i];
    }
    return d2 <= r2;
  }
  const double uu = Dot(u, u);
  const double c[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
  const double l2 = Dot(c, c) / uu;
  if (l2 > r2) {
    if (outDistance) *outDistance = std::sqrt(l2);
    return false;
  }
  double ba[3], q[3];
  Sub(a, b, ba);
  Sub(p, b, q);
  if (CosAngleD(u, w) >= 0 && CosAngleD(ba, q) >= 0) {
    if (outDistance) *outDistance = std::sqrt(l2);
    if (outNearest) {
      const double t = Dot(w, u) / uu;
      const double n[3] = {a[0] + u[0] * t, a[1] + u[1] * t, a[2] + u[2] * t};
      Store(outNearest, n);
    }
    return true;
  }
  const double ww = Dot(w, w);
  if (ww <= r2) {
    if (outDistance) *outDistance = std::sqrt(ww);
    if (outNearest) {
      for (int i = 0; i < 3; ++i) outNearest[i] = a[i];
    }
    return true;
  }
  const double qq = Dot(q, q);
  if (outDistance) *outDistance = std::sqrt(qq);
  if (outNearest) {
    for (int i = 0; i < 3; ++i) outNearest[i] = b[i];
  }
  return qq <= r2;
}

void GetEntityPosition(const OM_Entity* entity, float* out) {
  for (int i = 0; i < 3; ++i) out[i] = entity->Pos[i];
}

double GetEntityRotX(const OM_Entity* entity) { return NormalizeAngle(entity->Rot[0]); }
double GetEntityRotY(const OM_Entity* entity) { return NormalizeAngle(entity->Rot[1]); }
double GetEntityRotZ(const OM_Entity* entity) { return NormalizeAngle(entity->Rot[2]); }

bool GetExeDirectory(char* buffer, DWORD size) {
  const DWORD n = GetModuleFileNameA(nullptr, buffer, size);
  // A path cut to fit the buffer would give a wrong folder: that is a failure.
  if (n == 0 || n >= size) return false;
  if (char* slash = std::strrchr(buffer, '\\')) *slash = '\0';
  return true;
}

void GetRenderTargetSize(IDirect3DDevice8* device, float* out) {
  IDirect3DSurface8* target = nullptr;
  if (!device || FAILED(device->GetRenderTarget(&target)) || !target) return;
  D3DSURFACE_DESC desc{};
  const HRESULT hr = target->GetDesc(&desc);
  target->Release();
  if (FAILED(hr)) return;
  out[0] = static_cast<float>(desc.Width);
  out[1] = static_cast<float>(desc.Height);
}

void ScaleRectXY(RECT* out, const RECT* in, float sx, float sy) {
  out->left = TruncToInt(static_cast<float>(in->left) * sx);
  out->right = TruncToInt(static_cast<float>(in->right) * sx);
  out->top = TruncToInt(static_cast<float>(in->top) * sy);
  out->bottom = TruncToInt(static_cast<float>(in->bottom) * sy);
}

void ScaleRect(RECT* out, const RECT* in, const float* scale) { ScaleRectXY(out, in, scale[0], scale[1]); }
