// The player's item actions: an attack's mana cost and duration, what it
// does when it lands (a hand weapon's hits, a missile launched, an event
// weapon's message, the spell effects around it), drinking a potion and
// choosing a weapon.
#include <d3dx8.h>

#include <list>
#include <string>
#include <vector>

#include "AIHelpers.h"
#include "AnimSystem.h"
#include "BridgeItem.h"
#include "CCharacter.h"
#include "CameraCtrl.h"
#include "CharMotion.h"
#include "Character.h"
#include "GameMath.h"
#include "Hero.h"
#include "ItemManager.h"
#include "Message.h"
#include "Missile.h"
#include "MissileCtrl.h"
#include "MotionMgr.h"
#include "Patterns.h"
#include "SpellMgr.h"
#include "Weapon.h"

namespace {

// Matched against the weapon's WeaponAction. Any other number lands no blow, but the after-spell
// still plays.
enum WeaponActions : std::int32_t { kHandWeapon = 0, kMissileWeapon = 1, kEventWeapon = 2 };

constexpr float kDegreesToRadians = 0.0174532924f;

// Starts a spell effect whose emitter nobody keeps.
void StartEffect(const std::string& name, const float* at) {
  if (name.empty()) return;
  const float still[3] = {0, 0, 0};
  SpellManager.CreateEffect(name, at, still);
}

}  // namespace

gb::Weapon* CCharacter::GetWeaponInUse() const {
  gb::Character* character = owner_ ? owner_->Character : nullptr;
  if (!character) return nullptr;
  return character->UseBaseAttack ? character->BaseWeapon.get() : character->GetCurrentWeapon();
}

// Only an attack has a price. Without a weapon the answer is yes, and StartAttack then does
// nothing.
bool CCharacter::CanStartAction(int kind) const {
  if (kind != ActionAttack) return true;
  const gb::Weapon* weapon = GetWeaponInUse();
  // A weapon found means that owner_ and its Character exist, so the stat is read without a
  // further test.
  return !weapon || owner_->Character->GetStatValue("MANA") >= weapon->ManaUsed;
}

// Mana is paid when the attack starts, not when it lands: with 10 mana and a cost of 4, two
// attacks leave 2, and a third is refused and the attack motion stopped.
void CCharacter::StartAttack(double frameTime) {
  gb::Character* character = owner_ ? owner_->Character : nullptr;
  const gb::Weapon* weapon = GetWeaponInUse();
  if (!character || !weapon) return;
  MotionMgr* motions = owner_->Motions;
  if (character->GetStatValue("MANA") < weapon->ManaUsed) {
    if (motions && motions->CurrentMotion && motions->CurrentMotion->MotionType == gb::MT_ATTACK)
      motions->StopCurrent();
    ActionDuration = 0.0;
    return;
  }
  character->ChangeStat("MANA", -weapon->ManaUsed);
  if (weapon->WeaponUseAnimDuration)
    ActionDuration = motions ? motions->GetRemainingFrames() : 0.0;
  else
    ActionDuration = weapon->WeaponAttackDuration;
  if (!weapon->DuringSpellName.empty()) {
    float at[3];
    GetPosition(at);
    StartEffect(weapon->DuringSpellName, at);
  }
  // This frame counts already, so an attack no longer than the frame lands at once.
  UpdateAction(frameTime);
}

// With 10 left and frames of 4 the timer goes to 6, then 2, and the third frame performs the
// attack. A timer at 0 means none is pending; without that test each call would strike again.
void CCharacter::UpdateAction(double frameTime) {
  if (ActionDuration == 0.0) return;
  if (ActionDuration > frameTime) {
    ActionDuration -= frameTime;
    return;
  }
  PerformAttack();
}

void CCharacter::AimAt(double reach, float* start, float* aim) const {
  GetPosition(start);
  double yaw = StartSpinRotY, pitch = StartSpinRotX, roll = 0.0;
  if (Camera) pitch += Camera->Pitch;
  if (const OM_Entity* node = FirstNode()) {
    yaw += GetEntityRotY(node);
    pitch += GetEntityRotX(node);
    roll = GetEntityRotZ(node);
  }
  D3DXMATRIX turn;
  D3DXMatrixRotationYawPitchRoll(&turn, static_cast<float>(yaw) * kDegreesToRadians,
                                 static_cast<float>(pitch) * kDegreesToRadians,
                                 static_cast<float>(roll) * kDegreesToRadians);
  // The reach lies along z and is then turned, so the vector keeps that length; a reach of 0 gives
  // a zero vector. Roll is applied first, about the same z axis, so it does not alter the aim.
  const D3DXVECTOR3 ahead(0.0f, 0.0f, ToFloat(reach));
  D3DXVECTOR3 out;
  D3DXVec3TransformCoord(&out, &ahead, &turn);
  aim[0] = out.x;
  aim[1] = out.y;
  aim[2] = out.z;
}

