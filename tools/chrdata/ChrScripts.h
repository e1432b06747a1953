// Character scripts and motion scripts as text: each keyword line of a
// type's layers and boxes, and of a layer's motions and their events, with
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

std::string CharacterScriptText(const CharacterScript& script);
std::string MotionScriptText(const std::vector<MotionScript>& motions);

}  // namespace kxchr
