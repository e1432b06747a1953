// The heroes the player may play and their forms: read from Heroes.desc at
// start-up, enabled per level, made into the player's game object, each
// form's state kept while the player plays another, the shape-shifter's
// morphs, and all of it saved with a saved game.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>

class ItemManager;
class Section;
namespace gb {
class BackendItem;
}

// One playable body: an engine object type and the item pattern of the same
// name.
class HeroForm {
 public:
  explicit HeroForm(const std::string& name);
  virtual ~HeroForm();
  // No game object, no stored copy.
  void Reset();
  void SaveState(Section* section) const;
  // "ItemID" and the stored copy, a hero loaded from "BackendItemCopy" (none
  // without it). A copy that fails to load leaves the form as it was and
  // passes the exception on.
  void LoadState(Section* section);

  std::string Name;
  std::uint32_t ItemID = 0;  // the game object last made for the form; 0 when none
  // The form's backend item as the player last left it; owned.
  std::unique_ptr<gb::BackendItem> BackendItemCopy;
};

class HeroDesc {
 public:
  explicit HeroDesc(const std::string& name);
  virtual ~HeroDesc();
  HeroForm* FindForm(const std::string& name) const;
  // Not enabled; every form reset.
  void Reset();
  // A hero of Heroes.desc: name, default form and the string entries of
  // "Forms". The current form is not read.
  void Load(const Section* section);
  void SaveState(Section* section) const;
  void LoadState(Section* section);

  std::string HeroName;
  std::string DefForm;  // the form the hero starts in
  std::string CurForm;  // the form played now; empty until first activated
  bool Enabled = false;  // the current level offers the hero
  std::map<std::string, std::unique_ptr<HeroForm>> Forms;
};

class HeroesManager {
 public:
  // The heroes' player objects are made in `router`'s world.
  explicit HeroesManager(ItemManager* router = nullptr);
  virtual ~HeroesManager();
  HeroesManager(const HeroesManager&) = delete;
  HeroesManager& operator=(const HeroesManager&) = delete;

  // Reads the heroes of the file's "HeroesList", replacing those held. Throws
  // EInvalidFileRead when no archive can be made for the path or it has no
  // root, and the archive's own exception when it cannot be read.
  void Load(const std::string& path, bool packed);
  HeroDesc* FindHero(const std::string& name) const;
  HeroDesc* FindHero(const char* name) const { return name ? FindHero(std::string(name)) : nullptr; }
  bool HasHero(const std::string& name) const { return FindHero(name) != nullptr; }
  // False for a name not loaded.
  bool IsHeroEnabled(const std::string& name) const;
  // A name not loaded is ignored.
  void EnableHero(const std::string& name, bool enabled);
  void DisableAllHeroes();
  // Every hero disabled and every form reset.
  void ResetHeroes();
  // The enabled heroes' names, in name order, appended.
  void GetEnabledHeroes(std::list<std::string>& names) const;
  // The first form of the name, searching the heroes in name order; null when none.
  HeroForm* FindForm(const std::string& name) const;
  HeroDesc* FindHeroByForm(const std::string& name) const;
  // Keeps a copy of the player's backend item in the form the player plays.
  // False without a player, its node or its item, or when no hero has that form.
  bool StoreCurrentForm();
  // Makes the player's engine object and game object for the hero's current
  // form (its default form the first time), from the form's stored copy when
  // it has one. False when the hero, its form, the engine object or the game
  // object is missing.
  bool ActivateHero(const std::string& name);
  // The current form stored, then the hero activated; false for a hero not
  // loaded or not enabled.
  bool SwitchHero(const std::string& name);
  // The shape-shifter's player becomes the form, keeping the fill of hit
  // points and mana and the number of health and mana bottles. Nothing
  // without a player or a shape-shifter, or for a form it lacks; a form that
  // cannot be made leaves the player in the form it had.
  void MorphPlayer(const std::string& form);
  // The current form is stored first.
  void SaveState(Section* section);
  // Saved heroes and forms not loaded are ignored; a saved game without
  // heroes changes nothing.
  void LoadState(Section* section);
  void Clear();

  const std::map<std::string, std::unique_ptr<HeroDesc>>& Heroes() const { return heroes_; }

  static constexpr const char* ShapeShifterName = "ShapeShifter";
  static constexpr const char* HealthBottleName = "HEALTH_BOTTLE";
  static constexpr const char* ManaBottleName = "MANA_BOTTLE";

 private:
  ItemManager& World() const;

  std::map<std::string, std::unique_ptr<HeroDesc>> heroes_;
  ItemManager* router_;  // null: the game's router
};
