// Least stand-in for the character particle systems: no system is ever made,
// so freeing one has nothing to do. The pools, types, emitters and drawing
// come with the particle systems.
#include "CHR_Particle.h"

void CHR_FreeParticleSystem(CHR_ParticleSystem*) {}
