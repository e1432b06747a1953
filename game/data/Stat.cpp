/*
 * Applies changes to one statistic and stores it as a pair of integers. Change and SetValue both
 * finish through the virtual Clamp, so an override sets the limits for both, while Load writes the
 * fields directly.
 */
#include "Stat.h"

#include "Section.h"

namespace gb {

void Stat::Clamp() {
  // The upper bound goes first: with BaseValue -5, a CurValue of 3 becomes -5 and then 0.
  if (CurValue > BaseValue) CurValue = BaseValue;
  if (CurValue < 0) CurValue = 0;
}

std::int32_t Stat::Change(std::int32_t delta) {
  // Computed wide so that a large delta saturates instead of wrapping.
  const std::int64_t value = static_cast<std::int64_t>(CurValue) + delta;
  CurValue = value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : static_cast<std::int32_t>(value);
  Clamp();
  return CurValue;
}

void Stat::SetValue(std::int32_t value) {
  CurValue = value;
  Clamp();
}

void Stat::Load(Section* section) {
  if (!section) return;
  BaseValue = section->GetInt("BaseValue");
  CurValue = section->GetInt("CurValue");
}

void Stat::Save(Section* section) {
  if (!section) return;
  section->AddInt("BaseValue", BaseValue);
  section->AddInt("CurValue", CurValue);
}

}  // namespace gb
