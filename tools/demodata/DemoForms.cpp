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
      Section* s = ItemPattern(list, b.name, kClassPowerUp, kBottleReach);
      InventoryPlace(*s, 0);
      s->AddSection("PowerUpSec")->AddInt(b.stat, b.amount);
      // The player that comes near hears it and takes it; the taking hides
      // the bottle, which then hears nothing more, so the sound goes first.
      AddTrigger(*s, "PickUp", kMsgPlayerInRange, false, 0,
                 {{kMsgStartSound, "SELF", {{"SoundName", kBottleSound}}, {}}, {kMsgAddToInventory, "CURRENT PLAYER", {}, {}}});
    }
  });
}

}  // namespace demodata
