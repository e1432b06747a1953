#include "DemoCreatures.h"

#include <cstdio>
#include <string>
#include <utility>

#include "DemoContent.h"
#include "DemoItems.h"
#include "Exception.h"
#include "IOArchive.h"

namespace demodata {

namespace fs = std::filesystem;

namespace {

// Item classes as the patterns store them.
constexpr int kClassWeapon = 0;
constexpr int kClassCreature = 4;
constexpr int kClassHero = 5;
constexpr int kClassMissile = 6;

// A load reads every key it knows and takes a missing one as 0, so each
// item writes the keys whose 0 would not do.
Section* Pattern(Section& list, const std::string& name, int itemClass) {
  Section* s = list.AddSection(name);
  s->AddInt("ItemClass", itemClass);
  s->AddSection("Components")->AddString("0", name);
  s->AddDouble("NotifyRange", -1.0);
  s->AddBool("Enabled", true);
  s->AddSection("Item")->AddString("TypeItemId", name);
  Section* place = s->AddSection("InventoryItem");
  place->AddInt("WidthInInventory", 1);
  place->AddInt("HeightInInventory", 1);
  return s;
}

void Creature(Section& list, const DemoCreature& c) {
  Section* s = Pattern(list, c.name, kClassCreature);
  Section* hitPoints = s->AddSection("StatItem")->AddSection("HITPOINTS");
  hitPoints->AddInt("CurValue", c.hitPoints);
  hitPoints->AddInt("BaseValue", c.hitPoints);
  Section* box = s->AddSection("BBox");
  box->AddBool("UseBBox", true);
  box->AddFloat("MinX", -c.halfWidth);
  box->AddFloat("MinZ", -c.halfWidth);
  box->AddFloat("MaxX", c.halfWidth);
  box->AddFloat("MaxY", c.height);
  box->AddFloat("MaxZ", c.halfWidth);
  s->AddDouble("SpellCastHeightOff", c.height * 0.75);
  s->AddDouble("SpellCastDistOff", c.halfWidth * 2.0);
  s->AddBool("ControledByAI", true);
  s->AddDouble("WalkSpeed", c.walkSpeed);
  s->AddDouble("RunSpeed", c.walkSpeed * 2.0);
  // The weapon it carries, as the inventory keeps it.
  Section* inventory = s->AddSection("Inventory");
  inventory->AddInt("Width", 4);
  inventory->AddInt("Height", 4);
  CarriedWeapon(*inventory->AddSection("Stuff"), 0, c.weapon);
  // Bare hands: a short reach and a small die.
  Section* base = s->AddSection("BaseWeapon");
  base->AddSection("Item")->AddString("TypeItemId", "DEFAULT WEAPON");
  base->AddDouble("WeaponDistance", c.halfWidth * 3.0);
  base->AddDouble("WeaponDelay", 30.0);
  base->AddDouble("WeaponAttackDuration", 20.0);
  base->AddInt("WeaponDicesNum", 1);
  base->AddInt("WeaponFacesNum", 2);
  base->AddDouble("WeaponDamageRange", c.halfWidth * 2.0);
  Section* ai = s->AddSection("AIData");
  ai->AddDouble("ViewRange", c.viewRange);
  ai->AddDouble("HearRange", c.hearRange);
  ai->AddDouble("AngleOfView", c.angleOfView);
  ai->AddDouble("AngleRange", c.angleRange);
  ai->AddDouble("AngleSpeed", c.angleSpeed);
  ai->AddBool("GuardianMode", c.guardian);
  ai->AddInt("Behaviour", c.behaviour);
  // The motions by type ("IDLE", "WALK", ...) of the default weapon.
  Section* motions = s->AddSection("Animations")->AddSection("Motions");
  for (int type = 0; type < kCreatureMotionCount; ++type)
    motions->AddSection(std::to_string(type))->AddSection("DEFAULT WEAPON")->AddString("0", kCreatureMotions[type]);
}

void HeroForm(Section& list, const DemoHeroForm& h) {
  Section* s = Pattern(list, h.name, kClassHero);
  Section* stats = s->AddSection("StatItem");
  for (const auto& [stat, value] : {std::pair<const char*, int>{"HITPOINTS", h.hitPoints}, {"MANA", h.mana}}) {
    Section* entry = stats->AddSection(stat);
    entry->AddInt("CurValue", value);
    entry->AddInt("BaseValue", value);
  }
  Section* box = s->AddSection("BBox");
  box->AddBool("UseBBox", true);
  box->AddFloat("MinX", -h.halfWidth);
  box->AddFloat("MinZ", -h.halfWidth);
  box->AddFloat("MaxX", h.halfWidth);
  box->AddFloat("MaxY", h.height);
  box->AddFloat("MaxZ", h.halfWidth);
  s->AddDouble("WalkSpeed", h.walkSpeed);
  s->AddDouble("RunSpeed", h.walkSpeed * 2.0);
  Section* base = s->AddSection("BaseWeapon");
  base->AddSection("Item")->AddString("TypeItemId", "DEFAULT WEAPON");
  base->AddDouble("WeaponDistance", h.halfWidth * 3.0);
  base->AddDouble("WeaponDelay", 20.0);
  base->AddDouble("WeaponAttackDuration", 20.0);
  base->AddInt("WeaponDicesNum", 1);
  base->AddInt("WeaponFacesNum", 4);
  base->AddDouble("WeaponDamageRange", h.halfWidth * 2.0);
  Section* motions = s->AddSection("Animations")->AddSection("Motions");
  for (int type = 0; type < kCreatureMotionCount; ++type)
    motions->AddSection(std::to_string(type))->AddSection("DEFAULT WEAPON")->AddString("0", kCreatureMotions[type]);
}

// A pattern library at Data\Logic\<file> whose list `fill` builds.
template <class Fill>
bool WritePatternLibrary(const fs::path& folder, const char* file, Fill fill) {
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

bool WriteHeroPatterns(const fs::path& folder) {
  return WritePatternLibrary(folder, kHeroPatternFile, [](Section& list) {
    for (const DemoHeroForm& h : kHeroForms) HeroForm(list, h);
  });
}

bool WriteCreaturePatterns(const fs::path& folder) {
  return WritePatternLibrary(folder, kCreaturePatternFile, [](Section& list) {
    for (const DemoCreature& c : kCreatures) {
      Creature(list, c);
      Weapon(*Pattern(list, c.weapon.name, kClassWeapon), c.weapon);
    }
    Section* arrow = Pattern(list, kArrow.name, kClassMissile);
    arrow->AddInt("MissileDicesNum", kArrow.dice);
    arrow->AddInt("MissileFacesNum", kArrow.faces);
    arrow->AddFloat("MissileSizeX", kArrow.size[0]);
    arrow->AddFloat("MissileSizeY", kArrow.size[1]);
    arrow->AddFloat("MissileSizeZ", kArrow.size[2]);
    arrow->AddDouble("MissileMaxDistance", kArrow.maxDistance);
    arrow->AddDouble("MissileSpeed", kArrow.speed);
    arrow->AddString("MissileFlyEffect", kArrow.flyEffect);
    arrow->AddString("MissileBurstEffect", kArrow.burstEffect);
  });
}

}  // namespace demodata
