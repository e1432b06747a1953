#include "KXZIP.h"

#include <minizip/unzip.h>

#include <cstring>
#include <string>

#include <windows.h>

#include "KXLIB.h"
#include "KXLIB_Internal.h"
#include "KX_Log.h"
#include "KX_Memory.h"

namespace {

// The open archive's path as it was given; empty when none is open.
char g_zipPath[KXZIP_PATH_SIZE];

// Opens the stored archive for one operation; null when none is stored or it
// cannot be opened as a ZIP archive.
unzFile OpenArchive() {
  if (!g_zipPath[0]) return nullptr;
  const std::string path = kxp::ResolvePath(g_zipPath);
  return unzOpen(path.c_str());
}

// Makes name the current member, without regard to case.
bool Locate(unzFile zip, const char* name) {
  return name && unzLocateFile(zip, name, 2) == UNZ_OK;
}

// Deflate turns one compressed byte into at most about 1032, and a stored
// member is its compressed bytes; a member that declares more than its data
// can give would end early, so it is refused before its buffer is allocated.
constexpr uint64_t kMaxInflateRatio = 1032;
constexpr uint64_t kInflateSlack = 64;

bool SizeCanBeRead(const unz_file_info& info) {
  const uint64_t packed = info.compressed_size;
  const uint64_t most = info.compression_method == 0 ? packed : packed * kMaxInflateRatio + kInflateSlack;
  return info.uncompressed_size <= most;
}

}  // namespace

int32_t KXZIP_Open(const char* path) {
  // A failed open must not leave the archive opened before in service, and a
  // cut path would name another file: both simply leave no archive open.
  if (!path || strlen(path) >= KXZIP_PATH_SIZE ||
      !KX_FileExists(kxp::ResolvePath(path).c_str())) {
    g_zipPath[0] = 0;
    return 0;
  }
  strcpy(g_zipPath, path);
  return 1;
}

int32_t KXZIP_GetFileSize(const char* name) {
  unzFile zip = OpenArchive();
  if (!zip) return 0;
  int32_t size = 0;
  unz_file_info info;
  if (Locate(zip, name) &&
      unzGetCurrentFileInfo(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) == UNZ_OK &&
      info.uncompressed_size <= (uLong)INT32_MAX) {
    size = (int32_t)info.uncompressed_size;
  }
  unzClose(zip);
  return size;
}

void* KXZIP_LoadToMemory(const char* name) {
  const int32_t size = KXZIP_GetFileSize(name);
  if (size <= 0) return nullptr;
  unzFile zip = OpenArchive();
  if (!zip) return nullptr;
  uint8_t* buffer = nullptr;
  bool ok = false;
  unz_file_info info;
  if (Locate(zip, name) && unzGetCurrentFileInfo(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) == UNZ_OK &&
      SizeCanBeRead(info) && unzOpenCurrentFile(zip) == UNZ_OK) {
    buffer = (uint8_t*)KX_malloc((uint32_t)size);
    if (buffer) {
      // The member must come whole: a short read is a damaged archive.
      int32_t got = 0;
      while (got < size) {
        const int n = unzReadCurrentFile(zip, buffer + got, (unsigned)(size - got));
        if (n <= 0) break;
        got += n;
      }
      ok = got == size;
    }
    // A checksum mismatch is reported when the member is closed.
    if (unzCloseCurrentFile(zip) != UNZ_OK) ok = false;
  }
  unzClose(zip);
  if (!ok) {
    if (buffer) KX_free(buffer);
    return nullptr;
  }
  KXLIB_NoteLoadedSize(size);
  return buffer;
}

void KXZIP_CloseLibrary(void) { g_zipPath[0] = 0; }

int32_t KXZIP_GetNumFiles(void) {
  unzFile zip = OpenArchive();
  if (!zip) return 0;
  int32_t count = 0;
  unz_global_info info;
  if (unzGetGlobalInfo(zip, &info) == UNZ_OK) {
    count = info.number_entry > (uLong)INT32_MAX ? INT32_MAX : (int32_t)info.number_entry;
  }
  unzClose(zip);
  return count;
}

void KXZIP_GetFileName(int32_t index, char* out) {
  unzFile zip = OpenArchive();
  if (!zip) return;
  // minizip leaves a name that fills the buffer unterminated; the name is cut
  // to fit instead.
  char name[KXZIP_NAME_SIZE + 1] = {};
  if (unzGoToFirstFile(zip) == UNZ_OK) {
    for (int32_t i = 0; i < index; ++i) {
      if (unzGoToNextFile(zip) != UNZ_OK) break;  // past the last: stay on it
    }
    unz_file_info info;
    unzGetCurrentFileInfo(zip, &info, name, KXZIP_NAME_SIZE, nullptr, 0, nullptr, 0);
  }
  name[KXZIP_NAME_SIZE - 1] = 0;
  strcpy(out, name);
  unzClose(zip);
}
