// The third-person follow camera: it keeps the engine camera behind and
// above the linked character, turned by the mouse, kept out of the world's
// geometry, gliding after long jumps; every frame it hands the character its
// view direction and an aim point in front of it.
#pragma once

class CCharacter;
struct KX_Camera;

class CameraCtrl {
 public:
  CameraCtrl() = default;
  CameraCtrl(const CameraCtrl&) = delete;
  CameraCtrl& operator=(const CameraCtrl&) = delete;
  // Frees the engine camera only when AttachCamera made it.
  ~CameraCtrl();

  // Drives `camera` as a target camera, or without one a free camera of its
  // own; either becomes the active camera.
  void AttachCamera(KX_Camera* camera);
  KX_Camera* GetCamera() const { return camera_; }
  // Links the controller and the character both ways.
  void SetTarget(CCharacter* character);
  CCharacter* GetTarget() const { return character_; }
  // One follow step; nothing at a frame time of 0 or without a character.
  void Update(float frameTime);

  float Distance = 120.0f;   // from the target point
  float Height = 70.0f;      // of the target point above the character
  float Yaw = 0.0f;          // degrees, never wrapped
  float Pitch = 180.0f;      // degrees; 180 looks horizontally
  float BlendFactor = 0.0f;
  float LastPosition[3] = {0.0f, 0.0f, 0.0f};
  float AimPoint[3] = {0.0f, 0.0f, 0.0f};
  float SnapDistance = 60.0f;  // largest jump taken directly
  float BlendSpeed = 0.1f;     // blend factor growth per frame-time unit
  float CollisionBox[6] = {-10.0f, -10.0f, -10.0f, 10.0f, 10.0f, 10.0f};
  bool PitchLimited = true;
  float MinPitch = 95.0f;
  float MaxPitch = 265.0f;

 private:
  CCharacter* character_ = nullptr;  // not owned
  KX_Camera* camera_ = nullptr;
  bool ownsCamera_ = false;
};
