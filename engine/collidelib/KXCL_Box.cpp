// Centre boxes: overlap, merging, a cylinder's box and the box a moving
// cylinder sweeps.
#include <algorithm>
#include <cmath>

#include "KXCL.h"

// Works axis by axis on boxes held as a centre and half sizes, keeping no state. The movement box
// is built from the others: the cylinder's box at each end of the move, then the merge of both.
int32_t KXCL_BoxesOverlap(const KXCL_CentreBox* a, const KXCL_CentreBox* b) {
  // One separated axis is enough: centres 0 and 3 with halves 1 and 2 give 3 < 3, so touching
  // fails.
  for (int i = 0; i < 3; ++i)
    if (!(std::fabs(a->Centre[i] - b->Centre[i]) < a->Half[i] + b->Half[i])) return 0;
  return 1;
}

void KXCL_MergeBoxes(const KXCL_CentreBox* a, const KXCL_CentreBox* b, KXCL_CentreBox* out) {
  // Both inputs are read for an axis before it is written, so out may be a or b.
  for (int i = 0; i < 3; ++i) {
    const float lo = std::min(a->Centre[i] - a->Half[i], b->Centre[i] - b->Half[i]);
    const float hi = std::max(a->Centre[i] + a->Half[i], b->Centre[i] + b->Half[i]);
    out->Half[i] = (hi - lo) / 2;
    out->Centre[i] = lo + out->Half[i];
  }
}

void KXCL_BoxFromCylinder(const KXCL_Cylinder* cylinder, KXCL_CentreBox* out) {
  out->Centre[0] = cylinder->Position[0];
  // Position y 10, Bottom -2 and Top 4 give centre 11 and half 3.
  out->Centre[1] = cylinder->Position[1] + (cylinder->Bottom + cylinder->Top) / 2;
  out->Centre[2] = cylinder->Position[2];
  out->Half[0] = cylinder->Radius;
  out->Half[1] = (cylinder->Top - cylinder->Bottom) / 2;
  out->Half[2] = cylinder->Radius;
}

void KXCL_CreateMovementBox(const float* start, const float* end, const KXCL_Cylinder* cylinder,
                            KXCL_CentreBox* out) {
  KXCL_Cylinder at = *cylinder;
  KXCL_CentreBox from, to;
  std::copy(start, start + 3, at.Position);
  KXCL_BoxFromCylinder(&at, &from);
  std::copy(end, end + 3, at.Position);
  KXCL_BoxFromCylinder(&at, &to);
  KXCL_MergeBoxes(&from, &to, out);
}
