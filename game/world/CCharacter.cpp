/*
 * Runs the hero as a state machine. ProcessInput first lets a jump, attack, hurt or death under
 * way use up the frame, then picks the next state from the action flags, starts its motion and
 * moves the hero. Place and heading are not written directly but sent as messages to the owner;
 * Move and UpdateJump read the position back to learn what a step really achieved. HandleMessage
 * changes the same state from outside. ActionDuration is one timer shared by attack, hurt and
 * death, so setting it for one drops the one before.
 */
#include "CCharacter.h"

#include <cmath>

#include "AnimSystem.h"
#include "BackendItem.h"
#include "BoundingBox.h"
#include "BridgeItem.h"
#include "CameraCtrl.h"
#include "CharMotion.h"
#include "Character.h"
#include "GameGlobals.h"
#include "GameMath.h"
#include "InputMgr.h"
#include "ItemManager.h"
#include "Message.h"
#include "MotionMgr.h"
#include "OM_ObjectManager.h"
#include "Section.h"
#include "TW_LevelInfo.h"
#include "Weapon.h"

namespace {

// A vector of length 1 in the same direction; the zero vector stays zero.
void Normalise(float* v) {
  const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  // A zero length would divide zero by zero and give NaN. ComputeMove relies on this: it fills at
  // most one of its two vectors and normalises both.
  if (length == 0.0f) return;
  for (int i = 0; i < 3; ++i) v[i] /= length;
}

bool IsJump(int behaviour) {
  return behaviour == CCharacter::BehStandingJump || behaviour == CCharacter::BehWalkingJump ||
         behaviour == CCharacter::BehRunningJump;
}

bool IsDyingOrDead(int behaviour) {
  return behaviour == CCharacter::BehDying || behaviour == CCharacter::BehDyingUnder ||
         behaviour == CCharacter::BehDead || behaviour == CCharacter::BehDeadUnder;
}

// Narrower than IsDyingOrDead: a dying hero still needs the input step, because that step counts
// the death down and reports the kill.
bool IsDead(int behaviour) { return behaviour == CCharacter::BehDead || behaviour == CCharacter::BehDeadUnder; }

// Motion modes of "Start animation".
constexpr int kPlayOnce = 0;
constexpr int kLooped = 2;

}  // namespace

CCharacter::CCharacter(BridgeItem* owner) : owner_(owner) {}

CCharacter::~CCharacter() {
  // The camera would otherwise keep pointing at this object after it is gone. A camera that
  // already follows another controller is left as it is.
  if (Camera && Camera->GetTarget() == this) Camera->SetTarget(nullptr);
  owner_ = nullptr;
  Camera = nullptr;
}

OM_Entity* CCharacter::FirstNode() const { return owner_ ? owner_->GetFirstNode() : nullptr; }

void CCharacter::GetPosition(float* out) const {
  out[0] = out[1] = out[2] = 0.0f;
  if (OM_Entity* node = FirstNode()) GetEntityPosition(node, out);
}

void CCharacter::GetBoxCenter(float* out) const {
  out[0] = out[1] = out[2] = 0.0f;
  if (owner_ && owner_->BBox)
    for (int i = 0; i < 3; ++i) out[i] = owner_->BBox->Centre[i];
}

std::string CCharacter::GetWeaponName() const {
  const gb::Character* character = owner_ ? owner_->Character : nullptr;
  if (!character) return gb::DefaultWeaponName;
  // The base weapon is gone once the children have taken it away.
  const gb::Weapon* weapon = character->UseBaseAttack ? character->BaseWeapon.get() : character->GetCurrentWeapon();
  return weapon ? weapon->TypeItemId : std::string(gb::DefaultWeaponName);
}

bool CCharacter::HasMotion(int motionType, const std::string& weaponName) const {
  return owner_ && owner_->Item && !owner_->Item->GetMotionName(weaponName, motionType).empty();
}

void CCharacter::StartMotion(int motionType, const std::string& weaponName, bool runImmediately, int mode) {
  if (!owner_ || !owner_->Item) return;
  // Compared by motion type alone: a repeated call does not restart a motion under way, and
  // neither does a call with another weapon's name.
  if (owner_->Motions && owner_->Motions->CurrentMotion && owner_->Motions->CurrentMotion->MotionType == motionType)
    return;
  const std::string weapon = weaponName.empty() ? std::string(gb::DefaultWeaponName) : weaponName;
  const std::string name = owner_->Item->GetMotionName(weapon, motionType);
  if (name.empty()) return;
  auto* data = new AnimationMsgData;
  data->AnimationName = name;
  data->RunAnimationImmediately = runImmediately;
  data->AnimationMode = mode;
  owner_->SendMessage(MSG_START_ANIMATION, "", owner_->GetId(), "", data, true, 0);
}

