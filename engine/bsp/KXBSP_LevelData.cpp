// BSP.DAT: the level's id, its twelve arrays and its lightmap count, written
// and read word by word in little-endian order.
#include <bit>
#include <cstdio>
#include <cstring>
#include <vector>

#include <direct.h>
#include <kxp/byte_order.h>

#include "KXBSP_Internal.h"
#include "KXLIB.h"
#include "KX_Log.h"
#include "KX_LogInternal.h"
#include "KX_Memory.h"
#include "KX_MemoryInternal.h"

namespace {

// A record's layout: its size and the one run of bytes in it (names,
// colours) that is copied as it stands; every other 4 bytes are a word.
// A text run is zero-terminated.
struct Layout {
  // Size and both ends of the byte run must be multiples of 4, because Encode and Decode step
  // through a record 4 bytes at a time. Equal ends, the default, mean the record has no byte run.
  uint32_t size;
  uint32_t bytesFrom = 0;
  uint32_t bytesTo = 0;
  bool text = false;
};

constexpr Layout kWords4{4};
constexpr Layout kPlane{sizeof(KXBSP_Plane)};
constexpr Layout kNode{sizeof(KXBSP_Node)};
constexpr Layout kLeaf{sizeof(KXBSP_Leaf)};
constexpr Layout kTexture{sizeof(KXBSP_Texture), 0, KXBSP_TEXTURE_NAME_SIZE, true};
// The run reaches to the end of the record, so a word member added after Color would be copied as
// bytes and lose its fixed byte order.
constexpr Layout kVertex{sizeof(KXBSP_Vertex), offsetof(KXBSP_Vertex, Color), sizeof(KXBSP_Vertex)};
constexpr Layout kBrush{sizeof(KXBSP_Brush)};
constexpr Layout kBrushSide{sizeof(KXBSP_BrushSide)};
constexpr Layout kFace{sizeof(KXBSP_Face)};

// Calls f(count, array, layout) for the eleven record blocks in file order
// (the visibility block is handled apart: it has a tail of its own).
template <class Level, class F>
void ForEachBlock(Level& l, F&& f) {
  // This order is the file format: reader and writer both walk the blocks through here, so moving
  // a line makes existing files unreadable. A new array added here is read, written and freed, but
  // KXBSP_ReadLevelData must also hand it over.
  f(l.NumPlanes, l.Planes, kPlane);
  f(l.NumNodes, l.Nodes, kNode);
  f(l.NumLeaves, l.Leaves, kLeaf);
  f(l.NumLeafFaces, l.LeafFaces, kWords4);
  f(l.NumTextures, l.Textures, kTexture);
  f(l.NumVertices, l.Vertices, kVertex);
  f(l.NumBrushes, l.Brushes, kBrush);
  f(l.NumLeafBrushes, l.LeafBrushes, kWords4);
  f(l.NumBrushSides, l.BrushSides, kBrushSide);
  f(l.NumFaces, l.Faces, kFace);
  f(l.NumMeshVertices, l.MeshVertices, kWords4);
}

// Floats pass through as 32-bit patterns, so their values are not changed. With a count of 0 the
// records pointer is not touched and may be null.
void Encode(uint8_t* out, const uint8_t* records, uint32_t count, const Layout& layout) {
  for (uint32_t r = 0; r < count; ++r, out += layout.size, records += layout.size) {
    for (uint32_t at = 0; at < layout.size; at += 4) {
      if (at >= layout.bytesFrom && at < layout.bytesTo) {
        std::memcpy(out + at, records + at, 4);
      } else {
        uint32_t word;
        std::memcpy(&word, records + at, 4);
        kxp::PutLE32(out + at, word);
      }
    }
  }
}

// Byte runs are copied as they stand and words are little-endian, so on a
// little-endian host the records' bytes are the file's.
[[maybe_unused]] void Decode(uint8_t* records, const uint8_t* in, uint32_t count, const Layout& layout) {
  // Input and output may be the same memory, as DecodeInPlace has it: each word is read in full
  // before it is written back to the same place.
  for (uint32_t r = 0; r < count; ++r, in += layout.size, records += layout.size) {
    for (uint32_t at = 0; at < layout.size; at += 4) {
      if (at >= layout.bytesFrom && at < layout.bytesTo) {
        std::memcpy(records + at, in + at, 4);
      } else {
        const uint32_t word = kxp::LE32(in + at);
        std::memcpy(records + at, &word, 4);
      }
    }
  }
}

// A zero-terminated field of n bytes as the writer stores it: the text up to
// its terminator (cut to n - 1 characters), zeros after.
void ZeroAfterTerminator(uint8_t* field, size_t n) {
  // The search stops at n - 1, so the last byte is zeroed even when the field has no terminator.
  // In an 8-byte field "abc" gives length 3, and bytes 3 to 7 are cleared.
  const size_t length = strnlen((const char*)field, n - 1);
  std::memset(field + length, 0, n - length);
}

// Decodes records read into their array in place (on a little-endian host
// there is nothing to do).
void DecodeInPlace(uint8_t* records, uint32_t count, const Layout& layout) {
  if constexpr (std::endian::native != std::endian::little) Decode(records, records, count, layout);
}

// Reads one count and its records, and returns null on success or the reason for failure. The
// count and array must come in zeroed, because an empty block leaves both as they are. After a
// failed read the array stays in the level for KXBSP_FreeLevelData to release.
template <class T>
const char* ReadBlock(KXBSP_MemberReader& in, uint32_t& count, T*& array, const Layout& layout) {
  uint8_t word[4];
  if (!in.Read(word, 4)) return "the file ends before a block's count";
  const uint32_t n = kxp::LE32(word);
  // Dividing what is left avoids an overflow in count times size, and stops a damaged count before
  // it asks for memory. With 100 bytes left and 44-byte records, 2 records pass and 3 are refused.
  if (n > in.Left() / layout.size) return "a block's count is more than the file holds";
  if (n == 0) return nullptr;
  // Filled whole by the read below or freed with the level.
  array = (T*)KX_mallocUncleared((uint64_t)n * layout.size);
  if (!array) return "out of memory";
  count = n;
  if (!in.Read(array, (uint64_t)n * layout.size)) return "the file cannot be read";
  DecodeInPlace((uint8_t*)array, n, layout);
  return nullptr;
}

// Expects a zeroed level. On failure it returns at once and leaves the arrays read so far in the
// level, for the caller to free.
const char* ReadLevel(KXBSP_Level& level, KXBSP_MemberReader& in) {
  if (!in.Read(level.Id, KXBSP_ID_SIZE)) return "the file ends in the level id";
  const char* problem = nullptr;
  ForEachBlock(level, [&](uint32_t& count, auto*& array, const Layout& layout) {
    // ForEachBlock cannot be stopped midway, so after the first problem the remaining blocks are
    // passed over. Reading on would take counts from the wrong place in the file.
    if (!problem) problem = ReadBlock(in, count, array, layout);
  });
  if (problem) return problem;
  uint8_t word[4];
  if (!in.Read(word, 4)) return "the file ends before the visibility";
  const uint32_t units = kxp::LE32(word);
  if (units > in.Left() / KXBSP_VISIBILITY_UNIT) return "the visibility count is more than the file holds";
  if (units) {
    level.Visibility = (uint8_t*)KX_mallocUncleared(units * KXBSP_VISIBILITY_UNIT);
    if (!level.Visibility) return "out of memory";
    // Set only once the memory is there, so a count above zero goes with an array.
    level.NumVisibilityUnits = units;
    if (!in.Read(level.Visibility, units * KXBSP_VISIBILITY_UNIT)) return "the file cannot be read";
  }
  if (!in.Read(word, 4)) return "the file ends before the lightmap count";
  level.NumLightmaps = kxp::LE32(word);
  return nullptr;
}

}  // namespace

