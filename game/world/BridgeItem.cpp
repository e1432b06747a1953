/*
 * Binds a backend item to the engine entities that show it and keeps the two in step from frame to
 * frame. Init comes first, since it makes the managers; SetBackendItem later swaps only the item,
 * its boxes and its weapon children. Each Update of an enabled object remakes the swim box, runs
 * the controller, then the motions, then recentres the box and counts down the attack modificator.
 * The first node places the box, and GetPosition asks the boxes before it asks that node.
 */
#include "BridgeItem.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "BackendItem.h"
#include "BoundingBox.h"
#include "CCharacter.h"
#include "Character.h"
#include "ControlMgr.h"
#include "GameMath.h"
#include "ItemManager.h"
#include "KX_Particle.h"
#include "MotionMgr.h"
#include "OM_ObjectManager.h"
#include "TW_Engine.h"

namespace {

// The engine names an entity by its object name and number.
std::string EntityName(const OM_Entity* entity) {
  // ObjectName may fill its array with no terminator, so the length is bounded. Object "sword"
  // with Number 3 gives "sword3".
  const std::string object(entity->ObjectName, strnlen(entity->ObjectName, sizeof entity->ObjectName));
  return object + std::to_string(entity->Number);
}

constexpr int kUnderWater = 2;

}  // namespace

BridgeItem::BridgeItem(ItemManager* router) : MsgItem(router), router_(router) {}

BridgeItem::~BridgeItem() {
  // The children's engine entities stay: they may belong to the level.
  RemoveChildren(false);
  delete BBox;
  delete SwimBox;
  delete Item;
  delete Motions;
  delete Control;
  ResetModificator();
}

void BridgeItem::Init(gb::BackendItem* item, const std::vector<OM_Entity*>& entities) {
  if (!item) return;
  Item = item;
  bool hidden = false;
  for (OM_Entity* entity : entities) {
    if (!entity) continue;
    Nodes.push_back(entity);
    entity->Flags &= static_cast<uint16_t>(~OM_HARDWARETNL);
    // One hidden entity is enough: of two nodes with one hidden, a creature is hidden whole by the
    // message at the end, which also drops its box.
    hidden = hidden || (entity->Flags & OM_HIDDEN);
  }
  OwnerId = kNoOwner;
  DeleteFlag = false;
  Character = dynamic_cast<gb::Character*>(item);
  SetAnglePivot();
  TypeName = item->TypeItemId;
  item->GameObject = this;
  if (router_) router_->AddItem(this, 0);
  Motions = new MotionMgr(this);
  Control = new ControlMgr(this);
  CreateBoundingBox();
  if (Character) CreateWeaponChildren();
  if (hidden && item->ItemClass == gb::ItemClassCreature)
    SendMessage(MSG_HIDE_OBJECT, "", GetId(), "", nullptr, true, 0);
}

void BridgeItem::SetBackendItem(gb::BackendItem* item) {
  // Passing the item already bound must do nothing, since the delete below would free the very
  // item being installed.
  if (!item || item == Item) return;
  // The children leave while the old item and Character still stand, since the weapon records must
  // be taken out of them before the delete.
  RemoveChildren(true);
  DeleteBoundingBox();
  delete SwimBox;
  SwimBox = nullptr;
  delete Item;
  Item = item;
  Character = dynamic_cast<gb::Character*>(item);
  SetAnglePivot();
  item->GameObject = this;
  CreateBoundingBox();
  if (Character) CreateWeaponChildren();
}

void BridgeItem::SetAnglePivot() {
  if (Character && !Nodes.empty()) Character->AIData.AnglePivot = GetEntityRotY(Nodes.front());
}

void BridgeItem::ShowNodes(bool shown) {
  for (OM_Entity* node : Nodes) {
    if (shown) {
      node->Flags &= static_cast<uint16_t>(~(OM_HIDDEN | OM_SHADOW_NONE | OM_SHADOW_STATIC));
      node->Flags |= OM_SHADOW_DYNAMIC;
    } else {
      node->Flags |= OM_HIDDEN | OM_SHADOW_NONE;
      node->Flags &= static_cast<uint16_t>(~(OM_SHADOW_DYNAMIC | OM_SHADOW_STATIC));
    }
  }
}

void BridgeItem::BoxFollows() {
  if (BBox) PlaceBoxAtEntity(GetFirstNode(), BBox);
}

