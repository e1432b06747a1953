// Seeds for the object description target, written by the level writer: a
// description with every keyword, the converter's framing, and two types in
// one member.
#include "fuzz_input.h"
#include "levelmake/Package.h"

using levelmake::DescriptionBytes;

// Passes lists of description lines to DescriptionBytes and saves each result as a bare member,
// without a library around it, because the fuzz target does that wrapping itself. The three seeds
// vary the keywords, the framing and the number of types, giving mutations different starting
// points.
void KxFuzzMakeSeeds() {
  kxfuzz::SaveSeed("every_keyword.tw",
                   DescriptionBytes({"NAME: Crate", "LODMESH1: crate.kxo", "LODMESH2: crate2.kxo", "ICON: crate.tga",
                                     "SHADOW: crate.pcx", "COLLISION: crate.oct", "COLLISION_RADIUS: 40",
                                     "COLLISION_TOPHEIGHT: 80", "COLLISION_BOTTOMHEIGHT: 0",
                                     "FLAGS: HARDWARETNL SHADOW_DYNAMIC VISIBLE_OUTDOORS STENCIL_SHADOW",
                                     "ANIMATESPEED: 0.5", "ROTATION: 0 90 0", "SCALE: 1 2 1", "DELTAROTATION: 0 1 0",
                                     "LODMODE: LOD_DYNAMIC", "LODBIAS: 100", "PHYSICS: PHYSICS_GROUND",
                                     "HOVERHEIGHT: 5", "SOUND: crate.wav", "INTEGER: Count", "FLOAT: Speed",
                                     "STRING: Label", "NODE: Next"}));
  // The bracketed header comes before any NAME line, and the flag, LOD and physics values differ
  // from those in the first seed.
  kxfuzz::SaveSeed("converted.tw", DescriptionBytes({"[DESCRIPTION]", "NAME: Hall", "LODMESH1: hall.pbs",
                                                     "FLAGS: HARDWARETNL SHADOW_STATIC", "LODMODE: LOD_NONE",
                                                     "PHYSICS: PHYSICS_NONE"}));
  // A second NAME line starts the second type. Its flags line is in lower case with a comma
  // between values, where the other seeds use capitals and spaces.
  kxfuzz::SaveSeed("two_types.tw", DescriptionBytes({"NAME: Hero", "LODMESH1: hero.chr", "NAME: Rock",
                                                     "COLLISION: Hall", "flags: no_collision,hidden"}));
}
