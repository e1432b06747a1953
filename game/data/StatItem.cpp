/*
 * Owns stats by name and passes lookups, changes and storage on to them. Access by name goes
 * through GetStat, whose null result covers both an unknown name and an empty entry; reads then
 * give 0 and changes do nothing.
 */
#include "StatItem.h"

#include "Section.h"

namespace gb {

StatItem::StatItem(const StatItem& other) {
  for (const auto& [name, stat] : other.Stats)
    if (stat) Stats[name] = std::make_unique<Stat>(*stat);
}

Stat* StatItem::GetStat(const std::string& name) const {
  auto it = Stats.find(name);
  return it == Stats.end() ? nullptr : it->second.get();
}

std::int32_t StatItem::GetStatValue(const std::string& name) const {
  const Stat* stat = GetStat(name);
  return stat ? stat->CurValue : 0;
}

std::int32_t StatItem::GetStatBase(const std::string& name) const {
  const Stat* stat = GetStat(name);
  return stat ? stat->BaseValue : 0;
}

double StatItem::GetStatPercent(const std::string& name) const {
  const Stat* stat = GetStat(name);
  // A zero base would divide by zero. Otherwise CurValue 1 of BaseValue 3 gives 100 / 3, about
  // 33.33.
  if (!stat || stat->BaseValue == 0) return 0.0;
  // The product is taken in integers, as the values are whole numbers.
  const std::int64_t hundredfold = static_cast<std::int64_t>(stat->CurValue) * 100;
  return static_cast<double>(hundredfold) / stat->BaseValue;
}

void StatItem::ChangeStat(const std::string& name, std::int32_t delta) {
  if (Stat* stat = GetStat(name)) stat->Change(delta);
}

void StatItem::RestoreStat(const std::string& name) {
  // Written without Clamp, so a negative BaseValue is taken over as it is.
  if (Stat* stat = GetStat(name)) stat->CurValue = stat->BaseValue;
}

void StatItem::Load(Section* section) {
  // Pointers obtained from GetStat dangle from here on. A null section leaves the item without
  // stats.
  Stats.clear();
  if (!section) return;
  Section::KeyList names;
  section->GetKeyNamesOfType(names, Section::TypeSection);
  for (const std::string& name : names) {
    auto stat = std::make_unique<Stat>(name);
    stat->Load(section->GetSection(name));
    Stats[name] = std::move(stat);
  }
}

void StatItem::Save(Section* section) {
  if (!section) return;
  for (const auto& [name, stat] : Stats)
    if (stat) stat->Save(section->AddSection(name));
}

}  // namespace gb
