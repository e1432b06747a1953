// The engine's allocator: every engine allocation passes the caller's source
// file and line, so that with DebugMemory on each block can be guarded,
// traced in the engine log and reported when it leaks.
#pragma once

#include <cstdint>

#include "KX_Export.h"

// Memory tracking switch (0 = plain blocks). Set it before KX_Initialize.
KX_API int32_t DebugMemory;

// Zeroed memory of size bytes (16 bytes for size 0), or null.
KX_API void* _KX_malloc(uint32_t size, const char* file, int32_t line);
KX_API void _KX_free(void* ptr, const char* file, int32_t line);

// Appends every tracked block and the totals to "mem.log".
KX_API void KX_DumpMemoryLog(void);
KX_API void KX_InitMemoryTracking(void);
KX_API void KX_EndMemoryTracking(void);

KX_API int32_t* KX_GetDebugMemory(void);

#define KX_malloc(n) _KX_malloc((uint32_t)(n), __FILE__, __LINE__)
#define KX_free(p) _KX_free((p), __FILE__, __LINE__)