void CCharacter::SendToSelf(int code, double x, double y, double z) {
  owner_->SendMessage(code, "", owner_->GetId(), "", new VectorMsgData(x, y, z), true, 0);
}

void CCharacter::SendDamage(int points) {
  owner_->SendMessage(MSG_DAMAGES, "", owner_->GetId(), "", new IntMsgData(points), true, 0);
}

// Drops whatever was going on, an attack not yet landed included. The old state is not asked
// about, so a dead hero becomes idle too and gets input again.
void CCharacter::ResetToIdle() {
  CharacterBehaviour = BehIdle;
  ActionDuration = 0.0;
  StartMotion(gb::MT_IDLE, GetWeaponName(), true, kPlayOnce);
}

int CCharacter::IdleBehaviour() const {
  if (EnvironmentMode == EnvSurface) return BehIdleSurface;
  if (EnvironmentMode == EnvUnderWater) return BehIdleUnder;
  return BehIdle;
}

void CCharacter::SetYaw(double yaw) {
  if (Camera) Camera->Yaw = static_cast<float>(yaw);
  if (owner_) SendToSelf(MSG_ROTATE_ABSOLUTE, 0.0, yaw, 0.0);
}

// --- The frame ---

void CCharacter::Update(double frameTime) {
  const ItemManager* router = owner_ ? owner_->GetItemManager() : nullptr;
  // The order matters: the input step moves the hero along the direction the camera wrote earlier,
  // the camera is then updated from the new place, and the body is turned last, to the camera's
  // new yaw. Camera and body go on after death and after the level's end.
  if (!IsDead(CharacterBehaviour) && !(router && router->LevelEnded)) ProcessInput(frameTime);
  if (!Camera) return;
  Camera->Update(static_cast<float>(frameTime));
  // UpdateBodyRotation subtracts this from CurSpinRotX. Out of the water both are -180 at rest,
  // which leaves a pitch of 0; under water the body tilts with the camera.
  const float pitch = EnvironmentMode == EnvUnderWater ? Camera->Pitch + UnderWaterPitch : StartSpinRotX;
  UpdateBodyRotation(Camera->Yaw, pitch, frameTime);
}

