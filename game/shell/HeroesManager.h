// Least stand-in for the heroes manager: it reads only the heroes' names
// from Heroes.desc and holds whether each hero is offered. Hero forms,
// switching, morphing and saving come with "Game play: attacks, potions and
// weapon choice, heroes and forms, level start, level change and end of
// game", which replaces this class.
#pragma once

#include <list>
#include <map>
#include <string>

class HeroesManager {
 public:
  // Reads the "HeroName" of every hero of the file's "HeroesList", in key
  // order; a later hero of the same name replaces an earlier one. Throws
  // EInvalidFileRead when the file cannot be made or read or has no root,
  // and the parser's exception for a malformed file.
  void Load(const std::string& path, bool packed);
  // False for a name never loaded or enabled.
  bool IsHeroEnabled(const std::string& name) const;
  // A name not loaded is ignored once heroes were loaded.
  void EnableHero(const std::string& name, bool enabled);
  void DisableAllHeroes();
  // The enabled heroes' names, in name order, appended.
  void GetEnabledHeroes(std::list<std::string>& names) const;
  bool HasHero(const std::string& name) const { return enabled_.count(name) != 0; }

 private:
  std::map<std::string, bool> enabled_;
  bool loaded_ = false;
};
