// A game object's answers to the messages delivered to it, and the
// collision move of "Move object absolute".
#include <climits>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "AudioMgr.h"
#include "BackendItem.h"
#include "BoundingBox.h"
#include "BridgeItem.h"
#include "CCharacter.h"
#include "Character.h"
#include "CollisionMove.h"
#include "ControlMgr.h"
#include "GameMath.h"
#include "Hero.h"
#include "ItemManager.h"
#include "MotionMgr.h"
#include "OM_ObjectManager.h"
#include "Patterns.h"
#include "SpellMgr.h"

namespace {

constexpr float kSoundVolume = 1.0f;
constexpr float kSoundMinDistance = 500.0f;
constexpr float kSoundMaxDistance = 6000.0f;
// A move stopped this far above the height asked for stands on something.
constexpr float kFloorTolerance = 0.01f;

// The record's three values as floats; false when one of them is not a
// finite float (a point at infinity would take the object out of the world
// for good).
bool AsPoint(const VectorMsgData* v, float* out) {
  // The test is on the converted floats, since those are what the engine gets. `out` is written
  // even when the answer is false, so callers leave the case at once.
  out[0] = static_cast<float>(v->X);
  out[1] = static_cast<float>(v->Y);
  out[2] = static_cast<float>(v->Z);
  return std::isfinite(out[0]) && std::isfinite(out[1]) && std::isfinite(out[2]);
}

// INT32_MIN has no positive counterpart in 32 bits, so it becomes INT32_MAX instead of
// overflowing. Damage 7 turns into -7, and damage -7 into 7.
std::int32_t Negated(std::int32_t value) { return value == INT32_MIN ? INT32_MAX : -value; }

}  // namespace

void BridgeItem::HandleMessage(Message* message) {
  if (!message || !Item) return;
  // A disabled object answers only the message that enables it again. A hide message still reaches
  // the item and the controller below, because this test ran before Act cleared Enabled.
  if (!Item->Enabled && message->MsgCode != MSG_SHOW_OBJECT) return;
  Act(message);
  Item->OnMessage(*message);
  if (Control) Control->HandleMessage(message);
}

template <class MakeRecord>
void BridgeItem::ForwardToChildren(std::int32_t code, bool enabledOnly, MakeRecord record) {
  // The flag breaks loops of children: if A has child B and B has child A, A passes the message to
  // B, and B skips A while A is still marked.
  if (!router_ || forwarding_) return;
  forwarding_ = true;
  // A child that is already passing this message on (the object itself or
  // one above it in a loop of saved children) does not get it again.
  const std::vector<std::uint32_t> children = Children;
  // The ids are walked on a copy and looked up afresh, because a child's answer may change
  // Children or remove an object. record() runs once for each child, so no two messages share one
  // record.
  for (std::uint32_t id : children) {
    BridgeItem* child = router_->FindItem(id);
    if (!child || child->forwarding_ || !child->Item) continue;
    if (enabledOnly && !child->Item->Enabled) continue;
    child->SendMessage(code, "", child->GetId(), "", record(), true, 0);
  }
  forwarding_ = false;
}

void BridgeItem::MoveNodesTo(const float* at) {
  for (OM_Entity* node : Nodes) OM_PositionEntity(node, at[0], at[1], at[2]);
  BoxFollows();
}