void CCharacter::ProcessInput(double frameTime) {
  if (!owner_ || IsDead(CharacterBehaviour)) return;
  const InputMgr& input = InputManager;
  const std::string weapon = GetWeaponName();
  run_ = input.IsActive(InputMgr::ActRun);

  if (CharacterBehaviour != BehDying && CharacterBehaviour != BehDyingUnder) {
    if (input.IsActive(InputMgr::ActHealPotion)) UsePotion(true);
    if (input.IsActive(InputMgr::ActManaPotion)) UsePotion(false);
  }

  // A running state may keep the step for itself.
  switch (CharacterBehaviour) {
    case BehStandingJump:
    case BehWalkingJump:
    case BehRunningJump:
      if (FallMode || JumpMode) {
        UpdateJump(frameTime);
        return;
      }
      break;
    case BehAttack:
      if (ActionDuration > 0.0) {
        UpdateAction(frameTime);
        Move(frameTime, nullptr);
        return;
      }
      break;
    case BehHurt:
    case BehHurtUnder:
      // With 30 left and steps of 12 the timer goes to 18, then 6, and the third step ends the
      // hurt and reads the keys at once. No Move is made while it runs.
      if (ActionDuration > frameTime) {
        ActionDuration -= frameTime;
        return;
      }
      ActionDuration = 0.0;
      if (EnvironmentMode == EnvLand || EnvironmentMode == EnvSurface || EnvironmentMode == EnvUnderWater)
        CharacterBehaviour = IdleBehaviour();
      break;
    case BehDying:
    case BehDyingUnder:
      if (ActionDuration > frameTime) {
        ActionDuration -= frameTime;
        return;
      }
      ActionDuration = 0.0;
      owner_->SendMessage(MSG_KILLED, "MANAGER", 0, "", nullptr, true, 0);
      if (CharacterBehaviour == BehDying) {
        CharacterBehaviour = BehDead;
        StartMotion(gb::MT_BODY, weapon, true, kLooped);
      } else {
        CharacterBehaviour = BehDeadUnder;
        StartMotion(gb::MT_SWIM_BODY, weapon, true, kLooped);
      }
      return;
    default: break;
  }

  // Into or out of the water: the weapon goes away or comes back.
  if (EnvironmentMode != PreviousMode) {
    // Reached only when the mode has changed, as PreviousMode is set to match below. A change
    // during a jump, an attack or a hurt waits until a step gets this far.
    if (EnvironmentMode == EnvLand)
      owner_->SyncCurrentWeaponChild();
    else
      owner_->HideChildren();
    PreviousMode = EnvironmentMode;
  }

  // Without a key the hero idles; otherwise the first match wins: jump, attack, forward, back,
  // left, right. An attack without enough mana fails its test, so the hero can still walk with the
  // attack key held.
  int next = IdleBehaviour();
  const bool forward = input.IsActive(InputMgr::ActForward);
  if (input.IsActive(InputMgr::ActJump)) {
    next = !forward ? BehStandingJump : run_ ? BehRunningJump : BehWalkingJump;
    StartMotion(gb::MT_JUMP, weapon, true, kPlayOnce);
  } else if (input.IsActive(InputMgr::ActAttack) && EnvironmentMode == EnvLand && CanStartAction(ActionAttack)) {
    next = BehAttack;
    // The motion must start before StartAttack, which may take the attack's length from the frames
    // the motion has left. With the key held after a blow the state is still BehAttack, and the
    // looped motion runs on.
    if (CharacterBehaviour != BehAttack) StartMotion(gb::MT_ATTACK, weapon, true, kLooped);
    StartAttack(frameTime);
  } else if (forward) {
    if (EnvironmentMode == EnvLand) {
      next = run_ ? BehRun : BehWalk;
      if (CharacterBehaviour != next) {
        const int motion = run_ && HasMotion(gb::MT_RUN, weapon) ? gb::MT_RUN : gb::MT_WALK;
        StartMotion(motion, weapon, true, kLooped);
      }
    } else if (EnvironmentMode == EnvSurface) {
      next = BehSwimSurface;
      if (CharacterBehaviour != next) StartMotion(gb::MT_SWIM, weapon, true, kLooped);
    } else if (EnvironmentMode == EnvUnderWater) {
      next = BehSwimUnder;
      if (CharacterBehaviour != next) StartMotion(gb::MT_DIVE, weapon, true, kLooped);
    }
  } else if (EnvironmentMode == EnvLand && !run_) {
    // With the run modifier held, stepping back and strafing do nothing.
    int motion = -1;
    if (input.IsActive(InputMgr::ActBackward)) {
      next = BehStepBack;
      motion = gb::MT_BACK_STEP;
    } else if (input.IsActive(InputMgr::ActStrafeLeft)) {
      next = BehStrafeLeft;
      motion = gb::MT_STRIFE_LEFT;
    } else if (input.IsActive(InputMgr::ActStrafeRight)) {
      next = BehStrafeRight;
      motion = gb::MT_STRIFE_RIGHT;
    }
    if (motion >= 0 && CharacterBehaviour != next)
      StartMotion(HasMotion(motion, weapon) ? motion : gb::MT_WALK, weapon, true, kLooped);
  }

  if (CharacterBehaviour != next) {
    if (next == BehIdle) StartMotion(gb::MT_IDLE, weapon, true, kLooped);
    // Idling in the water uses the same motion as swimming there, so StartMotion finds it already
    // playing when a swimmer stops and lets it run on.
    if (next == BehIdleSurface) StartMotion(gb::MT_SWIM, weapon, true, kLooped);
    if (next == BehIdleUnder) StartMotion(gb::MT_DIVE, weapon, true, kLooped);
  }
  // Must come before StartJump and Move, since ComputeMove takes direction and speed from the
  // state.
  CharacterBehaviour = next;

  if (EnvironmentMode == EnvLand) {
    if (input.IsActive(InputMgr::ActPreviousWeapon)) {
      PreviousWeapon();
    } else if (input.IsActive(InputMgr::ActNextWeapon)) {
      NextWeapon();
    } else {
      for (int i = 0; i < InputMgr::WeaponKeyCount; ++i) {
        if (input.IsActive(InputMgr::ActWeapon1 + i)) {
          SelectWeapon(i);
          break;
        }
      }
    }
  }

  if (IsJump(CharacterBehaviour))
    StartJump(frameTime);
  else
    Move(frameTime, nullptr);
}

