// Saving a game object with a saved game, and loading it over a new object
// in the reloaded level.
#include <charconv>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <unordered_set>

#include "BackendItem.h"
#include "BridgeItem.h"
#include "Character.h"
#include "ControlMgr.h"
#include "ItemManager.h"
#include "MotionMgr.h"
#include "OM_ObjectManager.h"
#include "Section.h"
#include "TW_Engine.h"

namespace {

std::string ObjectName(const OM_Entity* entity) {
  return std::string(entity->ObjectName, strnlen(entity->ObjectName, sizeof entity->ObjectName));
}

// A node made anew takes the number its saved name ends in, where no entity
// of its type has it: otherwise a run-time entity (a weapon child's) gets the
// next free number, which may be the saved name of another object's node,
// and that object, loaded later, finds its node taken and goes without.
void KeepSavedNumber(OM_Entity* entity, const std::string& savedName) {
  const std::string type = ObjectName(entity);
  if (savedName.size() <= type.size() || savedName.compare(0, type.size(), type) != 0) return;
  std::int32_t number = 0;
  const char* digits = savedName.data() + type.size();
  const char* end = savedName.data() + savedName.size();
  const auto [stop, error] = std::from_chars(digits, end, number);
  if (error != std::errc() || stop != end || number < 1) return;
  const std::int32_t made = entity->Number;
  entity->Number = 0;  // not counted as taking a number while one is sought
  const std::int32_t free = OM_NextInstanceNumber(entity, number);
  entity->Number = free == number ? number : made;
}

}  // namespace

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
    const std::string name = ObjectName(node) + std::to_string(node->Number);
    // Two nodes can spell one name ("Box" 11 and "Box1" 1): the first is
    // kept, the second would make a second section of the same name.
    if (nodes->HasKey(name)) continue;
    Section* placement = nodes->AddSection(name);
    SaveNodePlacement(placement, node);
    placement->AddString("ObjectName", ObjectName(node));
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
    std::unordered_set<const OM_Entity*> own(Nodes.begin(), Nodes.end());
    for (const std::string& key : keys) {
      Section* placement = nodes->GetSection(key);
      OM_Entity* entity = OM_FindEntityName(key.c_str(), Terrain_Globals.Entities);
      if (entity && own.count(entity)) entity = nullptr;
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
        KeepSavedNumber(entity, key);
      }
      LoadNodePlacement(placement, entity);
      Nodes.push_back(entity);
      own.insert(entity);
    }
    if (router_) router_->NodesChanged();
  }

  Children.clear();
  if (Section* children = section->GetSection("Childrens")) {
    Section::KeyList keys;
    children->GetKeyNamesOfType(keys, Section::TypeInt);
    // A message passed to the children reaches each listed id: an id listed
    // twice would pass it on twice, and the object's own id back to itself.
    std::set<std::uint32_t> listed;
    for (const std::string& key : keys) {
      const auto id = static_cast<std::uint32_t>(children->GetInt(key));
      if (id != GetId() && listed.insert(id).second) Children.push_back(id);
    }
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
    if (!EffectName.empty()) StartEffect();
  }
  SetAnglePivot();
  DeleteBoundingBox();
  if (Item->Enabled)
    CreateBoundingBox();
  else
    ShowNodes(false);
}
