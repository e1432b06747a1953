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
#include "MotionMgr.h"
#include "OM_ObjectManager.h"
#include "Section.h"
#include "TW_Engine.h"

namespace {

// The engine names an entity by its object name and number.
std::string EntityName(const OM_Entity* entity) {
  const std::string object(entity->ObjectName, strnlen(entity->ObjectName, sizeof entity->ObjectName));
  return object + std::to_string(entity->Number);
}

constexpr int kUnderWater = 2;

}  // namespace

BridgeItem::BridgeItem(ItemManager* router) : MsgItem(router), router_(router) {}

BridgeItem::~BridgeItem() {
  // The children's engine entities stay: they may belong to the level.
  const std::vector<std::uint32_t> children = std::move(Children);
  Children.clear();
  if (router_)
    for (std::uint32_t child : children) router_->RemoveItem(child, false);
  delete BBox;
  delete SwimBox;
  delete Item;
  delete Motions;
  delete Control;
}

void BridgeItem::Init(gb::BackendItem* item, const std::vector<OM_Entity*>& entities) {
  if (!item) return;
  Item = item;
  bool hidden = false;
  for (OM_Entity* entity : entities) {
    if (!entity) continue;
    Nodes.push_back(entity);
    entity->Flags &= static_cast<uint16_t>(~OM_HARDWARETNL);
    hidden = hidden || (entity->Flags & OM_HIDDEN);
  }
  OwnerId = -1;
  DeleteFlag = false;
  Character = dynamic_cast<gb::Character*>(item);
  SetAnglePivot();
  TypeName = item->TypeItemId;
  item->GameObject = this;
  if (router_) router_->AddItem(this, 0);
  Motions = new MotionMgr(this);
  Control = new ControlMgr(this);
  CreateBoundingBox();
  if (hidden && item->ItemClass == gb::ItemClassCreature)
    SendMessage(MSG_HIDE_OBJECT, "", GetId(), "", nullptr, true, 0);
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

void BridgeItem::HandleMessage(Message* message) {
  if (!message || !Item) return;
  if (!Item->Enabled && message->MsgCode != MSG_SHOW_OBJECT) return;
  if (message->MsgCode == MSG_SHOW_OBJECT) {
    Item->Enabled = true;
    ShowNodes(true);
    CreateBoundingBox();
  } else if (message->MsgCode == MSG_HIDE_OBJECT) {
    Item->Enabled = false;
    ShowNodes(false);
    DeleteBoundingBox();
  }
  Item->OnMessage(*message);
  if (Control) Control->HandleMessage(message);
}

void BridgeItem::Update(double frameTime) {
  if (!Item || !Item->Enabled) return;
  delete SwimBox;
  SwimBox = nullptr;
  if (CCharacter* player = Control ? Control->GetPlayerController() : nullptr;
      player && player->EnvironmentMode == kUnderWater)
    SwimBox = CreateSwimBox();
  if (Control) Control->Update(frameTime);
  if (Motions) Motions->Update(frameTime);
  if (BBox) PlaceBoxAtEntity(GetFirstNode(), BBox);
  if (TicksRemain > 0.0) TicksRemain -= frameTime;
  if (TicksRemain <= 0.0 && MultiplyAttack != 1.0) {
    MultiplyAttack = 1.0;
    TicksRemain = 0.0;
    EffectName.clear();
  }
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

// --- Saving ---

void BridgeItem::Save(Section* section) {
  if (!section) return;
  MsgItem::Save(section->AddSection("MsgItem"));
  if (Item) {
    section->AddInt("ItemClass", Item->ItemClass);
    Item->Save(section->AddSection("BackendItem"));
  }
  Section* control = section->AddSection("ControlMgr");
  if (Control) Control->Save(control);
  Section* motions = section->AddSection("MotionMgr");
  if (Motions) Motions->Save(motions);
  Section* nodes = section->AddSection("NodesList");
  for (const OM_Entity* node : Nodes) {
    if (!node) continue;
    const std::string name = EntityName(node);
    // Two nodes can spell one name ("Box" 11 and "Box1" 1): the first is
    // kept, the second would make a second section of the same name.
    if (nodes->HasKey(name)) continue;
    Section* placement = nodes->AddSection(name);
    SaveNodePlacement(placement, node);
    placement->AddString("ObjectName", std::string(node->ObjectName, strnlen(node->ObjectName, sizeof node->ObjectName)));
  }
  Section* children = section->AddSection("Childrens");
  for (std::size_t i = 0; i < Children.size(); ++i)
    children->AddInt(std::to_string(i), static_cast<std::int32_t>(Children[i]));
  section->AddBool("DeleteFlag", DeleteFlag);
  section->AddBool("OnFloor", OnFloor);
  Section* modificator = section->AddSection("Modificator");
  modificator->AddString("EffectName", EffectName);
  modificator->AddDouble("MultiplyAttack", MultiplyAttack);
  modificator->AddDouble("TicksRemain", TicksRemain);
}

void BridgeItem::Load(Section* section) {
  if (!section) return;
  if (Section* msgItem = section->GetSection("MsgItem")) MsgItem::Load(msgItem);
  Item = gb::CreateBackendItem(section->GetInt("ItemClass"));
  if (!Item) return;
  if (Section* backend = section->GetSection("BackendItem")) Item->Load(backend);
  Character = dynamic_cast<gb::Character*>(Item);
  TypeName = Item->TypeItemId;
  Item->GameObject = this;

  if (Section* nodes = section->GetSection("NodesList")) {
    Section::KeyList keys;
    nodes->GetKeyNamesOfType(keys, Section::TypeSection);
    for (const std::string& key : keys) {
      Section* placement = nodes->GetSection(key);
      OM_Entity* entity = OM_FindEntityName(key.c_str(), Terrain_Globals.Entities);
      if (entity && std::find(Nodes.begin(), Nodes.end(), entity) != Nodes.end()) entity = nullptr;
      if (entity) {
        // Another object's entity stays with it.
        if (router_ && router_->FindItemByObject(entity)) continue;
      } else {
        OM_Object* type = OM_FindObjectName(placement->GetString("ObjectName").c_str(), Terrain_Globals.Objects);
        if (!type) continue;
        const float at[3] = {placement->GetFloat("NodeLocX"), placement->GetFloat("NodeLocY"),
                             placement->GetFloat("NodeLocZ")};
        entity = OM_AddInstance(type, at);
        if (!entity) continue;
      }
      LoadNodePlacement(placement, entity);
      Nodes.push_back(entity);
    }
  }

  Children.clear();
  if (Section* children = section->GetSection("Childrens")) {
    Section::KeyList keys;
    children->GetKeyNamesOfType(keys, Section::TypeInt);
    for (const std::string& key : keys) Children.push_back(static_cast<std::uint32_t>(children->GetInt(key)));
  }

  Control = new ControlMgr(this);
  if (Section* control = section->GetSection("ControlMgr")) Control->Load(control);
  Motions = new MotionMgr(this);
  if (Section* motions = section->GetSection("MotionMgr")) Motions->Load(motions);
  DeleteFlag = section->GetBool("DeleteFlag");
  OnFloor = section->GetBool("OnFloor");
  if (Section* modificator = section->GetSection("Modificator")) {
    EffectName = modificator->GetString("EffectName");
    MultiplyAttack = modificator->GetDouble("MultiplyAttack");
    TicksRemain = modificator->GetDouble("TicksRemain");
  }
  SetAnglePivot();
  DeleteBoundingBox();
  if (Item->Enabled)
    CreateBoundingBox();
  else
    ShowNodes(false);
}
