// The Meadow's navigation mesh (DemoContent.h): the creatures' ground, made
// here so that the demo data and the navigation mesh reader's fuzz seeds
// write the same mesh. Header-only, as NaviMeshWriter.h.
#pragma once

#include <cmath>

#include "DemoContent.h"
#include "NaviMeshWriter.h"

namespace demodata {

// The height of the Meadow's ground at (x, z), as the level's heightfield
// gives it at its samples.
inline float MeadowGroundHeight(float x, float z) {
  constexpr double kPi = 3.14159265358979323846;
  // The heightfield's pixel at (x, z) and its distance from the middle in
  // dip radii; the dip is the levelmake script's raised cosine, rounded to
  // whole grey steps.
  const double c = (kMeadowFieldSide - 1) / 2.0;
  const double r = std::hypot(x / kMeadowCell - c, z / kMeadowCell - c) / kMeadowDipRadius;
  int grey = kMeadowGround;
  if (r < 1) grey -= int(std::lround(kMeadowDip * 0.5 * (1 + std::cos(kPi * r))));
  return float(grey) * kMeadowHeightScale;
}

// Squares of kNaviStep over the level (two cells each) with their corners
// on the ground, none where a rock stands; linked.
inline NaviMeshDesc MeadowNaviMesh() {
  NaviMeshDesc mesh;
  const int squares = int(kMeadowSide / kNaviStep);
  for (int row = 0; row < squares; ++row)
    for (int col = 0; col < squares; ++col) {
      const float x0 = float(col) * kNaviStep, z0 = float(row) * kNaviStep, x1 = x0 + kNaviStep, z1 = z0 + kNaviStep;
      bool rock = false;
      for (const auto& r : kMeadowRocks) rock = rock || (r[0] >= x0 && r[0] < x1 && r[1] >= z0 && r[1] < z1);
      if (rock) continue;
      // Two cells, wound clockwise seen from above, as NaviMeshDesc::AddSquare.
      const NaviPoint a{x0, MeadowGroundHeight(x0, z0), z0}, b{x0, MeadowGroundHeight(x0, z1), z1},
          c{x1, MeadowGroundHeight(x1, z1), z1}, d{x1, MeadowGroundHeight(x1, z0), z0};
      mesh.Add(a, b, c);
      mesh.Add(a, c, d);
    }
  mesh.Link();
  return mesh;
}

}  // namespace demodata
