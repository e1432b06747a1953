// The sweep of one vertical cylinder against another.
#include <algorithm>
#include <cmath>

#include "KXCL.h"
#include "KX_Math.h"

namespace {

// The moving cylinder is reduced to a point travelling from start to end, and the fixed one is
// widened by its sizes. The fractions of the move at which the two overlap form an interval from
// entry to exit, narrowed first by height and then by the circle of the summed radii. An empty
// interval is a miss. The normal belongs to whichever limit raised entry last, so it may have been
// written even when the result is 0.
constexpr float kTouching = 1.0f;         // c below this: already within touching distance
constexpr float kMovingApart = -0.1f;     // m . d at or above this moves apart or along
constexpr float kNoHorizontalMove = 1e-8f;
constexpr float kBackOff = 0.001f;        // the contact is reported a little before the touch

void SetNormal(float* normal, float x, float y, float z) {
  normal[0] = x;
  normal[1] = y;
  normal[2] = z;
}

}  // namespace

int32_t KXCL_RayCheckCylinder(const float* start, float* end, const KXCL_Cylinder* fixed,
                              const KXCL_Cylinder* moving, float* normal, float* t) {
  *t = 1;
  float entry = 0, exit = 1;
  const float top = fixed->Position[1] + fixed->Top;
  const float bottom = fixed->Position[1] + fixed->Bottom;
  const float lowStart = start[1] + moving->Bottom, lowEnd = end[1] + moving->Bottom;
  const float highStart = start[1] + moving->Top, highEnd = end[1] + moving->Top;
  if ((lowStart > top && lowEnd > top) || (highStart < bottom && highEnd < bottom)) return 0;

  const float dy = end[1] - start[1];
  if (lowStart > top && lowEnd < top) {  // entering from above
    // With top 10 and the underside going from 14 to 6, this is -4 / -8 = 0.5.
    const float c = (top - lowStart) / dy;
    if (c > 0) {
      entry = c;
      SetNormal(normal, 0, 1, 0);
    }
  }
  if (lowStart < top && lowEnd > top) {  // leaving upwards
    const float c = (top - lowStart) / dy;
    if (c < 1) exit = c;
  }
  if (highStart < bottom && highEnd >= bottom) {  // entering from below
    const float c = (bottom - highStart) / dy;
    if (c > entry) {
      entry = c;
      SetNormal(normal, 0, -1, 0);
    }
  }
  if (highStart > bottom && highEnd < bottom) {  // leaving downwards
    const float c = (bottom - highStart) / dy;
    if (c < exit) exit = c;
  }
  if (exit <= entry) return 0;

  const float dx = start[0] - fixed->Position[0], dz = start[2] - fixed->Position[2];
  const float mx = end[0] - start[0], mz = end[2] - start[2];
  const float r = fixed->Radius + moving->Radius;
  // Coefficients of a s^2 + b s + c = 0, whose roots are the fractions where the horizontal
  // distance between the axes equals r; c is negative when the circles overlap at the start.
  const float a = mx * mx + mz * mz;
  const float b = 2 * (mx * dx + mz * dz);
  const float c = dx * dx + dz * dz - r * r;
  const float disc = b * b - 4 * a * c;

  // c is a difference of squares, so with r = 4 this takes in distances up to about 4.12. The
  // heights must overlap at the start as well.
  if (c < kTouching && start[1] > bottom - moving->Top && start[1] < top - moving->Bottom) {
    // Letting such moves pass allows a touching cylinder to slide along or leave.
    if (mx * dx + mz * dz >= kMovingApart) return 0;
    SetNormal(normal, dx, 0, dz);
    KXVIRT_Normalize(normal);
    *t = 0;
    return 1;
  }
  if (disc < 0) return 0;
  // A nearly vertical move would divide by almost zero; it can only hit when the circles already
  // overlap.
  if (a >= kNoHorizontalMove) {
    const float s = std::sqrt(disc);
    exit = std::min(exit, (s - b) / (2 * a));
    const float t0 = -(s + b) / (2 * a);
    // The side is reached after the height range, so its normal replaces the vertical one.
    if (t0 > entry) {
      entry = t0;
      SetNormal(normal, start[0] + mx * t0 - fixed->Position[0], 0,
                start[2] + mz * t0 - fixed->Position[2]);
      KXVIRT_Normalize(normal);
    }
    if (exit <= entry) return 0;
  } else if (c > 0) {
    return 0;
  }

  // The back-off is a fraction of the move, not a distance: entry 0.5 stops at 0.499.
  const float reached = std::clamp(entry - kBackOff, 0.0f, 1.0f);
  for (int i = 0; i < 3; ++i) end[i] = start[i] + (end[i] - start[i]) * reached;
  *t = reached;
  return 1;
}
