/*
 * Keeps a table of heroes and their forms, and makes the level's player from one of them. Load
 * fills the table from an archive; it must come before LoadState, which adds state only to heroes
 * and forms already there. A form can hold its own copy of the player's backend item.
 * StoreCurrentForm makes that copy from the live player, and ActivateHero creates a body and gives
 * it a clone of the copy. Switching, morphing and saving all store the current form first, so that
 * its stats and inventory are not lost.
 */
#include "HeroesManager.h"

#include <cmath>
#include <memory>

#include "BridgeItem.h"
#include "CCharacter.h"
#include "ControlMgr.h"
#include "Exception.h"
#include "Hero.h"
#include "IOArchive.h"
#include "Inventory.h"
#include "ItemManager.h"
#include "KX_Globals.h"
#include "KX_Log.h"
#include "OM_ObjectManager.h"
#include "OM_Types.h"
#include "Patterns.h"
#include "Section.h"
#include "Stat.h"
#include "TW_GameFunctions.h"

namespace {

void Log(const std::string& text) {
  // The text goes through "%s" so that a percent sign in a name is not read as a format.
  if (KX_Settings.LogEnabled) KX_LogMessage("%s", text.c_str());
}

// The player's body casts a shadow of its own every frame and is drawn.
void MakePlayerFlags(OM_Entity* entity) {
  // The other shadow flags are cleared before the dynamic one is set, so that one shadow mode
  // remains; unrelated flags stay as they were.
  entity->Flags = static_cast<std::uint16_t>((entity->Flags & ~(OM_HIDDEN | OM_SHADOW_NONE | OM_SHADOW_STATIC)) |
                                             OM_SHADOW_DYNAMIC);
}

// The stat's current value as the fraction of its base; nothing without it.
void SetStatFraction(gb::BackendItem* item, const char* name, double fraction) {
  gb::Stat* stat = item->GetStat(name);
  if (!stat) return;
  // The fraction is cut down to a whole number: half of a base of 75 is 37.
  const double value = std::trunc(stat->BaseValue * fraction);
  stat->SetValue(static_cast<std::int32_t>(value));
}

}  // namespace

// --- HeroForm ---

HeroForm::HeroForm(const std::string& name) : Name(name) {}
HeroForm::~HeroForm() = default;

// The form itself stays in its hero's table. Without a copy, the next activation keeps the item
// the new object was created with.
void HeroForm::Reset() {
  ItemID = 0;
  BackendItemCopy.reset();
}

void HeroForm::SaveState(Section* section) const {
  section->AddInt("ItemID", static_cast<std::int32_t>(ItemID));
  // Written only when there is a copy; LoadState takes a missing section to mean none.
  if (BackendItemCopy) BackendItemCopy->Save(section->AddSection("BackendItemCopy"));
}

void HeroForm::LoadState(Section* section) {
  // Everything is read into locals first, so if reading throws, the form keeps its old ID and
  // copy.
  std::unique_ptr<gb::BackendItem> copy;
  if (Section* stored = section->GetSection("BackendItemCopy")) {
    copy = std::make_unique<gb::Hero>();
    copy->Load(stored);
  }
  ItemID = static_cast<std::uint32_t>(section->GetInt("ItemID"));
  BackendItemCopy = std::move(copy);
}

// --- HeroDesc ---

HeroDesc::HeroDesc(const std::string& name) : HeroName(name) {}
HeroDesc::~HeroDesc() = default;

// The form still belongs to Forms; the pointer is good until Load clears that map.
HeroForm* HeroDesc::FindForm(const std::string& name) const {
  const auto it = Forms.find(name);
  return it == Forms.end() ? nullptr : it->second.get();
}

void HeroDesc::Reset() {
  Enabled = false;
  for (auto& [name, form] : Forms) form->Reset();
}

void HeroDesc::Load(const Section* section) {
  Forms.clear();
  HeroName = section->GetString("HeroName");
  DefForm = section->GetString("DefForm");
  const Section* forms = section->GetSection("Forms");
  if (!forms) return;
  Section::KeyList keys;
  forms->GetKeyNames(keys);
  for (const std::string& key : keys) {
    const Section::SectionValue* value = forms->FindValue(key);
    const std::string* name = value ? value->AsString() : nullptr;
    // The form's name is the string value, not the key it is stored under. Entries that are not
    // strings are skipped, and a repeated name replaces the earlier form.
    if (name) Forms[*name] = std::make_unique<HeroForm>(*name);
  }
}

void HeroDesc::SaveState(Section* section) const {
  section->AddBool("Enabled", Enabled);
  section->AddString("CurForm", CurForm);
  Section* forms = section->AddSection("Forms");
  for (const auto& [name, form] : Forms) form->SaveState(forms->AddSection(name));
}

void HeroDesc::LoadState(Section* section) {
  Enabled = section->GetBool("Enabled");
  CurForm = section->GetString("CurForm");
  const Section* forms = section->GetSection("Forms");
  if (!forms) return;
  Section::KeyList keys;
  forms->GetKeyNames(keys);
  for (const std::string& key : keys) {
    HeroForm* form = FindForm(key);
    Section* saved = forms->GetSection(key);
    // Saved forms the hero does not have are ignored, and forms without a saved section keep their
    // present state.
    if (form && saved) form->LoadState(saved);
  }
}

