#include "MissileCtrl.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "AIHelpers.h"
#include "BridgeItem.h"
#include "Character.h"
#include "CollisionMove.h"
#include "ItemManager.h"
#include "KX_Particle.h"
#include "Message.h"
#include "Missile.h"
#include "Section.h"

#include <d3dx8.h>

namespace {

gb::Missile* MissileOf(const BridgeItem* owner) {
  return owner && owner->Item ? dynamic_cast<gb::Missile*>(owner->Item) : nullptr;
}

}  // namespace

MissileCtrl::MissileCtrl(BridgeItem* owner) : owner_(owner) {
  const gb::Missile* missile = MissileOf(owner_);
  if (!missile) return;
  Location[0] = missile->MissileStartLocationX;
  Location[1] = missile->MissileStartLocationY;
  Location[2] = missile->MissileStartLocationZ;
  Speed[0] = missile->MissileCurSpeedVecX;
  Speed[1] = missile->MissileCurSpeedVecY;
  Speed[2] = missile->MissileCurSpeedVecZ;
  StartFlyEffect();
  if (const KX_Emitter* emitter = SpellManager.Follow(fly_))
    for (int i = 0; i < 3; ++i) Location[i] = emitter->Position[i];
  const float h[3] = {missile->MissileSizeX * 0.5f, missile->MissileSizeY * 0.5f, missile->MissileSizeZ * 0.5f};
  box_.Set(-h[0], -h[1], -h[2], h[0], h[1], h[2]);
  for (int i = 0; i < 3; ++i) box_.Centre[i] = Location[i];
  box_.UpdateFromCentre();
  FramesLeft = missile->MissileSpeed != 0.0 ? std::fabs(missile->MissileMaxDistance / missile->MissileSpeed) : 0.0;
  if (!CanFly()) FramesLeft = 0.0;
}

MissileCtrl::~MissileCtrl() { RemoveEffectEmitter(fly_); }

bool MissileCtrl::CanFly() const {
  for (int i = 0; i < 3; ++i)
    if (!std::isfinite(Speed[i]) || !std::isfinite(Location[i])) return false;
  return std::isfinite(FramesLeft);
}

void MissileCtrl::StartFlyEffect() {
  const gb::Missile* missile = MissileOf(owner_);
  if (!missile || missile->MissileFlyEffect.empty()) return;
  fly_ = SpellManager.CreateEffect(missile->MissileFlyEffect, Location, Speed);
}

void MissileCtrl::End() {
  RemoveEffectEmitter(fly_);
  FramesLeft = 0.0;
  if (owner_) owner_->DeleteFlag = true;
}

void MissileCtrl::Update(double frameTime) {
  const gb::Missile* missile = MissileOf(owner_);
  if (!missile) return;
  // A flight with no number for its time or speed ends before it moves.
  if (!CanFly()) {
    End();
    return;
  }
  ItemManager* router = owner_->GetItemManager();
  // A shooter gone since the launch has no modificator and no nodes to spare.
  // The owner id holds the shooter's unsigned id in a signed field: only -1
  // means none, and an id of 2^31 or more reads as a negative number.
  const BridgeItem* shooter = router && owner_->OwnerId != BridgeItem::kNoOwner
                                  ? router->FindItem(static_cast<std::uint32_t>(owner_->OwnerId))
                                  : nullptr;
  const double multiplier = shooter ? shooter->GetAttackMultiplier() : 1.0;
  const std::vector<OM_Entity*> ignore = shooter ? shooter->Nodes : std::vector<OM_Entity*>{};
  float move[3] = {Speed[0], Speed[1], Speed[2]};
  std::vector<OM_Entity*> hits;
  if (MoveBoxWithCollision(&box_, move, false, hits, ignore, true)) {
    // Everything the missile still needs is taken before the damage goes
    // out: a message delivered at once may end anything, this object too.
    const std::string burst = missile->MissileBurstEffect;
    std::vector<std::uint32_t> victims;
    std::vector<std::int32_t> rolls;
    for (OM_Entity* entity : hits) {
      BridgeItem* target = router ? router->FindItemByObject(entity) : nullptr;
      if (!target || !dynamic_cast<gb::Character*>(target->Item)) continue;
      victims.push_back(target->GetId());
      rolls.push_back(TruncDamage(missile->RollDamage() * multiplier));
    }
    End();
    if (!burst.empty()) {
      const float still[3] = {0, 0, 0};
      SpellManager.CreateEffect(burst, Location, still);
    }
    BridgeItem* self = owner_;
    for (std::size_t i = 0; i < victims.size(); ++i)
      self->SendMessage(MSG_DAMAGES, "", victims[i], "", new IntMsgData(rolls[i]), true, 0);
    return;
  }
  if (!(FramesLeft > 0.0)) {
    End();
    return;
  }
  // The engine moves the emitter by its velocity; without one of our own
  // (none was free, or the engine ended it and may have handed it on) the
  // missile moves the same way by itself.
  if (const KX_Emitter* emitter = SpellManager.Follow(fly_)) {
    for (int i = 0; i < 3; ++i) Location[i] = emitter->Position[i];
  } else {
    fly_ = {};
    for (int i = 0; i < 3; ++i) Location[i] = ToFloat(Location[i] + Speed[i] * frameTime);
  }
  for (int i = 0; i < 3; ++i) box_.Centre[i] = Location[i];
  box_.UpdateFromCentre();
  FramesLeft -= frameTime;
}

