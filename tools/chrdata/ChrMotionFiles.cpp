// Motion data files written field by field, little-endian.
#include "ChrMotionFiles.h"

#include <algorithm>
#include <cstring>

#include "datawriters/DataFile.h"

namespace kxchr {

namespace {

// Serialises motion data by appending fields to a byte vector, with no padding between them. Each
// list is preceded by its count, taken from the vector being written. ANM and ANB share TakeFile,
// where a flag picks the long or the compact key layout; MRP and MR2 share PutMorphKeys. Take and
// morph files open with a three-letter magic, while weight files start directly with their segment
// count.
constexpr size_t kTakeNameBytes = 25;
constexpr int kSplineParameters = 5;

void PutF32(Bytes& b, float f) {
  // Copies the float's bit pattern rather than converting its value: 1.0f becomes 0x3F800000,
  // stored as 00 00 80 3F.
  uint32_t bits;
  std::memcpy(&bits, &f, 4);
  kxdata::Put32(b, bits);
}

void PutMagic(Bytes& b, const char* magic) {
  for (int i = 0; i < 3; ++i) b.push_back(static_cast<uint8_t>(magic[i]));
}

void PutTakeHeader(Bytes& b, const Take& take) {
  // The field is fixed-width: a name that fills it has no terminator.
  char name[kTakeNameBytes] = {};
  // A shorter name leaves zeros behind it and a longer one is cut at 25 bytes, so the header is 33
  // bytes whatever the name.
  std::memcpy(name, take.name.data(), std::min(take.name.size(), sizeof name));
  b.insert(b.end(), name, name + kTakeNameBytes);
  kxdata::Put32(b, uint32_t(take.tracks.size()));
  kxdata::Put32(b, uint32_t(take.frames));
}

// An ANM key's frame, flags and five spline parameters (all 0).
void PutAnmKeyStart(Bytes& b, int32_t frame, uint16_t flags) {
  // These 26 bytes precede the values, which makes an ANM rotation key 42 bytes and a vector key
  // 38.
  kxdata::Put32(b, uint32_t(frame));
  kxdata::Put16(b, flags);
  for (int i = 0; i < kSplineParameters; ++i) PutF32(b, 0.0f);
}

void PutAnmVectors(Bytes& b, const std::vector<VectorKey>& keys) {
  kxdata::Put32(b, uint32_t(keys.size()));
  for (const VectorKey& k : keys) {
    PutAnmKeyStart(b, k.frame, k.flags);
    for (float v : k.v) PutF32(b, v);
  }
}

// Compact keys drop the flags and spline parameters, so a vector key takes 16 bytes and its flags
// are ignored.
void PutAnbVectors(Bytes& b, const std::vector<VectorKey>& keys) {
  kxdata::Put32(b, uint32_t(keys.size()));
  for (const VectorKey& k : keys) {
    kxdata::Put32(b, uint32_t(k.frame));
    for (float v : k.v) PutF32(b, v);
  }
}

Bytes TakeFile(const char* magic, const std::vector<Take>& takes, bool compact) {
  Bytes b;
  PutMagic(b, magic);
  kxdata::Put32(b, uint32_t(takes.size()));
  for (const Take& take : takes) {
    PutTakeHeader(b, take);
    // Tracks carry no number, so their order alone ties them to segments or bones. A track without
    // keys must still be present, and it writes three zero counts, 12 bytes.
    for (const BoneTrack& track : take.tracks) {
      kxdata::Put32(b, uint32_t(track.rotations.size()));
      for (const RotationKey& k : track.rotations) {
        if (compact)
          kxdata::Put32(b, uint32_t(k.frame));
        else
          PutAnmKeyStart(b, k.frame, k.flags);
        for (float q : k.q) PutF32(b, q);
      }
      if (compact) {
        PutAnbVectors(b, track.positions);
        PutAnbVectors(b, track.scales);
      } else {
        PutAnmVectors(b, track.positions);
        PutAnmVectors(b, track.scales);
      }
    }
  }
  return b;
}

void PutMorphKeys(Bytes& b, const MorphTrack& track) {
  // One vertex count serves the whole track, and it comes from the first key.
  const size_t vertices = track.keys.empty() ? 0 : track.keys[0].vertices.size();
  kxdata::Put32(b, uint32_t(track.keys.size()));
  kxdata::Put32(b, uint32_t(vertices));
  for (const MorphKey& key : track.keys) {
    kxdata::Put32(b, key.frame);
    for (size_t v = 0; v < vertices; ++v) {
      // A key shorter than the first is filled up with zero vertices and a longer one is cut, so
      // the data matches the count. Each vertex takes 9 bytes.
      const MorphVertex m = v < key.vertices.size() ? key.vertices[v] : MorphVertex{};
      // The cast keeps the two's complement bits: -2 is written as 0xFFFE.
      for (int16_t p : m.position) kxdata::Put16(b, uint16_t(p));
      for (int8_t n : m.normal) b.push_back(uint8_t(n));
    }
  }
}

}  // namespace

Bytes AnmFile(const std::vector<Take>& takes) { return TakeFile("ANM", takes, false); }
Bytes AnbFile(const std::vector<Take>& takes) { return TakeFile("ANB", takes, true); }

Bytes MrpFile(const MorphTrack& track) {
  Bytes b;
  PutMagic(b, "MRP");
  PutMorphKeys(b, track);
  return b;
}

Bytes Mr2File(const std::vector<MorphTrack>& tracks) {
  Bytes b;
  PutMagic(b, "MR2");
  // MR2 differs from MRP in its magic and in this track count; each track then has the same
  // layout.
  kxdata::Put32(b, uint32_t(tracks.size()));
  for (const MorphTrack& track : tracks) PutMorphKeys(b, track);
  return b;
}

Bytes WeightFile(const std::vector<WeightSegment>& segments) {
  Bytes b;
  kxdata::Put32(b, uint32_t(segments.size()));
  for (const WeightSegment& segment : segments) {
    kxdata::Put32(b, uint32_t(segment.size()));
    for (const std::vector<Influence>& vertex : segment) {
      // A vertex without influences still writes its zero count, which keeps later vertices in
      // step. Each influence takes 20 bytes: the bone, three offsets and the weight.
      kxdata::Put32(b, uint32_t(vertex.size()));
      for (const Influence& i : vertex) {
        kxdata::Put32(b, uint32_t(i.bone));
        for (float o : i.offset) PutF32(b, o);
        PutF32(b, i.weight);
      }
    }
  }
  return b;
}

}  // namespace kxchr
