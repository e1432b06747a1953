// The AI's weapons and fighting: the weapon that reaches the hero and
// promises the most damage, the choice between attacking, defending,
// repositioning and evading, and the attack from its wind-up motion to the
// damage, missile or message it delivers.
#include <cmath>
#include <cstdint>
#include <limits>
#include <list>
#include <string>

#include <d3dx8.h>

#include "AIHelpers.h"
#include "AnimSystem.h"
#include "BridgeItem.h"
#include "Character.h"
#include "FSM.h"
#include "GameMath.h"
#include "Inventory.h"
#include "ItemManager.h"
#include "Message.h"
#include "Missile.h"
#include "MissileCtrl.h"
#include "MotionMgr.h"
#include "OM_ObjectManager.h"
#include "Patterns.h"
#include "SpellMgr.h"
#include "Weapon.h"

namespace {

// The values match the weapon record's WeaponAction. An action outside them has reach 0, promises
// a single point per delay, and makes PerformAttack deliver nothing but the after-spell.
enum WeaponActions : std::int32_t { kHandWeapon = 0, kMissileWeapon = 1, kEventWeapon = 2 };

// The missile pattern a weapon names, when the game has one of that name
// and it really is a missile.
const gb::Missile* MissilePattern(const BridgeItem* owner, const gb::Weapon& weapon) {
  // Each link in the chain may be missing. Callers take a null result as a missile weapon that
  // reaches nothing and promises one die with one face.
  const ItemManager* router = owner ? owner->GetItemManager() : nullptr;
  const gb::Patterns* patterns = router ? router->GetItemPatterns() : nullptr;
  const gb::BackendItem* pattern = patterns ? patterns->FindItemPattern(weapon.WeaponMissileType) : nullptr;
  if (!pattern || pattern->ItemClass != gb::ItemClassMissile) return nullptr;
  return dynamic_cast<const gb::Missile*>(pattern);
}

// Starts a spell effect whose emitter nobody keeps.
void StartEffect(const std::string& name, const float* at) {
  if (name.empty()) return;
  const float still[3] = {0, 0, 0};
  SpellManager.CreateEffect(name, at, still);
}

}  // namespace

gb::Weapon* FSM::GetWeaponInUse() const {
  if (BaseAttackUsed) return character_ ? character_->BaseWeapon.get() : nullptr;
  return CurrentWeapon;
}

double FSM::GetReach(const gb::Weapon& weapon) const {
  double reach = 0.0;
  if (weapon.WeaponAction == kHandWeapon) {
    reach = weapon.WeaponDistance;
  } else if (weapon.WeaponAction == kMissileWeapon) {
    if (const gb::Missile* missile = MissilePattern(owner_, weapon)) reach = missile->MissileMaxDistance;
  }
  // ChooseWeapon squares the reach, so a negative length must end here: -3 would square to 9 and
  // reach as far as 3 does. A length that is not a number fails the comparison too and becomes 0.
  return reach > 0.0 ? reach : 0.0;
}

double FSM::GetPromise(const gb::Weapon& weapon) const {
  // Held in 64 bits so that the product of large dice and face counts does not overflow 32. The 1
  // by 1 start value is what event weapons and missiles without a pattern are rated at.
  std::int64_t dice = 1, faces = 1;
  if (weapon.WeaponAction == kHandWeapon) {
    dice = weapon.WeaponDicesNum;
    faces = weapon.WeaponFacesNum;
  } else if (weapon.WeaponAction == kMissileWeapon) {
    if (const gb::Missile* missile = MissilePattern(owner_, weapon)) {
      dice = missile->MissileDicesNum;
      faces = missile->MissileFacesNum;
    }
  }
  // A delay under one frame-time unit (or none at all) counts as one.
  const double delay = weapon.WeaponDelay > 1.0 ? weapon.WeaponDelay : 1.0;
  // The rating is the highest roll per unit of delay: 2 dice of 6 faces with a delay of 4 promise
  // 12 / 4 = 3, and with a delay of 0.5 they promise 12.
  return static_cast<double>(dice * faces) / delay;
}

int FSM::CompareWeapons(const gb::Weapon& a, const gb::Weapon& b) const {
  const double pa = GetPromise(a), pb = GetPromise(b);
  if (pa == pb) return 0;
  return pa < pb ? -1 : 1;
}

