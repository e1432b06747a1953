// Cameras of the scene: the records, the camera list, movement, the view and
// projection matrices and key-frame animation.
#pragma once

#include <cstdint>

#include "KX_Export.h"

struct KX_Entity;

// Mode bits.
enum : uint8_t {
  KX_CAMERA_TARGET = 1,        // aimed by Target; clear = free camera (FreeAngles, Distance)
  KX_CAMERA_FROZEN = 2,        // the view only follows the source
  KX_CAMERA_ENTITYTARGET = 4,  // animated target = the attached entity's segment block
  KX_CAMERA_LOOP = 8,          // the key track loops
};

enum : int32_t { KX_CAMERA_NAME_MAX = 31 };

struct KX_CameraKey {
  int32_t Frame;
  uint16_t Flags;      // KX_KEY_LINEAR
  float Tension;
  float Continuity;
  float Bias;
  float Unused[2];
  float Source[3];
  float Target[3];
  float FOV;           // radians
  float Roll;          // degrees
};

struct KX_Camera {
  char* Name;          // lower-cased; null = unnamed
  float Source[3];
  float Target[3];
  float Roll;          // degrees about the view direction
  float Distance;      // source to target for free cameras
  float Up[3];
  float Direction[3];  // unit vector from Target to Source
  float FreeAngles[3]; // degrees that aim a free camera
  uint8_t Mode;
  KX_Camera* Next;
  float Aspect;        // width / height
  float FOV;           // horizontal, radians
  float Near;
  float Far;
  KX_Entity* Entity;   // not owned
  int32_t TargetSegment;
  int32_t LastKeyFrame;  // set by the model readers; not read here
  int32_t NumKeys;
  KX_CameraKey* Keys;    // sorted by frame
};

// --- Records and list -------------------------------------------------------

// A zeroed camera, or null when memory is exhausted.
KX_API KX_Camera* KX_AllocCamera(void);
KX_API void KX_InitializeCamera(KX_Camera* camera);
// Copies at most 31 characters lower-cased; an empty name leaves it unnamed.
KX_API void KX_SetCameraName(KX_Camera* camera, const char* name);
KX_API void KX_AddCamera(KX_Camera* camera);
KX_API KX_Camera* KX_GetFirstCamera(void);
KX_API KX_Camera* KX_GetActiveCamera(void);
// The first camera of the list with that name (case-blind); null when none.
KX_API KX_Camera* KX_GetCamera(const char* name);
// The camera whose source is nearest (the earlier on ties); null for none.
KX_API KX_Camera* KX_FindClosestCamera(float x, float y, float z);
// Unlinks and frees a camera of the list; nothing for others.
KX_API void KX_DeleteCamera(KX_Camera* camera);
// Frees the name and the record of a camera outside the list; its keys stay
// the caller's.
KX_API void KX_FreeCamera(KX_Camera* camera);

// --- Setters ----------------------------------------------------------------

KX_API void KX_PositionCameraSource(KX_Camera* camera, float x, float y, float z);
KX_API void KX_PositionCameraTarget(KX_Camera* camera, float x, float y, float z);
KX_API void KX_SetCameraUp(KX_Camera* camera, float x, float y, float z);
KX_API void KX_SetCameraFOV(KX_Camera* camera, float degrees);
KX_API void KX_SetCameraAspectRatio(KX_Camera* camera, float aspect);
KX_API void KX_SetCameraMode(KX_Camera* camera, uint8_t mode);
KX_API void KX_AttachCameraEntity(KX_Camera* camera, KX_Entity* entity);
KX_API KX_Camera* KX_MoveCameraSource(KX_Camera* camera, float dx, float dy, float dz);
// The depth 2D drawing hands to the device: ConstantInvZ = 1 / z.
KX_API void KX_SetConstantZ(float z);

// --- Movement ---------------------------------------------------------------

// Moves the source d towards the target (a free camera's target moves along).
KX_API void KX_DollyCamera(KX_Camera* camera, float d);
// Rotates the source about the origin, then scales it.
KX_API void KX_TransformCamera(KX_Camera* camera, float ax, float ay, float az, float scale);
KX_API void KX_FindDirectionVector(float* vector, float ax, float ay, float az);
// Aims a free camera by its angles, then sets Direction.
KX_API void KX_CameraDirection(KX_Camera* camera);

// --- Activation and matrices ------------------------------------------------

KX_API void KX_SetActiveCamera(KX_Camera* camera);
// ViewMatrix, CameraRotation and ProjectionScale of KX_Globals.
KX_API void KX_MakeViewMatrix(KX_Camera* camera);
// The device view and projection transforms from the active camera.
KX_API void KX_MakeD3DViewMatrix(void);
// A left-handed projection; a degenerate one leaves the matrix as it was.
KX_API void KX_MakeProjection(float* matrix, float fov, float aspect, float nearDistance, float farDistance);

// --- Animation --------------------------------------------------------------

KX_API void KX_AnimateCamera(KX_Camera* camera, int32_t frame);
