// The player's controller: each frame it reads the input state's action
// flags, runs the hero's behaviour (walking, running, strafing, jumping,
// swimming, attacking, being hurt, dying), starts the matching motions,
// moves the hero by messages to its own game object, tracks falls and turns
// the body with the follow camera.
#pragma once

#include <string>

class BridgeItem;
class CameraCtrl;
class Message;
class Section;
struct OM_Entity;
namespace gb {
class Weapon;
}

class CCharacter {
 public:
  // The hero's states.
  enum Behaviour : int {
    BehWalk = 0,
    BehStepBack = 1,
    BehStrafeLeft = 2,
    BehStrafeRight = 3,
    BehRun = 4,
    BehStandingJump = 5,
    BehWalkingJump = 6,
    BehRunningJump = 7,
    BehSwimSurface = 8,
    BehSwimUnder = 9,
    BehAttack = 10,
    BehHurt = 11,
    BehHurtUnder = 12,
    BehDying = 13,
    BehDyingUnder = 14,
    BehDead = 15,
    BehIdle = 16,
    BehIdleSurface = 17,
    BehIdleUnder = 18,
    BehDeadUnder = 19,
  };
  // Where the hero is, as the router's water test finds it.
  enum Environment : int { EnvLand = 0, EnvSurface = 1, EnvUnderWater = 2 };
  // What CanStartAction is asked about.
  enum ActionKind : int { ActionAttack = 2 };

  static constexpr float JumpStartSpeed = 40.0f;
  static constexpr double JumpTolerance = 0.001;
  static constexpr double FallDamageThreshold = 300.0;
  static constexpr double FallDamageFactor = 0.2;
  static constexpr float TurnRate = 5.0f;            // degrees a tick
  static constexpr float UnderWaterPitch = 75.0f;    // added to the camera's pitch

  // Idle on land, facing away from a camera behind it.
  explicit CCharacter(BridgeItem* owner);
  CCharacter(const CCharacter&) = delete;
  CCharacter& operator=(const CCharacter&) = delete;
  // Leaves the follow camera without a character; owns nothing.
  virtual ~CCharacter();

  // The saved keys; missing ones read 0, a non-finite number 0. Nothing for
  // null.
  virtual void Load(Section* section);
  virtual void Save(Section* section);

  // The frame step: the input step (not once dead, not once the level has
  // ended), then the linked camera and the body's turn.
  void Update(double frameTime);
  // Damage, stat changes, teleports and behaviour resets.
  void HandleMessage(Message* message);

  // Turns the linked camera and the hero to the heading (degrees).
  void SetYaw(double yaw);
  // The owner's first node's position; (0, 0, 0) without one.
  void GetPosition(float* out) const;
  // The centre of the owner's bounding box; (0, 0, 0) without one.
  void GetBoxCenter(float* out) const;
  // The type id of the weapon in use, or "DEFAULT WEAPON".
  std::string GetWeaponName() const;
  // Starts the owner's motion of the type for the weapon (empty: the base
  // attack), unless it plays a motion of that type already or has none.
  void StartMotion(int motionType, const std::string& weaponName, bool runImmediately, int mode);
  void ResetToIdle();
  BridgeItem* GetOwner() const { return owner_; }

  // --- The frame's steps ---

  void ProcessInput(double frameTime);
  // The behaviour's move for the frame; with `directionOnly` the unit
  // direction alone.
  // Behaviours that do not move bring the body's target spin back to rest.
  void ComputeMove(double frameTime, bool directionOnly, float* out);
  // Moves the hero by the vector, or by ComputeMove without one, and checks
  // the fall.
  void Move(double frameTime, const float* vector);
  void StartJump(double frameTime);
  void UpdateJump(double frameTime);
  void UpdateBodyRotation(float yawReference, float pitchReference, double frameTime);

  // --- Attacks, potions and weapon choice ---

  bool CanStartAction(int kind) const;
  void StartAttack(double frameTime);
  void UpdateAction(double frameTime);
  void PerformAttack();
  // The weapon of the attack: the base weapon while the base attack is
  // used, else the held weapon item; null without either.
  gb::Weapon* GetWeaponInUse() const;
  // Where the attack starts (the first node's position) and the vector of
  // the reach's length along the aim of body, spin and camera.
  void AimAt(double reach, float* start, float* aim) const;
  void UsePotion(bool heal);
  void SelectWeapon(int position);
  void NextWeapon();
  void PreviousWeapon();

  CameraCtrl* Camera = nullptr;  // the follow camera; set by CameraCtrl::SetTarget; not owned
  // Height of the last place stood on or swum at; a teleport sets it.
  double FallStartHeight = 0.0;
  // From the hero towards the camera, and the camera's aim point; both
  // written by the camera every frame.
  float DirectionX = 0.0f, DirectionY = 0.0f, DirectionZ = -1.0f;
  float AimPosX = 0.0f, AimPosY = 0.0f, AimPosZ = 0.0f;
  float Height = 0.0f;  // kept and saved only
  // The body's spin in degrees: rest, target and current.
  float StartSpinRotX = -180.0f, StartSpinRotY = 0.0f;
  float SpineRotX = -180.0f, SpineRotY = 0.0f;
  float CurSpinRotX = -180.0f, CurSpinRotY = 0.0f;
  double ActionDuration = 0.0;  // time left of an attack, a hurt or a death
  int EnvironmentMode = EnvLand;  // written each frame by the router's water test
  int PreviousMode = EnvLand;     // as the last input step saw it
  int CharacterBehaviour = BehIdle;
  bool FallMode = false;  // falling at the end of a jump
  bool JumpMode = false;  // rising in a jump
  float JumpSpeedX = 0.0f, JumpSpeedY = 0.0f, JumpSpeedZ = 0.0f;  // a jump step

 private:
  // Move object absolute, Rotate object absolute and the like to the own
  // game object, delivered at once.
  void SendToSelf(int code, double x, double y, double z);
  void SendDamage(int points);
  // The motion name of the type for the weapon is not empty.
  bool HasMotion(int motionType, const std::string& weaponName) const;
  // The environment's idle state.
  int IdleBehaviour() const;

  // The owner's first node as it stands now: the engine may have destroyed
  // the one there was at construction.
  OM_Entity* FirstNode() const;

  BridgeItem* owner_;
  bool run_ = false;  // the run modifier of this input step
};