void BridgeItem::Act(Message* message) {
  const std::int32_t code = message->MsgCode;
  switch (code) {
    case MSG_DAMAGES:
      if (auto* damage = message->Data<IntMsgData>(); damage && !Item->Immortal)
        Item->ChangeStat("HITPOINTS", Negated(damage->Value));
      break;

    case MSG_START_ANIMATION:
      if (auto* a = message->Data<AnimationMsgData>(); a && Motions) {
        // Mode 2 is looped and overridable, mode 1 only overridable, any other mode neither. The
        // children get the record as it came, with the name not yet picked.
        Motions->PlayAnimation(PickRandomName(a->AnimationName), a->RunAnimationImmediately, a->AnimationMode == 2,
                               a->AnimationMode == 1 || a->AnimationMode == 2);
        ForwardToChildren(code, false, [a] { return new AnimationMsgData(*a); });
      }
      break;

    case MSG_STOP_ANIMATION:
      if (auto* a = message->Data<AnimationMsgData>(); a && Motions && Motions->CurrentMotion) {
        if (Motions->CurrentMotion->MotionName == a->AnimationName) Motions->StopCurrent();
        ForwardToChildren(code, false, [a] { return new AnimationMsgData(*a); });
      }
      break;

    case MSG_START_SOUND:
      if (auto* sound = message->Data<TextMsgData>(); sound && !sound->Text.empty()) {
        float at[3];
        const bool placed = GetPosition(at);
        OM_Entity* node = GetFirstNode();
        // An object with neither box nor node has no position: `at` is then unwritten and must not
        // be passed on, so null goes in its place.
        AudioManager.Play3DSound(node ? node->Character : nullptr, placed ? at : nullptr, PickRandomName(sound->Text),
                                 kSoundVolume, kSoundMinDistance, kSoundMaxDistance, false);
      }
      break;

    case MSG_START_MODIFICATOR_SPELL:
      if (auto* spell = message->Data<ModificatorMsgData>()) {
        // The old modificator ends first, which clears EffectName; the new name must then be set
        // before StartEffect, which reads it. With AttackMultiply 2 and TicksDuration 100,
        // GetAttackMultiplier gives 2 until Update has taken off 100 units of frame time.
        ResetModificator();
        MultiplyAttack = spell->AttackMultiply;
        TicksRemain = spell->TicksDuration;
        EffectName = spell->SpellName;
        StartEffect();
      }
      break;

    case MSG_SHOW_OBJECT:
      // Enabled is set before UpdateWeaponChildren, which shows the weapon in use only for an
      // enabled item. The show message is not forwarded, as that would show every weapon at once.
      Item->Enabled = true;
      ShowNodes(true);
      if (!Nodes.empty()) CreateBoundingBox();
      UpdateWeaponChildren();
      break;

    case MSG_HIDE_OBJECT:
      Item->Enabled = false;
      ShowNodes(false);
      if (!Nodes.empty()) DeleteBoundingBox();
      ForwardToChildren(code, true, [] { return nullptr; });
      break;

    case MSG_MOVE_RELATIVE:
      if (auto* v = message->Data<VectorMsgData>()) {
        float by[3];
        if (!AsPoint(v, by)) break;
        for (OM_Entity* node : Nodes) OM_MoveEntity(node, by[0], by[1], by[2], 0);
        BoxFollows();
        ForwardToChildren(code, true, [v] { return new VectorMsgData(v->X, v->Y, v->Z); });
      }
      break;

    case MSG_ROTATE_RELATIVE:
      if (auto* v = message->Data<VectorMsgData>()) {
        float by[3];
        if (!AsPoint(v, by)) break;
        for (OM_Entity* node : Nodes)
          OM_RotateEntityAbs(node, static_cast<float>(NormalizeAngle(node->Rot[0] + by[0])),
                             static_cast<float>(NormalizeAngle(node->Rot[1] + by[1])),
                             static_cast<float>(NormalizeAngle(node->Rot[2] + by[2])));
        BoxFollows();
        ForwardToChildren(code, true, [v] { return new VectorMsgData(*v); });
      }
      break;

    case MSG_MOVE_ABSOLUTE:
      if (auto* v = message->Data<VectorMsgData>()) {
        float to[3];
        if (!AsPoint(v, to)) break;
        // CollisionMove rewrites `to` with the point really reached. The children get that point
        // and not the one asked for, so a weapon stays with an owner that was stopped.
        CollisionMove(to);
        MoveNodesTo(to);
        ForwardToChildren(code, true, [&to] { return new VectorMsgData(to[0], to[1], to[2]); });
      }
      break;

    case MSG_ROTATE_ABSOLUTE:
      if (auto* v = message->Data<VectorMsgData>()) {
        float to[3];
        if (!AsPoint(v, to)) break;
        for (OM_Entity* node : Nodes) OM_RotateEntityAbs(node, to[0], to[1], to[2]);
        BoxFollows();
        ForwardToChildren(code, true, [v] { return new VectorMsgData(*v); });
      }
      break;

    case MSG_ADD_TO_INVENTORY: {
      BridgeItem* sender = router_ ? router_->FindItem(message->SenderId) : nullptr;
      if (!sender || !Item->Inventory) break;
      sender->SendMessage(MSG_HIDE_OBJECT, "", sender->GetId(), "", nullptr, true, 0);
      // The inventory takes a clone, so the sender, now hidden, keeps its own record. The
      // unique_ptr frees the clone unless AddToInventory accepts it.
      std::unique_ptr<gb::BackendItem> copy(gb::CloneBackendItem(sender->Item));
      if (!copy) break;
      gb::Inventory& inventory = *Item->Inventory;
      // A full grid grows by five columns: 20 items in 4 by 5 make it 9 by 5. The product is taken
      // in 64 bits, and the width test keeps the addition from overflowing.
      if (static_cast<std::int64_t>(inventory.Stuff.size()) >=
              static_cast<std::int64_t>(inventory.Width) * inventory.Height &&
          inventory.Width <= INT32_MAX - 5)
        inventory.Resize(inventory.Width + 5, inventory.Height);
      // An item that finds no place stays with nobody.
      if (Item->AddToInventory(copy.get())) copy.release();
      break;
    }

    case MSG_IMMORTALITY:
      if (auto* value = message->Data<IntMsgData>()) Item->Immortal = value->Value == 1;
      break;

    case MSG_ADD_NEXT_WEAPON: {
      auto* hero = Item->ItemClass == gb::ItemClassHero ? dynamic_cast<gb::Hero*>(Item) : nullptr;
      if (!hero) break;
      if (BridgeItem* sender = router_ ? router_->FindItem(message->SenderId) : nullptr)
        sender->SendMessage(MSG_HIDE_OBJECT, "", sender->GetId(), "", nullptr, true, 0);
      std::string id;
      if (static_cast<std::int64_t>(hero->WeaponsList.size()) <= hero->NextWeaponIndex || !hero->TakeNextWeapon(id))
        break;
      const gb::Patterns* patterns = router_ ? router_->GetItemPatterns() : nullptr;
      gb::BackendItem* weapon = patterns ? patterns->CreateItem(id) : nullptr;
      if (!weapon) break;
      const bool kept = hero->AddToInventory(weapon);
      // The child takes the item over when the inventory has no place for it.
      if (!CreateChildItem(weapon) && !kept) delete weapon;
      hero->SetCurrentWeaponId(id);
      UpdateWeaponChildren();
      break;
    }

    case MSG_RESTORE_STAT:
      if (auto* stat = message->Data<TextMsgData>()) Item->RestoreStat(stat->Text);
      break;

    case MSG_CHANGE_STAT:
      if (auto* stat = message->Data<StatMsgData>()) Item->ChangeStat(stat->StatId, stat->ChangeValue);
      break;

    case MSG_TELEPORT:
      if (auto* v = message->Data<VectorMsgData>()) {
        float to[3];
        if (!AsPoint(v, to)) break;
        // A teleport skips CollisionMove, so nothing stops the object short of the point given.
        // FallStartHeight takes the new height only when the router's player is this object.
        MoveNodesTo(to);
        ForwardToChildren(code, true, [&to] { return new VectorMsgData(to[0], to[1], to[2]); });
        if (CCharacter* player = Control ? Control->GetPlayerController() : nullptr;
            player && router_ && router_->GetPlayer() == this)
          player->FallStartHeight = to[1];
      }
      break;

    default:
      break;
  }
}