// Works in three stages: the weapon's kind gives the reach, AimAt turns it into a start and an end
// point, and the switch delivers the blow. The weapon is the one in use when the time runs out,
// which need not be the one the attack began with.
void CCharacter::PerformAttack() {
  ActionDuration = 0.0;
  const gb::Weapon* weapon = GetWeaponInUse();
  if (!weapon) return;
  ItemManager* router = owner_->GetItemManager();
  // A message the attack sends may take the weapon away; what comes after
  // it needs only these.
  const std::string afterSpell = weapon->AfterSpellName;
  const std::int32_t action = weapon->WeaponAction;

  double reach = 0.0;
  gb::Missile* missile = nullptr;
  if (action == kHandWeapon) {
    reach = weapon->WeaponDistance;
  } else if (action == kMissileWeapon) {
    // The missile is made before the aim, because its own greatest distance is the reach. Without
    // a router there is no missile, so LaunchMissile below is never called with a null router.
    const gb::Patterns* patterns = router ? router->GetItemPatterns() : nullptr;
    gb::BackendItem* item = patterns ? patterns->CreateItem(weapon->WeaponMissileType) : nullptr;
    // Only a pattern that really is a missile flies: one of another class
    // gives the weapon no reach and launches nothing, as for a creature.
    missile = item && item->ItemClass == gb::ItemClassMissile ? dynamic_cast<gb::Missile*>(item) : nullptr;
    // An item that is not a missile goes no further, so it is deleted here.
    if (!missile) delete item;
    if (missile) reach = missile->MissileMaxDistance;
  }
  float start[3], aim[3];
  AimAt(reach, start, aim);
  float end[3] = {start[0] + aim[0], start[1] + aim[1], start[2] + aim[2]};

  switch (action) {
    case kHandWeapon: {
      if (!router) break;
      const double m = owner_->GetAttackMultiplier();
      const double range = weapon->WeaponDamageRange;
      // A weapon without distance has its end point at the hero: it strikes all that FindHits
      // returns, each with its own damage roll and no scaling by distance. A weapon with distance
      // strikes only the nearest one, with the damage scaled by DamageFraction.
      if (weapon->WeaponDistance * weapon->WeaponDistance == 0.0) {
        std::list<BridgeItem*> hits;
        router->FindHits(owner_, end, range, hits);
        // Ids, not objects: a damage delivered at once may end a creature.
        std::vector<std::uint32_t> ids;
        for (const BridgeItem* hit : hits) ids.push_back(hit->GetId());
        for (std::uint32_t id : ids) {
          const std::int32_t damage = TruncDamage(weapon->RollDamage() * m);
          owner_->SendMessage(MSG_DAMAGES, "", id, "", new IntMsgData(damage), true, 0);
        }
      } else {
        double d = 0.0;
        const BridgeItem* hit = router->FindNearestHit(owner_, end, range, &d);
        if (!hit) break;
        const std::int32_t damage = TruncDamage(weapon->RollDamage() * m * DamageFraction(d, range));
        owner_->SendMessage(MSG_DAMAGES, "", hit->GetId(), "", new IntMsgData(damage), true, 0);
      }
      break;
    }
    case kMissileWeapon: {
      if (!missile) break;
      LaunchMissile(router, owner_, missile, start, aim);
      break;
    }
    case kEventWeapon: {
      const gb::Event& event = weapon->WeaponEvent;
      // A copy goes out with the message, so the weapon keeps its own data for the next attack.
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

void CCharacter::UsePotion(bool heal) {
  if (gb::Character* character = owner_ ? owner_->Character : nullptr)
    character->RestoreStatFromInventory(heal ? "HITPOINTS" : "MANA");
}

void CCharacter::SelectWeapon(int position) {
  auto* hero = owner_ ? dynamic_cast<gb::Hero*>(owner_->Character) : nullptr;
  // Choosing the weapon already held ends here, which spares updating the weapon children while
  // the key stays down.
  if (!hero || position == hero->GetCurrentWeaponIndex()) return;
  hero->SelectWeapon(position);
  owner_->UpdateWeaponChildren();
}

void CCharacter::NextWeapon() {
  auto* hero = owner_ ? dynamic_cast<gb::Hero*>(owner_->Character) : nullptr;
  if (!hero) return;
  int position = hero->GetCurrentWeaponIndex() + 1;
  // NextWeaponIndex is one past the last position: with 3 weapons, 2 + 1 wraps to 0.
  // PreviousWeapon goes the other way, from 0 to 2.
  if (position >= hero->NextWeaponIndex) position = 0;
  hero->SelectWeapon(position);
  owner_->UpdateWeaponChildren();
}

void CCharacter::PreviousWeapon() {
  auto* hero = owner_ ? dynamic_cast<gb::Hero*>(owner_->Character) : nullptr;
  if (!hero) return;
  int position = hero->GetCurrentWeaponIndex() - 1;
  if (position < 0) position = hero->NextWeaponIndex - 1;
  hero->SelectWeapon(position);
  owner_->UpdateWeaponChildren();
}
