// Seeds for the heroes target: the demo's heroes (DemoContent.h) with a
// shape-shifter of two forms, and beside them the heroes' saved state with a
// stored form, in the text and the packed form, written by the game's
// archive writer and the heroes manager's own save.
#include <memory>
#include <string>

#include "../../tools/demodata/DemoContent.h"
#include "Hero.h"
#include "HeroesManager.h"
#include "IOArchive.h"
#include "Inventory.h"
#include "Stat.h"
#include "fuzz_input.h"

namespace {

void Heroes(Section& root) {
  Section* list = root.AddSection("HeroesList");
  int i = 0;
  for (const char* name : demodata::kHeroNames) {
    Section* hero = list->AddSection(std::to_string(i++));
    hero->AddString("HeroName", name);
    hero->AddString("DefForm", name);
    Section* forms = hero->AddSection("Forms");
    forms->AddString("0", name);
    if (std::string(name) == HeroesManager::ShapeShifterName) forms->AddString("1", "Wolf");
  }
}

void Save(const std::string& name, bool withState) {
  for (bool packed : {false, true}) {
    const std::string file = name + (packed ? ".bin" : ".txt");
    std::unique_ptr<FileIOArchive> archive(packed ? CreateFileIOArchive(file) : CreateTextFileIOArchive(file));
    Heroes(*archive->root);
    archive->Write();
    if (!withState) continue;
    HeroesManager heroes;
    heroes.Load(file, packed);
    heroes.EnableHero(HeroesManager::ShapeShifterName, true);
    heroes.FindHero(HeroesManager::ShapeShifterName)->CurForm = "Wolf";
    auto wolf = std::make_unique<gb::Hero>();
    wolf->TypeItemId = "Wolf";
    wolf->Stats["HITPOINTS"] = std::make_unique<gb::Stat>("HITPOINTS");
    wolf->Stats["HITPOINTS"]->BaseValue = 250;
    wolf->Stats["HITPOINTS"]->CurValue = 125;
    wolf->Inventory = std::make_unique<gb::Inventory>(2, 2, wolf.get());
    HeroForm* form = heroes.FindForm("Wolf");
    form->ItemID = 3;
    form->BackendItemCopy = std::move(wolf);
    heroes.SaveState(archive->root.get());
    archive->Write();
  }
}

}  // namespace

void KxFuzzMakeSeeds() {
  Save("heroes", false);
  Save("saved", true);
}
