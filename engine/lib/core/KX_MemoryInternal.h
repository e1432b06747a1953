// Inside the engine: the allocator's block for a caller that writes every
// byte of it before anyone reads it (a decoded picture, a file read whole).
#pragma once

#include <cstdint>

// As KX_malloc, tracked and freed with KX_free the same way, but its bytes
// are not cleared first: the caller fills all of them, or frees the block.
void* _KX_mallocUncleared(uint32_t size, const char* file, int32_t line);

#define KX_mallocUncleared(n) _KX_mallocUncleared((uint32_t)(n), __FILE__, __LINE__)
