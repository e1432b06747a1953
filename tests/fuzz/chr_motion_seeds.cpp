// Seeds for the motion-data target: the fixture characters' own files
// (ANM, ANB, MRP, weights) and the blob's key shapes as a two-track MR2.
#include "chrdata/ChrFixtures.h"
#include "chrdata/ChrMotionFiles.h"
#include "fuzz_input.h"

void KxFuzzMakeSeeds() {
  kxfuzz::StartEngineOnce();
  for (const kxchr::Archive& archive : {kxchr::RigidFigure(), kxchr::MorphBlob(), kxchr::SkinnedFigure()})
    for (const kxchr::Member& m : archive)
      if (m.name.ends_with(".anm") || m.name.ends_with(".anb") || m.name.ends_with(".mrp") ||
          m.name.ends_with(".wgt"))
        kxfuzz::SaveSeed(m.name, m.bytes);
  kxchr::MorphTrack track;
  for (int k = 0; k < 2; ++k) {
    kxchr::MorphKey key{uint32_t(10 * k), {}};
    for (int v = 0; v < 4; ++v) key.vertices.push_back({{int16_t(v), int16_t(k), 0}, {0, 0, -127}});
    track.keys.push_back(key);
  }
  kxfuzz::SaveSeed("two.mr2", kxchr::Mr2File({track, track}));
}