// Picks among the inventory weapons that reach the hero, then lets the base weapon challenge the
// winner. Afterwards either CurrentWeapon is set, or BaseAttackUsed is, or neither; never both. It
// relies on targetDistance_, so SensePlayer has to have measured the hero first.
void FSM::ChooseWeapon() {
  CurrentWeapon = nullptr;
  BaseAttackUsed = false;
  if (!owner_ || !character_) return;
  const auto reaches = [this](const gb::Weapon& weapon) {
    const double reach = GetReach(weapon);
    // targetDistance_ is already squared, so the reach is squared to match: a reach of 5 still
    // covers a hero at a squared distance of 25.
    return targetDistance_ <= reach * reach;
  };
  if (character_->Inventory) {
    std::list<gb::BackendItem*> weapons;
    character_->Inventory->GetItemsOfClass(weapons, gb::ItemClassWeapon);
    for (gb::BackendItem* item : weapons) {
      auto* weapon = dynamic_cast<gb::Weapon*>(item);
      if (!weapon || !reaches(*weapon)) continue;
      if (!CurrentWeapon) {
        CurrentWeapon = weapon;
        continue;
      }
      const int r = CompareWeapons(*CurrentWeapon, *weapon);
      // A tie is settled by a coin toss against the weapon held so far, which favours later items:
      // of three equal weapons the last wins half the time and the first two a quarter each.
      if (r < 0 || (r == 0 && RandomInt(0, 1) == 1)) CurrentWeapon = weapon;
    }
  }
  const gb::Weapon& base = *character_->BaseWeapon;
  if (CurrentWeapon) {
    // The base weapon may win on its promise alone, reach or not.
    const int r = CompareWeapons(*CurrentWeapon, base);
    if (r < 0 || (r == 0 && RandomInt(0, 1) == 1)) {
      CurrentWeapon = nullptr;
      BaseAttackUsed = true;
    }
  } else {
    // With no inventory weapon in reach, the base weapon has to reach the hero itself.
    BaseAttackUsed = reaches(base);
  }
  // The choice is copied to the character. When nothing reaches, neither branch runs and the
  // character keeps its earlier weapon settings.
  if (BaseAttackUsed) {
    character_->UseBaseAttack = true;
    character_->CurrentWeaponId.clear();
  } else if (CurrentWeapon) {
    character_->SetCurrentWeaponId(CurrentWeapon->TypeItemId);
  }
}

void FSM::ChooseFightState() {
  if (!character_) return;
  // Strictly below half: with a base of 80, 40 hit points are not low but 39 are.
  const bool low = character_->GetStatValue("HITPOINTS") < 0.5 * character_->GetStatBase("HITPOINTS");
  const auto attackOrDefend = [this] {
    FightState = IsAttacked && RandomInt(0, 1) == 1 ? FightDefend : FightAttack;
  };
  switch (character_->AIData.Behaviour) {
    case 0:
      Evade = low;
      attackOrDefend();
      break;
    case 1:
      Evade = false;
      FightState = FightAttack;
      break;
    case 2:
      Evade = low;
      // The values 0 to 7 defend, so an attacked creature of this kind defends far more often than
      // the even toss of behaviour 0.
      FightState = IsAttacked && RandomInt(0, 9) < 8 ? FightDefend : FightAttack;
      break;
    case 3:
      Evade = low;
      // A new choice is made only from attack; a defend or reposition already chosen is left
      // standing by this switch. From attack, half the tosses reposition, and the rest go through
      // the usual choice.
      if (FightState == FightAttack) {
        if (RandomInt(0, 1) == 1)
          FightState = FightReposition;
        else
          attackOrDefend();
      }
      break;
    default:
      break;
  }
}

