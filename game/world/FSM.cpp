/*
 * Steps a creature through waiting, guarding, chasing, fighting, evading and dying. Update
 * measures the hero's position, lets StepState do one state's work and name the next, then turns
 * the creature towards CurrentTarget and asks for a motion that suits the new state. Moves, turns
 * and motions go out as messages the creature sends to itself, and after a move the position is
 * read back from the engine. HandleMessage works beside the frame step: it raises flags for the
 * next step or forces the state on damage. CurrentStateDuration is shared by the timed states, so
 * whoever enters one sets it first.
 */
#include "FSM.h"

#include <cmath>
#include <string>

#include "AIHelpers.h"
#include "AnimSystem.h"
#include "BridgeItem.h"
#include "Character.h"
#include "GameMath.h"
#include "Inventory.h"
#include "ItemManager.h"
#include "Message.h"
#include "MotionMgr.h"
#include "NaviChar.h"
#include "OM_ObjectManager.h"
#include "Section.h"
#include "Weapon.h"

namespace {

// A creature closer than this (squared) to its walking target has arrived.
constexpr double kArrivalSquared = 2.0;
// Turns smaller than this (degrees) are not made.
constexpr double kSmallestTurn = 1.0;
// The defend time, frame-time units.
constexpr int kDefendMin = 30;
constexpr int kDefendMax = 60;

// Animation modes of "Start animation".
constexpr std::int32_t kPlayOnce = 0;
constexpr std::int32_t kOverridable = 1;
constexpr std::int32_t kLooped = 2;

double Squared(const float* a, const float* b) { return SquaredDistance(a, b); }

// A range that is not positive covers nothing beyond its own spot.
double SquaredRange(double range) { return range > 0.0 ? range * range : 0.0; }

// A saved coordinate; one that is no finite number reads as 0.
float Coordinate(const Section& section, const char* key) {
  const double value = section.GetDouble(key);
  return std::isfinite(value) ? ToFloat(value) : 0.0f;
}

}  // namespace

// Reset sets the sweep speed to 0, so the character's own speed is put in after it. Reset also
// asks IsGuardian, which needs the owner already set.
FSM::FSM(BridgeItem* owner) : owner_(owner) {
  Reset();
  character_ = owner_ ? owner_->Character : nullptr;
  if (character_) CurrentAngleSpeed = character_->AIData.AngleSpeed;
}

FSM::~FSM() {
  // The owner is let go first so that Reset, through IsGuardian, does not reach into it.
  owner_ = nullptr;
  character_ = nullptr;
  Reset();
}

bool FSM::IsGuardian() const {
  const gb::Character* character = owner_ ? owner_->Character : nullptr;
  return character && character->AIData.GuardianMode;
}

void FSM::Reset() {
  for (int i = 0; i < 3; ++i) CurrentTarget[i] = targetPos_[i] = ownPos_[i] = 0.0f;
  CurrentAngleSpeed = 0.0;
  CurrentWeapon = nullptr;
  BaseAttackUsed = false;
  perceived_ = false;
  CurrentStateDuration = 0.0;
  chaseCell_ = nullptr;
  IsDamaged = false;
  IsAttacked = false;
  targetDistance_ = 0.0;
  DyingMode = 0;
  // DefaultState is where a chase, an evasion or a decision falls back to when the hero is no
  // longer perceived.
  DefaultState = CurrentState = IsGuardian() ? StateGuard : StateWait;
}

// The comparison is strict and the rest is dropped: 2.5 units with frames of 1 go to 1.5, then
// 0.5, and the third frame ends the state. A duration that is not finite counts as over, so it
// cannot hold a state for ever.
bool FSM::TimeLeft(double frameTime) const {
  return std::isfinite(CurrentStateDuration) && CurrentStateDuration > frameTime;
}

// --- Frame step ---