// Forward is the opposite of the stored direction, which points at the camera; strafing is at
// right angles to it and level. With the default direction (0, 0, -1) walking gives (0, 0, 1),
// strafing left (-1, 0, 0) and right (1, 0, 0). Forward keeps the vertical part, so a swimmer
// rises and dives with the camera.
void CCharacter::ComputeMove(double frameTime, bool directionOnly, float* out) {
  out[0] = out[1] = out[2] = 0.0f;
  if (!owner_) return;
  const float d[3] = {DirectionX, DirectionY, DirectionZ};
  float a[3] = {0.0f, 0.0f, 0.0f};
  float b[3] = {0.0f, 0.0f, 0.0f};
  switch (CharacterBehaviour) {
    case BehWalk:
    case BehRun:
    case BehStandingJump:
    case BehWalkingJump:
    case BehRunningJump:
    case BehSwimSurface:
    case BehSwimUnder:
      for (int i = 0; i < 3; ++i) a[i] = -d[i];
      break;
    case BehStepBack:
      for (int i = 0; i < 3; ++i) a[i] = d[i];
      break;
    case BehStrafeLeft:
      b[0] = d[2];
      b[2] = -d[0];
      break;
    case BehStrafeRight:
      b[0] = -d[2];
      b[2] = d[0];
      break;
    default: SpineRotY = StartSpinRotY; break;
  }
  Normalise(a);
  Normalise(b);
  float m[3] = {a[0] + b[0], a[1] + b[1], a[2] + b[2]};
  Normalise(m);
  if (directionOnly) {
    for (int i = 0; i < 3; ++i) out[i] = m[i];
    return;
  }

  const gb::Character* character = owner_->Character;
  double speed = 0.0;
  if (character) {
    const bool fast = CharacterBehaviour == BehRun || CharacterBehaviour == BehSwimSurface ||
                      CharacterBehaviour == BehSwimUnder;
    speed = fast ? character->RunSpeed : character->WalkSpeed;
  }
  for (int i = 0; i < 3; ++i) out[i] = static_cast<float>(m[i] * speed * frameTime);

  if (EnvironmentMode == EnvLand) {
    out[1] -= static_cast<float>(MovementTimeFactor * frameTime);
  } else if (EnvironmentMode == EnvSurface || EnvironmentMode == EnvUnderWater) {
    // The hero never rises above the water.
    float centre = 0.0f;
    if (owner_->BBox) {
      centre = owner_->BBox->Centre[1];
    } else if (OM_Entity* node = FirstNode()) {
      centre = node->Pos[1];
    }
    // With the water at 100 and the centre at 98, a rise of 5 is cut to 2. A centre already at 103
    // gets -3 and is drawn back to the surface.
    if (out[1] + centre > LevelInfo.WaterHeight) out[1] = LevelInfo.WaterHeight - centre;
  }
}

void CCharacter::Move(double frameTime, const float* vector) {
  if (!owner_) return;
  float v[3];
  if (vector) {
    for (int i = 0; i < 3; ++i) v[i] = vector[i];
  } else {
    ComputeMove(frameTime, false, v);
  }
  float at[3];
  GetPosition(at);
  SendToSelf(MSG_MOVE_ABSOLUTE, at[0] + v[0], at[1] + v[1], at[2] + v[2]);
  // The move may have taken the owner's node away.
  if (!owner_) return;

  float now[3];
  GetPosition(now);
  const double height = now[1];
  if (owner_->OnFloor && EnvironmentMode == EnvLand) {
    const double fall = FallStartHeight - height;
    FallStartHeight = height;
    // A drop of 450 costs (450 - 300) * 0.2 = 30 points; one of 302 comes to 0.4, cut to 0. Going
    // uphill gives a negative fall, which cannot pass the test.
    if (fall > FallDamageThreshold)
      SendDamage(static_cast<int>(std::trunc((fall - FallDamageThreshold) * FallDamageFactor)));
  } else if (owner_->OnFloor || EnvironmentMode != EnvLand) {
    // In water the mark follows the hero, so a plunge costs no points. In the air over land
    // neither branch runs: the mark stays at the last height stood on, and the drop from there
    // counts at landing.
    FallStartHeight = height;
  }
}

