#include "KXLIB.h"
#include "KXLIB_Internal.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include <windows.h>

#include "KXZIP.h"
#include "KX_Memory.h"
#include "KX_MemoryInternal.h"
#include "KX_NTK.h"
#include "KX_NTKInternal.h"

KXLIB_SettingsRecord KXLIB_Settings;

namespace {

// Set by the built-in loaders right after a successful load; -1 = not told.
int32_t g_loadedSize = -1;

// The loader of an index, or null when the index names no filled entry.
const KXLIB_Loader* CurrentLoader() {
  const int32_t i = KXLIB_Settings.CurrentLoader;
  if (i < 0 || i >= KXLIB_MAX_LOADERS) return nullptr;
  return &KXLIB_Settings.Loaders[i];
}

// The extension of a path's last component, with its dot, upper-cased; empty
// when the name has none.
std::string UpperExtension(const char* path) {
  const char* name = path;
  for (const char* p = path; *p; ++p) {
    if (*p == '\\' || *p == '/' || *p == ':') name = p + 1;
  }
  const char* dot = strrchr(name, '.');
  std::string ext = dot ? dot : "";
  for (char& c : ext) c = (char)toupper((unsigned char)c);
  return ext;
}

int32_t ChooseLoader(const char* path) {
  const std::string ext = UpperExtension(path);
  int32_t chosen = 0;
  // The last match wins, so a later registration replaces an earlier one.
  for (int32_t i = 0; i < KXLIB_Settings.NumLoaders && i < KXLIB_MAX_LOADERS; ++i) {
    if (!ext.empty() && ext == KXLIB_Settings.Loaders[i].Extension) chosen = i;
  }
  return chosen;
}

void SetPosition(KXLIB_File* file, int64_t position) {
  if (position > file->Size) position = file->Size;
  if (position < 0) position = 0;
  file->Position = (int32_t)position;
  file->ReadPointer = file->Buffer + file->Position;
}

// A file whose buffer holds all its bytes, to be read from its start; one
// whose buffer is not complete is closed, and the result is nullptr.
KXLIB_File* ReadFromStart(KXLIB_File* file, bool complete) {
  if (!complete) {
    KXLIB_fclose(file);
    return nullptr;
  }
  SetPosition(file, 0);
  return file;
}

KXLIB_File* OpenFromLibrary(const char* name) {
  const KXLIB_Loader* loader = CurrentLoader();
  if (!loader || !loader->LoadToMemory || !loader->GetFileSize) return nullptr;
  auto* file = (KXLIB_File*)KX_malloc(sizeof(KXLIB_File));
  if (!file) return nullptr;
  g_loadedSize = -1;
  file->Buffer = (uint8_t*)loader->LoadToMemory(name);
  const int32_t loaded = g_loadedSize;
  g_loadedSize = -1;
  if (!file->Buffer) {
    KX_free(file);
    return nullptr;
  }
  // A built-in loader tells the size of what it loaded, so the member is not
  // looked up again; another loader's buffer is taken to hold its member's
  // size as the loader gives it.
  file->Size = loaded >= 0 ? loaded : loader->GetFileSize(name);
  return ReadFromStart(file, file->Size >= 0);
}

KXLIB_File* OpenFromDisk(const char* name) {
  FILE* disk = kxp::fopen(name, "rb");
  if (!disk) return nullptr;
  long length = -1;
  if (fseek(disk, 0, SEEK_END) == 0) length = ftell(disk);
  if (length < 0 || length > INT32_MAX || fseek(disk, 0, SEEK_SET) != 0) {
    fclose(disk);  // not a readable regular file (a folder, a pipe) or too large
    return nullptr;
  }
  auto* file = (KXLIB_File*)KX_malloc(sizeof(KXLIB_File));
  if (!file) {
    fclose(disk);
    return nullptr;
  }
  file->Size = (int32_t)length;
  // fread fills the buffer whole or the file is closed: it need not be
  // cleared first.
  file->Buffer = (uint8_t*)KX_mallocUncleared((uint32_t)file->Size);
  if (!file->Buffer) {
    KX_free(file);
    fclose(disk);
    return nullptr;
  }
  const size_t got = fread(file->Buffer, 1, (size_t)file->Size, disk);
  fclose(disk);
  return ReadFromStart(file, got == (size_t)file->Size);
}

}  // namespace

KXLIB_SettingsRecord* KX_GetLIB_Settings(void) { return &KXLIB_Settings; }

void KXLIB_NoteLoadedSize(int32_t size) { g_loadedSize = size; }

void KXLIB_Initialize(void) {
  KXLIB_Settings.LibraryOpen = 0;
  static const char* const kLibraryExtensions[] = {".LIB", ".CHR", ".TWL", ".PBS"};
  for (const char* ext : kLibraryExtensions) {
    KXLIB_RegisterLoadFunction(ext, KXLIB_DefaultOpenLibrary, KXLIB_DefaultGetFileSize,
                               KXLIB_DefaultLoadToMemory, KXLIB_DefaultCloseLibrary,
                               KXLIB_DefaultGetNumFiles, KXLIB_DefaultGetFileName);
  }
  KXLIB_RegisterLoadFunction(".ZIP", KXZIP_Open, KXZIP_GetFileSize, KXZIP_LoadToMemory,
                             KXZIP_CloseLibrary, KXZIP_GetNumFiles, KXZIP_GetFileName);
}

