// Sound and the character tables around each level.
#include "CHR_Character.h"
#include "CHR_Particle.h"
#include "SND_Sound.h"
#include "TW_Engine.h"

namespace {

constexpr float kListenerDistanceFactor = 0.03906f;
constexpr float kListenerPosition[3] = {0.0f, 100.0f, 500.0f};
constexpr float kListenerDopplerFactor = 1.0f;

}  // namespace

void TW_InitializeCharacters(void) {
  const TW_GlobalsRecord& g = Terrain_Globals;
  Use3DSound = 1;
  // Without a sound device the lists are still made: sounds then load and
  // stay silent, as the sound layer does on its own.
  SND_InitializeSound();
  SND_AllocateWAVList(g.WAVListSize);
  SND_Allocate3DSoundList(g.SoundListSize);
  SND_SetListenerDistanceFactor(kListenerDistanceFactor);
  SND_SetListenerPosition(kListenerPosition[0], kListenerPosition[1], kListenerPosition[2]);
  SND_SetListenerDopplerFactor(kListenerDopplerFactor);
  CHR_AllocateCharacterTypes(g.CharacterTypeCount);
  CHR_AllocParticles(g.ParticleCount);
  CHR_AllocEmitters(g.EmitterCount);
}

int32_t TW_CloseCharacters(void) {
  SND_Free3DSoundList();
  SND_FreeWAVList();
  SND_CloseSound();
  CHR_FreeParticles();
  CHR_FreeEmitters();
  CHR_FreeCharacterTypes();
  return 0;
}
