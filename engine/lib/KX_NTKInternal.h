// Inside the library archive format: the open library's state that the
// world's level readers share, the header and directory readers, the name
// scrambler and our writer.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "KX_NTK.h"

struct NTK_DirectoryEntry {
  char Name[NTK_NAME_SIZE];  // unscrambled, upper-cased
  uint32_t Offset;           // file offset of the member's data
  uint32_t Size;
  NTK_DirectoryEntry* Next;
};

// State of the format. The world's level readers open libpath themselves
// into libfile, call readheader and findfile and read the member directly.
extern char* libpath;
extern FILE* libfile;
extern uint8_t libheader[NTK_HEADER_SIZE];
extern NTK_DirectoryEntry* libdirectory;
extern int16_t memberfound;
extern uint32_t memberoffset;
extern uint32_t membersize;
extern int32_t NTK_ScramblerSeed;
extern int32_t NTK_ScramblerState;
extern char NTK_ProtectedField[NTK_PROTECTED_SIZE];

// Reads the header from libfile's current position and restarts the
// scrambler from its seed.
void readheader(void);
// Looks name up (upper-cased) in the directory; sets memberfound,
// memberoffset and membersize.
void findfile(const char* name);
int16_t CheckLibraryHeaderField(const char* text);
// Where a member of the open library lies in its kept file, checked as a
// whole load checks it (inside the file, not empty, under 2 GB); false when
// no library is open or the member is not there or damaged.
bool NTK_FindMemberRange(const char* name, FILE** file, uint64_t* offset, uint32_t* size);

// One step of the scrambler over a given state; returns the offset that is
// added to a name byte when writing and subtracted when reading.
int32_t NTK_ScrambleStep(int32_t* state);
// The same over the format's own state, restarted from the seed.
void NTK_RestartScrambler(void);
int32_t NTK_NextScramble(void);

// Writing libraries (tools, the world's package writer, test fixtures).
struct NTK_WriteMember {
  const char* Name;  // stored upper-cased; 1-14 characters (short), 1-119 (long)
  const void* Data;
  uint32_t Size;
};
// Builds a whole library in memory. recordForm NTK_LONG_FORM gives long
// records, anything else short ones. False, with out untouched, when a name is
// empty or too long for its record form.
bool NTK_EncodeLibrary(std::vector<uint8_t>& out, int32_t recordForm, int32_t seed,
                       const NTK_WriteMember* members, int32_t count);
// The same written to a file; false also when the file cannot be written.
bool NTK_WriteLibrary(const char* path, int32_t recordForm, int32_t seed,
                      const NTK_WriteMember* members, int32_t count);