void MissileCtrl::Save(Section* section) {
  if (!section) return;
  section->AddFloat("CurSpeedX", Speed[0]);
  section->AddFloat("CurSpeedY", Speed[1]);
  section->AddFloat("CurSpeedZ", Speed[2]);
  section->AddFloat("LocationX", Location[0]);
  section->AddFloat("LocationY", Location[1]);
  section->AddFloat("LocationZ", Location[2]);
  section->AddDouble("FramesLeft", FramesLeft);
  box_.Save(section->AddSection("BoundingBox"));
}

void MissileCtrl::Load(Section* section) {
  if (!section) return;
  Speed[0] = ToFloat(section->GetDouble("CurSpeedX"));
  Speed[1] = ToFloat(section->GetDouble("CurSpeedY"));
  Speed[2] = ToFloat(section->GetDouble("CurSpeedZ"));
  Location[0] = ToFloat(section->GetDouble("LocationX"));
  Location[1] = ToFloat(section->GetDouble("LocationY"));
  Location[2] = ToFloat(section->GetDouble("LocationZ"));
  FramesLeft = section->GetDouble("FramesLeft");
  if (!CanFly()) FramesLeft = 0.0;
  // Without a saved box the one built from the missile stays.
  if (Section* box = section->GetSection("BoundingBox")) box_.Load(box);
  const gb::Missile* missile = MissileOf(owner_);
  if (FramesLeft > 0.0 && missile && !missile->MissileFlyEffect.empty()) {
    RemoveEffectEmitter(fly_);
    StartFlyEffect();
  }
}

void LaunchMissile(ItemManager* router, BridgeItem* owner, gb::Missile* missile, const float from[3],
                   const float direction[3]) {
  if (!router) {
    delete missile;
    return;
  }
  D3DXVECTOR3 n;
  const D3DXVECTOR3 along(direction[0], direction[1], direction[2]);
  D3DXVec3Normalize(&n, &along);
  const gb::BackendItem* own = owner->Item;
  const double height = own ? own->SpellCastHeightOff : 0.0;
  const double ahead = own ? own->SpellCastDistOff : 0.0;
  missile->MissileStartLocationX = ToFloat(from[0] + n.x * ahead);
  missile->MissileStartLocationY = ToFloat(from[1] + height + n.y * ahead);
  missile->MissileStartLocationZ = ToFloat(from[2] + n.z * ahead);
  missile->MissileCurSpeedVecX = ToFloat(n.x * missile->MissileSpeed);
  missile->MissileCurSpeedVecY = ToFloat(n.y * missile->MissileSpeed);
  missile->MissileCurSpeedVecZ = ToFloat(n.z * missile->MissileSpeed);
  // The router owns the new game object from its registration on.
  auto* flying = new BridgeItem(router);
  flying->Init(missile, {});
  flying->OwnerId = static_cast<std::int32_t>(owner->GetId());
}
