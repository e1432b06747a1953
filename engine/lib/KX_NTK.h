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

// Loader procedures of the file layer.
KX_API int32_t KXLIB_DefaultOpenLibrary(const char* path);
KX_API int32_t KXLIB_DefaultGetFileSize(const char* name);
KX_API void* KXLIB_DefaultLoadToMemory(const char* name);
KX_API void KXLIB_DefaultCloseLibrary(void);
KX_API int32_t KXLIB_DefaultGetNumFiles(void);
// out must hold NTK_NAME_SIZE bytes.
KX_API void KXLIB_DefaultGetFileName(int32_t index, char* out);