void BridgeItem::CollisionMove(float* target) {
  OM_Entity* node = GetFirstNode();
  if (!BBox || !node) return;
  float from[3];
  GetEntityPosition(node, from);
  float move[3] = {target[0] - from[0], target[1] - from[1], target[2] - from[2]};
  // Standing on something, the object does not sink.
  if (OnFloor && move[0] == 0.0f && move[2] == 0.0f && move[1] <= 0.0f) {
    target[1] = from[1];
    return;
  }
  OnFloor = false;
  std::vector<OM_Entity*> hits;
  const bool world = !(Character && Character->ControledByAI);
  // On false the target is kept as asked; on true `move` holds the part that was possible, which
  // the loop below adds to the start.
  if (!MoveBoxWithCollision(SwimBox ? SwimBox : BBox, move, true, hits, Nodes, world)) return;
  SendCollisionMessages(hits);
  // The asked height is saved before the loop overwrites it. From height 10 with 4 asked, a move
  // stopped after 3 gives 7; 7 - 4 is 3, above the tolerance, so OnFloor is set, and the next
  // straight downward move ends early at the present height.
  const float asked = target[1];
  for (int axis = 0; axis < 3; ++axis) target[axis] = from[axis] + move[axis];
  OnFloor = target[1] - asked > kFloorTolerance;
}
