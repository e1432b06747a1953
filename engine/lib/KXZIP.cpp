#include "KXZIP.h"

#include <minizip/unzip.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <windows.h>

#include "KXLIB.h"
#include "KXLIB_Internal.h"
#include "KX_ArchiveFileInternal.h"
#include "KX_ArchiveNamesInternal.h"
#include "KX_Log.h"
#include "KX_Memory.h"
#include "KX_MemoryInternal.h"
#include "KXZIP_ReaderInternal.h"

namespace {

// minizip refuses to look up a name this long or longer, and compares the
// stored names cut to this length.
constexpr size_t kMaxLookupName = 256;

// A located member: where its directory entry is, and what that entry says.
struct ZipEntry {
  unz64_file_pos position;
  uint64_t uncompressed;
  uint64_t compressed;
  uint32_t method;
};

// The open archive: its path, one open handle and the index of its central
// directory. Set by KXZIP_Open, emptied by KXZIP_CloseLibrary; the handle and
// the index are rebuilt whenever the file's stamp changes.
struct ZipArchiveState {
  char path[KXZIP_PATH_SIZE] = {};  // as given; empty when none is open
  FILE* watched = nullptr;          // the file the index was built from, kept open
  KX_FileStamp stamp;               // of that file when the index was built
  unzFile zip = nullptr;            // null when the file is not a readable ZIP
  KXZIP_ReaderSource source;        // how minizip reads the watched file
  uint64_t declaredCount = 0;       // member count of the archive's end record
  // Every name in directory order as stored, up to its first zero byte, and
  // what its entry says.
  std::vector<std::string> names;
  std::vector<ZipEntry> entries;
  // Numbers of the members by name, folded as the look-up folds it.
  KX_ArchiveNames byName;
  // The directory walk stopped at a damaged entry rather than at its end.
  bool walkDamaged = false;
};

ZipArchiveState& ZipArchive() {
  static ZipArchiveState state;
  return state;
}

// Names are found without regard to ASCII case, as minizip compares them.
char Fold(char c) { return c >= 'a' && c <= 'z' ? (char)(c - 'a' + 'A') : c; }

uint64_t FoldedHash(std::string_view name) {
  char folded[kMaxLookupName];
  for (size_t i = 0; i < name.size(); ++i) folded[i] = Fold(name[i]);
  return KX_ArchiveNames::Hash(std::string_view(folded, name.size()));
}

bool SameFolded(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Fold(a[i]) != Fold(b[i])) return false;
  }
  return true;
}

void DropIndex(ZipArchiveState& a) {
  if (a.zip) unzClose(a.zip);
  a.zip = nullptr;
  if (a.watched) fclose(a.watched);
  a.watched = nullptr;
  a.declaredCount = 0;
  a.byName.Clear();
  a.names.clear();
  a.entries.clear();
  a.walkDamaged = false;
}

// Walks the central directory once, as minizip's own look-up would: from the
// first entry until the end or the first entry that cannot be read.
void BuildIndex(ZipArchiveState& a, const std::string& path) {
  // minizip reads the very file whose stamp was taken, through our reader.
  a.source = KXZIP_ReaderSource{a.watched, (uint64_t)std::max<int64_t>(a.stamp.Size, 0), nullptr};
  zlib_filefunc64_def functions;
  KXZIP_FillReaderFunctions(&functions, &a.source);
  a.zip = unzOpen2_64(path.c_str(), &functions);
  if (!a.zip) return;
  // The walk reads the central directory whole: it is kept for the look-ups.
  KXZIP_TrackReads(a.source.made);
  unz_global_info64 global;
  if (unzGetGlobalInfo64(a.zip, &global) == UNZ_OK) a.declaredCount = global.number_entry;
  int err = unzGoToFirstFile(a.zip);
  while (err == UNZ_OK) {
    // minizip leaves a name that fills the buffer unterminated.
    char name[kMaxLookupName + 1] = {};
    unz_file_info64 info;
    ZipEntry entry;
    if (unzGetCurrentFileInfo64(a.zip, &info, name, kMaxLookupName, nullptr, 0, nullptr, 0) != UNZ_OK ||
        unzGetFilePos64(a.zip, &entry.position) != UNZ_OK) {
      err = UNZ_BADZIPFILE;
      break;
    }
    entry.uncompressed = info.uncompressed_size;
    entry.compressed = info.compressed_size;
    entry.method = (uint32_t)info.compression_method;
    a.names.emplace_back(name);
    a.entries.push_back(entry);
    err = unzGoToNextFile(a.zip);
  }
  KXZIP_KeepTrackedReads(a.source.made);
  for (size_t i = 0; i < a.names.size(); ++i) {
    const std::string_view name = a.names[i];
    // A stored name this long can never equal a name minizip would look up.
    if (name.size() >= kMaxLookupName) continue;
    a.byName.Add(FoldedHash(name), (uint32_t)i, [&](uint32_t n) { return SameFolded(a.names[n], name); });
  }
  a.walkDamaged = err != UNZ_END_OF_LIST_OF_FILE;
}

