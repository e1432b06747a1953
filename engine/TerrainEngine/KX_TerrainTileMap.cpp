// Tile map files: a header word, two signed 16-bit dimensions and the entries,
// read as a plain file or as a member of the current older-format library.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <kxp/byte_order.h>

#include "KX_Memory.h"
#include "KX_TerrainInternal.h"
#include "TW_LevelMemberInternal.h"

namespace {

constexpr uint16_t kTileMapHeader = 0x230F;
// Headers above this and below kTileMapHeader are maps of earlier versions.
constexpr uint16_t kEarliestOldHeader = 0x230B;

void ExitProcess1(int32_t code) { exit(code); }

KX_TileMapExitProc g_exit = ExitProcess1;

}  // namespace

void KX_SetTileMapExit(KX_TileMapExitProc proc) { g_exit = proc ? proc : ExitProcess1; }

int16_t* KX_ReadTileMapCounted(const char* file, int32_t* entries) {
  if (entries) *entries = 0;
  TW_MemberFile map;
  if (!TW_OpenLevelMember(file, map)) return nullptr;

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
