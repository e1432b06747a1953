// Character scripts, motion scripts and particle files as text: each keyword
// line of a type's layers and boxes, of a layer's motions and their events,
// and of a layer's particle materials, particle types and emitter types, with
// the blank line the readers need after the last keyword.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace kxchr {

struct LayerScript {
  int active = 1;
  std::string type = "ANM";  // the ANIMATION_TYPE word
  std::string mesh, bones, anim, particles, motions, weights;
  std::string attachBone;  // ATTACHED layers
  std::array<float, 3> offset{0, 0, 0};
};

struct BoxScript {
  int layer = 0;
  int segment = 0;
  std::array<float, 3> min{0, 0, 0}, max{0, 0, 0};
};

struct CharacterScript {
  float maxHealth = 100;
  bool omitNormals = false;
  std::array<float, 3> scale{1, 1, 1};
  std::array<float, 3> rotation{0, 0, 0};
  std::vector<LayerScript> layers;
  std::vector<BoxScript> boxes;
};

// One event: its frame and type word, then any further keyword lines
// ("EVENT_SPEED 1 0 0", "SOUND_NAME STEP.WAV") as written.
struct EventScript {
  int frame = 0;
  std::string type;
  std::vector<std::string> lines;
};

struct MotionScript {
  std::string name;
  int first = 0, last = 0;
  int blockFrame = -1;  // none when negative
  std::vector<EventScript> events;
};

// A particle file: material slots (slot i is materials[i]) with their
// sprite textures, particle types and emitter types (numbered by their
// place), each type with any further keyword lines ("PARTICLE_ALPHA 255 -8",
// "EMITTER_NUM_PARTICLES 4") as written.
struct ParticleMaterialScript {
  std::string name;
  std::string texture;  // a picture in the same archive
};

struct ParticleTypeScript {
  int material = 0;  // the slot that shows it
  std::vector<std::string> lines;
};

struct EmitterTypeScript {
  int particleType = 0;  // what it spawns
  std::vector<std::string> lines;
};

struct ParticleScript {
  std::vector<ParticleMaterialScript> materials;
  std::vector<ParticleTypeScript> particles;
  std::vector<EmitterTypeScript> emitters;
};

std::string CharacterScriptText(const CharacterScript& script);
std::string MotionScriptText(const std::vector<MotionScript>& motions);
std::string ParticleScriptText(const ParticleScript& script);

}  // namespace kxchr
