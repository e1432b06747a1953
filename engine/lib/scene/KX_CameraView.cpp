// Camera activation: the software view matrix and the device view and
// projection transforms.
#include <cmath>
#include <cstring>

#include <d3d8.h>

#include "KX_Camera.h"
#include "KX_Globals.h"

namespace {

constexpr float kDegToRad = 0.017453292519943295f;
// Closer near and far planes, or a narrower field of view, give no usable
// projection.
constexpr float kMinDepthRange = 0.01f;
constexpr float kMinHalfFovSine = 0.01f;

// Translation row = -source times the matrix's own 3 x 3 part.
void SetTranslation(float* m, const float* source) {
  // Points are row vectors, so this row makes the source itself map to zero. It reads only the 3 x
  // 3 part, which must be filled in first, and can be run again on the same matrix.
  for (int c = 0; c < 3; ++c) m[12 + c] = -(source[0] * m[c] + source[1] * m[4 + c] + source[2] * m[8 + c]);
}

}  // namespace

void KX_MakeViewMatrix(KX_Camera* camera) {
  KX_GlobalsRecord& g = KX_Globals;
  if (camera->Mode & KX_CAMERA_FROZEN) {
    // Rotation, roll and field of view stay from the last unfrozen call, so one such call must
    // have come before.
    SetTranslation(g.ViewMatrix, camera->Source);
    SetTranslation(g.CameraRotation, camera->Source);
    return;
  }
  float f[3], u[3], r[3], u2[3];
  KXVIRT_SubVect(f, camera->Target, camera->Source);
  KXVIRT_Normalize(f);
  std::memcpy(u, camera->Up, sizeof u);
  // Looking straight down, f = (0, -1, 0) gives u = (1, 0, 0). With the default up vector the
  // cross product below would be zero and have no direction to normalise.
  if (f[0] == 0.0f && f[2] == 0.0f) {
    // Straight up or down: the up vector is parallel to the view.
    u[0] = -f[1];
    u[1] = u[2] = 0.0f;
  }
  KXVIRT_CrossVect(r, u, f);
  KXVIRT_Normalize(r);
  // r x f points down: up (0, 1, 0) and f (0, 0, 1) give r (1, 0, 0) and u2 (0, -1, 0), hence the
  // minus sign in the loop below.
  KXVIRT_CrossVect(u2, r, f);
  KXVIRT_Normalize(u2);

  // Columns R, -U', F, then the roll about the view direction.
  float cs[2];
  KXVIRT_KXMATH_sincos(camera->Roll * kDegToRad, cs);
  const float cr = cs[0], sr = cs[1];
  float* rot = g.CameraRotation;
  KX_MatrixClear(rot);
  for (int row = 0; row < 3; ++row) {
    const float x = r[row], y = -u2[row];
    rot[row * 4 + 0] = x * cr - y * sr;
    rot[row * 4 + 1] = x * sr + y * cr;
    rot[row * 4 + 2] = f[row];
  }

  // A field of view of 60 degrees gives c = 1 / tan(30) = 1.732, and an aspect of 1.6 raises the
  // vertical scale to 2.771.
  const float c = 1.0f / std::tan(camera->FOV * 0.5f);
  KX_MatrixIdentity(g.ProjectionScale);
  g.ProjectionScale[0] = c;
  g.ProjectionScale[5] = camera->Aspect * c;

  float* view = g.ViewMatrix;
  KX_MatrixClear(view);
  for (int row = 0; row < 3; ++row) {
    view[row * 4 + 0] = rot[row * 4 + 0] * c;
    view[row * 4 + 1] = rot[row * 4 + 1] * camera->Aspect * c;
    view[row * 4 + 2] = rot[row * 4 + 2];
  }
  // The translation is taken after scaling, so the view matrix's offset carries the projection
  // scale as well.
  SetTranslation(view, camera->Source);
  SetTranslation(rot, camera->Source);
}

void KX_MakeProjection(float* matrix, float fov, float aspect, float nearDistance, float farDistance) {
  if (std::fabs(farDistance - nearDistance) < kMinDepthRange) return;
  if (std::fabs(std::sin(fov * 0.5f)) < kMinHalfFovSine) return;
  const float c = 1.0f / std::tan(fov * 0.5f);
  // Depth runs from 0 at the near plane to 1 at the far one. With near 10 and far 110, q is 1.1: z
  // = 10 gives 11 - 11 = 0, and z = 110 gives (121 - 11) / 110 = 1.
  const float q = farDistance / (farDistance - nearDistance);
  KX_MatrixClear(matrix);
  matrix[0] = c;
  matrix[5] = c * aspect;
  matrix[10] = q;
  matrix[11] = 1.0f;
  matrix[14] = -q * nearDistance;
}

void KX_MakeD3DViewMatrix(void) {
  KX_GlobalsRecord& g = KX_Globals;
  const KX_Camera* camera = g.ActiveCamera;
  if (!camera) return;
  D3DMATRIX view;
  // CameraRotation is used because ViewMatrix already contains the projection scale, which the
  // device gets separately.
  std::memcpy(&view, g.CameraRotation, sizeof view);
  view.m[3][3] = 1.0f;
  KX_MakeProjection(g.D3DProjection, camera->FOV, camera->Aspect, camera->Near, camera->Far);
  // Without a device the projection is still stored in KX_Globals.
  if (!g.Device) return;
  g.Device->SetTransform(D3DTS_VIEW, &view);
  D3DMATRIX projection;
  std::memcpy(&projection, g.D3DProjection, sizeof projection);
  g.Device->SetTransform(D3DTS_PROJECTION, &projection);
}

void KX_SetActiveCamera(KX_Camera* camera) {
  KX_Globals.ActiveCamera = camera;
  if (!camera) return;
  // KX_MakeD3DViewMatrix reads both ActiveCamera and the CameraRotation built here, so it has to
  // come after them.
  KX_MakeViewMatrix(camera);
  KX_MakeD3DViewMatrix();
  KX_CameraDirection(camera);
}
