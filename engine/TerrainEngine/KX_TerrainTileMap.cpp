// Tile map files: a header word, two signed 16-bit dimensions and the entries,
// read as a plain file or as a member of the current older-format library.
#include <direct.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <kxp/byte_order.h>

#include "KX_Memory.h"
#include "KX_NTK.h"
#include "KX_NTKInternal.h"
#include "KX_TerrainInternal.h"

namespace {

constexpr uint16_t kTileMapHeader = 0x230F;
// Headers above this and below kTileMapHeader are maps of earlier versions.
constexpr uint16_t kEarliestOldHeader = 0x230B;

void ExitProcess1(int32_t code) { exit(code); }

KX_TileMapExitProc g_exit = ExitProcess1;

// The opened map with the bytes it may still give (a library member ends at
// its size, a plain file at its end).
struct MapFile {
  FILE* File = nullptr;
  int64_t Remaining = 0;
  bool FromLibrary = false;

  ~MapFile() {
    if (!File) return;
    fclose(File);
    if (FromLibrary) libfile = nullptr;
  }
  bool Read(void* out, int64_t bytes) {
    if (bytes <= 0 || bytes > Remaining) return false;
    if (fread(out, 1, size_t(bytes), File) != size_t(bytes)) return false;
    Remaining -= bytes;
    return true;
  }
};

int64_t BytesToEnd(FILE* f) {
  const long here = ftell(f);
  if (here < 0 || fseek(f, 0, SEEK_END) != 0) return 0;
  const long end = ftell(f);
  fseek(f, here, SEEK_SET);
  return end > here ? end - here : 0;
}

bool Open(const char* name, MapFile& map) {
  if (libpath) {
    map.File = kxp::fopen(libpath, "rb");
    if (!map.File) return false;
    map.FromLibrary = true;
    libfile = map.File;
    readheader();
    findfile(name);
    if (!memberfound || fseek(map.File, long(memberoffset), SEEK_SET) != 0) return false;
    const int64_t left = BytesToEnd(map.File);
    map.Remaining = left < int64_t(membersize) ? left : int64_t(membersize);
    return true;
  }
  if (!name) return false;
  map.File = kxp::fopen(name, "rb");
  if (!map.File) return false;
  map.Remaining = BytesToEnd(map.File);
  return true;
}

}  // namespace

void KX_SetTileMapExit(KX_TileMapExitProc proc) { g_exit = proc ? proc : ExitProcess1; }

int16_t* KX_ReadTileMapCounted(const char* file, int32_t* entries) {
  if (entries) *entries = 0;
  MapFile map;
  if (!Open(file, map)) return nullptr;

  uint8_t head[2];
  if (!map.Read(head, 2)) {
    g_exit(1);
    return nullptr;
  }
  const uint16_t header = kxp::LE16(head);
  if (header != kTileMapHeader) {
    printf("Invalid map header: %i\n", int(header));
    if (header > kEarliestOldHeader && header < kTileMapHeader) {
      printf("This is an earlier NTK map file (not 5.0). Please use the map tool to\n");
      printf("convert it to 5.0 format.\n");
    }
    fflush(stdout);
    g_exit(1);
    return nullptr;
  }
  uint8_t dims[4];
  if (!map.Read(dims, 4)) {
    g_exit(1);
    return nullptr;
  }
  const int32_t first = int16_t(kxp::LE16(dims)), second = int16_t(kxp::LE16(dims + 2));
  // Negative dimensions end like a short file; the entries are checked
  // against what the file holds before anything is allocated.
  const int64_t count = int64_t(first) * second;
  if (first < 0 || second < 0 || count == 0 || count * 2 > map.Remaining) {
    g_exit(1);
    return nullptr;
  }
  auto* array = static_cast<int16_t*>(KX_malloc(uint32_t(count * 2)));
  if (!array) return nullptr;
  if (!map.Read(array, count * 2)) {
    KX_free(array);
    g_exit(1);
    return nullptr;
  }
  if (entries) *entries = int32_t(count);
  return array;
}

int16_t* ReadTileMap(const char* file) { return KX_ReadTileMapCounted(file, nullptr); }
