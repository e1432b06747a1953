// The 3D listener: its setters (deferred until the next update's commit) and
// its placement at the active camera.
#include <cmath>

#include "KX_Camera.h"
#include "KX_Globals.h"
#include "KX_Math.h"
#include "SND_SoundInternal.h"

namespace {

// Each update turns the active camera into listener settings: its source becomes the position, its
// movement since the last call the velocity, and its view and roll the orientation. The setters
// defer their values, so the listener changes as a whole at the update's commit. The position is
// also stored in the sound state, where culling reads it.
constexpr float kDegreesToRadians = float(M_PI / 180.0);

void Cross(const float* a, const float* b, float* out) {
  out[0] = a[1] * b[2] - a[2] * b[1];
  out[1] = a[2] * b[0] - a[0] * b[2];
  out[2] = a[0] * b[1] - a[1] * b[0];
}

}  // namespace

void SND_SetListenerPosition(float x, float y, float z) {
  SND_SoundState& s = SND_Sound();
  if (!s.Listener) return;
  s.Listener->SetPosition(x, y, z, DS3D_DEFERRED);
  s.ListenerPosition[0] = x;
  s.ListenerPosition[1] = y;
  s.ListenerPosition[2] = z;
}

void SND_SetListenerVelocity(float x, float y, float z) {
  if (IDirectSound3DListener* l = SND_Sound().Listener) l->SetVelocity(x, y, z, DS3D_DEFERRED);
}

void SND_SetListenerOrientation(float frontX, float frontY, float frontZ, float topX, float topY, float topZ) {
  if (IDirectSound3DListener* l = SND_Sound().Listener)
    l->SetOrientation(frontX, frontY, frontZ, topX, topY, topZ, DS3D_DEFERRED);
}

void SND_SetListenerDistanceFactor(float factor) {
  if (IDirectSound3DListener* l = SND_Sound().Listener) l->SetDistanceFactor(factor, DS3D_DEFERRED);
}

void SND_SetListenerDopplerFactor(float factor) {
  if (IDirectSound3DListener* l = SND_Sound().Listener) l->SetDopplerFactor(factor, DS3D_DEFERRED);
}

void SND_ComputeListenerOrientation(void) {
  const KX_Camera* camera = KX_Globals.ActiveCamera;
  // Without a camera the listener keeps its last placement.
  if (!camera) return;
  float d[3] = {camera->Target[0] - camera->Source[0], camera->Target[1] - camera->Source[1],
                camera->Target[2] - camera->Source[2]};
  KXVIRT_Normalize(d);
  float up[3] = {camera->Up[0], camera->Up[1], camera->Up[2]};
  // Looking straight up or down, the camera's up vector is parallel to the view.
  if (d[0] == 0.0f && d[2] == 0.0f) {
    // A view along (0, 1, 0) gets the up vector (-1, 0, 0), so the cross product below is not
    // zero.
    up[0] = -d[1];
    up[1] = up[2] = 0.0f;
  }
  float r[3], v[3];
  // For a view along +z with +y up, r is +x and v is +y.
  Cross(up, d, r);
  KXVIRT_Normalize(r);
  Cross(d, r, v);
  KXVIRT_Normalize(v);
  float roll = camera->Roll * kDegreesToRadians;
  float c = std::cos(roll), s = std::sin(roll);
  // Turns the top vector about the view axis: a roll of 0 gives v, one of 90 degrees gives r.
  float top[3] = {c * v[0] + s * r[0], c * v[1] + s * r[1], c * v[2] + s * r[2]};

  SND_SoundState& st = SND_Sound();
  for (int k = 0; k < 3; ++k) {
    // The old position must be saved before it is overwritten, or the velocity would be zero.
    st.PreviousCameraPosition[k] = st.CameraPosition[k];
    st.CameraPosition[k] = camera->Source[k];
  }
  const float* now = st.CameraPosition;
  const float* before = st.PreviousCameraPosition;
  SND_SetListenerPosition(now[0], now[1], now[2]);
  SND_SetListenerVelocity(now[0] - before[0], now[1] - before[1], now[2] - before[2]);
  SND_SetListenerOrientation(d[0], d[1], d[2], top[0], top[1], top[2]);
}