// --- HeroesManager ---

HeroesManager::HeroesManager(ItemManager* router) : router_(router) {}
HeroesManager::~HeroesManager() = default;

// Without a router of its own the manager uses the global one, looked up at each call and not
// fixed at construction.
ItemManager& HeroesManager::World() const { return router_ ? *router_ : ::Router; }

void HeroesManager::Load(const std::string& path, bool packed) {
  std::unique_ptr<FileIOArchive> archive(packed ? CreateFileIOArchive(path) : CreateTextFileIOArchive(path));
  if (!archive) throw EInvalidFileRead(FillMessage("%s doesn't exist!", path));
  archive->Read();
  if (!archive->root) throw EInvalidFileRead("Main archive section pointer is NULL!");
  // Cleared only after the archive has been read, so a missing or unreadable file throws and
  // leaves the old heroes in place. From here on, earlier HeroDesc and HeroForm pointers are
  // invalid.
  heroes_.clear();
  const Section* list = archive->root->GetSection("HeroesList");
  if (!list) return;
  Section::KeyList keys;
  list->GetKeyNames(keys);
  for (const std::string& key : keys) {
    const Section* section = list->GetSection(key);
    if (!section) continue;
    auto hero = std::make_unique<HeroDesc>("");
    hero->Load(section);
    // The table is keyed by the HeroName that was read, not by the section's key; with two equal
    // names the later hero stays.
    const std::string name = hero->HeroName;
    heroes_[name] = std::move(hero);
  }
}

HeroDesc* HeroesManager::FindHero(const std::string& name) const {
  const auto it = heroes_.find(name);
  return it == heroes_.end() ? nullptr : it->second.get();
}

bool HeroesManager::IsHeroEnabled(const std::string& name) const {
  const HeroDesc* hero = FindHero(name);
  return hero && hero->Enabled;
}

void HeroesManager::EnableHero(const std::string& name, bool enabled) {
  if (HeroDesc* hero = FindHero(name)) hero->Enabled = enabled;
}

void HeroesManager::DisableAllHeroes() {
  for (auto& [name, hero] : heroes_) hero->Enabled = false;
}

void HeroesManager::ResetHeroes() {
  for (auto& [name, hero] : heroes_) hero->Reset();
}

// Names are appended; what the list already holds is kept.
void HeroesManager::GetEnabledHeroes(std::list<std::string>& names) const {
  for (const auto& [name, hero] : heroes_)
    if (hero->Enabled) names.push_back(hero->HeroName);
}

// Searches all heroes, enabled or not. If two heroes share a form name, the first one found wins.
HeroForm* HeroesManager::FindForm(const std::string& name) const {
  for (const auto& [heroName, hero] : heroes_)
    if (HeroForm* form = hero->FindForm(name)) return form;
  return nullptr;
}

HeroDesc* HeroesManager::FindHeroByForm(const std::string& name) const {
  for (const auto& [heroName, hero] : heroes_)
    if (hero->FindForm(name)) return hero.get();
  return nullptr;
}

bool HeroesManager::StoreCurrentForm() {
  const BridgeItem* player = World().GetPlayer();
  const OM_Entity* node = player ? player->GetFirstNode() : nullptr;
  if (!node || !player->Item) return false;
  // The object name of the player's first node serves as the form name. A player whose body is no
  // known form is not stored.
  HeroForm* form = FindForm(node->ObjectName);
  if (!form) return false;
  // A clone, so the form's copy lives on independently of the player's item. The previous copy is
  // freed.
  form->BackendItemCopy.reset(gb::CloneBackendItem(player->Item));
  return true;
}

// Does not look at Enabled; SwitchHero does that. MorphPlayer can therefore use the shape-shifter
// while it is disabled.
bool HeroesManager::ActivateHero(const std::string& name) {
  HeroDesc* hero = FindHero(name);
  if (!hero) return false;
  // A hero without a current form starts in its default one, which is then remembered.
  if (hero->CurForm.empty()) hero->CurForm = hero->DefForm;
  HeroForm* form = hero->FindForm(hero->CurForm);
  if (!form) return false;
  const float origin[3] = {0, 0, 0};
  OM_Entity* entity = TW_CreateGamePlayer(form->Name.c_str(), origin);
  if (!entity) return false;
  MakePlayerFlags(entity);
  ItemManager& world = World();
  BridgeItem* object = world.CreateItemForObject(entity);
  if (!object) {
    // A body without a game object would stand in the level for good.
    OM_DestroyEntity(entity);
    return false;
  }
  form->ItemID = object->GetId();
  world.SetPlayerByObject(entity);
  // The object gets a clone of its own, so the form's copy can be used again for a later
  // activation.
  if (form->BackendItemCopy) object->SetBackendItem(gb::CloneBackendItem(form->BackendItemCopy.get()));
  CCharacter* control = object->Control ? object->Control->GetPlayerController() : nullptr;
  // Read after SetBackendItem, so that the rotation comes from the restored item.
  if (control && object->Item) control->StartSpinRotY = static_cast<float>(object->Item->StartSpinRot);
  return true;
}