void FSM::Update(double frameTime) {
  if (CurrentState == StateDead) return;
  // Handled before the senses, so that a death runs to its end even when there is no hero to
  // sense.
  if (CurrentState == StateDying) {
    StepDying(frameTime);
    return;
  }
  // Without a hero the whole step is skipped, and the damage and attack flags stay raised for the
  // next full one.
  if (!SensePlayer()) return;
  CurrentState = StepState(frameTime);
  TurnTowards(CurrentTarget);
  // Cleared only after StepState, so that the step can still see what messages raised since the
  // last one.
  IsDamaged = false;
  IsAttacked = false;
  UpdateMotion();
}

// The death lasts while both the die motion and the state's time run. If another motion has taken
// over, or no motions exist, it ends at once.
void FSM::StepDying(double frameTime) {
  const MotionMgr* motions = owner_ ? owner_->Motions : nullptr;
  // A margin of one frame: with a frame time of 1 the motion counts as running while more than 0
  // frames remain.
  const bool dying = motions && motions->CurrentMotion && motions->CurrentMotion->MotionType == gb::MT_DIE &&
                     motions->GetRemainingFrames() > frameTime - 1.0;
  if (dying && TimeLeft(frameTime)) {
    CurrentStateDuration -= frameTime;
    return;
  }
  CurrentStateDuration = 0.0;
  CurrentState = StateDead;
  if (!owner_) return;
  // Every game object hears of the death; the creature itself ignores it now.
  owner_->SendMessage(MSG_KILLED, "", 0, "", nullptr, true, 0);
  // With a body motion the creature stays as a corpse, looping it without its box and children;
  // without one it is hidden.
  const std::string body = owner_->Item ? owner_->Item->GetMotionName(gb::DefaultWeaponName, gb::MT_BODY) : "";
  if (body.empty()) {
    SendSelf(MSG_HIDE_OBJECT, nullptr);
    return;
  }
  owner_->DeleteBoundingBox();
  owner_->HideChildren();
  auto* animation = new AnimationMsgData;
  animation->AnimationName = body;
  animation->RunAnimationImmediately = true;
  animation->AnimationMode = kLooped;
  SendSelf(MSG_START_ANIMATION, animation);
}

