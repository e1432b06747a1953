/*
 * Moves a creature's AI settings between memory and a Section, one key per field. Load and Save
 * must use the same key names and value types, or a saved setting would not come back.
 */
#include "AIData.h"

#include "Section.h"

namespace gb {

void AIData::Reset() {
  ViewRange = HearRange = AngleOfView = AnglePivot = AngleRange = AngleSpeed = TurnSpeed = 0.0;
  GuardianMode = GroupMode = false;
  Behaviour = 0;
}

// Clearing first means a null section leaves zeros and false, not the values of an earlier load.
void AIData::Load(Section* section) {
  Reset();
  if (!section) return;
  GroupMode = section->GetBool("GroupMode");
  GuardianMode = section->GetBool("GuardianMode");
  HearRange = section->GetDouble("HearRange");
  ViewRange = section->GetDouble("ViewRange");
  AngleOfView = section->GetDouble("AngleOfView");
  AnglePivot = section->GetDouble("AnglePivot");
  AngleRange = section->GetDouble("AngleRange");
  AngleSpeed = section->GetDouble("AngleSpeed");
  Behaviour = section->GetInt("Behaviour");
  TurnSpeed = section->GetDouble("TurnSpeed");
}

// Writes all ten fields, zeros included; a null section is ignored.
void AIData::Save(Section* section) {
  if (!section) return;
  section->AddBool("GroupMode", GroupMode);
  section->AddBool("GuardianMode", GuardianMode);
  section->AddDouble("HearRange", HearRange);
  section->AddDouble("ViewRange", ViewRange);
  section->AddDouble("AngleOfView", AngleOfView);
  section->AddDouble("AnglePivot", AnglePivot);
  section->AddDouble("AngleRange", AngleRange);
  section->AddDouble("AngleSpeed", AngleSpeed);
  section->AddInt("Behaviour", Behaviour);
  section->AddDouble("TurnSpeed", TurnSpeed);
}

}  // namespace gb
