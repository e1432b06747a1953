// The software transform of vertex lists and box corners into view space,
// with outcodes and screen positions.
#include "KX_Transform.h"

#include <cstring>

#include "KX_Object.h"
#include "KX_TransformInternal.h"

namespace {

// A float's bit pattern as a signed integer: for non-negative floats the
// integer order is the float order.
inline int32_t Bits(float f) {
  int32_t i;
  std::memcpy(&i, &f, sizeof i);
  return i;
}

constexpr int32_t kSignMask = 0x7FFFFFFF;

}  // namespace

KX_SoftwareClipRecord KX_SoftwareClipState{};

void KX_SetSoftwareClipPlane(const float* plane) {
  KX_SoftwareClipRecord& clip = KX_SoftwareClip();
  clip.On = false;
  if (!plane) return;
  // A view point v is the world point w x M + t (rows of the view matrix), so
  // w = (v - t) x N with N the inverse of M, and the plane's value at w is
  // (v - t) . q + d with q = N x (a, b, c).
  const float* m = KX_Globals.ViewMatrix;
  const float a[3][3] = {{m[0], m[1], m[2]}, {m[4], m[5], m[6]}, {m[8], m[9], m[10]}};
  const float det = a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
                    a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
                    a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
  if (det == 0.0f) return;  // a view that flattens space has no plane to cut with
  float n[3][3];
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      // The cofactor of (c, r), over the determinant.
      const int r1 = (c + 1) % 3, r2 = (c + 2) % 3, c1 = (r + 1) % 3, c2 = (r + 2) % 3;
      n[r][c] = (a[r1][c1] * a[r2][c2] - a[r1][c2] * a[r2][c1]) / det;
    }
  float d = plane[3];
  for (int i = 0; i < 3; ++i) {
    clip.View[i] = n[i][0] * plane[0] + n[i][1] * plane[1] + n[i][2] * plane[2];
    d -= m[12 + i] * clip.View[i];
  }
  clip.View[3] = d;
  clip.On = true;
}

void KX_ComputeVertexOutcode(KX_TransformedVertex* vertex, const float* farDistance) {
  vertex->InvZ = 1.0f / vertex->ViewZ;
  const int32_t x = Bits(vertex->ViewX), y = Bits(vertex->ViewY), z = Bits(vertex->ViewZ);
  // A negative z reads as a negative integer, below every absolute value:
  // each side test then counts as outside.
  uint16_t code = 0;
  if (z > Bits(*farDistance)) code |= KX_OUT_FAR;
  if ((y & kSignMask) > z) code |= y < 0 ? KX_OUT_BELOW : KX_OUT_ABOVE;
  if ((x & kSignMask) > z) code |= x < 0 ? KX_OUT_LEFT : KX_OUT_RIGHT;
  vertex->Outcode = code;
}

void KX_TransformVertexList(KX_Vertex* vertices, KX_TransformedVertex* out, int32_t count, const float* matrix) {
  KX_Globals.ClipOr = 0;
  const KX_Camera* camera = KX_Globals.ActiveCamera;
  if (!camera) return;  // no view to transform into
  const bool secondProjection = KX_Settings.SecondProjection == 1;
  for (int32_t i = 0; i < count; ++i) {
    KX_TransformedVertex* tv = &out[i];
    KXVIRT_TransformVertex(vertices[i].Position, matrix, tv);
    tv->LitMaterial = KX_LIT_NONE;
    KX_ProjectTransformedVertex(tv, camera);
    // A vertex in front of the near plane is outside too: the segment then
    // needs clipping, whatever its other vertices say.
    KX_Globals.ClipOr |= tv->Outcode;
    if (tv->Outcode == 0 && secondProjection) {
      tv->ProjU = KX_Settings.SecondProjScaleX * tv->InvZ * tv->ViewX + KX_Settings.SecondProjCentreX;
      tv->ProjV = KX_Settings.SecondProjCentreY - tv->ViewY * tv->InvZ * KX_Settings.SecondProjScaleY;
    }
  }
}

void KX_TransformBoundingBox(const float* points, float* out, int32_t* outcodes, int32_t count,
                             const float* matrix) {
  const KX_Camera* camera = KX_Globals.ActiveCamera;
  if (!camera) return;  // no view to transform into
  KX_TransformedVertex tv{};
  for (int32_t i = 0; i < count; ++i) {
    KXVIRT_TransformVertex(points + 3 * i, matrix, &tv);
    out[3 * i + 0] = tv.ViewX;
    out[3 * i + 1] = tv.ViewY;
    out[3 * i + 2] = tv.ViewZ;
    KX_ComputeVertexOutcode(&tv, &camera->Far);
    outcodes[i] = tv.Outcode + (tv.ViewZ < camera->Near ? KX_OUT_NEAR : 0);
  }
}
