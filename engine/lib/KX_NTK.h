// The engine's own library archive format (".LIB", ".CHR", ".TWL", ".PBS"):
// a 21-byte header, then for each member a directory record followed at once
// by the member's bytes. Member names are stored scrambled.
//
// Header: byte 0 record form (4 = long records, else short), byte 1 unused,
// bytes 2-5 the scrambler's seed (little-endian), bytes 6-20 a protected
// field. Short record (19 bytes): name length, 14 name bytes, 32-bit size.
// Long record (126 bytes): name length, 121 name bytes, 32-bit size.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "KX_Export.h"

#define NTK_HEADER_SIZE 21
#define NTK_LONG_FORM 4
#define NTK_SHORT_RECORD_SIZE 19
#define NTK_LONG_RECORD_SIZE 126
#define NTK_SHORT_NAME_MAX 14
#define NTK_LONG_NAME_MAX 119
#define NTK_NAME_SIZE 120
#define NTK_PROTECTED_SIZE 16

// The name scrambler: a linear congruential generator over a 14-bit state.
// Every library ever written depends on these four numbers; never change them.
#define NTK_SCRAMBLE_MULTIPLIER 4933
#define NTK_SCRAMBLE_INCREMENT 1013
#define NTK_SCRAMBLE_MODULUS 16384
#define NTK_SCRAMBLE_RANGE 32

// The seed our writer puts in new libraries.
#define NTK_DEFAULT_SEED 0x2F1A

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

// Loader procedures of the file layer.
KX_API int32_t KXLIB_DefaultOpenLibrary(const char* path);
KX_API int32_t KXLIB_DefaultGetFileSize(const char* name);
KX_API void* KXLIB_DefaultLoadToMemory(const char* name);
KX_API void KXLIB_DefaultCloseLibrary(void);
KX_API int32_t KXLIB_DefaultGetNumFiles(void);
// out must hold NTK_NAME_SIZE bytes.
KX_API void KXLIB_DefaultGetFileName(int32_t index, char* out);

// Reads the header from libfile's current position and restarts the
// scrambler from its seed.
void readheader(void);
// Looks name up (upper-cased) in the directory; sets memberfound,
// memberoffset and membersize.
void findfile(const char* name);
int16_t CheckLibraryHeaderField(const char* text);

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
