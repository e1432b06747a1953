#include "DemoForms.h"

#include "DemoContent.h"
#include "DemoItems.h"

namespace demodata {

bool WriteShifterPatterns(const std::filesystem::path& folder) {
  return WritePatternLibrary(folder, kShifterPatternFile, [](Section& list) {
    for (const DemoForm& f : kShifterForms) HeroForm(list, f);
  });
}

bool WriteBottlePatterns(const std::filesystem::path& folder) {
  return WritePatternLibrary(folder, kBottlePatternFile, [](Section& list) {
    for (const DemoBottle& b : kBottles) {
      Section* s = ItemPattern(list, b.name, kClassPowerUp);
      InventoryPlace(*s, 0);
      s->AddSection("PowerUpSec")->AddInt(b.stat, b.amount);
    }
  });
}

}  // namespace demodata
