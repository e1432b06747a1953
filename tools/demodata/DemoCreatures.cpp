/*
 * Fills two pattern libraries from the tables of DemoContent.h, one with the creatures, their
 * weapons and the arrow, the other with the heroes' forms. Each writer passes WritePatternLibrary
 * a callback that adds the patterns to the list it is given, and returns that call's result.
 */
#include "DemoCreatures.h"

#include "DemoContent.h"
#include "DemoItems.h"

namespace demodata {

namespace {

Section* Carried(Section& list, const std::string& name, int itemClass) {
  Section* s = ItemPattern(list, name, itemClass);
  InventoryPlace(*s, 0);
  return s;
}

// The base attack scales with the body: the guardian's half width of 8 gives a reach of 24 and a
// damage range of 16.
void Creature(Section& list, const DemoCreature& c) {
  Section* s = Carried(list, c.name, kClassCreature);
  Stat(*s->AddSection("StatItem"), "HITPOINTS", c.hitPoints);
  Body(*s, c.halfWidth, c.height, c.walkSpeed, true);
  // The weapon it carries, as the inventory keeps it.
  Section* inventory = s->AddSection("Inventory");
  inventory->AddInt("Width", 4);
  inventory->AddInt("Height", 4);
  // InventoryPlace wraps slots at six columns, but this inventory is 4 wide. Slot 0 lands at cell
  // 0, 0 either way; a slot of 4 would get SlotX 4, outside columns 0 to 3.
  CarriedWeapon(*inventory->AddSection("Stuff"), 0, c.weapon);
  // Bare hands: a short reach and a small die.
  BaseAttack(*s, {c.halfWidth * 3.0, 30, 20, 1, 2, c.halfWidth * 2.0});
  Section* ai = s->AddSection("AIData");
  ai->AddDouble("ViewRange", c.viewRange);
  ai->AddDouble("HearRange", c.hearRange);
  ai->AddDouble("AngleOfView", c.angleOfView);
  ai->AddDouble("AngleRange", c.angleRange);
  ai->AddDouble("AngleSpeed", c.angleSpeed);
  ai->AddBool("GuardianMode", c.guardian);
  ai->AddInt("Behaviour", c.behaviour);
  Motions(*s, kCreatureMotions, kCreatureMotionCount);
}

}  // namespace

bool WriteHeroPatterns(const std::filesystem::path& folder) {
  return WritePatternLibrary(folder, kHeroPatternFile, [](Section& list) {
    for (const DemoForm& f : kHeroForms) HeroForm(list, f);
    BareHands(list);
  });
}

bool WriteCreaturePatterns(const std::filesystem::path& folder) {
  return WritePatternLibrary(folder, kCreaturePatternFile, [](Section& list) {
    for (const DemoCreature& c : kCreatures) {
      Creature(list, c);
      // The weapon also becomes a pattern of its own, from the same record as the carried copy, so
      // the two agree.
      Weapon(*Carried(list, c.weapon.name, kClassWeapon), c.weapon);
    }
    Section* arrow = Carried(list, kArrow.name, kClassMissile);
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