// Despite its name, units is already a number of bytes here. A negative header value counts as 0,
// which leaves just the 8 header bytes, and the result is capped at the bytes stored, so a copy of
// this length stays inside the array.
size_t KXBSP_VisibilityBytes(const KXBSP_Level* level) {
  const uint64_t units = (uint64_t)level->NumVisibilityUnits * KXBSP_VISIBILITY_UNIT;
  if (!units || !level->Visibility) return 0;
  const int32_t clusters = (int32_t)kxp::LE32(level->Visibility);
  const int32_t rowBytes = (int32_t)kxp::LE32(level->Visibility + 4);
  const uint64_t bytes = 8 + (uint64_t)(clusters > 0 ? clusters : 0) * (uint64_t)(rowBytes > 0 ? rowBytes : 0);
  return (size_t)(bytes < units ? bytes : units);
}

// Works on a partly read level, since null arrays are skipped, and a second call does nothing
// because pointers and counts are cleared. The id and the members outside the level data are left
// alone.
void KXBSP_FreeLevelData(KXBSP_Level* level) {
  ForEachBlock(*level, [](uint32_t& count, auto*& array, const Layout&) {
    if (array) KX_free(array);
    array = nullptr;
    count = 0;
  });
  if (level->Visibility) KX_free(level->Visibility);
  level->Visibility = nullptr;
  level->NumVisibilityUnits = 0;
  level->NumLightmaps = 0;
}

