// The world a saved game is read into by the saved-game target and written
// from by its seeds: the object types its game objects stand on, a small
// level file placing some of them (written by the level writer), and the
// heroes' rule file (a prince of one form, a shape-shifter of two).
#pragma once

#include <array>
#include <cstring>
#include <memory>
#include <string>

#include "IOArchive.h"
#include "OM_ObjectManager.h"
#include "TW_Engine.h"
#include "TW_LevelInfo.h"
#include "levelmake/LevelChunks.h"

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

// The level's placed instances: a guardian, a crate and the beast, each
// number 1, as a save names the nodes of game objects bound to them
// ("Guardian1"), and a second guardian no game object claims.
inline levelmake::Level MakeLevel() {
  struct Placed {
    const char* type;
    int number;
    float x, yaw;
  };
  const Placed placed[] = {{"Guardian", 1, 60, 90}, {"Crate", 1, 30, 0}, {"Beast", 1, -40, 180}, {"Guardian", 2, 200, 45}};
  levelmake::Level level;
  for (const Placed& p : placed) {
    levelmake::Instance instance;
    instance.Object = p.type;
    instance.Number = p.number;
    instance.Placement = std::array<float, 12>{p.x, 0, 10, 0, p.yaw, 0, 1, 1, 1, 0, 0, 0};
    instance.Collision = std::array<float, 3>{16, 40, 0};
    for (levelmake::Chunk& chunk : levelmake::InstanceChunks(instance)) level.Chunks.push_back(std::move(chunk));
  }
  return level;
}

// The level's entities appended to the world, each given its type (a level
// start gives it with the type's model; these types have none).
inline void LoadLevel(const std::string& path) {
  TW_LoadLevelInfo(path.c_str());
  for (OM_Entity* e = Terrain_Globals.Entities; e; e = e->Next) {
    char name[sizeof e->ObjectName + 1] = {};
    std::memcpy(name, e->ObjectName, sizeof e->ObjectName);
    e->Object = OM_FindObjectName(name, Terrain_Globals.Objects);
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