// Does the current state's work and returns the state to enter, which Update stores. One call
// makes at most one transition, so a state that is passed through still takes a frame.
std::int32_t FSM::StepState(double frameTime) {
  std::int32_t next = CurrentState;
  switch (CurrentState) {
    case StateWait:
      if (perceived_) next = StateEngage;
      break;
    case StateGuard:
      if (perceived_)
        next = StateEngage;
      else
        Sweep(frameTime);
      break;
    case StateEngage:
      if (!BaseAttackUsed && !CurrentWeapon) ChooseWeapon();
      // With an attack chosen the creature fights, otherwise it goes on after the hero. The weapon
      // is chosen again only while there is none.
      if (BaseAttackUsed || CurrentWeapon) {
        ChooseFightState();
        next = FightTransition(StateEngage);
      } else {
        next = Chase(frameTime);
      }
      break;
    case StateEvadeWalk:
      // CurrentTarget is the walk's destination here; a squared distance of 2 means about 1.4
      // units away.
      if (Squared(ownPos_, CurrentTarget) < kArrivalSquared)
        next = perceived_ ? StateEvadeStep : DefaultState;
      else
        WalkOn(frameTime);
      break;
    case StateEvadeStep:
      if (character_) {
        // Picks a retreat from the hero's place and walks there. While the hero is still perceived
        // on arrival, the walk leads back here for a new retreat.
        const NaviVector3 away = character_->MoveAwayFromXYZ(targetPos_[0], targetPos_[1], targetPos_[2]);
        CurrentTarget[0] = away.x;
        CurrentTarget[1] = away.y;
        CurrentTarget[2] = away.z;
      }
      next = StateEvadeWalk;
      break;
    case StateWindUp:
      if (TimeLeft(frameTime)) {
        CurrentStateDuration -= frameTime;
      } else {
        StartAttack(frameTime);
        next = StateAttack;
      }
      break;
    case StateAttack:
      if (TimeLeft(frameTime)) {
        CurrentStateDuration -= frameTime;
      } else {
        // The attack is carried out when its time runs out, not when the state begins.
        PerformAttack();
        next = StateDecide;
      }
      break;
    case StateDefend:
      if (TimeLeft(frameTime))
        CurrentStateDuration -= frameTime;
      else
        next = StateDecide;
      break;
    case StateRepositionStart: {
      // Steps away from the hero by the walking speed along x, z or both.
      const double step = character_ ? character_->WalkSpeed : 0.0;
      // 0 steps along x, 1 along z and 2 along both.
      const int axes = RandomInt(0, 2);
      for (int i = 0; i < 3; ++i) CurrentTarget[i] = ownPos_[i];
      const auto away = [&](int i) {
        // With the creature at 10, the hero at 12 and a speed of 3 the step goes to 7. At equal
        // coordinates it goes towards the lower side.
        CurrentTarget[i] = ToFloat(ownPos_[i] + (ownPos_[i] > targetPos_[i] ? step : -step));
      };
      if (axes != 1) away(0);
      if (axes != 0) away(2);
      if (character_) character_->MoveToXYZ(CurrentTarget[0], CurrentTarget[1], CurrentTarget[2], nullptr);
      next = StateReposition;
      break;
    }
    case StateReposition:
      if (Squared(ownPos_, CurrentTarget) < kArrivalSquared)
        next = StateDecide;
      else
        WalkOn(frameTime);
      break;
    case StateDecide:
      // Evading comes before everything else, then a hero no longer perceived ends the fight, and
      // only after that is a weapon chosen.
      ChooseFightState();
      if (Evade) {
        next = StateEvadeStep;
      } else if (!perceived_) {
        next = DefaultState;
      } else {
        ChooseWeapon();
        next = BaseAttackUsed || CurrentWeapon ? FightTransition(StateDecide) : DefaultState;
      }
      break;
    default:  // 6, 8 and anything a saved game may hold: nothing
      break;
  }
  return next;
}

// Turns FightState into the state to enter and sets up its time and target. Any other choice
// returns `stay`, the state the caller is in.
std::int32_t FSM::FightTransition(std::int32_t stay) {
  switch (FightState) {
    case FightAttack: {
      const gb::Weapon* weapon = GetWeaponInUse();
      // Without a weapon the delay is 0, so the next step already starts the attack.
      CurrentStateDuration = weapon ? weapon->WeaponDelay : 0.0;
      // The hero's place at this moment; the wind-up itself does not refresh it, so the creature
      // keeps facing this spot if the hero moves on.
      for (int i = 0; i < 3; ++i) CurrentTarget[i] = targetPos_[i];
      return StateWindUp;
    }
    case FightDefend:
      CurrentStateDuration = RandomInt(kDefendMin, kDefendMax);
      return StateDefend;
    case FightReposition:
      // Through the step that gives the walk its destination.
      return StateRepositionStart;
    default:
      return stay;
  }
}

// One step after the hero over the navigation mesh. Returns StateEngage while the chase goes on
// and DefaultState when it ends or the character has no mesh.
std::int32_t FSM::Chase(double frameTime) {
  NaviMesh* mesh = character_ ? character_->GetMesh() : nullptr;
  if (!mesh) return DefaultState;
  NaviCell* cell = mesh->FindCell(NaviVector3{targetPos_[0], targetPos_[1], targetPos_[2]});
  bool sendOn = true;
  // A new route is asked for when the hero has changed cells, or when both stand in the same cell,
  // where the hero can move without changing it. Otherwise the old route is walked on, and
  // perception is not checked.
  if (cell != chaseCell_)
    chaseCell_ = cell;
  else
    sendOn = character_->GetCell() == cell;
  if (sendOn) {
    // A hero lost from sight ends the chase at once, even halfway.
    if (!perceived_) return DefaultState;
    character_->MoveToXYZ(targetPos_[0], targetPos_[1], targetPos_[2], nullptr);
  }
  WalkOn(frameTime);
  NaviVector3 waypoint;
  // Update turns the creature towards CurrentTarget, so it faces the next bend of its route, or
  // the hero when no waypoint is left.
  if (character_->GetNextWaypoint(waypoint)) {
    CurrentTarget[0] = waypoint.x;
    CurrentTarget[1] = waypoint.y;
    CurrentTarget[2] = waypoint.z;
  } else {
    for (int i = 0; i < 3; ++i) CurrentTarget[i] = targetPos_[i];
  }
  return StateEngage;
}

