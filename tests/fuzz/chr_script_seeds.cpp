// Seeds for the script target: character scripts of every layer kind with
// boxes, naming the fixture characters' files the target puts beside them,
// each followed by a motion script with events of every type (one file
// serves as both, since each reader passes over the other's keywords).
#include "chrdata/ChrScripts.h"
#include "fuzz_input.h"

namespace {

kxchr::LayerScript Layer(const char* type, const char* mesh, const char* anim) {
  kxchr::LayerScript layer;
  layer.type = type;
  layer.mesh = mesh;
  layer.anim = anim;
  layer.motions = "fuzz.mot";
  layer.particles = "plain.prt";
  return layer;
}

kxchr::CharacterScript Skinned() {
  kxchr::CharacterScript s;
  s.omitNormals = false;
  s.rotation = {0, 90, 0};
  kxchr::LayerScript body = Layer("ANB", "figure.kxo", "figure.anb");
  body.bones = "bones.kxo";
  body.weights = "figure.wgt";
  kxchr::LayerScript sword;
  sword.type = "ATTACHED";
  sword.mesh = "sword.kxo";
  sword.attachBone = "Hand";
  sword.offset = {1, 2, 3};
  s.layers = {body, sword};
  s.boxes = {{0, 1, {-1, -2, -3}, {1, 2, 3}}};
  return s;
}

kxchr::CharacterScript Rigid() {
  kxchr::CharacterScript s;
  s.scale = {2, 2, 2};
  s.layers = {Layer("ANM", "rigid.kxo", "rigid.anm")};
  s.boxes = {{0, 1, {-5, -5, -5}, {5, 5, 5}}};
  return s;
}

kxchr::CharacterScript Morph() {
  kxchr::CharacterScript s;
  s.layers = {Layer("MRP", "blob.kxo", "blob.mrp"), Layer("ANS", "rigid.kxo", "")};
  return s;
}

// Named like the fixtures' takes, so the skeleton and the key tracks play.
std::vector<kxchr::MotionScript> Motions() {
  return {{"IDLE", 0, 10, -1, {{0, "SPEED", {"EVENT_SPEED 0 0 1"}}}},
          {"SWING",
           0,
           20,
           5,
           {{2, "SOUND", {"SOUND_NAME swish.wav", "SOUND_DISTANCE 10 200"}},
            {3, "EMITTER", {"EMITTER_NUMBER 0", "EMITTER_LOCATION 0 1 0", "EMITTER_VELOCITY 0 0 1",
                            "EMITTER_BONE Hand"}},
            {3, "EMITTER", {"EMITTER_NUMBER 0", "EMITTER_LOCATION 0 1 0"}},
            {4, "COLLISION", {"EVENT_HEIGHT MED", "EVENT_HITDISTANCE 40", "EVENT_DAMAGE 5"}},
            {5, "SPEED", {"EVENT_SPEED 0 0 3"}},
            {6, "TRAIL_COLOR", {"EVENT_COLOR 255 128 0"}},
            {7, "TRAIL", {"EVENT_TRAIL 1 0 0 0 3"}}}},
          {"SPIN", 0, 10, -1, {}},
          {"PULSE", 0, 20, -1, {{19, "SPEED", {"EVENT_SPEED 1 0 0"}}}}};
}

void Seed(const std::string& name, const std::string& text) {
  kxfuzz::SaveSeed(name, kxfuzz::Bytes(text.begin(), text.end()));
}

}  // namespace

void KxFuzzMakeSeeds() {
  const std::string motions = kxchr::MotionScriptText(Motions());
  Seed("skinned.txt", kxchr::CharacterScriptText(Skinned()) + motions);
  Seed("rigid.txt", kxchr::CharacterScriptText(Rigid()) + motions);
  Seed("morph.txt", kxchr::CharacterScriptText(Morph()) + motions);
}
