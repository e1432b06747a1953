// Seeds for the archive target: a level list, a stat library and an item
// library (a hero carrying a backpack), each written by our archive writers
// in the text and the packed form.
#include <memory>
#include <string>

#include "IOArchive.h"
#include "fuzz_input.h"

namespace {

// Level1 fills many keys while Level2 has a file name alone, so a loader also meets a level with
// most keys absent. Lists such as Soundtracks are sections whose keys are numbers written as text.
void Levels(Section& root) {
  root.AddInt("Version", 3);
  Section* level = root.AddSection("Level1");
  level->AddString("TwlFileName", "Forest.twl");
  level->AddString("NaviMeshPath", "Forest.nav");
  level->AddDouble("StartPosX", 1.5);
  level->AddDouble("StartYaw", 90);
  level->AddSection("BackendLibs")->AddString("0", "Stats.pat");
  level->AddSection("Soundtracks")->AddString("0", "t0.mp3");
  root.AddSection("Level2")->AddString("TwlFileName", "Caves.twl");
}

// The game's start-up files as the demo data writes them.
void StartLevels(Section& root) {
  // Numbering starts at Level0 here and there is no Version key, unlike the list in Levels, so the
  // seeds hold both shapes.
  Section* level = root.AddSection("Level0");
  level->AddString("LevelName", "Meadow");
  level->AddString("TwlFileName", "Meadow.twl");
  level->AddSection("EnabledChars")->AddString("0", "Prince");
  level->AddInt("IsWater", 0);
  level->AddDouble("StartYaw", 0);
}

void StartHeroes(Section& root) {
  Section* list = root.AddSection("HeroesList");
  for (const char* name : {"Prince", "ShapeShifter"}) {
    // Wrapping one side in std::string compares the text; two bare char pointers would compare
    // addresses. Prince gets key "0" and ShapeShifter key "1".
    Section* hero = list->AddSection(name == std::string("Prince") ? "0" : "1");
    hero->AddString("HeroName", name);
    hero->AddString("DefForm", name);
    hero->AddSection("Forms")->AddString("0", name);
  }
}

void Stats(Section& root) {
  root.AddString("Format", "STATS_P");
  Section* mana = root.AddSection("StatsPatterns")->AddSection("MANA");
  mana->AddString("Title", "Mana");
  mana->AddString("Desc", "What spells cost");
}

void Items(Section& root) {
  root.AddString("Format", "ITEMS_P");
  Section* patterns = root.AddSection("ItemsPatterns");
  Section* hero = patterns->AddSection("Prince");
  hero->AddInt("ItemClass", 5);
  hero->AddDouble("WalkSpeed", 2.5);
  // The backpack is nested inside the hero's own pattern, and its one entry sits two sections
  // deeper still. With a width of 2 at slot 1, the entry takes columns 1 and 2 of the 4.
  Section* backpack = hero->AddSection("Inventory");
  backpack->AddInt("Width", 4);
  backpack->AddInt("Height", 3);
  backpack->AddInt("WeightLimit", 50);
  Section* entry = backpack->AddSection("Stuff")->AddSection("0");
  entry->AddInt("ItemClass", 1);
  Section* place = entry->AddSection("BackendItem")->AddSection("InventoryItem");
  place->AddInt("WidthInInventory", 2);
  place->AddInt("SlotX", 1);
  Section* sword = patterns->AddSection("Sword");
  sword->AddInt("ItemClass", 0);
  sword->AddInt("WeaponDicesNum", 2);
  sword->AddDouble("WeaponDistance", 3);
}

// The tree is built anew for each form by the same function, so the text and packed files hold
// equal content. The filler writes straight into the root, which a newly created archive must
// therefore already own without a Read.
void Save(const std::string& name, void (*fill)(Section&)) {
  for (bool packed : {false, true}) {
    std::unique_ptr<FileIOArchive> archive(packed ? CreateFileIOArchive(name + ".bin")
                                                  : CreateTextFileIOArchive(name + ".txt"));
    fill(*archive->root);
    archive->Write();
  }
}

}  // namespace

// Five trees in two forms make ten files, such as levels.txt and levels.bin. The extension is
// added in Save, so the names here must differ or a later tree would replace an earlier one.
void KxFuzzMakeSeeds() {
  Save("levels", Levels);
  Save("startlevels", StartLevels);
  Save("startheroes", StartHeroes);
  Save("stats", Stats);
  Save("items", Items);
}
