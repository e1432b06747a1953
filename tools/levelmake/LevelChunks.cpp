// Building each chunk of a level project file from its description.
#include "LevelChunks.h"

#include <algorithm>
#include <cstring>

namespace levelmake {

namespace {

// Builders in this unit append their fields to a Payload in file order, and Make tags the
// collected bytes with the chunk's id. Fields are packed with no alignment gaps and carry no tags
// of their own, so changing one of these widths, or the order of two calls, moves every field
// after it. The text widths are in bytes; the last two constants count slots.
constexpr size_t kNameSize = 32;
constexpr size_t kModelSize = 128;
constexpr size_t kObjectNameSize = 16;
constexpr size_t kNodeSize = 60;
constexpr size_t kLongTextSize = 1024;
constexpr size_t kVegetationLayers = 16;
constexpr size_t kVegetationNames = 16;

}  // namespace

// Keeps the low eight bits: 300 is stored as 44.
Payload& Payload::U8(uint32_t v) {
  bytes_.push_back(uint8_t(v));
  return *this;
}

Payload& Payload::U16(uint32_t v) {
  kxdata::Put16(bytes_, v);
  return *this;
}

Payload& Payload::U32(uint32_t v) {
  kxdata::Put32(bytes_, v);
  return *this;
}

// Stores the bit pattern, not a converted number: 1.0f goes out as 0x3F800000. The memcpy reads
// the bits without breaking the aliasing rules.
Payload& Payload::F32(float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, 4);
  return U32(bits);
}

// The field is zeroed at full width first, then overwritten with what fits, so the payload grows
// by width whatever the text's length. In a 32-byte field, 5 characters leave 27 zeros, and 40
// characters lose the last 8 and leave no terminator.
Payload& Payload::Text(const std::string& text, size_t width) {
  const size_t at = bytes_.size();
  bytes_.resize(at + width, 0);
  std::memcpy(bytes_.data() + at, text.data(), std::min(text.size(), width));
  return *this;
}

Payload& Payload::Zeros(size_t n) {
  bytes_.resize(bytes_.size() + n, 0);
  return *this;
}

Chunk Word(uint16_t id, uint32_t value) { return Payload().U32(value).Make(id); }
Chunk Float(uint16_t id, float value) { return Payload().F32(value).Make(id); }

Chunk Indoor(uint32_t flag, const std::string& name) { return Payload().U32(flag).Text(name, kNameSize).Make(kIndoor); }

// The three colour bytes follow directly on 12 bytes of words and floats, so the stored words
// begin at offset 15, unaligned.
Chunk FogChunk(const Fog& f) {
  return Payload()
      .U32(f.Flags)
      .F32(f.Start)
      .F32(f.End)
      .U8(f.Red)
      .U8(f.Green)
      .U8(f.Blue)
      .U32(f.Stored[0])
      .U32(f.Stored[1])
      .Make(kFog);
}

Chunk WaterChunk(const Water& w) {
  return Payload()
      .U32(w.BumpWish)
      .F32(w.Height)
      .F32(w.Scale)
      .F32(w.OffsetU)
      .F32(w.OffsetV)
      .F32(w.ScrollSpeed)
      .F32(w.Stored)
      .F32(w.Alpha)
      .Text(w.BumpModel, kModelSize)
      .Text(w.PlainModel, kModelSize)
      .Make(kWater);
}

Chunk SkyChunk(const Sky& s) {
  return Payload()
      .F32(s.PlaneHeight)
      .F32(s.PlaneScale)
      .F32(s.DomeScale)
      .F32(s.OffsetU)
      .F32(s.OffsetV)
      .F32(s.SpeedU)
      .F32(s.SpeedV)
      .F32(s.PlaneAlpha)
      .Text(s.DomeModel, kModelSize)
      .Text(s.PlaneModel, kModelSize)
      .Make(kSky);
}

// An entry takes 1 + 32 + 32 + 16 = 81 bytes, so the trailing word sits at offset 648.
Chunk TableChunk(const std::array<TableEntry, 8>& entries, uint32_t trailing) {
  Payload p;
  for (const TableEntry& e : entries) {
    p.U8(e.Byte).Text(e.Name, kNameSize).Text(e.SecondName, kNameSize);
    for (uint32_t w : e.Words) p.U32(w);
  }
  return p.U32(trailing).Make(kTable);
}

Chunk SkyColours(const std::array<uint8_t, 3>& dome, const std::array<uint8_t, 3>& plane, uint8_t blend) {
  Payload p;
  for (uint8_t c : dome) p.U8(c);
  for (uint8_t c : plane) p.U8(c);
  return p.U8(blend).Make(kSkyColours);
}

Chunk Wash(uint8_t red, uint8_t green, uint8_t blue) { return Payload().U8(red).U8(green).U8(blue).Make(kWash); }

Chunk Flares(const std::array<float, 3>& sunOffset, const std::array<Flare, 8>& flares, uint8_t on) {
  Payload p;
  for (float v : sunOffset) p.F32(v);
  for (const Flare& f : flares) p.Text(f.Texture, kNameSize).F32(f.LinePosition).F32(f.Size);
  return p.U8(on).Make(kFlares);
}

