// The DirectMusic component "dmusic.dll": the performance and the loader as
// COM classes (the DirectMusic object registers itself with the layer).
#include "kxp/com.h"
#include "kxp/modules.h"
#include "music_internal.h"

namespace kxp::music {
namespace {
const bool kRegistered = RegisterModule("dmusic.dll", {}) &&
                         RegisterComClass(CLSID_DirectMusicPerformance, "dmusic.dll", &CreatePerformance) &&
                         RegisterComClass(CLSID_DirectMusicLoader, "dmusic.dll", &CreateLoader);
}  // namespace
}  // namespace kxp::music