// The open archive with its index up to date, or null when no archive is
// open or its file is gone.
ZipArchiveState* CurrentArchive() {
  ZipArchiveState& a = ZipArchive();
  if (!a.path[0]) return nullptr;
  KX_FileStamp now;
  if (a.watched && KX_StampOpenFile(a.watched, now) && now == a.stamp) return &a;
  // Changed, replaced, removed or not yet indexed: the path is looked at again.
  DropIndex(a);
  const std::string path = kxp::ResolvePath(a.path);
  a.watched = fopen(path.c_str(), "rb");
  if (!a.watched) return nullptr;
  KX_StampOpenFile(a.watched, a.stamp);
  BuildIndex(a, path);
  return &a;
}

const ZipEntry* FindEntry(const ZipArchiveState& a, const char* name) {
  if (!a.zip || !name) return nullptr;
  const std::string_view key(name);
  if (key.size() >= kMaxLookupName) return nullptr;
  uint32_t n;
  if (!a.byName.Find(FoldedHash(key), [&](uint32_t i) { return SameFolded(a.names[i], key); }, n)) return nullptr;
  return &a.entries[n];
}

// Deflate turns one compressed byte into at most about 1032, and a stored
// member is its compressed bytes; a member that declares more than its data
// can give would end early, so it is refused before its buffer is allocated.
constexpr uint64_t kMaxInflateRatio = 1032;
constexpr uint64_t kInflateSlack = 64;

bool SizeCanBeRead(const ZipEntry& entry) {
  const uint64_t packed = entry.compressed;
  const uint64_t most = entry.method == 0 ? packed : packed * kMaxInflateRatio + kInflateSlack;
  return entry.uncompressed <= most;
}

int32_t SizeOf(const ZipEntry* entry) {
  return entry && entry->uncompressed <= (uint64_t)INT32_MAX ? (int32_t)entry->uncompressed : 0;
}

}  // namespace

int32_t KXZIP_Open(const char* path) {
  ZipArchiveState& a = ZipArchive();
  DropIndex(a);
  // A failed open must not leave the archive opened before in service, and a
  // cut path would name another file: both simply leave no archive open.
  if (!path || strlen(path) >= KXZIP_PATH_SIZE) {
    a.path[0] = 0;
    return 0;
  }
  if (!KX_FileExists(kxp::ResolvePath(path).c_str())) {
    a.path[0] = 0;
    return 0;
  }
  strcpy(a.path, path);
  return 1;
}

int32_t KXZIP_GetFileSize(const char* name) {
  const ZipArchiveState* a = CurrentArchive();
  return a ? SizeOf(FindEntry(*a, name)) : 0;
}

void* KXZIP_LoadToMemory(const char* name) {
  ZipArchiveState* a = CurrentArchive();
  if (!a) return nullptr;
  const ZipEntry* entry = FindEntry(*a, name);
  const int32_t size = SizeOf(entry);
  if (size <= 0) return nullptr;
  unzFile zip = a->zip;
  uint8_t* buffer = nullptr;
  bool ok = false;
  if (SizeCanBeRead(*entry) && unzGoToFilePos64(zip, &entry->position) == UNZ_OK &&
      unzOpenCurrentFile(zip) == UNZ_OK) {
    // Filled whole or freed below: it need not be cleared first.
    buffer = (uint8_t*)KX_mallocUncleared((uint32_t)size);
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
  if (!ok) {
    if (buffer) KX_free(buffer);
    return nullptr;
  }
  KXLIB_NoteLoadedSize(size);
  return buffer;
}

void KXZIP_CloseLibrary(void) {
  ZipArchiveState& a = ZipArchive();
  DropIndex(a);
  a.path[0] = 0;
}

int32_t KXZIP_GetNumFiles(void) {
  const ZipArchiveState* a = CurrentArchive();
  if (!a || !a->zip) return 0;
  return a->declaredCount > (uint64_t)INT32_MAX ? INT32_MAX : (int32_t)a->declaredCount;
}

void KXZIP_GetFileName(int32_t index, char* out) {
  const ZipArchiveState* a = CurrentArchive();
  if (!a || !a->zip) return;
  // Past the last entry the walk stays on it, or on the damaged entry that
  // ended it, whose name cannot be read.
  const std::string* name = nullptr;
  if (index < 0) index = 0;
  if ((size_t)index < a->names.size()) {
    name = &a->names[(size_t)index];
  } else if (!a->walkDamaged && !a->names.empty()) {
    name = &a->names.back();
  }
  // The name is cut to fit the caller's buffer.
  const size_t length = name ? std::min(name->size(), (size_t)KXZIP_NAME_SIZE - 1) : 0;
  if (length) memcpy(out, name->data(), length);
  out[length] = 0;
}
