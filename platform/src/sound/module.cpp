// Registers the DirectSound component, "dsound.dll".
#include "kxp/modules.h"
#include "sound_internal.h"

namespace {
const bool kRegistered =
    kxp::RegisterModule("dsound.dll", {{"DirectSoundCreate", reinterpret_cast<FARPROC>(&DirectSoundCreate)}});
}  // namespace
