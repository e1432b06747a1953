// Seeds for the morph device target: the morph creature's own data file
// (MRP), the same keys as a one-track MR2 file, and both again followed by
// the creature's model in the input's split form.
#include <cstring>

#include "KX_Material.h"
#include "chrdata/ChrFixtures.h"
#include "chrdata/ChrMotionFiles.h"
#include "fuzz_input.h"

namespace {

kxfuzz::Bytes Member(const kxchr::Archive& archive, const char* name) {
  for (const kxchr::Member& m : archive)
    if (m.name == name) return m.bytes;
  return {};
}

// The blob's square at each key's size, as its fixture has it.
kxchr::MorphTrack Square() {
  kxchr::MorphTrack track;
  for (int k = 0; k < kxchr::blob::kKeys; ++k) {
    const auto s = int16_t(kxchr::blob::kSizes[k]);
    kxchr::MorphKey key{uint32_t(kxchr::blob::kFrames[k]), {}};
    const int16_t corners[4][2] = {{int16_t(-s), int16_t(-s)}, {s, int16_t(-s)}, {s, s}, {int16_t(-s), s}};
    for (const auto& c : corners) key.vertices.push_back({{c[0], c[1], 0}, {0, 0, -127}});
    track.keys.push_back(key);
  }
  return track;
}

kxfuzz::Bytes SplitForm(const kxfuzz::Bytes& morph, const kxfuzz::Bytes& model) {
  const uint32_t n = uint32_t(morph.size());
  kxfuzz::Bytes out = {uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)};
  out.insert(out.end(), morph.begin(), morph.end());
  out.insert(out.end(), model.begin(), model.end());
  return out;
}

}  // namespace

void KxFuzzMakeSeeds() {
  KX_AllocMaterials(8);
  const kxchr::Archive blob = kxchr::MorphBlob();
  KX_DeleteAllMaterials();
  const kxfuzz::Bytes mrp = Member(blob, "blob.mrp"), mr2 = kxchr::Mr2File({Square()});
  const kxfuzz::Bytes model = Member(blob, "blob.kxo");
  kxfuzz::SaveSeed("blob.mrp", mrp);
  kxfuzz::SaveSeed("blob.mr2", mr2);
  kxfuzz::SaveSeed("blob-and-model.mrp", SplitForm(mrp, model));
  kxfuzz::SaveSeed("blob-and-model.mr2", SplitForm(mr2, model));
}
