/*
 * Builds the owned list of levels from a Section's children; reloading or clearing destroys them,
 * so pointers from GetLevel then dangle.
 */
#include "Levels.h"

#include "Section.h"

namespace gb {

void Levels::Clear() {
  List.clear();
  CurrentLevel = -1;
}

void Levels::Load(Section* root) {
  Clear();
  if (!root) return;
  Section::KeyList keys;
  root->GetKeyNames(keys);
  for (const std::string& key : keys) {
    Section* section = root->GetSection(key);
    // Keys that hold no section are skipped, so an index counts sections, not keys.
    if (!section) continue;
    auto level = std::make_unique<LevelInfo>();
    level->Load(section);
    List.push_back(std::move(level));
  }
  if (!List.empty()) CurrentLevel = 0;
}

LevelInfo* Levels::GetLevel(std::int32_t index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= List.size()) return nullptr;
  return List[static_cast<std::size_t>(index)].get();
}

}  // namespace gb