// Moves the walker along its route first, then brings the creature to it.
void FSM::WalkOn(double frameTime) {
  if (!character_) return;
  character_->Update(static_cast<float>(frameTime));
  MoveToWalker();
}

// --- Senses and moves ---

bool FSM::SensePlayer() {
  if (CurrentState == StateDead || !owner_ || !character_) return false;
  OM_Entity* node = owner_->GetFirstNode();
  if (!node) return false;
  GetEntityPosition(node, ownPos_);
  ItemManager* router = owner_->GetItemManager();
  BridgeItem* player = router ? router->GetPlayer() : nullptr;
  OM_Entity* playerNode = player ? player->GetFirstNode() : nullptr;
  if (!playerNode) return false;
  GetEntityPosition(playerNode, targetPos_);
  // Squared, like the ranges it is compared with. Perceives reads both positions and this
  // distance, so it comes last.
  targetDistance_ = Squared(ownPos_, targetPos_);
  perceived_ = Perceives();
  return true;
}

bool FSM::Perceives() const {
  if (!character_ || !owner_ || !owner_->GetFirstNode()) return false;
  const gb::AIData& ai = character_->AIData;
  // The view range also limits hearing. The negated comparison rejects a distance that is not a
  // number.
  if (!(targetDistance_ <= SquaredRange(ai.ViewRange))) return false;
  // Within hearing the direction does not matter. With a view range of 20 and a hearing range of
  // 5, a hero 4 away (16 against 25) is noticed from behind, but one 10 away (100) must be inside
  // the angle of view.
  if (targetDistance_ <= SquaredRange(ai.HearRange)) return true;
  const double bearing = AngleToTarget(ownPos_, targetPos_, NormalizeAngle(GetEntityRotY(owner_->GetFirstNode())));
  // The angle counts to either side of the heading, so a value of 45 covers 90 degrees in all.
  return std::fabs(bearing) < ai.AngleOfView;
}

void FSM::MoveToWalker() {
  if (!owner_ || !character_) return;
  const NaviVector3& at = character_->GetPosition();
  SendSelf(MSG_MOVE_ABSOLUTE, new VectorMsgData(at.x, at.y, at.z));
  // The router may have let the creature go in the meantime.
  OM_Entity* node = owner_->GetFirstNode();
  if (!node) return;
  // The node may not stand where the walker asked, so the walker is set back to the node's real
  // place; otherwise the two would drift apart.
  GetEntityPosition(node, ownPos_);
  character_->SetPosition(NaviVector3{ownPos_[0], ownPos_[1], ownPos_[2]});
}

void FSM::SendRotation() {
  OM_Entity* node = owner_ ? owner_->GetFirstNode() : nullptr;
  if (!node || !character_) return;
  // AnglePivot is the creature's heading without the item's own starting spin, which is added only
  // for the node. The tilt about x and z is sent back as it was.
  const double spin = owner_->Item ? owner_->Item->StartSpinRot : 0.0;
  SendSelf(MSG_ROTATE_ABSOLUTE, new VectorMsgData(NormalizeAngle(GetEntityRotX(node)),
                                                  character_->AIData.AnglePivot + spin,
                                                  NormalizeAngle(GetEntityRotZ(node))));
}

void FSM::TurnTowards(const float* point) {
  if (!character_) return;
  double& pivot = character_->AIData.AnglePivot;
  const double turn = AngleToTarget(ownPos_, point, pivot);
  // Written as a negation so that an angle that is not a number makes no turn either.
  if (!(std::fabs(turn) >= kSmallestTurn)) return;
  pivot = NormalizeAngle(pivot + turn);
  SendRotation();
}

