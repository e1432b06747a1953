// Seeds for the level project file target, written by the level writer: a
// level with a chunk of every kind, one with custom values of each type, and
// one that stops before its end chunk.
#include "fuzz_input.h"
#include "levelmake/LevelChunks.h"

using namespace levelmake;

// Fills plain structs, turns them into chunks and lets LevelBytes produce the file. The first
// level holds settings without object instances; the second holds instances and custom values, and
// the third is a copy of it. The custom value names match the fields of the object type that the
// fuzz target gives to each instance, so they can find a field there.
void KxFuzzMakeSeeds() {
  Level settings;
  Sky sky;
  sky.DomeModel = "dome.kxo";
  Water water;
  water.PlainModel = "water.kxo";
  std::array<Flare, 8> flares{};
  // Slots 0 and 2 are named and slot 1 is left empty, so the table has a gap.
  flares[0].Texture = "flare0", flares[2].Texture = "flare2";
  Vegetation vegetation;
  vegetation.LayerCount = 1;
  vegetation.Layers = {VegetationLayer{0xFF00FF00, 1, 1, 0, {"Grass"}}};
  vegetation.Map = "map.tga";
  Music music;
  music.Type = 2, music.File = "song.mp3";
  settings.Chunks = {Indoor(0, "outside"),  Word(kCellSize, 64), Word(kHeightScale, 4), Word(kViewRange, 20),
                     Word(kStored1004, 1), FogChunk(Fog{}),    Word(kStored1006, 2), WaterChunk(water),
                     SkyChunk(sky),        TableChunk({}, 0),  SkyColours({1, 2, 3}, {4, 5, 6}, 0),
                     Wash(0, 0, 255),      Float(kSkyRepeat, 2), Flares({0, 1000, 0}, flares, 1),
                     Waves(1, 2, 3, 4, 5, 6), Clipping(10, 60000), ReflectiveWater(0, ""),
                     VegetationChunk(vegetation), Word(kDiscarded2009, 0), Word(kDiscarded2100, 0),
                     Packages({"objects.lib"}), MusicChunk(music), Float(kStored2601, 0), ShadowsAndWrap(0, 0)};
  kxfuzz::SaveSeed("settings.lvl", LevelBytes(settings));

  Level objects;
  Instance crate;
  crate.Object = "Crate";
  crate.Flags = 0x0101;
  crate.Placement = std::array<float, 12>{1, 2, 3, 0, 90, 0, 1, 1, 1, 0, 0, 0};
  crate.LODMode = 1;
  crate.Physics = 1;
  crate.Number = 1;
  crate.TargetAndTrigger = std::array<std::string, 2>{"door", "bell"};
  crate.Collision = std::array<float, 3>{32, 16, 0};
  crate.Flags2 = 3;
  objects.Chunks = InstanceChunks(crate);
  // These four values come straight after the chunks of the first crate, with types that agree
  // with the target's fields of the same names.
  objects.Chunks.push_back(CustomInteger("Count", 3));
  objects.Chunks.push_back(CustomFloat("Speed", 0.5f));
  objects.Chunks.push_back(CustomString("Sound", "wind.wav"));
  objects.Chunks.push_back(CustomNode("Next", "Crate2"));
  // The second crate sets just its object name and leaves the other members at their defaults.
  for (auto& c : InstanceChunks(Instance{"Crate"})) objects.Chunks.push_back(c);
  // The target declares "Last" as an integer field, so this string value meets a field of another
  // type.
  objects.Chunks.push_back(CustomString("Last", "text"));
  kxfuzz::SaveSeed("objects.lvl", LevelBytes(objects));

  // Copying keeps every chunk the same, so the end chunk is the one difference from objects.lvl.
  Level open = objects;
  open.EndChunk = false;
  kxfuzz::SaveSeed("open.lvl", LevelBytes(open));
}
