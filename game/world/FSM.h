// The creatures' AI state machine: each frame it measures the distance to
// the player's hero, decides whether the creature perceives it and runs one
// step of a numbered state (wait, guard, chase, fight, defend, evade, die),
// acting only through messages to its own game object and the creature's
// walker on the navigation mesh. The weapon and fight choices and the
// attacks are in FSMFight.cpp.
#pragma once

#include <cstdint>

class BridgeItem;
class Message;
class NaviCell;
class Section;
namespace gb {
class Character;
class Weapon;
}  // namespace gb

class FSM {
 public:
  // The states. 6 and 8 are never entered.
  enum State : std::int32_t {
    StateWait = 0,
    StateGuard = 1,
    StateEngage = 2,
    StateEvadeWalk = 3,
    StateEvadeStep = 4,
    StateWindUp = 5,
    StateAttack = 7,
    StateDefend = 9,
    StateRepositionStart = 10,
    StateReposition = 11,
    StateDecide = 12,
    StateDying = 13,
    StateDead = 14,
  };
  // How to fight (FightState).
  enum Fight : std::int32_t { FightAttack = 0, FightDefend = 1, FightReposition = 2 };

  explicit FSM(BridgeItem* owner);
  FSM(const FSM&) = delete;
  FSM& operator=(const FSM&) = delete;
  virtual ~FSM();

  // Resets, then reads the saved keys; an unknown or non-weapon
  // "CurrentWeapon" counts as none. Nothing for null.
  virtual void Load(Section* section);
  virtual void Save(Section* section);
  void Update(double frameTime);
  // Damage and the hero's announced attacks; ignored while dying or dead.
  void HandleMessage(Message* message);
  void Reset();
  bool IsGuardian() const;

  // --- Steps of the frame (FSM.cpp) ---

  // Reads both positions, the squared distance and the perception; false
  // when dead or without owner, character, node, player or player node.
  bool SensePlayer();
  bool Perceives() const;
  // The creature goes where the walker is; the walker then goes where the
  // collision left the creature.
  void MoveToWalker();
  void SendRotation();
  // Turns at once to face the point, unless by less than one degree.
  void TurnTowards(const float* point);
  void Sweep(double frameTime);
  void UpdateMotion();

  // --- Weapons and fighting (FSMFight.cpp) ---

  // How far the weapon reaches (0 for none); a negative length reaches nothing.
  double GetReach(const gb::Weapon& weapon) const;
  // The damage the weapon promises per unit of delay.
  double GetPromise(const gb::Weapon& weapon) const;
  // -1 when b promises more than a, 0 when the same, 1 when a promises more.
  int CompareWeapons(const gb::Weapon& a, const gb::Weapon& b) const;
  void ChooseWeapon();
  void ChooseFightState();
  // The wind-up has run out: the attack motion starts and its time runs.
  void StartAttack(double frameTime);
  void PerformAttack();
  // BaseWeapon while BaseAttackUsed, else CurrentWeapon (may be null).
  gb::Weapon* GetWeaponInUse() const;

  BridgeItem* GetOwner() const { return owner_; }
  const float* GetTargetPosition() const { return targetPos_; }
  const float* GetOwnPosition() const { return ownPos_; }
  double GetTargetDistance() const { return targetDistance_; }
  bool IsPerceived() const { return perceived_; }
  NaviCell* GetChaseCell() const { return chaseCell_; }

  std::int32_t FightState = FightAttack;
  bool Evade = false;
  double CurrentAngleSpeed = 0.0;           // degrees per frame-time unit; its sign turns the sweep
  gb::Weapon* CurrentWeapon = nullptr;      // an item of the creature's own inventory; not owned
  bool BaseAttackUsed = false;              // fighting with the character's BaseWeapon
  double CurrentStateDuration = 0.0;        // frame-time units left in a timed state
  float CurrentTarget[3] = {0, 0, 0};       // where the creature walks to and faces
  std::int32_t CurrentState = StateWait;
  std::int32_t DefaultState = StateWait;    // 1 for a guardian, else 0
  bool IsDamaged = false;                   // damage arrived since the last frame
  bool IsAttacked = false;                  // the hero announced an attack since the last frame
  std::int32_t DyingMode = 0;               // kept in saved games only

 private:
  // Time is left in a timed state; a duration that is not finite has none.
  bool TimeLeft(double frameTime) const;
  void StepDying(double frameTime);
  // One step of the current state; returns the next state.
  std::int32_t StepState(double frameTime);
  std::int32_t Chase(double frameTime);
  // The next state for the fight chosen (states 2 and 12).
  std::int32_t FightTransition(std::int32_t stay);
  void WalkOn(double frameTime);
  void StartMotion(std::int32_t motionType, bool immediate, std::int32_t mode);
  void SendSelf(std::int32_t code, struct BaseMsgData* data);

  BridgeItem* owner_;                    // not owned
  gb::Character* character_ = nullptr;   // the owner's backend item as a character
  float targetPos_[3] = {0, 0, 0};       // the hero's position this frame
  float ownPos_[3] = {0, 0, 0};          // the creature's position this frame
  double targetDistance_ = 0.0;          // squared
  bool perceived_ = false;
  NaviCell* chaseCell_ = nullptr;        // the hero's cell when last seen while chasing
};
