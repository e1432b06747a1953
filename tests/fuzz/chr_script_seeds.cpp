// Seeds for the script target: character scripts of every layer kind with
// boxes, each followed by a motion script with events of every type (one
// file serves as both, since each reader passes over the other's keywords).
#include "chrdata/ChrScripts.h"
#include "fuzz_input.h"

namespace {

kxchr::CharacterScript Character(const char* type, bool withBones) {
  kxchr::CharacterScript s;
  s.omitNormals = withBones;
  kxchr::LayerScript layer;
  layer.type = type;
  layer.mesh = "m.kxo";
  layer.anim = "a.dat";
  layer.motions = "fuzz.mot";
  if (withBones) {
    layer.bones = "b.kxo";
    layer.weights = "w.dat";
  }
  s.layers = {layer};
  if (withBones) {
    kxchr::LayerScript sword;
    sword.type = "ATTACHED";
    sword.mesh = "s.kxo";
    sword.attachBone = "Right Hand";
    sword.offset = {1, 2, 3};
    s.layers.push_back(sword);
  }
  s.boxes = {{0, 1, {-1, -2, -3}, {1, 2, 3}}};
  return s;
}

std::vector<kxchr::MotionScript> Motions() {
  return {{"IDLE", 0, 10, -1, {}},
          {"SWING",
           0,
           20,
           5,
           {{2, "SOUND", {"SOUND_NAME swish.wav", "SOUND_DISTANCE 10 200"}},
            {3, "EMITTER", {"EMITTER_NUMBER 1", "EMITTER_LOCATION 0 1 0", "EMITTER_VELOCITY 0 0 1",
                            "EMITTER_BONE Hand"}},
            {4, "COLLISION", {"EVENT_HEIGHT MED", "EVENT_HITDISTANCE 40", "EVENT_DAMAGE 5"}},
            {5, "SPEED", {"EVENT_SPEED 0 0 3"}},
            {6, "TRAIL_COLOR", {"EVENT_COLOR 255 128 0"}},
            {7, "TRAIL", {"EVENT_TRAIL 1 0 0 0 3"}}}}};
}

void Seed(const std::string& name, const std::string& text) {
  kxfuzz::SaveSeed(name, kxfuzz::Bytes(text.begin(), text.end()));
}

}  // namespace

void KxFuzzMakeSeeds() {
  const std::string motions = kxchr::MotionScriptText(Motions());
  Seed("skinned.txt", kxchr::CharacterScriptText(Character("ANB", true)) + motions);
  Seed("rigid.txt", kxchr::CharacterScriptText(Character("ANM", false)) + motions);
  Seed("morph.txt", kxchr::CharacterScriptText(Character("MRP", false)) + motions);
}
