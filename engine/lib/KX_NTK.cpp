#include "KX_NTK.h"

#include <sys/types.h>

#include <cctype>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <windows.h>

#include <kxp/byte_order.h>

#include "KXLIB.h"
#include "KXLIB_Internal.h"
#include "KX_ArchiveFileInternal.h"
#include "KX_ArchiveNamesInternal.h"
#include "KX_Log.h"
#include "KX_Memory.h"
#include "KX_MemoryInternal.h"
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

// The open library's file and directory look-up. Filled by
// KXLIB_DefaultOpenLibrary, emptied with the directory; the file stays open
// between member loads and the directory is read again when the file changes.
struct NtkLibraryState {
  FILE* file = nullptr;  // the library, kept open for member loads
  KX_FileStamp stamp;    // of the file the directory was read from
  // The directory's entries in library order; libdirectory links them.
  std::vector<NTK_DirectoryEntry> entries;
  KX_ArchiveNames byName;  // numbers of entries by name
};

NtkLibraryState& NtkLibrary() {
  static NtkLibraryState state;
  return state;
}

void FreeDirectory() {
  NtkLibraryState& lib = NtkLibrary();
  lib.byName.Clear();
  lib.entries.clear();
  lib.entries.shrink_to_fit();
  libdirectory = nullptr;
}

void CloseKeptFile() {
  NtkLibraryState& lib = NtkLibrary();
  if (lib.file) fclose(lib.file);
  lib.file = nullptr;
  lib.stamp = KX_FileStamp();
}

void FreePath() {
  if (libpath) KX_free(libpath);
  libpath = nullptr;
}

// Reads the records of a library through a window of its file, so that the
// records of small members, which lie close together, come with one read;
// after a large member only the record itself is read.
class RecordReader {
 public:
  explicit RecordReader(FILE* file) : file_(file), window_(kWindowSize) {}
  // False when the file ends before the record does. skipped: the size of
  // the member between this record and the one before.
  bool Read(uint64_t at, uint8_t* out, size_t size, uint32_t skipped) {
    if (at < start_ || at + size > start_ + filled_) {
      start_ = at;
      const size_t want = skipped < kSmallMember ? window_.size() : size;
      filled_ = KX_ReadFileAt(file_, window_.data(), want, at);
      if (filled_ < size) return false;
    }
    memcpy(out, window_.data() + (at - start_), size);
    return true;
  }

 private:
  static constexpr size_t kWindowSize = 64 * 1024;
  static constexpr uint32_t kSmallMember = 4096;
  FILE* file_;
  std::vector<uint8_t> window_;
  uint64_t start_ = 0;
  size_t filled_ = 0;
};

// Walks the records of file after the header into the directory.
void ReadDirectory(FILE* file) {
  const bool longForm = libheader[0] == NTK_LONG_FORM;
  const int recordSize = longForm ? NTK_LONG_RECORD_SIZE : NTK_SHORT_RECORD_SIZE;
  const int nameMax = longForm ? NTK_LONG_NAME_MAX : NTK_SHORT_NAME_MAX;
  uint8_t record[NTK_LONG_RECORD_SIZE];
  NtkLibraryState& lib = NtkLibrary();
  RecordReader reader(file);
  int64_t p = NTK_HEADER_SIZE;
  uint32_t size = 0;
  for (;;) {
    NTK_RestartScrambler();
    if (!reader.Read((uint64_t)p, record, (size_t)recordSize, size)) break;
    const int64_t q = p + recordSize;
    size = kxp::LE32(record + recordSize - 4);
    p = q + size;
    if (q > (int64_t)UINT32_MAX) break;
    const int length = (int8_t)record[0];
    // A name longer than its field cannot be a member of this library.
    if (length > nameMax) continue;
    NTK_DirectoryEntry& entry = lib.entries.emplace_back();
    for (int i = 0; i < length; ++i) {
      const uint8_t plain = (uint8_t)(record[1 + i] - NTK_NextScramble());
      entry.Name[i] = (char)toupper(plain);
    }
    entry.Name[length > 0 ? length : 0] = 0;
    entry.Offset = (uint32_t)q;
    entry.Size = size;
  }
  // Linked, and indexed by name, once the entries have stopped moving.
  for (size_t i = 0; i < lib.entries.size(); ++i) {
    NTK_DirectoryEntry& entry = lib.entries[i];
    entry.Next = i + 1 < lib.entries.size() ? &lib.entries[i + 1] : nullptr;
    const std::string_view name(entry.Name);
    lib.byName.Add(KX_ArchiveNames::Hash(name), (uint32_t)i,
                   [&](uint32_t n) { return name == lib.entries[n].Name; });
  }
  libdirectory = lib.entries.empty() ? nullptr : &lib.entries[0];
}