void BridgeItem::Update(double frameTime) {
  if (!Item || !Item->Enabled) return;
  // The turned box is rebuilt each step from BBox and the node's present angles. It is made before
  // the controller runs, so a move handled meanwhile is swept with it.
  delete SwimBox;
  SwimBox = nullptr;
  if (CCharacter* player = Control ? Control->GetPlayerController() : nullptr;
      player && player->EnvironmentMode == kUnderWater)
    SwimBox = CreateSwimBox();
  if (Control) Control->Update(frameTime);
  if (Motions) Motions->Update(frameTime);
  BoxFollows();
  if (TicksRemain > 0.0) {
    TicksRemain -= frameTime;
    // The effect follows its owner by being made again where it now is.
    float at[3];
    const KX_Emitter* emitter = SpellManager.Follow(Effect);
    // A resting owner keeps its emitter. After a move the old one is removed first, because
    // StartEffect overwrites Effect, the handle needed to remove it.
    if (GetFirstNode() && emitter && GetPosition(at) &&
        (emitter->Position[0] != at[0] || emitter->Position[1] != at[1] || emitter->Position[2] != at[2])) {
      RemoveEffectEmitter(Effect);
      StartEffect();
    }
  }
  if (TicksRemain <= 0.0 && MultiplyAttack != 1.0) ResetModificator();
}

void BridgeItem::ResetModificator() {
  MultiplyAttack = 1.0;
  TicksRemain = 0.0;
  EffectName.clear();
  if (Effect.Emitter) RemoveEffectEmitter(Effect);
}

void BridgeItem::StartEffect() {
  float at[3];
  static const float kStill[3] = {0.0f, 0.0f, 0.0f};
  // GetPosition leaves `at` unwritten when it fails, so an object with no box and no node gets an
  // empty handle instead of an effect.
  Effect = GetPosition(at) ? SpellManager.CreateEffect(EffectName, at, kStill) : EffectHandle{};
}

OM_Entity* BridgeItem::FindNodeByName(const std::string& name) const {
  for (OM_Entity* node : Nodes)
    if (node && EntityName(node) == name) return node;
  return nullptr;
}

void BridgeItem::OnNodeDestroyed(OM_Entity* entity) {
  auto it = std::find(Nodes.begin(), Nodes.end(), entity);
  if (it == Nodes.end()) return;
  Nodes.erase(it);
  if (router_) router_->ForgetObject(entity);
}

void BridgeItem::SetNaviMesh(NaviMesh* mesh) {
  OM_Entity* node = GetFirstNode();
  if (!mesh || !Character || Character->GetMesh() == mesh || !node) return;
  Character->SetMesh(mesh, NaviVector3{node->Pos[0], node->Pos[1], node->Pos[2]}, nullptr);
  if (!Character->ControledByAI) return;
  const NaviVector3& at = Character->GetPosition();
  for (OM_Entity* n : Nodes) OM_PositionEntity(n, at.x, at.y, at.z);
}

void BridgeItem::CreateBoundingBox() {
  delete BBox;
  BBox = nullptr;
  if (!Item || !Item->UseBBox) return;
  BBox = new BoundingBox(Item->MinX, Item->MinY, Item->MinZ, Item->MaxX, Item->MaxY, Item->MaxZ);
  // The offset goes in after the constructor, which knows only the corners, and before the
  // placing, which adds it: a node at height 10 with OffY 5 puts the centre at 15.
  BBox->Offset[0] = Item->OffX;
  BBox->Offset[1] = Item->OffY;
  BBox->Offset[2] = Item->OffZ;
  if (OM_Entity* node = GetFirstNode()) PlaceBoxAtEntity(node, BBox);
}

void BridgeItem::DeleteBoundingBox() {
  delete BBox;
  BBox = nullptr;
}

BoundingBox* BridgeItem::CreateSwimBox() const {
  OM_Entity* node = GetFirstNode();
  if (!node || !BBox) return nullptr;
  return BoundingBox::MakeRotated(*BBox, static_cast<float>(GetEntityRotY(node)),
                                  static_cast<float>(GetEntityRotX(node)));
}

bool BridgeItem::GetPosition(float* out) const {
  const BoundingBox* box = SwimBox ? SwimBox : BBox;
  if (box) {
    for (int i = 0; i < 3; ++i) out[i] = box->Centre[i];
    return true;
  }
  if (OM_Entity* node = GetFirstNode()) {
    GetEntityPosition(node, out);
    return true;
  }
  return false;
}

void BridgeItem::SendCollisionMessages(const std::vector<OM_Entity*>& hits) {
  if (!router_) return;
  const BridgeItem* player = router_->GetPlayer();
  // An object hit through two of its entities is told twice, for nothing merges the hits. Without
  // a player the pointer is null and matches neither side.
  for (OM_Entity* entity : hits) {
    BridgeItem* other = router_->FindItemByObject(entity);
    if (!other) continue;
    const std::uint32_t otherId = other->GetId();
    SendMessage(MSG_COLLIDED, "", otherId, "", nullptr, true, 0);
    if (other == player) SendMessage(MSG_PLAYER_COLLIDED, "", GetId(), "", nullptr, true, 0);
    if (this == player) SendMessage(MSG_PLAYER_COLLIDED, "", otherId, "", nullptr, true, 0);
  }
}