Chunk Waves(float amplitude1, float frequency1, float speed1, float amplitude2, float frequency2, float speed2) {
  return Payload()
      .F32(amplitude1)
      .F32(frequency1)
      .F32(speed1)
      .F32(amplitude2)
      .F32(frequency2)
      .F32(speed2)
      .Make(kWaves);
}

Chunk Clipping(float nearDistance, float farDistance) {
  return Payload().F32(nearDistance).F32(farDistance).Make(kClipping);
}

Chunk ReflectiveWater(uint32_t wish, const std::string& model) {
  return Payload().U32(wish).Text(model, kModelSize).Make(kReflectiveWater);
}

// All 16 layers of 16 names are written whatever LayerCount says, which keeps the fields after
// them at a fixed offset. A layer takes 10 + 16 x 32 = 522 bytes, so DetailCount sits at 4 + 16 x
// 522 = 8356. Layers or names past the sixteenth are dropped.
Chunk VegetationChunk(const Vegetation& v) {
  Payload p;
  p.U32(v.LayerCount);
  for (size_t i = 0; i < kVegetationLayers; ++i) {
    const VegetationLayer layer = i < v.Layers.size() ? v.Layers[i] : VegetationLayer{};
    p.U32(layer.ColorKey).U32(uint32_t(layer.NameCount)).U8(layer.AboveWaterOnly).U8(layer.BelowWaterOnly);
    for (size_t n = 0; n < kVegetationNames; ++n) p.Text(n < layer.Names.size() ? layer.Names[n] : "", kNameSize);
  }
  // FadeEnd goes before FadeStart; both are floats, so swapping them would still compile.
  return p.U32(uint32_t(v.DetailCount)).F32(v.FadeEnd).F32(v.FadeStart).Text(v.Map, kModelSize).Make(kVegetation);
}

// A given count replaces only the number, even when it is 0: a count of 5 with two names writes 5
// and then 64 bytes of names.
Chunk Packages(const std::vector<std::string>& names, std::optional<uint32_t> count) {
  Payload p;
  p.U32(count ? *count : uint32_t(names.size()));
  for (const std::string& n : names) p.Text(n, kNameSize);
  return p.Make(kPackages);
}

Chunk MusicChunk(const Music& m) {
  Payload p;
  p.U32(m.Type).U32(m.CDTrack).U32(m.DetailTexture).F32(m.DetailRepeat).Text(m.File, kModelSize);
  for (const std::string& s : m.Stored) p.Text(s, kModelSize);
  return p.Text(m.StoredLong, kLongTextSize).Make(kMusic);
}

Chunk ShadowsAndWrap(uint32_t noTerrainShadows, uint32_t noWrap) {
  return Payload().U32(noTerrainShadows).U32(noWrap).Make(kShadowsAndWrap);
}

Chunk TargetChunk(const std::string& target, const std::string& trigger) {
  return Payload().Text(target, kNameSize).Text(trigger, kNameSize).Make(kTarget);
}

// The field chunks follow the instance chunk as siblings in one flat list, so they must stay
// together and in order when added to a level. An optional is tested for presence, not value:
// Flags of 0 still writes its chunk.
std::vector<Chunk> InstanceChunks(const Instance& in) {
  std::vector<Chunk> out;
  out.push_back(Word(kInstance, 0));
  out.push_back(Payload().Text(in.Object, kObjectNameSize).Make(kObjectName));
  // AnimSpeed travels only with Flags, as LODBias does with LODMode and Hover with Physics; set
  // without its partner, it is not written.
  if (in.Flags) out.push_back(Payload().U16(*in.Flags).F32(in.AnimSpeed).Make(kFlags));
  if (in.Placement) {
    Payload p;
    for (float v : *in.Placement) p.F32(v);
    out.push_back(p.Make(kPlacement));
  }
  if (in.LODMode) out.push_back(Payload().U8(*in.LODMode).F32(in.LODBias).Make(kLOD));
  if (in.Physics) out.push_back(Payload().U32(*in.Physics).F32(in.Hover).Make(kPhysics));
  // A negative number keeps its two's complement bits: -1 becomes 0xFFFFFFFF.
  if (in.Number) out.push_back(Word(kNumber, uint32_t(*in.Number)));
  if (in.TargetAndTrigger) out.push_back(TargetChunk((*in.TargetAndTrigger)[0], (*in.TargetAndTrigger)[1]));
  if (in.Collision) {
    Payload p;
    for (float v : *in.Collision) p.F32(v);
    out.push_back(p.Make(kCollision));
  }
  if (in.Flags2) out.push_back(Payload().U8(*in.Flags2).Make(kFlags2));
  return out;
}

Chunk CustomInteger(const std::string& field, int32_t value) {
  return Payload().Text(field, kNameSize).U32(uint32_t(value)).Make(kCustomInteger);
}

Chunk CustomFloat(const std::string& field, float value) {
  return Payload().Text(field, kNameSize).F32(value).Make(kCustomFloat);
}

Chunk CustomString(const std::string& field, const std::string& value) {
  return Payload().Text(field, kNameSize).Text(value, kModelSize).Make(kCustomString);
}

// The value field is 60 bytes, not the 128 of a custom string, so longer node names are cut
// sooner.
Chunk CustomNode(const std::string& field, const std::string& value) {
  return Payload().Text(field, kNameSize).Text(value, kNodeSize).Make(kCustomNode);
}

}  // namespace levelmake
