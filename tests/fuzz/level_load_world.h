// Shared by the whole-level-load target and its seed maker: the packages a
// level's instances and vegetation stand on, and two levels over them (an
// outdoor one with every environment piece, vegetation and shadow casters,
// and an indoor one), all as level-writer scripts.
#pragma once

namespace levelload {

// Written once into the package folder of the target; a seed level names
// them by file name.
inline constexpr const char* kPackages = R"(
package crates.lib
  description crate.tw
    NAME: Crate
    LODMESH1: crate.kxo
    FLAGS: HARDWARETNL SHADOW_DYNAMIC
    INTEGER: Count
    COLLISION: crate.oct
  enddescription
  description lamp.tw
    NAME: Lamp
    ICON: lamp.tga
  enddescription
  box crate.kxo 50 C09030
  octree crate.oct 50
  icon lamp.tga 8 8 FFFFF0C0
end
package plants.lib
  description grass.tw
    NAME: Grass
    LODMESH1: grass.kxo
  enddescription
  description flower.tw
    NAME: Flower
    LODMESH1: flower.kxo
  enddescription
  square grass.kxo 10 40A030
  square flower.kxo 8 E0C040
end
)";

// The seeds: a small outdoor level (a 32-cell heightfield with a dip under
// water, a window of 8 cells, four tiles of colour, water, sky, wash, a
// flare, two vegetation layers, crates casting static and dynamic terrain
// shadows) and an indoor level of the same packages.
inline constexpr const char* kLevels = R"(
level meadow.twl
  indoor 0
  cell 64
  heightscale 2
  viewrange 8
  fog 1 500 3000 150 180 210
  packages crates.lib plants.lib
  shadows 0 0
  heightfield 32 32 100 60 8
  tilemap 32 32 1 16
  shade 32 32 255
  colour 256 128 60A040 70B050 508C38 6A9A48
  picture water.pcx 8 8 3060C0
  ripple bump.pcx 16
  picture wash.pcx 8 8 FFFFFF
  watermodel bumpwater.kxo 50 0 water 106 3060C0 water.pcx
  watermodel plainwater.kxo 50 0 plainwater 254 3060C0 water.pcx
  water 1 120 40 0 0 0.02 160 bumpwater.kxo plainwater.kxo
  reflectivewater 1 bumpwater.kxo
  wash 40 90 140
  clouds clouds.pcx 16 16 6080C0
  skydome dome.kxo 100 dome 2 FFFFFF
  skyplane skyplane.kxo 100 0 skyplane 150 FFFFFF clouds.pcx
  sky 1500 20 40 0 0 0.001 0.0005 200 dome.kxo skyplane.kxo
  skycolours 150 180 210 255 255 255 1
  skyrepeat 4
  glow flare0.pcx 16 16 FFF0C0
  flares 0 4000 10000 1 flare0.pcx 1 1
  layer FF30A030 1 0 Grass Flower
  layer FF3050A0 0 1 Grass
  vegetation 40 600 400
  instance Crate 1 600 200 600
  flags 66
  integer Count 7
  instance Crate 2 1000 200 700 0 30 0
  flags 128
  instance Lamp 1 800 200 800
end
level hall.twl
  indoor 1 Hall
  fog 0 1000 2000 40 30 20
  packages crates.lib
  instance Crate 1 0 0 0
  integer Count 2
  instance Lamp 1 100 0 0
end
)";

}  // namespace levelload
