// Least stand-in for the particle-file reader: the file is not read and the
// layer keeps no particle system, until the particle systems come.
#include "CHR_Particle.h"

void CHR_ReadParticleTypes(int32_t, int32_t, const char*) {}