// Opens libpath and reads its header and directory, keeping the file open
// for member loads. False, with the directory left as it was, when the file
// cannot be opened.
bool ReadLibrary() {
  NtkLibraryState& lib = NtkLibrary();
  FILE* opened = kxp::fopen(libpath, "rb");
  if (!opened) return false;
  FreeDirectory();
  CloseKeptFile();
  lib.file = opened;
  KX_StampOpenFile(opened, lib.stamp);
  // readheader reads through libfile; a direct reader holding it gets it back.
  FILE* held = libfile;
  libfile = opened;
  readheader();
  libfile = held;
  ReadDirectory(opened);
  return true;
}

// The library's file, with the directory read again when the file changed
// since; null when the file is gone.
FILE* CurrentLibraryFile() {
  NtkLibraryState& lib = NtkLibrary();
  KX_FileStamp now;
  if (lib.file && KX_StampOpenFile(lib.file, now) && now == lib.stamp) return lib.file;
  return libpath && ReadLibrary() ? lib.file : nullptr;
}

const NTK_DirectoryEntry* Lookup(const char* name) {
  if (!name) return nullptr;
  const size_t length = strlen(name);
  if (length >= NTK_NAME_SIZE) return nullptr;  // cut, it could match another member
  char upper[NTK_NAME_SIZE];
  for (size_t i = 0; i <= length; ++i) upper[i] = (char)toupper((unsigned char)name[i]);
  const std::string_view key(upper, length);
  const NtkLibraryState& lib = NtkLibrary();
  uint32_t n;
  if (!lib.byName.Find(KX_ArchiveNames::Hash(key), [&](uint32_t i) { return key == lib.entries[i].Name; }, n))
    return nullptr;
  return &lib.entries[n];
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
  CloseKeptFile();
  if (!libpath) return 0;
  if (!ReadLibrary()) {
    KX_FatalError("Cannot find library file: ", path);
    return 0;
  }
  return 1;
}

int32_t KXLIB_DefaultGetFileSize(const char* name) {
  CurrentLibraryFile();
  const NTK_DirectoryEntry* e = Lookup(name);
  return e && e->Size <= (uint32_t)INT32_MAX ? (int32_t)e->Size : 0;
}

void* KXLIB_DefaultLoadToMemory(const char* name) {
  if (!libpath) return nullptr;
  FILE* file = CurrentLibraryFile();
  if (!file) {
    KX_FatalError("Cannot find library file:", libpath);
    return nullptr;
  }
  NTK_RestartScrambler();
  findfile(name);
  if (!memberfound) return nullptr;
  // The member must lie whole inside the file; its size field is not trusted
  // with an allocation before that is known.
  const int64_t length = NtkLibrary().stamp.Size;
  if (membersize == 0 || membersize > (uint32_t)INT32_MAX || length < 0 ||
      (int64_t)memberoffset + membersize > length) {
    KX_FatalError("Read Failed (lib2buf)", name);
    return nullptr;
  }
  // Filled whole by the read or freed: it need not be cleared first.
  void* buffer = KX_mallocUncleared(membersize);
  if (buffer && KX_ReadFileAt(file, buffer, membersize, memberoffset) != membersize) {
    KX_FatalError("Read Failed (lib2buf)", name);
    KX_free(buffer);
    buffer = nullptr;
  }
  if (buffer) KXLIB_NoteLoadedSize((int32_t)membersize);
  return buffer;
}

bool NTK_FindMemberRange(const char* name, FILE** file, uint64_t* offset, uint32_t* size) {
  if (!libpath || !name) return false;
  FILE* kept = CurrentLibraryFile();
  const NTK_DirectoryEntry* e = kept ? Lookup(name) : nullptr;
  const int64_t length = NtkLibrary().stamp.Size;
  if (!e || e->Size == 0 || e->Size > (uint32_t)INT32_MAX || length < 0 || (int64_t)e->Offset + e->Size > length)
    return false;
  *file = kept;
  *offset = e->Offset;
  *size = e->Size;
  return true;
}

void KXLIB_DefaultCloseLibrary(void) {
  FreeDirectory();
  CloseKeptFile();
  FreePath();
}

int32_t KXLIB_DefaultGetNumFiles(void) {
  CurrentLibraryFile();
  return (int32_t)NtkLibrary().entries.size();
}

void KXLIB_DefaultGetFileName(int32_t index, char* out) {
  if (!out) return;
  out[0] = 0;
  CurrentLibraryFile();
  const NtkLibraryState& lib = NtkLibrary();
  if (index >= 0 && (size_t)index < lib.entries.size()) strcpy(out, lib.entries[(size_t)index].Name);
}
