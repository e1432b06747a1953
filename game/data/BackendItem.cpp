/*
 * Holds, loads, saves and copies the state shared by the simulated items, and turns a class number
 * into a concrete object. Load and Save work over the same named sections, with a subsection for
 * each base part. The inventory and the animations are optional: a null pointer means the item has
 * none, and the methods that need them then answer false, zero or an empty string. Both are built
 * with a pointer back to their item, so a copied item needs its own pair. Creation and cloning
 * choose the type by the same class numbers.
 */
#include "BackendItem.h"

#include "Addon.h"
#include "Creature.h"
#include "Hero.h"
#include "GameMath.h"
#include "HotArea.h"
#include "Missile.h"
#include "PowerUp.h"
#include "Section.h"
#include "Weapon.h"

namespace gb {

namespace {

// One name out of the list, drawn uniformly when there are several.
std::string PickOne(const std::list<std::string>& names) {
  // Callers pass the empty string on as the sign that no motion or sound was found.
  if (names.empty()) return "";
  if (names.size() == 1) return names.front();
  const int index = RandomInt(0, static_cast<int>(names.size()) - 1);
  auto it = names.begin();
  // The remainder keeps the step inside the list whatever number was drawn: with three names, an
  // index of 3 would wrap to 0 instead of running past the end.
  std::advance(it, static_cast<std::size_t>(index) % names.size());
  return *it;
}

}  // namespace

BackendItem::BackendItem(std::int32_t itemClass) : ItemClass(itemClass) { Reset(); }

// Immortal is not carried over, so a copy starts with its default of false.
BackendItem::BackendItem(const BackendItem& other)
    : Item(other),
      TriggerItem(other),
      StatItem(other),
      InventoryItem(other),
      ItemClass(other.ItemClass),
      Components(other.Components),
      NotifyRange(other.NotifyRange),
      Enabled(other.Enabled),
      UseBBox(other.UseBBox),
      MinX(other.MinX),
      MinY(other.MinY),
      MinZ(other.MinZ),
      MaxX(other.MaxX),
      MaxY(other.MaxY),
      MaxZ(other.MaxZ),
      OffX(other.OffX),
      OffY(other.OffY),
      OffZ(other.OffZ),
      SpellCastHeightOff(other.SpellCastHeightOff),
      SpellCastDistOff(other.SpellCastDistOff),
      StartSpinRot(other.StartSpinRot) {
  // Copied with this item as the new owner; sharing the pointer is impossible, as each item owns
  // its inventory alone.
  if (other.Inventory) Inventory = std::make_unique<gb::Inventory>(*other.Inventory, this);
  if (other.Animations) Animations = std::make_unique<AnimSystem>(*other.Animations, this);
}

// The explicit reset drops the inventory before the animations; plain member destruction would
// take them in the opposite order.
BackendItem::~BackendItem() { Reset(); }

// Covers only the fields declared in this class. The class number and the four base parts keep
// their values.
void BackendItem::Reset() {
  Components.clear();
  NotifyRange = -1.0;
  Inventory.reset();
  Animations.reset();
  MinX = MinY = MinZ = MaxX = MaxY = MaxZ = OffX = OffY = OffZ = 0.0f;
  Immortal = false;
  UseBBox = false;
  SpellCastHeightOff = SpellCastDistOff = StartSpinRot = 0.0;
  Enabled = true;
}

void BackendItem::Load(Section* section) {
  // Runs before the null check, so loading from a null section still leaves this class's fields at
  // their defaults.
  Reset();
  if (!section) return;
  if (Section* inventory = section->GetSection("Inventory")) {
    Inventory = std::make_unique<gb::Inventory>(1, 1, this);
    Inventory->Load(inventory);
  }
  if (Section* animations = section->GetSection("Animations")) {
    Animations = std::make_unique<AnimSystem>(this);
    Animations->Load(animations);
  }
  if (Section* components = section->GetSection("Components")) {
    // The key names serve only to reach the values. Empty names are dropped, and a name stored
    // twice ends up in the set once.
    Section::KeyList keys;
    components->GetKeyNames(keys);
    for (const std::string& key : keys) {
      std::string name = components->GetString(key);
      if (!name.empty()) Components.insert(std::move(name));
    }
  }
  // Read whether present or not: a section without them gives 0.0 and a
  // hidden item, not the reset values.
  NotifyRange = section->GetDouble("NotifyRange");
  StartSpinRot = section->GetDouble("StartSpinRot");
  Enabled = section->GetBool("Enabled");
  // A base part whose subsection is absent is not loaded and keeps what it held before, since the
  // reset above does not reach it.
  if (Section* s = section->GetSection("Item")) Item::Load(s);
  if (Section* s = section->GetSection("TriggerItem")) TriggerItem::Load(s);
  if (Section* s = section->GetSection("StatItem")) StatItem::Load(s);
  if (Section* s = section->GetSection("InventoryItem")) InventoryItem::Load(s);
  // Without this section the box stays all zero and unused, as the reset left it.
  if (Section* box = section->GetSection("BBox")) {
    UseBBox = box->GetBool("UseBBox");
    MinX = box->GetFloat("MinX");
    MinY = box->GetFloat("MinY");
    MinZ = box->GetFloat("MinZ");
    MaxX = box->GetFloat("MaxX");
    MaxY = box->GetFloat("MaxY");
    MaxZ = box->GetFloat("MaxZ");
    OffX = box->GetFloat("OffX");
    OffY = box->GetFloat("OffY");
    OffZ = box->GetFloat("OffZ");
  }
  SpellCastHeightOff = section->GetDouble("SpellCastHeightOff");
  SpellCastDistOff = section->GetDouble("SpellCastDistOff");
}

void BackendItem::Save(Section* section) {
  if (!section) return;
  Section* components = section->AddSection("Components");
  // Counts only the names written, so keys run without gaps: the components "a" and "b" are stored
  // as "0" = "a" and "1" = "b".
  int counter = 0;
  for (const std::string& name : Components)
    if (!name.empty()) components->AddString(std::to_string(counter++), name);
  section->AddDouble("NotifyRange", NotifyRange);
  section->AddDouble("StartSpinRot", StartSpinRot);
  section->AddBool("Enabled", Enabled);
  // Written only when present: a missing section is what makes a later load leave the pointer
  // null. The same holds for the animations.
  if (Inventory) Inventory->Save(section->AddSection("Inventory"));
  if (Animations) Animations->Save(section->AddSection("Animations"));
  Item::Save(section->AddSection("Item"));
  TriggerItem::Save(section->AddSection("TriggerItem"));
  StatItem::Save(section->AddSection("StatItem"));
  InventoryItem::Save(section->AddSection("InventoryItem"));
  Section* box = section->AddSection("BBox");
  box->AddBool("UseBBox", UseBBox);
  box->AddFloat("MinX", MinX);
  box->AddFloat("MinY", MinY);
  box->AddFloat("MinZ", MinZ);
  box->AddFloat("MaxX", MaxX);
  box->AddFloat("MaxY", MaxY);
  box->AddFloat("MaxZ", MaxZ);
  box->AddFloat("OffX", OffX);
  box->AddFloat("OffY", OffY);
  box->AddFloat("OffZ", OffZ);
  section->AddDouble("SpellCastHeightOff", SpellCastHeightOff);
  section->AddDouble("SpellCastDistOff", SpellCastDistOff);
}

// Searches with the width and height of the item being added, then places it at the cell found.
// False means no inventory, a null item, no room, or a refusal by the inventory itself.
bool BackendItem::AddToInventory(BackendItem* item) {
  if (!Inventory || !item) return false;
  POINT place;
  if (!Inventory->FindFreePlace(item->WidthInInventory, item->HeightInInventory, &place)) return false;
  return Inventory->AddItem(item, place.x, place.y);
}

bool BackendItem::RemoveFromInventory(BackendItem* item) {
  if (!Inventory) return false;
  return Inventory->RemoveItem(item);
}

int BackendItem::CountPowerUpsFor(const std::string& statName) const {
  return Inventory ? Inventory->CountPowerUpsFor(statName) : 0;
}

std::string BackendItem::GetMotionName(const std::string& weaponName, std::int32_t motionType) const {
  if (!Animations) return "";
  std::list<std::string> names;
  Animations->GetMotions(motionType, weaponName, names);
  // The default weapon's list is tried only when the weapon has no motion of its own; the name
  // check avoids repeating a search that has just come back empty.
  if (names.empty() && weaponName != DefaultWeaponName) Animations->GetMotions(motionType, DefaultWeaponName, names);
  return PickOne(names);
}

std::string BackendItem::GetSoundName(const std::string& weaponName, std::int32_t motionType) const {
  if (!Animations) return "";
  std::list<std::string> names;
  Animations->GetSounds(motionType, weaponName, names);
  if (names.empty() && weaponName != DefaultWeaponName) Animations->GetSounds(motionType, DefaultWeaponName, names);
  return PickOne(names);
}

// The reverse of GetMotionName: walks every type and weapon until the name turns up. A name listed
// under several types gives the first in the container's order. The output pointer may be null
// when only the existence matters, and it is left unwritten on failure.
bool BackendItem::FindMotionType(const std::string& motionName, std::int32_t* motionType) const {
  if (!Animations || motionName.empty()) return false;
  for (const auto& [type, weapons] : Animations->Motions) {
    for (const auto& [weapon, names] : weapons) {
      for (const std::string& name : names) {
        if (name == motionName) {
          if (motionType) *motionType = type;
          return true;
        }
      }
    }
  }
  return false;
}

// The caller owns the new object. A new class needs a case both here and in CloneBackendItem, or
// it can be created but not copied.
BackendItem* CreateBackendItem(std::int32_t itemClass) {
  switch (itemClass) {
    case ItemClassWeapon: return new Weapon;
    case ItemClassPowerUp: return new PowerUp;
    case ItemClassAddon: return new Addon;
    case ItemClassHotArea: return new HotArea;
    case ItemClassCreature: return new Creature;
    case ItemClassHero: return new Hero;
    case ItemClassMissile: return new Missile;
    default: return nullptr;
  }
}

namespace {

// The class named by the prototype's number must be the one it really has;
// a mismatch (an item built with a bare number) gives no copy.
template <class T>
BackendItem* CopyAs(const BackendItem* prototype) {
  const auto* typed = dynamic_cast<const T*>(prototype);
  return typed ? new T(*typed) : nullptr;
}

}  // namespace

BackendItem* CloneBackendItem(const BackendItem* prototype) {
  if (!prototype) return nullptr;
  // The number only picks which type to try; the cast decides. A Creature object whose number was
  // set to 5 would fail the cast to Hero and give null.
  switch (prototype->ItemClass) {
    case ItemClassWeapon: return CopyAs<Weapon>(prototype);
    case ItemClassPowerUp: return CopyAs<PowerUp>(prototype);
    case ItemClassAddon: return CopyAs<Addon>(prototype);
    case ItemClassHotArea: return CopyAs<HotArea>(prototype);
    case ItemClassCreature: return CopyAs<Creature>(prototype);
    case ItemClassHero: return CopyAs<Hero>(prototype);
    case ItemClassMissile: return CopyAs<Missile>(prototype);
    default: return nullptr;
  }
}

}  // namespace gb
