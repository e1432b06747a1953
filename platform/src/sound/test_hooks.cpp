// The sound layer's test hooks that reach its buffers (kxp/sound_test.h).
#include "kxp/sound_test.h"
#include "sound_internal.h"

namespace kxp::soundtest {

void LoseAllBuffers() {
  std::lock_guard<std::recursive_mutex> g(kxp::audio::Lock());
  for (kxp::sound::Buffer* b : kxp::sound::LiveBuffers()) b->MarkLost();
}

}  // namespace kxp::soundtest
