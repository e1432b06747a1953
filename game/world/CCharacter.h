// Least stand-in for the player's controller: it keeps the player's
// environment, which the router's water test writes, the view direction and
// aim point the follow camera hands it, and its link to that camera; it
// reads no input.
// Walking, jumping, swimming and attacks by the bound keys come with "Game
// world: level objects, weapon children, control manager, key bindings and
// player control", which replaces this class.
#pragma once

class BridgeItem;
class CameraCtrl;
class Message;
class Section;

class CCharacter {
 public:
  explicit CCharacter(BridgeItem* owner) : owner_(owner) {}
  // Leaves the follow camera without a character.
  virtual ~CCharacter();

  // Nothing is saved yet: the section stays empty.
  virtual void Load(Section* section) { (void)section; }
  virtual void Save(Section* section) { (void)section; }
  // Moves the linked camera with the character.
  void Update(double frameTime);
  void HandleMessage(Message* message) { (void)message; }
  BridgeItem* GetOwner() const { return owner_; }
  // The position of the owner's first node; (0, 0, 0) without one.
  void GetPosition(float* out) const;
  // Turns the linked camera (degrees). Turning the object itself comes with
  // the real controller.
  void SetYaw(double yaw);

  // 0 on land, 1 wading (the head above the water), 2 under water.
  int EnvironmentMode = 0;
  // Written by the follow camera every frame: the unit view direction (from
  // the target towards the camera) and the point aimed at.
  float DirectionX = 0.0f, DirectionY = 0.0f, DirectionZ = 1.0f;
  float AimPosX = 0.0f, AimPosY = 0.0f, AimPosZ = 0.0f;
  CameraCtrl* Camera = nullptr;  // not owned
  // Where the current fall began; a teleport of the player starts it anew.
  float FallStartHeight = 0.0f;

 private:
  BridgeItem* owner_;
};
