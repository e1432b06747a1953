/*
 * Fills the object pattern library through a callback given to WritePatternLibrary, whose result
 * is returned unchanged. The callback first adds a bare pattern for each thing, then one for each
 * hot area, extended with a trigger that turns a player-in-range message into the area's own
 * message to the "MANAGER" group.
 */
#include "DemoObjects.h"

#include "DemoContent.h"
#include "DemoItems.h"

namespace demodata {

namespace {

constexpr int kPlayerInRange = 2;  // the message the router posts near the player

}  // namespace

bool WriteObjectPatterns(const std::filesystem::path& folder) {
  return WritePatternLibrary(folder, kObjectPatternFile, [](Section& list) {
    for (const char* name : kThings) ItemPattern(list, name, kClassAddon);
    for (const DemoHotArea& area : kHotAreas) {
      // The returned section is kept because the trigger is nested inside it; the plain things
      // above need nothing more.
      Section* s = ItemPattern(list, area.name, kClassHotArea, area.range);
      // One trigger: armed and fired by the first "Player in range" (code 2),
      // then gone.
      Section* trigger = s->AddSection("TriggerItem")->AddSection("Enter");
      trigger->AddBool("Ordered", false);
      trigger->AddBool("Repeating", false);
      trigger->AddInt("RepeatingTime", 0);
      trigger->AddBool("Activated", false);
      trigger->AddInt("ElapsingTime", 0);
      // The condition names the message code and leaves the sender's name empty.
      Section* arm = trigger->AddSection("ActivationCondition");
      arm->AddInt("MessageCode", kPlayerInRange);
      arm->AddString("SenderName", "");
      Section* reset = trigger->AddSection("ResetCondition");
      reset->AddInt("MessageCode", 0);
      reset->AddString("SenderName", "");
      trigger->AddSection("Inputs");
      trigger->AddSection("Done");
      Section* out = trigger->AddSection("Outputs")->AddSection("0");
      // The code comes from the area's table entry, so areas differ in what they send while
      // sharing the same trigger layout.
      out->AddInt("MessageCode", area.code);
      out->AddString("GroupName", "MANAGER");
      out->AddInt("Delayed", 0);
      out->AddBool("SelfClean", true);
      // An area with an empty key gets no MessageData section at all, rather than an empty one.
      if (*area.key) out->AddSection("MessageData")->AddString(area.key, area.value);
    }
  });
}

}  // namespace demodata
