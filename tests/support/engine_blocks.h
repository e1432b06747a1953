// The engine allocator's live blocks over part of a case, for tests that a
// freeing path gives back everything it owns: the test build's plain blocks
// are remembered by the allocator, not by the leak checker, so a block lost
// shows only in this count. Opens the allocator's window when none is open
// (outside it KX_free gives nothing back) and closes it again. In a build
// whose plain blocks are the heap's own (KX_PLAIN_HEAP) the count is
// unknown, Added() is 0, and the sanitizers' leak check watches instead.
#pragma once

#include <cstdint>

#include "KX_Memory.h"
#include "KX_MemoryInternal.h"

namespace kxtest {

class EngineBlocks {
 public:
  EngineBlocks() : opened_(!KX_IsTrackingMemory()) {
    if (opened_) KX_InitMemoryTracking();
    before_ = KX_GetLiveBlockCount();
  }
  ~EngineBlocks() {
    if (opened_) KX_EndMemoryTracking();
  }
  EngineBlocks(const EngineBlocks&) = delete;
  EngineBlocks& operator=(const EngineBlocks&) = delete;

  // Blocks handed out since the count began and not given back.
  int32_t Added() const { return KX_GetLiveBlockCount() - before_; }

 private:
  bool opened_;
  int32_t before_ = 0;
};

}  // namespace kxtest
