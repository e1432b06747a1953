// The named statistics of a backend item.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "Stat.h"

namespace gb {

class StatItem {
 public:
  StatItem() = default;
  StatItem(const StatItem& other);
  StatItem& operator=(const StatItem&) = delete;
  virtual ~StatItem() = default;

  virtual void Load(Section* section);
  virtual void Save(Section* section);

  Stat* GetStat(const std::string& name) const;
  std::int32_t GetStatValue(const std::string& name) const;
  std::int32_t GetStatBase(const std::string& name) const;
  double GetStatPercent(const std::string& name) const;
  void ChangeStat(const std::string& name, std::int32_t delta);
  void RestoreStat(const std::string& name);

  // Entries may hold no stat; every operation skips them.
  std::map<std::string, std::unique_ptr<Stat>> Stats;
};

}  // namespace gb