void FSM::Sweep(double frameTime) {
  if (!character_) return;
  gb::AIData& ai = character_->AIData;
  // The pivot is compared signed, in (-180, 180], so that the sweep runs
  // evenly from -AngleRange to AngleRange through the start heading.
  double pivot = NormalizeAngle(ai.AnglePivot + frameTime * CurrentAngleSpeed);
  if (pivot > 180.0) pivot -= 360.0;
  // With a range of 60, a pivot of 59 and a speed of 2, a frame of 1 gives 61: it is held at 60
  // and the speed becomes -2, so the next frame gives 58.
  if (pivot > ai.AngleRange || pivot < -ai.AngleRange) {
    pivot = pivot > 0.0 ? ai.AngleRange : -ai.AngleRange;
    CurrentAngleSpeed = -CurrentAngleSpeed;
  }
  ai.AnglePivot = NormalizeAngle(pivot);
  SendRotation();
}

// Asks for the motion that goes with the state. States not listed, such as attacking, keep the
// motion that was started for them.
void FSM::UpdateMotion() {
  std::int32_t type;
  bool immediate;
  std::int32_t mode;
  switch (CurrentState) {
    case StateWait:
    case StateGuard:
    case StateWindUp:
    case StateDecide:
      type = gb::MT_IDLE, immediate = false, mode = kLooped;
      break;
    case StateEngage:
    case StateEvadeWalk:
    case StateReposition:
      type = gb::MT_WALK, immediate = true, mode = kLooped;
      break;
    case StateDefend:
      type = gb::MT_DEFENSE, immediate = true, mode = kOverridable;
      break;
    default:
      return;
  }
  const MotionMgr* motions = owner_ ? owner_->Motions : nullptr;
  // A motion of this type already plays; without this check a new request would go out in each
  // frame.
  if (motions && motions->CurrentMotion && motions->CurrentMotion->MotionType == type) return;
  if (!owner_ || !owner_->Item) return;
  const std::string name = owner_->Item->GetMotionName(gb::DefaultWeaponName, type);
  if (name.empty()) return;
  auto* animation = new AnimationMsgData;
  animation->AnimationName = name;
  animation->RunAnimationImmediately = immediate;
  animation->AnimationMode = mode;
  SendSelf(MSG_START_ANIMATION, animation);
}

// Sends the request even when no motion name is found, unlike UpdateMotion. The owner must be set,
// which HandleMessage checks before calling.
void FSM::StartMotion(std::int32_t motionType, bool immediate, std::int32_t mode) {
  auto* animation = new AnimationMsgData;
  animation->AnimationName = owner_->Item ? owner_->Item->GetMotionName(gb::DefaultWeaponName, motionType) : "";
  animation->RunAnimationImmediately = immediate;
  animation->AnimationMode = mode;
  SendSelf(MSG_START_ANIMATION, animation);
}

// Takes the data over: it goes on with the message, or is deleted when there is no owner to send
// it.
void FSM::SendSelf(std::int32_t code, BaseMsgData* data) {
  if (!owner_) {
    delete data;
    return;
  }
  owner_->SendMessage(code, "", owner_->GetId(), "", data, true, 0);
}

// --- Messages ---

