// Least stand-in for the motion-event dispatcher: events are read with their
// motions but fire nothing yet (no sound, emitter, speed or trail), until
// the events come with the particle systems and trails.
#include "CHR_CharacterInternal.h"

void CHR_FireMotionEvents(CHR_CharacterEntity*, int32_t, float) {}