// CharacterBehaviour must already be the jump state, for it decides heading and speed. A standing
// jump gets speed 0 and goes straight up.
void CCharacter::StartJump(double frameTime) {
  float m[3];
  ComputeMove(0.0, true, m);
  double speed = 0.0;
  if (const gb::Character* character = owner_ ? owner_->Character : nullptr) {
    if (CharacterBehaviour == BehWalkingJump) speed = character->WalkSpeed;
    if (CharacterBehaviour == BehRunningJump) speed = character->RunSpeed;
  }
  JumpSpeedX = static_cast<float>(m[0] * speed * frameTime);
  JumpSpeedZ = static_cast<float>(m[2] * speed * frameTime);
  JumpSpeedY = JumpStartSpeed;
  JumpMode = true;
  FallMode = false;
  UpdateJump(frameTime);
}

// Finds the end of a rise or a fall by comparing the height gained with the height asked for. A
// rise of 12 that brings only 7 gives -5, so the hero was held back and the fall starts from speed
// 0. A drop of -10 that brings only -3 gives 7, so he has landed, and with FallMode cleared the
// next input step picks a new state.
void CCharacter::UpdateJump(double frameTime) {
  (void)frameTime;  // one step a frame; the sideways part was fixed at take-off
  JumpSpeedY -= static_cast<float>(JumpGravity);
  float before[3];
  GetPosition(before);
  const float step[3] = {JumpSpeedX, JumpSpeedY, JumpSpeedZ};
  // With a vector given, Move ignores the time and adds no downward pull of its own; JumpSpeedY
  // already holds it.
  Move(0.0, step);
  // Falling into water ends the jump.
  if (FallMode && EnvironmentMode != EnvLand) {
    FallMode = false;
    return;
  }
  float after[3];
  GetPosition(after);
  const double shortfall = (static_cast<double>(after[1]) - before[1]) - JumpSpeedY;
  if (JumpMode) {
    if (shortfall >= -JumpTolerance && JumpSpeedY > 0.0f) return;
    JumpMode = false;
    JumpSpeedY = 0.0f;
    FallMode = true;
  } else if (FallMode) {
    FallMode = std::fabs(shortfall) <= JumpTolerance && JumpSpeedY < 0.0f;
  }
}

// The spin closes on its target by a limited step and stops exactly on it: with a step of 5, going
// from 0 to 12 passes 5 and 10. Angles are compared as plain numbers, without wrapping at 360.
void CCharacter::UpdateBodyRotation(float yawReference, float pitchReference, double frameTime) {
  const float turn = static_cast<float>(TurnRate * frameTime);
  auto follow = [turn](float& current, float target) {
    if (current < target)
      current = current + turn > target ? target : current + turn;
    else if (current > target)
      current = current - turn < target ? target : current - turn;
  };
  follow(CurSpinRotY, SpineRotY);
  follow(CurSpinRotX, SpineRotX);
  if (!owner_) return;
  const OM_Entity* node = FirstNode();
  const double roll = node ? GetEntityRotZ(node) : 0.0;
  SendToSelf(MSG_ROTATE_ABSOLUTE, CurSpinRotX - pitchReference, CurSpinRotY - yawReference, roll);
}

// --- Messages ---

void CCharacter::HandleMessage(Message* message) {
  if (!message || !owner_) return;
  switch (message->MsgCode) {
    case MSG_DAMAGES:
    case MSG_CHANGE_STAT: {
      if (IsDyingOrDead(CharacterBehaviour) || !owner_->Item) return;
      const bool under = EnvironmentMode == EnvUnderWater;
      // Nothing here lowers the hit points; the test takes them as the item holds them now. A stat
      // change can therefore bring death just as a blow can.
      if (owner_->Item->GetStatValue(StatHitPoints) == 0) {
        CharacterBehaviour = under ? BehDyingUnder : BehDying;
        StartMotion(under ? gb::MT_SWIM_DIE : gb::MT_DIE, GetWeaponName(), true, kPlayOnce);
        // Read after StartMotion, so that the frames counted are those of the death motion.
        // Without a motion manager the next input step ends the dying.
        ActionDuration = owner_->Motions ? owner_->Motions->GetRemainingFrames() : 0.0;
        owner_->HideChildren();
        return;
      }
      // Only now and then does a hit interrupt the hero, never in the air.
      if (message->MsgCode != MSG_DAMAGES || JumpMode || FallMode || RandomInt(0, 9) != 0) return;
      CharacterBehaviour = under ? BehHurtUnder : BehHurt;
      StartMotion(under ? gb::MT_SWIM_DAMAGE : gb::MT_DAMAGE, GetWeaponName(), true, kPlayOnce);
      ActionDuration = owner_->Motions ? owner_->Motions->GetRemainingFrames() : 0.0;
      return;
    }
    case MSG_TELEPORT:
    case MSG_RESET_BEHAVIOUR: ResetToIdle(); return;
    default: return;
  }
}