void FSM::StartAttack(double frameTime) {
  const gb::Weapon* weapon = GetWeaponInUse();
  // A base attack has no inventory item to name, so its motion is looked up under the default
  // weapon's name.
  const std::string weaponName =
      BaseAttackUsed || !CurrentWeapon ? std::string(gb::DefaultWeaponName) : CurrentWeapon->TypeItemId;
  const std::string motion = owner_ && owner_->Item ? owner_->Item->GetMotionName(weaponName, gb::MT_ATTACK) : "";
  // A motion name can only have come from an existing owner, which is why owner_ is used here
  // without another test.
  if (!motion.empty()) {
    auto* animation = new AnimationMsgData;
    animation->AnimationName = motion;
    animation->RunAnimationImmediately = true;
    animation->AnimationMode = 0;
    owner_->SendMessage(MSG_START_ANIMATION, "", owner_->GetId(), "", animation, true, 0);
  }
  double duration = 0.0;
  if (weapon && weapon->WeaponUseAnimDuration)
    duration = owner_ && owner_->Motions ? owner_->Motions->GetMotionLength(motion) : 0.0;
  else if (weapon)
    duration = weapon->WeaponAttackDuration;
  // The current frame is charged at once: a duration of 10 and a frame of 3 leave 7. Without a
  // weapon the duration is 0, so the remaining time does not start above zero.
  CurrentStateDuration = duration - frameTime;
  if (weapon && !weapon->DuringSpellName.empty()) {
    float at[3] = {0, 0, 0};
    if (OM_Entity* node = owner_ ? owner_->GetFirstNode() : nullptr) GetEntityPosition(node, at);
    StartEffect(weapon->DuringSpellName, at);
  }
}

void FSM::PerformAttack() {
  // Without a chosen weapon the attack ends here, with no damage and no spell.
  gb::Weapon* weapon = CurrentWeapon ? CurrentWeapon : (BaseAttackUsed ? GetWeaponInUse() : nullptr);
  if (!weapon || !owner_ || !character_) return;
  // What the attack sends may end the weapon's owner; the spell after it
  // needs only its name.
  const std::string afterSpell = weapon->AfterSpellName;
  switch (weapon->WeaponAction) {
    case kHandWeapon: {
      const double range = weapon->WeaponDamageRange;
      double d = 0.0;
      // The hero is hit only while on the line to where it stood at the wind-up.
      if (!PointNearSegment(ownPos_, CurrentTarget, targetPos_, range, &d)) break;
      // The roll is scaled by the owner's multiplier and by a fraction worked out from the hero's
      // distance d to the attack line and the weapon's range, and only the final product is cut to
      // a whole number.
      const std::int32_t damage =
          TruncDamage(weapon->RollDamage() * owner_->GetAttackMultiplier() * DamageFraction(d, range));
      owner_->SendMessage(MSG_DAMAGES, "CURRENT PLAYER", 0, "", new IntMsgData(damage), true, 0);
      break;
    }
    case kMissileWeapon: {
      ItemManager* router = owner_->GetItemManager();
      const gb::Patterns* patterns = router ? router->GetItemPatterns() : nullptr;
      gb::BackendItem* item = patterns ? patterns->CreateItem(weapon->WeaponMissileType) : nullptr;
      auto* missile = dynamic_cast<gb::Missile*>(item);
      // The item must be a missile both by its class number and by its C++ type. Anything else was
      // created for nothing and is deleted here; deleting null does no harm.
      if (!missile || missile->ItemClass != gb::ItemClassMissile) {
        delete item;
        break;
      }
      // The missile gets a direction, not a point: the target as fixed in CurrentTarget minus the
      // creature's position. From (1, 0, 2) to (4, 0, 6) that is (3, 0, 4).
      const float aim[3] = {CurrentTarget[0] - ownPos_[0], CurrentTarget[1] - ownPos_[1],
                            CurrentTarget[2] - ownPos_[2]};
      LaunchMissile(router, owner_, missile, ownPos_, aim);
      break;
    }
    case kEventWeapon: {
      const gb::Event& event = weapon->WeaponEvent;
      // The weapon keeps its event for later attacks, so the message is given a copy of the data.
      BaseMsgData* data = CloneMsgData(event.MessageCode, event.MessageData.get());
      owner_->SendMessage(event.MessageCode, event.GroupName, 0, "", data, true, 0);
      break;
    }
    default:
      break;
  }
  if (!afterSpell.empty()) {
    float at[3] = {0, 0, 0};
    owner_->GetPosition(at);
    StartEffect(afterSpell, at);
  }
}
