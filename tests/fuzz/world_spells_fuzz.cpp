// A spell file (both archive forms) loaded into the spell manager over fresh
// particle pools, an effect started and given back for every spell built,
// and the effects, pools and materials freed.
#include <string>

#include "KX_Material.h"
#include "KX_Math.h"
#include "KX_Particle.h"
#include "SpellMgr.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kxfuzz::StartEngineOnce();
  KX_InitializeMath();
  const std::string file = kxfuzz::InputFile(data, size, "Spells.desc");
  for (bool packed : {false, true}) {
    SpellMgr spells;
    spells.InitParticles();
    spells.Load(file, packed);
    const float at[3] = {0, 0, 0};
    for (int i = 0; i < spells.GetEffectCount(); ++i) {
      kxfuzz::Touch(spells.GetParticleObject(i), 1);
      if (!spells.GetParticleEntity(i)) std::abort();
    }
    for (const char* name : {"Spark", "Orb", "spark"}) {
      EffectHandle handle = spells.CreateEffect(name, at, at);
      KX_UpdateEmitters(1.0f);
      KX_UpdateParticles(1.0f);
      spells.RemoveEffectEmitter(handle);
    }
  }
  KX_FreeParticles();
  KX_FreeEmitters();
  KX_DeleteAllMaterials();
  return 0;
}
