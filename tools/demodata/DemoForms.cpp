#include "DemoForms.h"

#include <cstdio>
#include <string>

#include "DemoContent.h"
#include "Exception.h"
#include "IOArchive.h"

namespace demodata {

namespace fs = std::filesystem;

namespace {

// Item classes as the patterns store them.
constexpr int kClassPowerUp = 1;
constexpr int kClassHero = 5;

// The keys an item of any class reads: a load takes a missing key as 0.
void ItemKeys(Section& s, const std::string& name) {
  s.AddSection("Components")->AddString("0", name);
  s.AddDouble("NotifyRange", -1.0);
  s.AddBool("Enabled", true);
  s.AddSection("Item")->AddString("TypeItemId", name);
}

void Slot(Section& s, int x, int y) {
  Section* place = s.AddSection("InventoryItem");
  place->AddInt("WidthInInventory", 1);
  place->AddInt("HeightInInventory", 1);
  place->AddInt("SlotX", x);
  place->AddInt("SlotY", y);
}

void Bottle(Section& s, const DemoBottle& b, int x) {
  ItemKeys(s, b.name);
  Slot(s, x, 0);
  s.AddSection("PowerUpSec")->AddInt(b.stat, b.amount);
}

void AddStat(Section& stats, const char* name, int value) {
  Section* stat = stats.AddSection(name);
  stat->AddInt("CurValue", value);
  stat->AddInt("BaseValue", value);
}

void Form(Section& list, const DemoForm& f) {
  Section* s = list.AddSection(f.name);
  s->AddInt("ItemClass", kClassHero);
  ItemKeys(*s, f.name);
  Slot(*s, 0, 0);
  Section* stats = s->AddSection("StatItem");
  AddStat(*stats, "HITPOINTS", f.hitPoints);
  AddStat(*stats, "MANA", f.mana);
  Section* box = s->AddSection("BBox");
  box->AddBool("UseBBox", true);
  box->AddFloat("MinX", -f.halfWidth);
  box->AddFloat("MinZ", -f.halfWidth);
  box->AddFloat("MaxX", f.halfWidth);
  box->AddFloat("MaxY", f.height);
  box->AddFloat("MaxZ", f.halfWidth);
  s->AddDouble("SpellCastHeightOff", f.height * 0.75);
  s->AddDouble("SpellCastDistOff", f.halfWidth * 2.0);
  s->AddBool("ControledByAI", false);
  s->AddDouble("WalkSpeed", f.walkSpeed);
  s->AddDouble("RunSpeed", f.walkSpeed * 2.0);
  s->AddBool("UseBaseAttack", true);
  Section* inventory = s->AddSection("Inventory");
  inventory->AddInt("Width", 6);
  inventory->AddInt("Height", 4);
  inventory->AddInt("WeightLimit", 100);
  Section* stuff = inventory->AddSection("Stuff");
  int slot = 0;
  const auto pack = [&](const DemoBottle& b, int count) {
    for (int i = 0; i < count; ++i, ++slot) {
      Section* entry = stuff->AddSection(std::to_string(slot));
      entry->AddInt("ItemClass", kClassPowerUp);
      Bottle(*entry->AddSection("BackendItem"), b, slot);
    }
  };
  pack(kBottles[0], f.healthBottles);
  pack(kBottles[1], f.manaBottles);
  // Bare hands: every creature within a short range around the hero.
  Section* base = s->AddSection("BaseWeapon");
  base->AddSection("Item")->AddString("TypeItemId", "DEFAULT WEAPON");
  base->AddDouble("WeaponDistance", 0.0);
  base->AddDouble("WeaponDelay", 20.0);
  base->AddDouble("WeaponAttackDuration", 15.0);
  base->AddInt("WeaponDicesNum", f.fistDice);
  base->AddInt("WeaponFacesNum", f.fistFaces);
  base->AddDouble("WeaponDamageRange", f.halfWidth * 4.0);
  // Position 0 is the base attack; the sword is the first weapon found.
  s->AddInt("NextWeaponIndex", 1);
  Section* weapons = s->AddSection("WeaponsList");
  weapons->AddSection("0")->AddString("WeaponId", "");
  weapons->AddSection("1")->AddString("WeaponId", kCreatures[0].weapon.name);
  Section* motions = s->AddSection("Animations")->AddSection("Motions");
  for (int type = 0; type < kHeroMotionCount; ++type)
    motions->AddSection(std::to_string(type))->AddSection("DEFAULT WEAPON")->AddString("0", kHeroMotions[type]);
}

// A text archive of item patterns at Data\Logic\<file> whose list `fill`
// writes; false when it cannot be written.
template <class Fill>
bool WritePatterns(const fs::path& folder, const char* file, Fill fill) {
  const fs::path path = folder / "Data" / "Logic" / file;
  std::error_code ignored;
  fs::create_directories(path.parent_path(), ignored);
  try {
    TextFileIOArchive archive(path.string());
    Section& root = *archive.root;
    root.AddString("Format", "ITEMS_P");
    fill(*root.AddSection("ItemsPatterns"));
    archive.Write();
  } catch (const Exception& e) {
    std::fprintf(stderr, "demodata: %s: %s\n", path.c_str(), e.message.c_str());
    return false;
  }
  return true;
}

}  // namespace

bool WriteShifterPatterns(const fs::path& folder) {
  return WritePatterns(folder, kShifterPatternFile, [](Section& list) {
    for (const DemoForm& f : kShifterForms) Form(list, f);
  });
}

bool WriteBottlePatterns(const fs::path& folder) {
  return WritePatterns(folder, kBottlePatternFile, [](Section& list) {
    for (const DemoBottle& b : kBottles) {
      Section* s = list.AddSection(b.name);
      s->AddInt("ItemClass", kClassPowerUp);
      Bottle(*s, b, 0);
    }
  });
}

}  // namespace demodata
