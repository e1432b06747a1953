// Least stand-in for the character particle systems: no system is ever made
// (no particle file is read yet), so freeing one has nothing to do, and the
// pools stay empty since nothing could take a particle or an emitter from
// them. The pools, types, emitters and drawing come with the particle
// systems.
#include "CHR_Particle.h"

void CHR_FreeParticleSystem(CHR_ParticleSystem*) {}
void CHR_AllocParticles(int32_t) {}
void CHR_FreeParticles(void) {}
void CHR_AllocEmitters(int32_t) {}
void CHR_FreeEmitters(void) {}
