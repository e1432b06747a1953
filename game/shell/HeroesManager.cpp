#include "HeroesManager.h"

#include <memory>

#include "Exception.h"
#include "IOArchive.h"

void HeroesManager::Load(const std::string& path, bool packed) {
  std::unique_ptr<FileIOArchive> archive(packed ? CreateFileIOArchive(path) : CreateTextFileIOArchive(path));
  if (!archive) throw EInvalidFileRead(FillMessage("%s doesn't exist!", path));
  archive->Read();
  if (!archive->root) throw EInvalidFileRead("Main archive section pointer is NULL!");
  enabled_.clear();
  loaded_ = true;
  const Section* list = archive->root->GetSection("HeroesList");
  if (!list) return;
  Section::KeyList keys;
  list->GetKeyNames(keys);
  for (const std::string& key : keys) {
    const Section* hero = list->GetSection(key);
    if (hero) enabled_[hero->GetString("HeroName")] = false;
  }
}

bool HeroesManager::IsHeroEnabled(const std::string& name) const {
  auto it = enabled_.find(name);
  return it != enabled_.end() && it->second;
}

void HeroesManager::EnableHero(const std::string& name, bool enabled) {
  if (loaded_ && !enabled_.count(name)) return;
  enabled_[name] = enabled;
}

void HeroesManager::DisableAllHeroes() {
  for (auto& [name, enabled] : enabled_) enabled = false;
}

void HeroesManager::GetEnabledHeroes(std::list<std::string>& names) const {
  for (const auto& [name, enabled] : enabled_)
    if (enabled) names.push_back(name);
}
