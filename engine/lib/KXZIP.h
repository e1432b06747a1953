// The ZIP archive loader of the file layer. The open archive is indexed once
// by member name and kept open; it is indexed afresh when its file changes on
// disk. Member names are compared without regard to case.
#pragma once

#include <cstdint>

#include "KX_Export.h"

#define KXZIP_PATH_SIZE 256
#define KXZIP_NAME_SIZE 128

KX_API int32_t KXZIP_Open(const char* path);
KX_API int32_t KXZIP_GetFileSize(const char* name);
KX_API void* KXZIP_LoadToMemory(const char* name);
KX_API void KXZIP_CloseLibrary(void);
KX_API int32_t KXZIP_GetNumFiles(void);
// out must hold KXZIP_NAME_SIZE bytes.
KX_API void KXZIP_GetFileName(int32_t index, char* out);
