/*
 * Copies the five fields of a motion to and from a section under the same key in both directions,
 * so a key renamed in one method must be renamed in the other.
 */
#include "CharMotion.h"

#include "Section.h"

void CharMotion::Load(Section* section) {
  if (!section) return;
  MotionType = section->GetInt("MotionType");
  MotionName = section->GetString("MotionName");
  MotionNum = section->GetInt("MotionNum");
  IsLooped = section->GetBool("IsLooped");
  Overridable = section->GetBool("Overridable");
}

void CharMotion::Save(Section* section) const {
  if (!section) return;
  section->AddInt("MotionType", MotionType);
  section->AddString("MotionName", MotionName);
  section->AddInt("MotionNum", MotionNum);
  section->AddBool("IsLooped", IsLooped);
  section->AddBool("Overridable", Overridable);
}
