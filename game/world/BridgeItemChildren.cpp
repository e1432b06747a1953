// A character's weapons as child game objects: one child a weapon record
// (the base weapon and each weapon of the inventory), bound to the very
// record the character holds; exactly the child of the weapon in use is
// shown and kept at the character's place, turn and motion, by messages
// each child sends itself.
#include <deque>
#include <map>
#include <string>

#include "BackendItem.h"
#include "BridgeItem.h"
#include "CHR_Animate.h"
#include "CHR_Character.h"
#include "CHR_Script.h"
#include "CharMotion.h"
#include "Character.h"
#include "GameMath.h"
#include "Hero.h"
#include "ItemManager.h"
#include "MotionMgr.h"
#include "OM_ObjectManager.h"
#include "TW_Engine.h"
#include "Weapon.h"

namespace {

// The weapon in use: the base weapon's type while the base attack is
// chosen, else the held weapon's; "" when the base weapon is gone.
std::string CurrentWeaponKey(const gb::Character& character) {
  if (character.UseBaseAttack) return character.BaseWeapon ? character.BaseWeapon->TypeItemId : std::string();
  return character.CurrentWeaponId;
}

// Motion modes of "Start animation".
constexpr int kPlayOnce = 0;
constexpr int kOverridable = 1;
constexpr int kLooped = 2;

// The motion record of layer 0 of the entity's character, or null.
const CHR_Motion* MotionOf(const OM_Entity* node, int number) {
  const CHR_CharacterEntity* character = node ? node->Character : nullptr;
  if (!character || !character->Type || number < 0) return nullptr;
  const CHR_CharacterType* type = character->Type;
  if (!type->Layers || type->NumLayers < 1 || !type->Layers[0].Motions) return nullptr;
  const CHR_MotionTable& table = *type->Layers[0].Motions;
  if (number >= table.NumMotions) return nullptr;
  return &table.Motions[number];
}

bool Within(float frame, const CHR_Motion& motion) {
  return frame >= static_cast<float>(motion.FirstFrame) && frame <= static_cast<float>(motion.LastFrame);
}

}  // namespace

bool BridgeItem::CreateChildItem(gb::BackendItem* item) {
  if (!item) return false;
  float at[3] = {0.0f, 0.0f, 0.0f};
  if (OM_Entity* node = GetFirstNode()) GetEntityPosition(node, at);
  std::vector<OM_Entity*> nodes;
  for (const std::string& name : item->Components) {
    if (name.empty()) continue;
    // A type the world does not hold gives no entity; the child is made all
    // the same and shows nothing.
    OM_Object* type = OM_FindObjectName(name.c_str(), Terrain_Globals.Objects);
    if (!type) continue;
    if (OM_Entity* entity = OM_AddInstance(type, at)) nodes.push_back(entity);
  }
  auto* child = new BridgeItem(router_);
  child->Init(item, nodes);
  Children.push_back(child->GetId());
  return true;
}

void BridgeItem::CreateWeaponChildren() {
  if (!Character || !Item) return;
  gb::Character& character = *Character;
  auto* hero = Item->ItemClass == gb::ItemClassHero ? dynamic_cast<gb::Hero*>(Item) : nullptr;
  const bool creature = Item->ItemClass == gb::ItemClassCreature;
  std::int32_t selected = -1;
  std::string id;
  if (hero) {
    selected = hero->GetCurrentWeaponIndex();
    hero->NextWeaponIndex = 0;
    if (character.BaseWeapon) CreateChildItem(character.BaseWeapon.get());
    hero->TakeNextWeapon(id);
    character.UseBaseAttack = true;
    character.CurrentWeaponId.clear();
  } else if (creature) {
    if (character.BaseWeapon) CreateChildItem(character.BaseWeapon.get());
    character.UseBaseAttack = true;
    character.CurrentWeaponId.clear();
  }

  if (Item->Inventory && (hero || creature)) {
    std::list<gb::BackendItem*> weapons;
    Item->Inventory->GetItemsOfClass(weapons, gb::ItemClassWeapon);
    if (hero && !weapons.empty()) {
      // Each record gets one child, even when the list names its type twice:
      // two children owning one record would free it twice. So a type's
      // records are handed out in inventory order, each once.
      std::map<std::string, std::deque<gb::BackendItem*>> untaken;
      for (gb::BackendItem* w : weapons) untaken[w->TypeItemId].push_back(w);
      bool matched = false;
      for (std::size_t i = 1; i < hero->WeaponsList.size(); ++i) {
        const auto records = untaken.find(hero->WeaponsList[i]);
        if (records == untaken.end() || records->second.empty()) {
          if (!matched) break;
          continue;
        }
        gb::BackendItem* found = records->second.front();
        records->second.pop_front();
        matched = true;
        CreateChildItem(found);
        hero->TakeNextWeapon(id);
        character.SetCurrentWeaponId(found->TypeItemId);
      }
    } else if (creature) {
      for (gb::BackendItem* w : weapons) {
        CreateChildItem(w);
        character.SetCurrentWeaponId(w->TypeItemId);
      }
    }
  }
  if (hero && selected >= 0) hero->SelectWeapon(selected);
  UpdateWeaponChildren();
}