// --- Saving ---

namespace {

// A number from the section; 0 for a missing key or one that is not finite.
double ReadNumber(const Section* section, const char* key) {
  // Such a value would not wear off: a NaN direction passes through Normalise into the position,
  // and an infinite ActionDuration never counts down.
  const double value = section->GetDouble(key);
  return std::isfinite(value) ? value : 0.0;
}

float ReadFloat(const Section* section, const char* key) {
  const double value = ReadNumber(section, key);
  // A double beyond the float's range would turn infinite on the way.
  return std::fabs(value) <= 3.0e38 ? static_cast<float>(value) : 0.0f;
}

}  // namespace

// Load reads the same keys, so the two lists must change together. Timer, flags and jump speeds go
// with the state, so a jump or an attack under way can resume.
void CCharacter::Save(Section* section) {
  if (!section) return;
  section->AddFloat("DirectionX", DirectionX);
  section->AddFloat("DirectionY", DirectionY);
  section->AddFloat("DirectionZ", DirectionZ);
  section->AddFloat("AimPosX", AimPosX);
  section->AddFloat("AimPosY", AimPosY);
  section->AddFloat("AimPosZ", AimPosZ);
  section->AddFloat("Height", Height);
  section->AddFloat("StartSpinRotY", StartSpinRotY);
  section->AddFloat("SpineRotY", SpineRotY);
  section->AddFloat("CurSpinRotY", CurSpinRotY);
  section->AddFloat("StartSpinRotX", StartSpinRotX);
  section->AddFloat("SpineRotX", SpineRotX);
  section->AddFloat("CurSpinRotX", CurSpinRotX);
  section->AddDouble("ActionDuration", ActionDuration);
  section->AddInt("EnvironmentMode", EnvironmentMode);
  section->AddInt("PreviousMode", PreviousMode);
  section->AddInt("CharacterBehaviour", CharacterBehaviour);
  section->AddBool("FallMode", FallMode);
  section->AddBool("JumpMode", JumpMode);
  section->AddFloat("JumpSpeedX", JumpSpeedX);
  section->AddFloat("JumpSpeedY", JumpSpeedY);
  section->AddFloat("JumpSpeedZ", JumpSpeedZ);
}

// A 0 from a missing key is not always the member's own default: CharacterBehaviour becomes
// BehWalk, not BehIdle, and StartSpinRotX becomes 0, not -180.
void CCharacter::Load(Section* section) {
  if (!section) return;
  DirectionX = ReadFloat(section, "DirectionX");
  DirectionY = ReadFloat(section, "DirectionY");
  DirectionZ = ReadFloat(section, "DirectionZ");
  AimPosX = ReadFloat(section, "AimPosX");
  AimPosY = ReadFloat(section, "AimPosY");
  AimPosZ = ReadFloat(section, "AimPosZ");
  Height = ReadFloat(section, "Height");
  StartSpinRotY = ReadFloat(section, "StartSpinRotY");
  SpineRotY = ReadFloat(section, "SpineRotY");
  CurSpinRotY = ReadFloat(section, "CurSpinRotY");
  StartSpinRotX = ReadFloat(section, "StartSpinRotX");
  SpineRotX = ReadFloat(section, "SpineRotX");
  CurSpinRotX = ReadFloat(section, "CurSpinRotX");
  ActionDuration = ReadNumber(section, "ActionDuration");
  EnvironmentMode = section->GetInt("EnvironmentMode");
  PreviousMode = section->GetInt("PreviousMode");
  CharacterBehaviour = section->GetInt("CharacterBehaviour");
  FallMode = section->GetBool("FallMode");
  JumpMode = section->GetBool("JumpMode");
  JumpSpeedX = ReadFloat(section, "JumpSpeedX");
  JumpSpeedY = ReadFloat(section, "JumpSpeedY");
  JumpSpeedZ = ReadFloat(section, "JumpSpeedZ");
}
