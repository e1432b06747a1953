// The data record of every thing in a level that the game simulates:
// weapons, power-ups, add-ons, hot areas, creatures, heroes and missiles.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "AnimSystem.h"
#include "Inventory.h"
#include "InventoryItem.h"
#include "Item.h"
#include "StatItem.h"
#include "TriggerItem.h"

namespace gb {

// Item classes: stored as "ItemClass" beside every stored backend item.
enum ItemClassId : std::int32_t {
  ItemClassWeapon = 0,
  ItemClassPowerUp = 1,
  ItemClassAddon = 2,
  ItemClassHotArea = 3,
  ItemClassCreature = 4,
  ItemClassHero = 5,
  ItemClassMissile = 6,
};

class BackendItem : public Item, public TriggerItem, public StatItem, public InventoryItem {
 public:
  explicit BackendItem(std::int32_t itemClass);
  BackendItem(const BackendItem& other);
  BackendItem& operator=(const BackendItem&) = delete;
  ~BackendItem() override;

  // The whole item, whichever base it is reached through.
  void Load(Section* section) override;
  void Save(Section* section) override;

  bool HasComponent(const std::string& name) const { return Components.count(name) != 0; }

  // The first free place of the item's size in this item's own inventory.
  bool AddToInventory(BackendItem* item);
  // True whether or not the item was there; the caller takes the item over.
  bool RemoveFromInventory(BackendItem* item);
  int CountPowerUpsFor(const std::string& statName) const;

  // A motion (sound) for the motion type and weapon, falling back to the
  // base attack's list; one drawn at random when there are several.
  std::string GetMotionName(const std::string& weaponName, std::int32_t motionType) const;
  std::string GetSoundName(const std::string& weaponName, std::int32_t motionType) const;
  bool FindMotionType(const std::string& motionName, std::int32_t* motionType) const;

  void Reset();

  std::int32_t ItemClass;  // fixed at construction; stored beside the item, not by it
  std::set<std::string> Components;
  double NotifyRange = -1.0;
  bool Enabled = true;
  std::unique_ptr<gb::Inventory> Inventory;
  std::unique_ptr<AnimSystem> Animations;
  bool Immortal = false;  // runtime only
  bool UseBBox = false;
  float MinX = 0, MinY = 0, MinZ = 0;
  float MaxX = 0, MaxY = 0, MaxZ = 0;
  float OffX = 0, OffY = 0, OffZ = 0;
  double SpellCastHeightOff = 0.0;
  double SpellCastDistOff = 0.0;
  double StartSpinRot = 0.0;
};

// A new default item of the class; null for a number outside 0 to 6.
BackendItem* CreateBackendItem(std::int32_t itemClass);
// A copy of the prototype made by its class's copy constructor; null for a
// null prototype or a class outside 0 to 6.
BackendItem* CloneBackendItem(const BackendItem* prototype);

}  // namespace gb
