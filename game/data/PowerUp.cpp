/*
 * Copies, loads and saves an item's named stat amounts on top of what BackendItem handles for
 * itself.
 */
#include "PowerUp.h"

#include "Section.h"

namespace gb {

PowerUp::PowerUp(const PowerUp& other) : BackendItem(other) {
  for (const auto& [name, amount] : other.PowerUpSec) PowerUpSec[name] = other.GetStatValue(name);
}

std::int32_t PowerUp::GetStatValue(const std::string& name) const {
  auto it = PowerUpSec.find(name);
  return it == PowerUpSec.end() ? 0 : it->second;
}

// Stats is emptied before the base load, even for a null section. Loaded amounts overwrite those
// of the same name.
void PowerUp::Load(Section* section) {
  Stats.clear();
  BackendItem::Load(section);
  if (!section) return;
  // Entries under names the section does not hold stay.
  if (Section* amounts = section->GetSection("PowerUpSec")) {
    Section::KeyList names;
    amounts->GetKeyNames(names);
    for (const std::string& name : names) PowerUpSec[name] = amounts->GetInt(name);
  }
}

void PowerUp::Save(Section* section) {
  if (!section) return;
  BackendItem::Save(section);
  // Throws if the section already holds this key, so save into a fresh one.
  Section* amounts = section->AddSection("PowerUpSec");
  for (const auto& [name, amount] : PowerUpSec) amounts->AddInt(name, amount);
}

}  // namespace gb