void FSM::HandleMessage(Message* message) {
  // A dying or dead creature takes no more messages, so further damage cannot start its death
  // again.
  if (!message || !owner_ || CurrentState == StateDying || CurrentState == StateDead) return;
  if (message->MsgCode == MSG_DAMAGES) {
    IsDamaged = true;
    if (!owner_->Item) return;
    if (owner_->Item->GetStatValue("HITPOINTS") == 0) {
      const std::string die = owner_->Item->GetMotionName(gb::DefaultWeaponName, gb::MT_DIE);
      auto* animation = new AnimationMsgData;
      animation->AnimationName = die;
      animation->RunAnimationImmediately = true;
      animation->AnimationMode = kPlayOnce;
      // Set before the motion is sent, so that a message arriving meanwhile already finds the
      // creature dying.
      CurrentState = StateDying;
      // StepDying counts this down; with no motions it is 0 and the next step ends the death.
      CurrentStateDuration = owner_->Motions ? owner_->Motions->GetMotionLength(die) : 0.0;
      SendSelf(MSG_START_ANIMATION, animation);
    } else if (RandomInt(0, 9) == 0) {
      // Only a draw of 0 makes the creature flinch. It then drops what it was doing, including a
      // wind-up or attack under way, and decides anew.
      CurrentStateDuration = 0.0;
      CurrentState = StateDecide;
      StartMotion(gb::MT_DAMAGE, true, kPlayOnce);
    }
  } else if (message->MsgCode == MSG_SENDER_ATTACKS) {
    ItemManager* router = owner_->GetItemManager();
    const BridgeItem* player = router ? router->GetPlayer() : nullptr;
    // Attacks by anyone but the hero do not raise the flag.
    if (player && message->SenderId == player->GetId()) IsAttacked = true;
  }
}

// --- Saving ---

void FSM::Save(Section* section) {
  if (!section) return;
  section->AddDouble("CurrentAngleSpeed", CurrentAngleSpeed);
  section->AddInt("CurrentState", CurrentState);
  section->AddDouble("CurrentStateDuration", CurrentStateDuration);
  section->AddInt("DefaultState", DefaultState);
  section->AddFloat("CurrentTargetX", CurrentTarget[0]);
  section->AddFloat("CurrentTargetY", CurrentTarget[1]);
  section->AddFloat("CurrentTargetZ", CurrentTarget[2]);
  section->AddBool("Evade", Evade);
  section->AddInt("FightState", FightState);
  section->AddBool("BaseAttackUsed", BaseAttackUsed);
  // The weapon is saved by its item id, with an empty string for none, and Load looks it up again.
  section->AddString("CurrentWeapon", CurrentWeapon ? CurrentWeapon->TypeItemId : "");
  section->AddBool("IsDamaged", IsDamaged);
  section->AddBool("IsAttacked", IsAttacked);
  section->AddInt("DyingMode", DyingMode);
}

void FSM::Load(Section* section) {
  if (!section) return;
  // Clears what is not saved, such as the positions, the perception and the chased cell, before
  // the saved values go in.
  Reset();
  CurrentAngleSpeed = section->GetDouble("CurrentAngleSpeed");
  // Sweep adds this speed into the heading, which a value that is not finite would spoil for good.
  if (!std::isfinite(CurrentAngleSpeed)) CurrentAngleSpeed = 0.0;
  CurrentState = section->GetInt("CurrentState");
  CurrentStateDuration = section->GetDouble("CurrentStateDuration");
  DefaultState = section->GetInt("DefaultState");
  CurrentTarget[0] = Coordinate(*section, "CurrentTargetX");
  CurrentTarget[1] = Coordinate(*section, "CurrentTargetY");
  CurrentTarget[2] = Coordinate(*section, "CurrentTargetZ");
  Evade = section->GetBool("Evade");
  FightState = section->GetInt("FightState");
  BaseAttackUsed = section->GetBool("BaseAttackUsed");
  const std::string weapon = section->GetString("CurrentWeapon");
  // The inventory must already be filled here. An id it does not hold, or an item that is no
  // weapon, leaves the creature without one.
  if (!weapon.empty() && character_ && character_->Inventory) {
    gb::BackendItem* item = character_->Inventory->FindItem(weapon);
    if (item && item->ItemClass == gb::ItemClassWeapon) CurrentWeapon = dynamic_cast<gb::Weapon*>(item);
  }
  IsDamaged = section->GetBool("IsDamaged");
  IsAttacked = section->GetBool("IsAttacked");
  DyingMode = section->GetInt("DyingMode");
}
