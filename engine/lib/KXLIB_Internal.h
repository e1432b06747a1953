// Inside the file layer: what its built-in loaders tell it.
#pragma once

#include <cstdint>

// For the built-in loaders: the byte count of the buffer a LoadToMemory call
// has just returned. KXLIB_fopen takes it as the file's size instead of asking
// the loader again, so the size always describes the buffer.
void KXLIB_NoteLoadedSize(int32_t size);
