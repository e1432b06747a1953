// Least stand-in: the enabled flags of the heroes.
#include "HeroesManager.h"

bool HeroesManager::IsHeroEnabled(const std::string& name) const {
  auto it = enabled_.find(name);
  return it != enabled_.end() && it->second;
}

void HeroesManager::EnableHero(const std::string& name, bool enabled) { enabled_[name] = enabled; }

void HeroesManager::DisableAllHeroes() { enabled_.clear(); }
