// The list of the game's levels, read from "Levels.desc".
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "LevelInfo.h"

class Section;

namespace gb {

class Levels {
 public:
  Levels() = default;
  Levels(const Levels&) = delete;
  Levels& operator=(const Levels&) = delete;
  virtual ~Levels() { Clear(); }

  // One level per child section, in the byte order of the section names
  // (Level1, Level10, Level2); the first becomes current.
  void Load(Section* root);
  void Clear();

  // Null when the index is outside the list.
  LevelInfo* GetCurrentLevel() const { return GetLevel(CurrentLevel); }
  LevelInfo* GetLevel(std::int32_t index) const;
  std::int32_t GetLevelCount() const { return static_cast<std::int32_t>(List.size()); }

  std::vector<std::unique_ptr<LevelInfo>> List;
  std::int32_t CurrentLevel = -1;  // -1: none
};

}  // namespace gb
