// Least stand-in for the heroes manager: it holds only whether each hero is
// offered, by name. Hero descriptions, forms, switching and saving come with
// the world runtime, which replaces this class.
#pragma once

#include <map>
#include <string>

class HeroesManager {
 public:
  // False for a name never enabled.
  bool IsHeroEnabled(const std::string& name) const;
  void EnableHero(const std::string& name, bool enabled);
  void DisableAllHeroes();

 private:
  std::map<std::string, bool> enabled_;
};
