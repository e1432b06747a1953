// The KXO writer's device-buffer block of a segment.
#include "KX_KXOWriteInternal.h"
#include "KX_TnL.h"

// Least stand-in: the block needs the buffer services to read device
// vertices back; until they exist nothing is written for it.
void KXO_WriteSegmentBuffers(KXO_Writer& w, const KX_D3DSegmentBuffer& record, const std::vector<int32_t>& materials) {
  (void)w;
  (void)record;
  (void)materials;
}
