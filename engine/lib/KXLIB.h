// The engine's file layer: every reader opens its files here. A file is read
// whole into memory, from disk or from a member of the one library archive
// that is open, and then read with a small stdio-like interface.
#pragma once

#include <cstdint>

#include "KX_Export.h"

// The procedures of one archive loader.
typedef int32_t (*KXLIB_GetFileSizeProc)(const char* name);
typedef void* (*KXLIB_LoadToMemoryProc)(const char* name);
typedef int32_t (*KXLIB_OpenLibraryProc)(const char* path);
typedef void (*KXLIB_CloseLibraryProc)(void);
typedef int32_t (*KXLIB_GetNumFilesProc)(void);
typedef void (*KXLIB_GetFileNameProc)(int32_t index, char* out);

#define KXLIB_MAX_LOADERS 64
#define KXLIB_EXTENSION_SIZE 5
#define KXLIB_PATH_SIZE 128

#pragma pack(push, 1)
// A loader: the archive procedures registered for one file extension.
struct KXLIB_Loader {
  char Extension[KXLIB_EXTENSION_SIZE];  // ".ZIP": dot, upper case, at most 4 characters
  KXLIB_GetFileSizeProc GetFileSize;      // size of a member, 0 when absent
  KXLIB_LoadToMemoryProc LoadToMemory;    // a new engine buffer with the whole member, or null
  KXLIB_OpenLibraryProc OpenLibrary;
  KXLIB_CloseLibraryProc CloseLibrary;
  KXLIB_GetNumFilesProc GetNumFiles;
  KXLIB_GetFileNameProc GetFileName;
};
#pragma pack(pop)

struct KXLIB_SettingsRecord {
  int32_t NumLoaders;  // never above 63
  KXLIB_Loader Loaders[KXLIB_MAX_LOADERS];
  int32_t CurrentLoader;  // loader of the current library
  int32_t LibraryOpen;    // 1 while a library is open
  char LibraryPath[KXLIB_PATH_SIZE];
};

// A file read whole into memory.
struct KXLIB_File {
  uint8_t* Buffer;       // the whole file, owned
  uint8_t* ReadPointer;  // Buffer + Position
  int32_t Size;
  int32_t Position;  // 0 <= Position <= Size
};

KX_API KXLIB_SettingsRecord KXLIB_Settings;
KX_API KXLIB_SettingsRecord* KX_GetLIB_Settings(void);

// Library management.
KX_API void KXLIB_Initialize(void);
KX_API void KXLIB_RegisterLoadFunction(const char* extension, KXLIB_OpenLibraryProc open,
                                       KXLIB_GetFileSizeProc getFileSize,
                                       KXLIB_LoadToMemoryProc loadToMemory,
                                       KXLIB_CloseLibraryProc close,
                                       KXLIB_GetNumFilesProc getNumFiles,
                                       KXLIB_GetFileNameProc getFileName);
KX_API int32_t KXLIB_OpenLibrary(const char* path);
KX_API void KXLIB_CloseLibrary(void);
KX_API int32_t KXLIB_GetFileSize(const char* name);
KX_API int32_t KXLIB_GetNumFiles(void);
KX_API void KXLIB_GetFileName(int32_t index, char* out);

// Files.
KX_API KXLIB_File* KXLIB_fopen(const char* name);
KX_API void KXLIB_fclose(KXLIB_File* file);
KX_API int32_t KXLIB_fread(void* destination, int32_t size, int32_t count, KXLIB_File* file);
KX_API uint8_t KXLIB_fgetc(KXLIB_File* file);
KX_API void KXLIB_fgets(char* destination, int32_t n, KXLIB_File* file);
KX_API void KXLIB_fseek(KXLIB_File* file, int32_t offset, int32_t origin);
KX_API int32_t KXLIB_ftell(KXLIB_File* file);
KX_API int32_t KXLIB_feof(KXLIB_File* file);
