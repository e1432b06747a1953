// Vertex morphing: blends of two vertex arrays for vertex-morph animation.
#include <cmath>

#include "KX_Bounds.h"
#include "KX_Object.h"

void KX_Morph(KX_Vertex* a, KX_Vertex* b, KX_Vertex* out, int32_t count, float t) {
  const float s = 1.0f - t;
  for (int32_t i = 0; i < count; ++i)
    for (int k = 0; k < 3; ++k) out[i].Position[k] = a[i].Position[k] * s + b[i].Position[k] * t;
}

void KX_MorphWithNormals(KX_Vertex* a, KX_Vertex* b, KX_Vertex* out, int32_t count, float t) {
  const float s = 1.0f - t;
  for (int32_t i = 0; i < count; ++i)
    for (int k = 0; k < 3; ++k) {
      out[i].Position[k] = a[i].Position[k] * s + b[i].Position[k] * t;
      out[i].Normal[k] = int16_t(std::trunc(a[i].Normal[k] * s + b[i].Normal[k] * t));
    }
}
