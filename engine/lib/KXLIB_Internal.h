// Inside the file layer: what its built-in loaders tell it.
#pragma once

#include <cstdint>
#include <cstdio>

// For the built-in loaders: the byte count of the buffer a LoadToMemory call
// has just returned. KXLIB_fopen takes it as the file's size instead of asking
// the loader again, so the size always describes the buffer.
void KXLIB_NoteLoadedSize(int32_t size);

// A member of the open library that a reader may take in parts, straight
// from the archive, instead of loading it whole.
struct KXLIB_MemberRange {
  FILE* File;       // the library's kept file: valid until the library closes
  uint64_t Offset;  // of the member's first byte
  uint32_t Size;
};
// True for a member of a library of the engine's own format; false when no
// library or another kind is open, or the member is missing or damaged
// (KXLIB_fopen then fails, or reads it whole).
bool KXLIB_FindMemberRange(const char* name, KXLIB_MemberRange* out);
