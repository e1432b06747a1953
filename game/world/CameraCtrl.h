// Least stand-in for the follow camera: it only keeps the engine camera it
// is attached to. Following the player with collision moves comes with
// "Game world: follow camera and collision moves, spells and spell effects,
// game objects", which replaces this class.
#pragma once

struct KX_Camera;

class CameraCtrl {
 public:
  void AttachCamera(KX_Camera* camera) { camera_ = camera; }
  KX_Camera* GetCamera() const { return camera_; }

 private:
  KX_Camera* camera_ = nullptr;
};
