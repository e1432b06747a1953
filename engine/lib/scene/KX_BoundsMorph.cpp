// Vertex morphing: blends of two vertex arrays for vertex-morph animation.
#include <cmath>
#include <cstdint>

#include "KX_Bounds.h"
#include "KX_Object.h"

void KX_Morph(KX_Vertex* a, KX_Vertex* b, KX_Vertex* out, int32_t count, float t) {
  const float s = 1.0f - t;
  for (int32_t i = 0; i < count; ++i)
    for (int k = 0; k < 3; ++k) out[i].Position[k] = a[i].Position[k] * s + b[i].Position[k] * t;
}

namespace {

// A blended normal component, truncated; a t far beyond the keys (a morph
// extrapolating past its last key) is held at the 16-bit range, and one that
// is no number gives 0.
int16_t NormalComponent(float v) {
  if (!(v == v)) return 0;
  if (v >= 32767.0f) return INT16_MAX;
  if (v <= -32768.0f) return INT16_MIN;
  return int16_t(std::trunc(v));
}

}  // namespace

void KX_MorphWithNormals(KX_Vertex* a, KX_Vertex* b, KX_Vertex* out, int32_t count, float t) {
  const float s = 1.0f - t;
  for (int32_t i = 0; i < count; ++i)
    for (int k = 0; k < 3; ++k) {
      out[i].Position[k] = a[i].Position[k] * s + b[i].Position[k] * t;
      out[i].Normal[k] = NormalComponent(a[i].Normal[k] * s + b[i].Normal[k] * t);
    }
}
