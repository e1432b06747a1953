// One level of the level list: the files that make it up, where the hero
// starts and which heroes may play it.
#pragma once

#include <list>
#include <string>
#include <vector>

class Section;

namespace gb {

class LevelInfo {
 public:
  LevelInfo() { Clear(); }
  LevelInfo(const LevelInfo&) = delete;
  LevelInfo& operator=(const LevelInfo&) = delete;
  virtual ~LevelInfo() = default;

  // Missing keys, and keys holding another type, give the defaults.
  void Load(Section* section);
  void Clear();

  std::string GetLevelName() const { return LevelName; }
  std::string GetNaviMeshPath() const { return NaviMeshPath; }
  std::string GetLGTPath() const { return LGTPath; }
  std::string GetDialogFile() const { return DialogFile; }

  std::string TwlFileName;  // the level archive
  std::string LevelName;    // TwlFileName without its extension when not given
  float StartPosX, StartPosY, StartPosZ;
  double StartYaw;
  std::string NaviMeshPath;
  std::string LGTPath;  // empty: the default lights
  std::list<std::string> AdditionalPackages;
  std::list<std::string> BackendLibs;
  std::list<std::string> EnabledChars;
  std::list<std::string> AnimFiles;
  std::string DialogFile;
  std::vector<std::string> Soundtracks;  // track 0 starts with the level
  bool IsWater;
};

}  // namespace gb