void KXLIB_RegisterLoadFunction(const char* extension, KXLIB_OpenLibraryProc open,
                                KXLIB_GetFileSizeProc getFileSize,
                                KXLIB_LoadToMemoryProc loadToMemory,
                                KXLIB_CloseLibraryProc close,
                                KXLIB_GetNumFilesProc getNumFiles,
                                KXLIB_GetFileNameProc getFileName) {
  // A cut extension would claim archives meant for another loader.
  if (!extension || strlen(extension) >= KXLIB_EXTENSION_SIZE) return;
  int32_t n = KXLIB_Settings.NumLoaders;
  if (n < 0) n = 0;
  if (n > KXLIB_MAX_LOADERS - 1) n = KXLIB_MAX_LOADERS - 1;
  KXLIB_Loader& entry = KXLIB_Settings.Loaders[n];
  memset(entry.Extension, 0, sizeof(entry.Extension));
  for (size_t i = 0; extension[i]; ++i) entry.Extension[i] = (char)toupper((unsigned char)extension[i]);
  entry.OpenLibrary = open;
  entry.GetFileSize = getFileSize;
  entry.LoadToMemory = loadToMemory;
  entry.CloseLibrary = close;
  entry.GetNumFiles = getNumFiles;
  entry.GetFileName = getFileName;
  KXLIB_Settings.NumLoaders = n + 1 < KXLIB_MAX_LOADERS - 1 ? n + 1 : KXLIB_MAX_LOADERS - 1;
}

int32_t KXLIB_OpenLibrary(const char* path) {
  const int32_t index = path ? ChooseLoader(path) : 0;
  KXLIB_Settings.CurrentLoader = index;
  KXLIB_Settings.LibraryOpen = 1;
  const KXLIB_Loader* loader = CurrentLoader();
  if (!path || strlen(path) >= KXLIB_PATH_SIZE) {
    // Refused like an open that failed: the library counts as open and serves
    // nothing, least of all the archive that was open before.
    KXLIB_Settings.LibraryPath[0] = 0;
    if (loader->CloseLibrary) loader->CloseLibrary();
    return 0;
  }
  strcpy(KXLIB_Settings.LibraryPath, path);
  if (!loader->OpenLibrary) return 0;
  return loader->OpenLibrary(path);
}

void KXLIB_CloseLibrary(void) {
  KXLIB_Settings.LibraryOpen = 0;
  const KXLIB_Loader* loader = CurrentLoader();
  if (loader && loader->CloseLibrary) loader->CloseLibrary();
}

int32_t KXLIB_GetFileSize(const char* name) {
  const KXLIB_Loader* loader = CurrentLoader();
  return loader && loader->GetFileSize ? loader->GetFileSize(name) : 0;
}

int32_t KXLIB_GetNumFiles(void) {
  const KXLIB_Loader* loader = CurrentLoader();
  return loader && loader->GetNumFiles ? loader->GetNumFiles() : 0;
}

void KXLIB_GetFileName(int32_t index, char* out) {
  const KXLIB_Loader* loader = CurrentLoader();
  if (loader && loader->GetFileName && out) loader->GetFileName(index, out);
}

bool KXLIB_FindMemberRange(const char* name, KXLIB_MemberRange* out) {
  const KXLIB_Loader* loader = CurrentLoader();
  if (!name || !out || KXLIB_Settings.LibraryOpen != 1 || !loader ||
      loader->LoadToMemory != KXLIB_DefaultLoadToMemory)
    return false;
  return NTK_FindMemberRange(name, &out->File, &out->Offset, &out->Size);
}

KXLIB_File* KXLIB_fopen(const char* name) {
  if (!name) return nullptr;
  if (KXLIB_Settings.LibraryOpen == 1) return OpenFromLibrary(name);
  return OpenFromDisk(name);
}

void KXLIB_fclose(KXLIB_File* file) {
  if (!file) return;
  if (file->Buffer) KX_free(file->Buffer);
  KX_free(file);
}

int32_t KXLIB_fread(void* destination, int32_t size, int32_t count, KXLIB_File* file) {
  int64_t n = (int64_t)size * (int64_t)count;
  const int64_t left = (int64_t)file->Size - file->Position;
  if (n > left) n = left;
  if (n < 1) return 0;
  memcpy(destination, file->ReadPointer, (size_t)n);
  SetPosition(file, (int64_t)file->Position + n);
  return (int32_t)n;
}

uint8_t KXLIB_fgetc(KXLIB_File* file) {
  if (file->Position >= file->Size) return 0;
  const uint8_t c = *file->ReadPointer;
  SetPosition(file, (int64_t)file->Position + 1);
  return c;
}

void KXLIB_fgets(char* destination, int32_t n, KXLIB_File* file) {
  if (n < 1) return;
  int32_t stored = 0;
  while (stored < n - 1) {
    const uint8_t c = KXLIB_fgetc(file);
    if (c == 10) break;
    if (c == 13) continue;
    destination[stored++] = (char)c;
    if (c == 0) break;
  }
  destination[stored] = 0;
}

void KXLIB_fseek(KXLIB_File* file, int32_t offset, int32_t origin) {
  int64_t position = file->Position;
  switch (origin) {
    case SEEK_SET: position = offset; break;
    case SEEK_CUR: position += offset; break;
    case SEEK_END: position = (int64_t)file->Size + offset; break;
    default: break;
  }
  SetPosition(file, position);
}

int32_t KXLIB_ftell(KXLIB_File* file) { return file->Position; }

int32_t KXLIB_feof(KXLIB_File* file) { return file->Position == file->Size ? 1 : 0; }
