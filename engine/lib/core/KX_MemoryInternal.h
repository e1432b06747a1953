// Inside the engine: the allocator's block for a caller that writes every
// byte of it before anyone reads it (a decoded picture, a file read whole),
// and what tests ask of the allocator.
#pragma once

#include <cstdint>

// As KX_malloc, tracked and freed with KX_free the same way, but its bytes
// are not cleared first: the caller fills all of them, or frees the block.
void* _KX_mallocUncleared(uint32_t size, const char* file, int32_t line);

#define KX_mallocUncleared(n) _KX_mallocUncleared((uint32_t)(n), __FILE__, __LINE__)

// --- For tests ---

// Whether the allocator's window is open (from KX_InitMemoryTracking to
// KX_EndMemoryTracking): outside it KX_free gives nothing back.
bool KX_IsTrackingMemory(void);
// The blocks handed out and not yet given back, plain and tracked; -1 when
// plain blocks are the heap's own (KX_PLAIN_HEAP), which the sanitizers
// count instead.
int32_t KX_GetLiveBlockCount(void);
