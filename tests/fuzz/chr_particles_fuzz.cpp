// Particle files: the input read as a layer's particle file (its sprite
// picture "spark.tga" beside it), every type read back, then an emitter of
// each type made and the pools stepped a few times, and all freed again.
#include <cstring>

#include "CHR_Character.h"
#include "CHR_Particle.h"
#include "KX_Material.h"
#include "KX_Math.h"
#include "KX_Memory.h"
#include "KX_Texture.h"
#include "chrdata/ChrFixtures.h"
#include "fuzz_input.h"

namespace {

uint32_t sum = 0;
void TouchParticle(CHR_Particle* p) { sum += kxfuzz::Touch(p, sizeof *p); }

void WriteSprite() {
  static const bool written = [] {
    for (const kxchr::Member& m : kxchr::DemoCreature("FUZZ", {"IDLE"}))
      if (m.name == "SPARK.TGA" || m.name == "spark.tga") kxfuzz::InputFile(m.bytes.data(), m.bytes.size(), "spark.tga");
    return true;
  }();
  (void)written;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kxfuzz::StartEngineOnce();
  static const bool mathChosen = (KX_InitializeMath(), true);
  (void)mathChosen;
  WriteSprite();
  kxfuzz::InputFile(data, size, "fuzz.prt");
  KX_AllocMaterials(16);
  CHR_AllocateCharacterTypes(1);
  CHR_AllocParticles(32);
  CHR_AllocEmitters(8);
  CHR_CharacterType& type = CharacterTypes[0];
  type.Layers = static_cast<CHR_CharacterLayer*>(KX_malloc(sizeof(CHR_CharacterLayer)));
  std::memset(type.Layers, 0, sizeof(CHR_CharacterLayer));
  type.NumLayers = 1;
  NumCharacterTypes = 1;
  CHR_ReadParticleTypes(0, 0, "fuzz.prt");
  if (CHR_ParticleSystem* s = type.Layers[0].ParticleSystem) {
    sum += kxfuzz::Touch(s->EmitterTypes, sizeof(CHR_EmitterType) * size_t(s->NumEmitterTypes));
    sum += kxfuzz::Touch(s->ParticleTypes, sizeof(CHR_ParticleType) * size_t(s->NumParticleTypes));
    // Drawing needs a frame: the particles are read back instead.
    for (int32_t i = 0; i < s->NumParticleTypes; ++i)
      if (s->ParticleTypes[i].DrawProcedure) s->ParticleTypes[i].DrawProcedure = TouchParticle;
    const float at[3] = {1, 2, 3};
    for (int32_t i = 0; i < s->NumEmitterTypes && i < 8; ++i) CHR_CreateEmitter(i, at, at, nullptr);
    for (int step = 0; step < 4; ++step) {
      CHR_UpdateEmitters(1.5f);
      CHR_UpdateParticles(1.5f);
    }
  }
  CHR_FreeParticles();
  CHR_FreeEmitters();
  CHR_FreeCharacterTypes();
  KX_DeleteAllMaterials();
  KX_DeleteAllTextures();
  return 0;
}
