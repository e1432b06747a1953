// An item that carries amounts for named stats: a potion.
#pragma once

#include <map>
#include <string>

#include "BackendItem.h"

namespace gb {

class PowerUp : public BackendItem {
 public:
  PowerUp() : BackendItem(ItemClassPowerUp) {}
  PowerUp(const PowerUp& other);
  ~PowerUp() override = default;

  void Load(Section* section) override;
  void Save(Section* section) override;

  bool HasStat(const std::string& name) const { return PowerUpSec.count(name) != 0; }
  std::int32_t GetStatValue(const std::string& name) const;
  void Clear() { PowerUpSec.clear(); }

  std::map<std::string, std::int32_t> PowerUpSec;  // stat name -> amount restored
};

}  // namespace gb