bool HeroesManager::SwitchHero(const std::string& name) {
  const HeroDesc* hero = FindHero(name);
  if (!hero || !hero->Enabled) return false;
  // Has to happen before ActivateHero makes another object the player. The result is ignored, so a
  // switch also works when there is no player to store.
  StoreCurrentForm();
  return ActivateHero(name);
}

// Replaces the player by a form of the shape-shifter, carrying over the fractions of health and
// mana and the number of bottles. All of these are read before the old player is removed.
void HeroesManager::MorphPlayer(const std::string& formName) {
  ItemManager& world = World();
  BridgeItem* player = world.GetPlayer();
  const OM_Entity* node = player ? player->GetFirstNode() : nullptr;
  if (!node) return;
  double health = 0.0, mana = 0.0;
  int healthBottles = 0, manaBottles = 0;
  if (const gb::BackendItem* item = player->Item) {
    // Percent to fraction: 25 becomes 0.25.
    health = item->GetStatPercent("HITPOINTS") * 0.01;
    mana = item->GetStatPercent("MANA") * 0.01;
    if (item->Inventory) {
      healthBottles = item->Inventory->CountItems(HealthBottleName);
      manaBottles = item->Inventory->CountItems(ManaBottleName);
    }
  }
  HeroDesc* shifter = FindHero(ShapeShifterName);
  if (!shifter) return;
  // Removing the player for a form that cannot be made would leave none.
  if (!shifter->FindForm(formName)) {
    Log(FillMessage("The shape-shifter has no form %s: no morph", formName));
    return;
  }
  // Copied as a string, because the node belongs to the player that is about to be removed.
  const std::string oldForm = node->ObjectName;
  const std::string shifterForm = shifter->CurForm;
  const bool stored = StoreCurrentForm();
  // ActivateHero takes the form from CurForm, so it must be set first; the old value was kept
  // above for a failure.
  shifter->CurForm = formName;
  // From here on player, node and the item read above must not be used.
  world.RemoveItem(player->GetId(), true);
  if (!ActivateHero(ShapeShifterName)) {
    Log(FillMessage("The form %s could not be made: the player keeps its form", formName));
    shifter->CurForm = shifterForm;
    // The way back makes the old player anew from the copy stored above. The shape-shifter's form
    // is restored first, so that oldForm has the last word if the old hero is the shape-shifter
    // itself.
    HeroDesc* old = stored ? FindHeroByForm(oldForm) : nullptr;
    if (old) {
      old->CurForm = oldForm;
      ActivateHero(old->HeroName);
    }
    return;
  }
  BridgeItem* morphed = world.GetPlayer();
  gb::BackendItem* item = morphed ? morphed->Item : nullptr;
  if (!item) return;
  if (item->Inventory) {
    std::list<gb::BackendItem*> powerUps;
    // The power-ups are gathered in a list first, so the inventory is not changed while it is
    // being searched.
    item->Inventory->GetItemsOfClass(powerUps, gb::ItemClassPowerUp);
    for (gb::BackendItem* powerUp : powerUps) {
      item->RemoveFromInventory(powerUp);
      // Once out of the inventory the item has no other owner here, so it is deleted.
      delete powerUp;
    }
    const gb::Patterns* patterns = world.GetItemPatterns();
    const auto add = [&](const char* name, int count) {
      for (int i = 0; i < count && patterns; ++i) {
        gb::BackendItem* bottle = patterns->CreateItem(name);
        // A bottle the inventory does not accept still belongs to this function and would leak.
        // Without patterns the loop adds nothing.
        if (bottle && !item->AddToInventory(bottle)) delete bottle;
      }
    };
    add(HealthBottleName, healthBottles);
    add(ManaBottleName, manaBottles);
  }
  // The fraction is applied to the new form's own base: a player at 25 percent whose new base is
  // 200 gets 50 hit points.
  SetStatFraction(item, "HITPOINTS", health);
  SetStatFraction(item, "MANA", mana);
}

void HeroesManager::SaveState(Section* section) {
  // Brings the form's copy up to date, so that the save holds the player's present item and not
  // the one from the last switch.
  StoreCurrentForm();
  Section* heroes = section->AddSection("HeroesDesc");
  for (const auto& [name, hero] : heroes_) hero->SaveState(heroes->AddSection(hero->HeroName));
}

void HeroesManager::LoadState(Section* section) {
  const Section* heroes = section->GetSection("HeroesDesc");
  if (!heroes) return;
  for (auto& [name, hero] : heroes_)
    if (Section* saved = heroes->GetSection(hero->HeroName)) hero->LoadState(saved);
}

// Frees the heroes with their forms and copies, so pointers from FindHero or FindForm must not be
// kept beyond this call.
void HeroesManager::Clear() { heroes_.clear(); }
