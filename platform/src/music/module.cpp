// The DirectMusic component "dmusic.dll": the DirectMusic object, the
// performance and the loader as COM classes.
#include "kxp/com.h"
#include "kxp/modules.h"
#include "music_internal.h"

namespace kxp::music {
namespace {
const bool kRegistered = RegisterModule("dmusic.dll", {}) &&
                         RegisterComClass(CLSID_DirectMusic, "dmusic.dll", &CreateDirectMusic) &&
                         RegisterComClass(CLSID_DirectMusicPerformance, "dmusic.dll", &CreatePerformance) &&
                         RegisterComClass(CLSID_DirectMusicLoader, "dmusic.dll", &CreateLoader);
}  // namespace
}  // namespace kxp::music
