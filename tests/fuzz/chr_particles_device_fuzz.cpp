// Particles drawn: a creature loaded as the game loads it, with the engine
// started, the display mode set and its particle file ("sparks.prt") the
// input, so its sprite pictures and mesh slots are made on the device; an
// emitter and a particle of each type are made, and the pools are stepped
// inside frames with their own draw procedures, the pipeline on and off in
// turn, as the world frame draws them; then all is freed.
#include "CHR_Character.h"
#include "CHR_Particle.h"
#include "KXLIB.h"
#include "KX_Material.h"
#include "KX_Texture.h"
#include "KX_TnL.h"
#include "chr_device.h"
#include "chrdata/ChrFixtures.h"

KXFUZZ_MAX_LEN(16 * 1024)

namespace {

const kxchr::Archive& Creature() {
  static const kxchr::Archive creature = [] {
    KX_AllocMaterials(8);
    kxchr::Archive a = kxchr::DemoCreature("FUZZ", {"IDLE"});
    KX_DeleteAllMaterials();
    return a;
  }();
  return creature;
}

constexpr int32_t kMostEmitters = 8;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kxfuzz::StartModeOnce();
  kxfuzz::InputFile(data, size, "in.prt");  // first: it makes the process's own folder current
  kxchr::Archive archive = Creature();
  for (kxchr::Member& m : archive)
    if (m.name == "sparks.prt") m.bytes.assign(data, data + size);
  if (!kxchr::WriteArchive("FUZZ.chr", archive)) return 0;
  KX_AllocMaterials(32);
  CHR_AllocateCharacterTypes(1);
  CHR_AllocParticles(64);
  CHR_AllocEmitters(kMostEmitters);
  KX_SetD3DPipeline(1);
  if (CHR_LoadCharacterType("FUZZ") == 0 && CharacterTypes[0].Layers)
    if (CHR_ParticleSystem* system = CharacterTypes[0].Layers[0].ParticleSystem) {
      CHR_SetActiveParticleSystem(system);
      const float at[3] = {0, 10, 0}, up[3] = {0, 0.5f, 0};
      for (int32_t i = 0; i < system->NumEmitterTypes && i < kMostEmitters; ++i) CHR_CreateEmitter(i, at, up, nullptr);
      for (int32_t i = 0; i < system->NumParticleTypes; ++i)
        CHR_CreateParticle(&system->ParticleTypes[i], at[0], at[1], at[2], up[0], up[1], up[2]);
      int frame = 0;
      for (float step : {1.0f, 0.5f, 2.0f, 0.0f, 3.0f, 1.0f, 7.0f, 1.0f}) {
        KX_SetD3DPipeline(frame++ % 2 == 0 ? 1 : 0);
        KX_NewFrame();
        CHR_UpdateEmitters(step);
        CHR_UpdateParticles(step);
        KX_RenderFrame();
      }
    }
  KX_SetD3DPipeline(0);
  CHR_FreeParticles();
  CHR_FreeEmitters();
  CHR_FreeCharacterTypes();
  KX_DeleteAllMaterials();
  KX_DeleteAllTextures();
  KXLIB_CloseLibrary();
  return 0;
}
