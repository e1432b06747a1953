// The world a saved game is read into by the saved-game target and written
// from by its seeds: the object types its game objects stand on and the
// heroes' rule file (a prince of one form, a shape-shifter of two).
#pragma once

#include <cstring>
#include <memory>
#include <string>

#include "IOArchive.h"
#include "OM_ObjectManager.h"
#include "TW_Engine.h"

namespace savedgame {

inline constexpr const char* kTypes[] = {"Prince", "Shifter", "Beast", "Guardian", "Crate", "Sword"};

// The object types, made once; the entities of each input are made on them.
inline void MakeTypes() {
  for (const char* name : kTypes) {
    if (OM_FindObjectName(name, Terrain_Globals.Objects)) continue;
    OM_Object* type = OM_AppendObject(&Terrain_Globals.Objects);
    std::strcpy(type->Name, name);
  }
}

inline void WriteHeroes(const std::string& path) {
  std::unique_ptr<TextFileIOArchive> file(CreateTextFileIOArchive(path));
  Section* list = file->root->AddSection("HeroesList");
  Section* prince = list->AddSection("0");
  prince->AddString("HeroName", "Prince");
  prince->AddString("DefForm", "Prince");
  prince->AddSection("Forms")->AddString("0", "Prince");
  Section* shifter = list->AddSection("1");
  shifter->AddString("HeroName", "Shifter");
  shifter->AddString("DefForm", "Shifter");
  Section* forms = shifter->AddSection("Forms");
  forms->AddString("0", "Shifter");
  forms->AddString("1", "Beast");
  file->Write();
}

}  // namespace savedgame
