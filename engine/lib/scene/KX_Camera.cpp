// Camera records, the camera list, setters and camera movement.
#include "KX_Camera.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "KX_CameraInternal.h"
#include "KX_Globals.h"
#include "KX_Memory.h"

namespace {

constexpr float kDegToRad = 3.14159265358979f / 180.0f;

// Defaults of a new camera.
constexpr float kSourceZ = 256.0f;
constexpr float kDistance = 500.0f;
constexpr float kAspect = 1.6f;
constexpr float kFOV = 1.0471976f;  // 60 degrees
constexpr float kNear = 10.0f;
constexpr float kFar = 65535.0f;

void Set3(float* v, float x, float y, float z) {
  v[0] = x;
  v[1] = y;
  v[2] = z;
}

// A null string is accepted, since unnamed cameras are passed in too. The cast matters because
// std::tolower is undefined for negative char values.
void LowerCase(char* s) {
  for (; s && *s; ++s) *s = char(std::tolower(static_cast<unsigned char>(*s)));
}

// Forgets the active camera when it is the one going away, so nothing writes
// through a freed record.
void ForgetIfActive(KX_Camera* camera) {
  if (KX_Globals.ActiveCamera == camera) KX_Globals.ActiveCamera = nullptr;
}

}  // namespace

// --- Records and list -------------------------------------------------------

KX_Camera* KX_AllocCamera(void) { return static_cast<KX_Camera*>(KX_malloc(sizeof(KX_Camera))); }

// Name, Mode, Roll, Next, Entity and the keys are left alone, so this does not replace the zeroing
// of a new record. Direction already agrees with the positions set here: source (0, 0, 256) minus
// target (0, 0, 0) normalises to (0, 0, 1).
void KX_InitializeCamera(KX_Camera* camera) {
  if (!camera) return;
  Set3(camera->Source, 0, 0, kSourceZ);
  Set3(camera->Target, 0, 0, 0);
  camera->Distance = kDistance;
  Set3(camera->Up, 0, 1, 0);
  Set3(camera->Direction, 0, 0, 1);
  camera->Aspect = kAspect;
  camera->FOV = kFOV;
  camera->Near = kNear;
  camera->Far = kFar;
}

void KX_SetCameraName(KX_Camera* camera, const char* name) {
  if (!camera) return;
  // The copy is made before the old name goes, which may be the argument.
  char* copy = nullptr;
  if (name && *name) {
    const size_t n = std::min(std::strlen(name), size_t(KX_CAMERA_NAME_MAX));
    // The extra byte is the terminator. It is not written below, so LowerCase depends on KX_malloc
    // returning zeroed memory, as KX_AllocCamera does.
    copy = static_cast<char*>(KX_malloc(uint32_t(n + 1)));
    if (copy) {
      std::memcpy(copy, name, n);
      LowerCase(copy);
    }
  }
  // The old name goes even when the allocation failed, which leaves the camera unnamed.
  if (camera->Name) KX_free(camera->Name);
  camera->Name = copy;
}

void KX_AddCamera(KX_Camera* camera) {
  KX_Camera** end = nullptr;
  KX_AddCameraAfter(end, camera);
}

void KX_AddCameraAfter(KX_Camera**& end, KX_Camera* camera) {
  // KX_GetCamera folds only the caller's string, so names in the list have to be lower-case
  // already.
  LowerCase(camera->Name);
  camera->Next = nullptr;
  KX_Camera** link = end ? end : &KX_Globals.CameraList;
  while (*link) link = &(*link)->Next;
  *link = camera;
  // end now points into this camera's own record, so it is valid only as long as that record
  // lives.
  end = &camera->Next;
}

KX_Camera* KX_GetFirstCamera(void) { return KX_Globals.CameraList; }

KX_Camera* KX_GetActiveCamera(void) { return KX_Globals.ActiveCamera; }

KX_Camera* KX_GetCamera(const char* name) {
  if (!name) return nullptr;
  for (KX_Camera* c = KX_Globals.CameraList; c; c = c->Next) {
    if (!c->Name) continue;
    // The scan stops at the first difference or at the end of the stored name, and both strings
    // must end there: "CAM1" finds "cam1", but "cam" does not match "camera".
    size_t i = 0;
    while (c->Name[i] && c->Name[i] == std::tolower(static_cast<unsigned char>(name[i]))) ++i;
    if (!c->Name[i] && !name[i]) return c;
  }
  return nullptr;
}

KX_Camera* KX_FindClosestCamera(float x, float y, float z) {
  KX_Camera* best = nullptr;
  float bestDistance = 0.0f;
  for (KX_Camera* c = KX_Globals.CameraList; c; c = c->Next) {
    const float d = KXVIRT_Distance3D(c->Source[0], c->Source[1], c->Source[2], x, y, z);
    // The null test lets the first camera in whatever its distance; the strict < then keeps the
    // earlier one on ties.
    if (!best || d < bestDistance) {
      best = c;
      bestDistance = d;
    }
  }
  return best;
}