void BridgeItem::RemoveChildren(bool destroyEntities) {
  const std::vector<std::uint32_t> children = std::move(Children);
  Children.clear();
  if (!router_) return;
  for (std::uint32_t id : children) {
    BridgeItem* child = router_->FindItem(id);
    if (!child) continue;
    // The child owns the record from now on: the character lets go of it
    // first, so it is freed once.
    if (Character && child->Item) {
      if (Character->BaseWeapon.get() == child->Item)
        static_cast<void>(Character->BaseWeapon.release());
      else if (Item && Item->Inventory)
        Item->RemoveFromInventory(child->Item);
    }
    router_->RemoveItem(id, destroyEntities);
  }
}

void BridgeItem::HideChildren() {
  if (!router_) return;
  for (std::uint32_t id : std::vector<std::uint32_t>(Children))
    if (BridgeItem* child = router_->FindItem(id))
      child->SendMessage(MSG_HIDE_OBJECT, "", child->GetId(), "", nullptr, true, 0);
}

void BridgeItem::ShowWeaponChild(BridgeItem* child, bool alignToAnimation) {
  const std::uint32_t id = child->GetId();
  child->SendMessage(MSG_SHOW_OBJECT, "", id, "", nullptr, true, 0);
  OM_Entity* node = GetFirstNode();
  if (!node) return;
  child->SendMessage(MSG_MOVE_ABSOLUTE, "", id, "", new VectorMsgData(node->Pos[0], node->Pos[1], node->Pos[2]),
                     true, 0);
  child->SendMessage(MSG_ROTATE_ABSOLUTE, "", id, "", new VectorMsgData(node->Rot[0], node->Rot[1], node->Rot[2]),
                     true, 0);
  const CharMotion* motion = Motions ? Motions->CurrentMotion : nullptr;
  if (!motion) return;
  auto* data = new AnimationMsgData;
  data->AnimationName = motion->MotionName;
  data->RunAnimationImmediately = true;
  data->AnimationMode = motion->IsLooped ? kLooped : motion->Overridable ? kOverridable : kPlayOnce;
  child->SendMessage(MSG_START_ANIMATION, "", id, "", data, true, 0);

  // The child's motion catches up with the parent's frame.
  const CHR_Motion* record = MotionOf(node, motion->MotionNum);
  OM_Entity* childNode = router_ && router_->FindItem(id) == child ? child->GetFirstNode() : nullptr;
  if (!record || !childNode || !childNode->Character) return;
  float frame = node->Frame;
  if (alignToAnimation && node->Character) {
    frame = node->Character->Frame;
    if (!Within(frame, *record)) frame = node->Frame;
    if (!Within(frame, *record)) frame = static_cast<float>(record->FirstFrame);
  }
  const float advance = frame - static_cast<float>(record->FirstFrame);
  if (advance > 0.0f) CHR_AnimateCharacter(childNode->Character, advance);
}

void BridgeItem::UpdateWeaponChildren() {
  if (!Character || Children.empty() || !router_ || showingWeapons_) return;
  showingWeapons_ = true;
  const std::string key = CurrentWeaponKey(*Character);
  // A child that is showing its own weapons already (the object itself or
  // one above it in a loop of children) is left as it is: showing it would
  // come back here without end.
  for (std::uint32_t id : std::vector<std::uint32_t>(Children)) {
    BridgeItem* child = router_->FindItem(id);
    if (!child || child->showingWeapons_) continue;
    if (child->Item && child->Item->TypeItemId == key && Item && Item->Enabled)
      ShowWeaponChild(child, true);
    else
      child->SendMessage(MSG_HIDE_OBJECT, "", child->GetId(), "", nullptr, true, 0);
  }
  showingWeapons_ = false;
}

void BridgeItem::SyncCurrentWeaponChild() {
  if (!Character || Children.empty() || !router_) return;
  const std::string key = CurrentWeaponKey(*Character);
  for (std::uint32_t id : std::vector<std::uint32_t>(Children)) {
    BridgeItem* child = router_->FindItem(id);
    if (child && child->Item && child->Item->TypeItemId == key) {
      ShowWeaponChild(child, false);
      return;
    }
  }
}
