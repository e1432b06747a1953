// Inside the file layer: what its built-in loaders tell it.
#pragma once

#include <cstdint>

// For the built-in loaders: the byte count of the buffer a LoadToMemory call
// has just returned. KXLIB_fopen holds the member's size against it, so a
// member that changed between the load and the size query is never read past
// its buffer.
void KXLIB_NoteLoadedSize(int32_t size);