void KX_DeleteCamera(KX_Camera* camera) {
  if (!camera) return;
  // Walking the links rather than the records lets the head of the list be unlinked like any other
  // camera.
  KX_Camera** link = &KX_Globals.CameraList;
  while (*link && *link != camera) link = &(*link)->Next;
  if (!*link) return;  // not in the list
  *link = camera->Next;
  ForgetIfActive(camera);
  if (camera->Name) KX_free(camera->Name);
  // The key array is freed with the camera, so a listed camera must not share its keys with
  // another.
  if (camera->Keys) KX_free(camera->Keys);
  KX_free(camera);
}

// Nothing is unlinked here: a camera still in the list would leave a dangling link, so those go
// through KX_DeleteCamera.
void KX_FreeCamera(KX_Camera* camera) {
  if (!camera) return;
  ForgetIfActive(camera);
  if (camera->Name) KX_free(camera->Name);
  KX_free(camera);  // keys stay the caller's: cameras outside the list may share them
}

// --- Setters ----------------------------------------------------------------

void KX_PositionCameraSource(KX_Camera* camera, float x, float y, float z) {
  if (camera) Set3(camera->Source, x, y, z);
}

void KX_PositionCameraTarget(KX_Camera* camera, float x, float y, float z) {
  if (camera) Set3(camera->Target, x, y, z);
}

void KX_SetCameraUp(KX_Camera* camera, float x, float y, float z) {
  if (camera) Set3(camera->Up, x, y, z);
}

void KX_SetCameraFOV(KX_Camera* camera, float degrees) {
  if (camera) camera->FOV = degrees * kDegToRad;
}

void KX_SetCameraAspectRatio(KX_Camera* camera, float aspect) {
  if (camera) camera->Aspect = aspect;
}

// The whole byte is replaced, so pass every bit that should stay set: KX_CAMERA_LOOP alone clears
// KX_CAMERA_TARGET and turns the camera into a free one.
void KX_SetCameraMode(KX_Camera* camera, uint8_t mode) { camera->Mode = mode; }

void KX_AttachCameraEntity(KX_Camera* camera, KX_Entity* entity) { camera->Entity = entity; }

// Target and Direction stay as they were; call KX_CameraDirection before relying on Direction
// again.
KX_Camera* KX_MoveCameraSource(KX_Camera* camera, float dx, float dy, float dz) {
  camera->Source[0] += dx;
  camera->Source[1] += dy;
  camera->Source[2] += dz;
  return camera;
}

// z must not be 0; a z of 4 stores 0.25.
void KX_SetConstantZ(float z) { KX_Globals.ConstantInvZ = 1.0f / z; }

// --- Movement ---------------------------------------------------------------

void KX_DollyCamera(KX_Camera* camera, float d) {
  const bool free = !(camera->Mode & KX_CAMERA_TARGET);
  for (int a = 0; a < 3; ++a) {
    // Direction points from target to source, so subtracting moves closer: from z = 256 with
    // Direction (0, 0, 1), d = 56 ends at z = 200. Direction must be current, as it is not
    // recomputed here.
    const float step = d * camera->Direction[a];
    camera->Source[a] -= step;
    if (free) camera->Target[a] -= step;
  }
}

void KX_TransformCamera(KX_Camera* camera, float ax, float ay, float az, float scale) {
  KX_Matrix m;
  KX_MatrixRotate(m, ax, ay, az);
  // Each result component reads all three source components, so they are collected in p before
  // Source is overwritten.
  float p[3];
  for (int c = 0; c < 3; ++c)
    p[c] = (camera->Source[0] * m[c] + camera->Source[1] * m[4 + c] + camera->Source[2] * m[8 + c]) * scale;
  std::memcpy(camera->Source, p, sizeof p);
}

void KX_FindDirectionVector(float* vector, float ax, float ay, float az) {
  KX_Matrix m;
  KX_MatrixRotate(m, ax, ay, az);
  float p[3];
  for (int c = 0; c < 3; ++c) p[c] = vector[0] * m[c] + vector[1] * m[4 + c] + vector[2] * m[8 + c];
  std::memcpy(vector, p, sizeof p);
}

void KX_CameraDirection(KX_Camera* camera) {
  if (!(camera->Mode & KX_CAMERA_TARGET)) {
    KX_Camera scratch{};
    // A unit vector along -z is turned by the free angles and stretched to Distance, giving the
    // offset from source to target. The scratch camera allows KX_TransformCamera to be reused
    // without moving the real source.
    Set3(scratch.Source, 0, 0, -1);
    KX_TransformCamera(&scratch, camera->FreeAngles[0], camera->FreeAngles[1], camera->FreeAngles[2],
                       camera->Distance);
    for (int a = 0; a < 3; ++a) camera->Target[a] = camera->Source[a] + scratch.Source[a];
  }
  float d[3];
  // This follows the branch above because a free camera's Target has only just been set there.
  KXVIRT_SubVect(d, camera->Source, camera->Target);
  KXVIRT_Normalize(d);
  std::memcpy(camera->Direction, d, sizeof d);
}
