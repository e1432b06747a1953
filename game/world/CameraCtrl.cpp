/*
 * Turns mouse movement into a direction that runs from a point above the character to the camera,
 * and places the camera and the aim point on that line, on opposite sides. Update needs a
 * character but not a camera: without one the character still gets its direction and aim.
 * LastPosition and BlendFactor carry a glide from one step to the next.
 */
#include "CameraCtrl.h"

#include <cmath>

#include "CCharacter.h"
#include "CollisionMove.h"
#include "InputMgr.h"
#include "KX_Camera.h"
#include "KX_Globals.h"
#include "KX_Math.h"

namespace {

constexpr float kFieldOfView = 1.57075f;  // radians
constexpr float kNearPlane = 10.0f;
constexpr float kAimDistance = 50.0f;

}  // namespace

CameraCtrl::~CameraCtrl() {
  // Another controller may have taken the character over, so the link is cleared only while it
  // still points here.
  if (character_ && character_->Camera == this) character_->Camera = nullptr;
  if (!ownsCamera_) return;
  // Deactivated before it is freed, so that the engine is not left with a dangling active camera.
  if (KX_Globals.ActiveCamera == camera_) KX_SetActiveCamera(nullptr);
  KX_FreeCamera(camera_);
}

void CameraCtrl::AttachCamera(KX_Camera* camera) {
  if (ownsCamera_) {
    if (KX_Globals.ActiveCamera == camera_) KX_SetActiveCamera(nullptr);
    KX_FreeCamera(camera_);
    ownsCamera_ = false;
  }
  camera_ = camera;
  if (camera) {
    camera->Near = kNearPlane;
    camera->FOV = kFieldOfView;
    KX_SetCameraMode(camera, 1);
    KX_SetActiveCamera(camera);
    return;
  }
  camera_ = KX_AllocCamera();
  if (!camera_) return;
  ownsCamera_ = true;
  KX_InitializeCamera(camera_);
  KX_PositionCameraSource(camera_, 0.0f, 0.0f, 0.0f);
  camera_->FreeAngles[1] = 180.0f;
  camera_->FOV = kFieldOfView;
  KX_SetCameraMode(camera_, 0);
  KX_SetActiveCamera(camera_);
}

void CameraCtrl::SetTarget(CCharacter* character) {
  if (character_ && character_ != character && character_->Camera == this) character_->Camera = nullptr;
  character_ = character;
  if (character) character->Camera = this;
}

void CameraCtrl::Update(float frameTime) {
  if (frameTime == 0.0f || !character_) return;

  Yaw += InputManager.mouseDeltaX * InputManager.sensitivityX * frameTime;
  Pitch += InputManager.mouseDeltaY * InputManager.sensitivityY * frameTime;
  // The default limits lie 85 degrees to each side of the horizontal 180, which keeps the view off
  // the vertical.
  if (PitchLimited) {
    if (Pitch < MinPitch) Pitch = MinPitch;
    if (Pitch > MaxPitch) Pitch = MaxPitch;
  }

  // (0, 0, 1) turned by the pitch about x, then by the negated yaw about y.
  float yawMatrix[16];
  float pitchMatrix[16];
  float turn[16];
  KX_MatrixRotate(yawMatrix, 0.0f, -Yaw, 0.0f);
  KX_MatrixRotate(pitchMatrix, Pitch, 0.0f, 0.0f);
  KXVIRT_MatrixMultiply(yawMatrix, pitchMatrix, turn);
  float direction[3] = {turn[8], turn[9], turn[10]};
  KXVIRT_Normalize(direction);
  character_->DirectionX = direction[0];
  character_->DirectionY = direction[1];
  character_->DirectionZ = direction[2];

  float target[3];
  character_->GetPosition(target);
  target[1] += Height;
  float wanted[3];
  // At yaw 0 and pitch 180 the direction is (0, 0, -1): the camera is wanted 120 units along -z,
  // and the aim point lies 50 along +z.
  for (int i = 0; i < 3; ++i) wanted[i] = target[i] + Distance * direction[i];
  CollideCameraWithWorld(target, wanted, CollisionBox, 0.0f);

  BlendFactor += frameTime * BlendSpeed;
  const float dx = wanted[0] - LastPosition[0];
  const float dy = wanted[1] - LastPosition[1];
  const float dz = wanted[2] - LastPosition[2];
  const float jump = std::sqrt(dx * dx + dy * dy + dz * dz);
  float at[3];
  if (jump <= SnapDistance || BlendFactor >= 1.0f) {
    for (int i = 0; i < 3; ++i) LastPosition[i] = at[i] = wanted[i];
    BlendFactor = 0.5f;
  } else {
    // LastPosition stays fixed during a glide. From a factor of 0.5, a frame time of 1 gives 0.6,
    // so a jump of 100 puts the camera 60 along it.
    at[0] = LastPosition[0] + dx * BlendFactor;
    at[1] = LastPosition[1] + dy * BlendFactor;
    at[2] = LastPosition[2] + dz * BlendFactor;
    // Only the wanted point has been tested so far, not this one between.
    CollideCameraWithWorld(target, at, CollisionBox, 0.0f);
  }

  if (camera_) {
    KX_PositionCameraSource(camera_, at[0], at[1], at[2]);
    KX_PositionCameraTarget(camera_, target[0], target[1], target[2]);
    KX_SetActiveCamera(camera_);
  }

  for (int i = 0; i < 3; ++i) AimPoint[i] = target[i] - kAimDistance * direction[i];
  character_->AimPosX = AimPoint[0];
  character_->AimPosY = AimPoint[1];
  character_->AimPosZ = AimPoint[2];
}
