// Seeds for the particle-file target: the demo characters' sparks and a
// file that uses every keyword, both written by the character data writer.
#include "chrdata/ChrScripts.h"
#include "fuzz_input.h"

namespace {

// The bytes are copied from begin to end, so the seed holds the text alone, with no terminating
// null.
void Seed(const std::string& name, const std::string& text) {
  kxfuzz::SaveSeed(name, kxfuzz::Bytes(text.begin(), text.end()));
}

}  // namespace

void KxFuzzMakeSeeds() {
  kxchr::ParticleScript sparks;
  sparks.materials = {{"spark", "spark.tga"}};
  sparks.particles = {{0, {"PARTICLE_TIME_LIMIT 30", "PARTICLE_ALPHA 255 -8", "PARTICLE_MOVEMENT 1",
                           "PARTICLE_GRAVITY -0.05"}}};
  sparks.emitters = {{0, {"EMITTER_TIME_LIMIT 0", "EMITTER_NUM_PARTICLES 4", "EMITTER_RANDOM_VELOCITY 2"}}};
  Seed("sparks.prt", kxchr::ParticleScriptText(sparks));

  // Both materials name spark.tga because that is the one picture the target writes beside its
  // input.
  kxchr::ParticleScript all;
  all.materials = {{"glow", "spark.tga"}, {"ember", "spark.tga"}};
  // The colour cycle's count of 3 matches the entries 0, 1 and 2 after it. Type 1's time limit of
  // 1 is less than the target's single step of 1.5, while type 0's 20 exceeds the 6 that its four
  // steps add up to.
  all.particles = {{0, {"PARTICLE_ALPHA 200 -4", "PARTICLE_SCALE 1 0.1", "PARTICLE_TIME_LIMIT 20",
                        "PARTICLE_COLOR_CYCLE 3", "PARTICLE_COLOR 0 255 0 0 20", "PARTICLE_COLOR 1 0 255 0 10",
                        "PARTICLE_COLOR 2 0 0 255 0", "PARTICLE_DRAG 0.9", "PARTICLE_MOVEMENT 1"}},
                   {1, {"PARTICLE_TIME_LIMIT 1", "PARTICLE_ANIMATION 0 1 2 1", "PARTICLE_GRAVITY 0.1"}}};
  all.emitters = {{0, {"EMITTER_MOVEMENT 1", "EMITTER_DELAY 2", "EMITTER_BASE_ROTATION 0 0 0",
                       "EMITTER_ANGULAR_ROTATION 0 10 0", "EMITTER_ROTATION_DISTANCE 5 0 0",
                       "EMITTER_RANDOM_DISTANCE 2", "EMITTER_TIME_LIMIT 10", "EMITTER_GRAVITY -0.1"}},
                  {1, {"EMITTER_SPRAY 0 90 0 3 2", "EMITTER_NUM_PARTICLES 3", "EMITTER_BOUNCE 0.5 2",
                       "EMITTER_COLLISION_PROC 0", "EMITTER_RANDOM_VELOCITY 1"}}};
  // These two keywords are joined on as plain text, ahead of everything the writer produces for
  // the script.
  Seed("all.prt", "PARTICLE_MATERIAL_TYPE SPRITE\nPARTICLE_MATERIAL_METHOD 69\n" + kxchr::ParticleScriptText(all));
}
