#include "KX_NTK.h"

#include <sys/types.h>

#include <cctype>
#include <cstring>
#include <string>

#include <windows.h>

#include <kxp/byte_order.h>

#include "KXLIB.h"
#include "KXLIB_Internal.h"
#include "KX_Log.h"
#include "KX_Memory.h"
#include "KX_NTKInternal.h"

char* libpath;
FILE* libfile;
uint8_t libheader[NTK_HEADER_SIZE];
NTK_DirectoryEntry* libdirectory;
int16_t memberfound;
uint32_t memberoffset;
uint32_t membersize;
int32_t NTK_ScramblerSeed;
int32_t NTK_ScramblerState;
char NTK_ProtectedField[NTK_PROTECTED_SIZE];

namespace {

void FreeDirectory() {
  NTK_DirectoryEntry* e = libdirectory;
  while (e) {
    NTK_DirectoryEntry* next = e->Next;
    KX_free(e);
    e = next;
  }
  libdirectory = nullptr;
}

void FreePath() {
  if (libpath) KX_free(libpath);
  libpath = nullptr;
}

FILE* OpenLibraryFile(const char* path) {
  return kxp::fopen(path, "rb");
}

void CloseLibraryFile() {
  if (libfile) fclose(libfile);
  libfile = nullptr;
}

int64_t FileLength(FILE* f) {
  const off_t here = ftello(f);
  if (fseeko(f, 0, SEEK_END) != 0) return -1;
  const off_t length = ftello(f);
  fseeko(f, here, SEEK_SET);
  return length;
}

// Walks the records of libfile after the header into the directory.
void ReadDirectory() {
  const bool longForm = libheader[0] == NTK_LONG_FORM;
  const int recordSize = longForm ? NTK_LONG_RECORD_SIZE : NTK_SHORT_RECORD_SIZE;
  const int nameMax = longForm ? NTK_LONG_NAME_MAX : NTK_SHORT_NAME_MAX;
  uint8_t record[NTK_LONG_RECORD_SIZE];
  NTK_DirectoryEntry* tail = nullptr;
  int64_t p = NTK_HEADER_SIZE;
  for (;;) {
    NTK_RestartScrambler();
    if (fseeko(libfile, (off_t)p, SEEK_SET) != 0) break;
    if (fread(record, 1, (size_t)recordSize, libfile) != (size_t)recordSize) break;
    const int64_t q = p + recordSize;
    const uint32_t size = kxp::LE32(record + recordSize - 4);
    p = q + size;
    if (q > (int64_t)UINT32_MAX) break;
    const int length = (int8_t)record[0];
    // A name longer than its field cannot be a member of this library.
    if (length > nameMax) continue;
    auto* entry = (NTK_DirectoryEntry*)KX_malloc(sizeof(NTK_DirectoryEntry));
    if (!entry) break;
    for (int i = 0; i < length; ++i) {
      const uint8_t plain = (uint8_t)(record[1 + i] - NTK_NextScramble());
      entry->Name[i] = (char)toupper(plain);
    }
    entry->Name[length > 0 ? length : 0] = 0;
    entry->Offset = (uint32_t)q;
    entry->Size = size;
    entry->Next = nullptr;
    if (tail) {
      tail->Next = entry;
    } else {
      libdirectory = entry;
    }
    tail = entry;
  }
}

const NTK_DirectoryEntry* Lookup(const char* name) {
  if (!name) return nullptr;
  const size_t length = strlen(name);
  if (length >= NTK_NAME_SIZE) return nullptr;  // cut, it could match another member
  char upper[NTK_NAME_SIZE];
  for (size_t i = 0; i <= length; ++i) upper[i] = (char)toupper((unsigned char)name[i]);
  for (const NTK_DirectoryEntry* e = libdirectory; e; e = e->Next) {
    if (strcmp(e->Name, upper) == 0) return e;
  }
  return nullptr;
}

}  // namespace

int32_t NTK_ScrambleStep(int32_t* state) {
  // In 64 bits, so that a seed anywhere in the 32-bit range cannot overflow;
  // the remainder keeps the sign, as the format has always done.
  const int64_t next = ((int64_t)*state * NTK_SCRAMBLE_MULTIPLIER + NTK_SCRAMBLE_INCREMENT) %
                       NTK_SCRAMBLE_MODULUS;
  *state = (int32_t)next;
  return (int32_t)(next * NTK_SCRAMBLE_RANGE / NTK_SCRAMBLE_MODULUS);
}

