// Seeds for the drawn particles target: the demo creature's own particle
// file, and one with a mesh slot beside two picture slots that uses every
// particle and emitter keyword.
#include <string>

#include "KX_Material.h"
#include "chrdata/ChrFixtures.h"
#include "fuzz_input.h"

namespace {

// The creature's mesh ("rigid.kxo", material "rigidmat") serves as a slot.
constexpr char kEveryKeyword[] =
    "MAX_PARTICLE_TYPES 3\n"
    "MAX_EMITTER_TYPES 3\n"
    "PARTICLE_MATERIAL_ENTITY 0\nPARTICLE_MATERIAL_TYPE SPRITE\nPARTICLE_MATERIAL_NAME spark\n"
    "PARTICLE_MATERIAL_TEXTURE spark.tga\n"
    "PARTICLE_MATERIAL_ENTITY 1\nPARTICLE_MATERIAL_METHOD 69\nPARTICLE_MATERIAL_NAME glow\n"
    "PARTICLE_MATERIAL_TEXTURE spark.tga\n"
    "PARTICLE_MATERIAL_ENTITY 2\nPARTICLE_MATERIAL_MESH rigid.kxo rigidmat\n"
    "PARTICLE_NUMBER 0\nPARTICLE_MATERIAL 0\nPARTICLE_ANIMATION 0 1 2 1\nPARTICLE_SCALE 1 0.05\n"
    "PARTICLE_TIME_LIMIT 20\nPARTICLE_COLOR_CYCLE 2\nPARTICLE_COLOR 0 255 0 0 20\nPARTICLE_COLOR 1 0 0 255 5\n"
    "PARTICLE_NUMBER 1\nPARTICLE_MATERIAL 2\nPARTICLE_ALPHA 200 -10\nPARTICLE_DRAG 0.9\nPARTICLE_MOVEMENT 1\n"
    "PARTICLE_GRAVITY -0.05\n"
    "PARTICLE_NUMBER 2\nPARTICLE_MATERIAL 1\nPARTICLE_TIME_LIMIT 1\n"
    "EMITTER_NUMBER 0\nEMITTER_PARTICLE_TYPE 0\nEMITTER_BASE_ROTATION 0 0 0\nEMITTER_ANGULAR_ROTATION 0 30 0\n"
    "EMITTER_ROTATION_DISTANCE 5 0 0\nEMITTER_DELAY 2\nEMITTER_TIME_LIMIT 20\n"
    "EMITTER_NUMBER 1\nEMITTER_PARTICLE_TYPE 1\nEMITTER_SPRAY 0 45 0 2 1\nEMITTER_NUM_PARTICLES 3\n"
    "EMITTER_MOVEMENT 1\nEMITTER_GRAVITY -0.1\n"
    "EMITTER_NUMBER 2\nEMITTER_PARTICLE_TYPE 2\nEMITTER_RANDOM_DISTANCE 2\nEMITTER_RANDOM_VELOCITY 1\n"
    "EMITTER_BOUNCE 0.5 2\nEMITTER_COLLISION_PROC 0\nEMITTER_TIME_LIMIT 1\n"
    "\n";

}  // namespace

void KxFuzzMakeSeeds() {
  KX_AllocMaterials(8);
  const kxchr::Archive creature = kxchr::DemoCreature("FUZZ", {"IDLE"});
  KX_DeleteAllMaterials();
  for (const kxchr::Member& m : creature)
    if (m.name == "sparks.prt") kxfuzz::SaveSeed("sparks.prt", m.bytes);
  const std::string every = kEveryKeyword;
  kxfuzz::SaveSeed("every-keyword.prt", kxfuzz::Bytes(every.begin(), every.end()));
}