// Builds the whole file in memory and writes it in one call. Returns 1 when every byte was
// written, else 0; a null level or name gives 0 without a log entry or fatal error.
int32_t KXBSP_WriteLevelData(const KXBSP_Level* level, const char* fileName) {
  if (!level || !fileName) return 0;
  // The two fours are the visibility count and the lightmap count; each block then adds 4 for its
  // own count. The total only reserves memory, so it may exceed what is written when an array is
  // null.
  uint64_t total = KXBSP_ID_SIZE + 4 + 4 + (uint64_t)level->NumVisibilityUnits * KXBSP_VISIBILITY_UNIT;
  ForEachBlock(*level, [&](const uint32_t& count, auto* const&, const Layout& layout) {
    total += 4 + (uint64_t)count * layout.size;
  });
  std::vector<uint8_t> out;
  out.reserve((size_t)total);
  auto word = [&](uint32_t v) {
    uint8_t b[4];
    kxp::PutLE32(b, v);
    out.insert(out.end(), b, b + 4);
  };
  out.insert(out.end(), (const uint8_t*)level->Id, (const uint8_t*)level->Id + KXBSP_ID_SIZE);
  ZeroAfterTerminator(out.data(), KXBSP_ID_SIZE);
  ForEachBlock(*level, [&](const uint32_t& count, auto* const& array, const Layout& layout) {
    // A count without an array is written as 0, so the file does not promise records that are not
    // there.
    const uint32_t n = array ? count : 0;
    word(n);
    // An offset is kept and not a pointer, because the resize may move the buffer.
    const size_t at = out.size();
    out.resize(at + (size_t)n * layout.size);
    Encode(out.data() + at, (const uint8_t*)array, n, layout);
    // The tails are cleared in the output copy, not in the level, which is const. Leftover bytes
    // behind a name's terminator thus stay out of the file.
    if (layout.text)
      for (uint32_t r = 0; r < n; ++r)
        ZeroAfterTerminator(out.data() + at + r * layout.size + layout.bytesFrom, layout.bytesTo - layout.bytesFrom);
  });
  // The visibility data as its header sizes it, then zeros to the unit.
  const uint32_t units = level->Visibility ? level->NumVisibilityUnits : 0;
  word(units);
  const size_t at = out.size();
  out.resize(at + (size_t)units * KXBSP_VISIBILITY_UNIT, 0);
  if (units) std::memcpy(out.data() + at, level->Visibility, KXBSP_VisibilityBytes(level));
  word(level->NumLightmaps);

  FILE* file = kxp::fopen(fileName, "wb");
  bool written = file && std::fwrite(out.data(), 1, out.size(), file) == out.size();
  // Buffered bytes may reach the disk only at the close, so a failed close, as on a full disk,
  // counts as a failed write.
  if (file && std::fclose(file) != 0) written = false;
  if (!written) {
    KX_LOG("BSP.DAT %s cannot be written", fileName);
    KX_FatalError("Cannot open output file!", " ");
    return 0;
  }
  return 1;
}

int32_t KXBSP_ReadLevelData(KXBSP_Level* level, const char* fileName) {
  if (!level) return 0;
  // Everything is read into this zeroed local first, so the caller's level is unchanged when
  // reading or checking fails.
  KXBSP_Level read{};
  const char* problem = "the file cannot be opened";
  {
    // The inner braces end the reader's life before the check and before a fatal error is raised.
    KXBSP_MemberReader in(fileName);
    if (in.IsOpen()) problem = ReadLevel(read, in);
  }
  // Runs only after a complete read, since the check follows indexes through all the arrays.
  if (!problem) problem = KXBSP_CheckLevel(&read);
  if (problem) {
    // Done before KX_FatalError, so nothing read is still held if that call does not return. The
    // problem text is a literal and outlives the level's arrays.
    KXBSP_FreeLevelData(&read);
    KX_LOG("BSP.DAT %s not loaded: %s", fileName ? fileName : "(none)", problem);
    KX_FatalError("Cannot open BSP file!", " ");
    return 0;
  }
  // Ownership of the arrays passes to the caller's level, so read must not be freed after this.
  // Members are assigned one by one to keep the level's other fields. Array pointers it already
  // holds are overwritten without being freed, so a level in use needs KXBSP_FreeLevelData first.
  std::memcpy(level->Id, read.Id, KXBSP_ID_SIZE);
  level->NumPlanes = read.NumPlanes, level->Planes = read.Planes;
  level->NumNodes = read.NumNodes, level->Nodes = read.Nodes;
  level->NumLeaves = read.NumLeaves, level->Leaves = read.Leaves;
  level->NumLeafFaces = read.NumLeafFaces, level->LeafFaces = read.LeafFaces;
  level->NumTextures = read.NumTextures, level->Textures = read.Textures;
  level->NumVertices = read.NumVertices, level->Vertices = read.Vertices;
  level->NumBrushes = read.NumBrushes, level->Brushes = read.Brushes;
  level->NumLeafBrushes = read.NumLeafBrushes, level->LeafBrushes = read.LeafBrushes;
  level->NumBrushSides = read.NumBrushSides, level->BrushSides = read.BrushSides;
  level->NumFaces = read.NumFaces, level->Faces = read.Faces;
  level->NumMeshVertices = read.NumMeshVertices, level->MeshVertices = read.MeshVertices;
  level->NumVisibilityUnits = read.NumVisibilityUnits, level->Visibility = read.Visibility;
  level->NumLightmaps = read.NumLightmaps;
  return 1;
}