void NTK_RestartScrambler(void) { NTK_ScramblerState = NTK_ScramblerSeed; }

int32_t NTK_NextScramble(void) { return NTK_ScrambleStep(&NTK_ScramblerState); }

void readheader(void) {
  memset(libheader, 0, sizeof(libheader));
  if (libfile) {
    const size_t got = fread(libheader, 1, NTK_HEADER_SIZE, libfile);
    (void)got;  // a short header reads as zeros; the directory walk then finds nothing
  }
  NTK_ScramblerSeed = (int32_t)kxp::LE32(libheader + 2);
  NTK_ScramblerState = NTK_ScramblerSeed;
  memcpy(NTK_ProtectedField, libheader + 6, NTK_HEADER_SIZE - 6);
  NTK_ProtectedField[NTK_HEADER_SIZE - 6] = 0;
}

void findfile(const char* name) {
  memberfound = 0;
  if (!name) return;
  const NTK_DirectoryEntry* e = Lookup(name);
  if (e) {
    memberfound = 1;
    memberoffset = e->Offset;
    membersize = e->Size;
  } else {
    memberoffset = 0;
    membersize = 0;
  }
}

int16_t CheckLibraryHeaderField(const char* text) { return 1; }

int32_t KXLIB_DefaultOpenLibrary(const char* path) {
  FreePath();
  if (!path) return 0;
  const size_t length = strlen(path);
  libpath = (char*)KX_malloc((uint32_t)length + 1);
  if (libpath) memcpy(libpath, path, length + 1);
  FreeDirectory();
  if (!libpath) return 0;
  libfile = OpenLibraryFile(path);
  if (!libfile) {
    KX_FatalError("Cannot find library file: ", path);
    return 0;
  }
  readheader();
  ReadDirectory();
  CloseLibraryFile();
  return 1;
}

int32_t KXLIB_DefaultGetFileSize(const char* name) {
  const NTK_DirectoryEntry* e = Lookup(name);
  return e && e->Size <= (uint32_t)INT32_MAX ? (int32_t)e->Size : 0;
}

void* KXLIB_DefaultLoadToMemory(const char* name) {
  if (!libpath) return nullptr;
  libfile = OpenLibraryFile(libpath);
  if (!libfile) {
    KX_FatalError("Cannot find library file:", libpath);
    return nullptr;
  }
  readheader();
  findfile(name);
  if (!memberfound) {
    CloseLibraryFile();
    return nullptr;
  }
  // The member must lie whole inside the file; its size field is not trusted
  // with an allocation before that is known.
  const int64_t length = FileLength(libfile);
  if (membersize == 0 || membersize > (uint32_t)INT32_MAX || length < 0 ||
      (int64_t)memberoffset + membersize > length) {
    KX_FatalError("Read Failed (lib2buf)", name);
    CloseLibraryFile();
    return nullptr;
  }
  void* buffer = KX_malloc(membersize);
  if (buffer && (fseeko(libfile, (off_t)memberoffset, SEEK_SET) != 0 ||
                 fread(buffer, membersize, 1, libfile) != 1)) {
    KX_FatalError("Read Failed (lib2buf)", name);
    KX_free(buffer);
    buffer = nullptr;
  }
  CloseLibraryFile();
  if (buffer) KXLIB_NoteLoadedSize((int32_t)membersize);
  return buffer;
}

void KXLIB_DefaultCloseLibrary(void) {
  FreeDirectory();
  FreePath();
}

int32_t KXLIB_DefaultGetNumFiles(void) {
  int32_t n = 0;
  for (const NTK_DirectoryEntry* e = libdirectory; e; e = e->Next) ++n;
  return n;
}

void KXLIB_DefaultGetFileName(int32_t index, char* out) {
  if (!out) return;
  out[0] = 0;
  const NTK_DirectoryEntry* e = libdirectory;
  for (int32_t i = 0; e && i < index; ++i) e = e->Next;
  if (e && index >= 0) strcpy(out, e->Name);
}
