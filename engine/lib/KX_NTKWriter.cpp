// Writing libraries in the engine's own format.
#include <cctype>
#include <cstring>
#include <string>

#include <windows.h>

#include <kxp/byte_order.h>

#include "KX_NTK.h"
#include "KX_NTKInternal.h"

// Packs named blocks of data into one library image in memory and can save that image to a file.
// Encoding goes over the members twice: the first pass checks names and data and adds up the size,
// the second appends records and data to a private buffer. The file writer encodes before it opens
// the path, so rejected members leave an existing file alone.
bool NTK_EncodeLibrary(std::vector<uint8_t>& out, int32_t recordForm, int32_t seed,
                       const NTK_WriteMember* members, int32_t count) {
  const bool longForm = recordForm == NTK_LONG_FORM;
  const size_t recordSize = longForm ? NTK_LONG_RECORD_SIZE : NTK_SHORT_RECORD_SIZE;
  const size_t nameMax = longForm ? NTK_LONG_NAME_MAX : NTK_SHORT_NAME_MAX;
  size_t total = NTK_HEADER_SIZE;
  for (int32_t m = 0; m < count; ++m) {
    const char* name = members[m].Name;
    if (!name || !name[0] || strlen(name) > nameMax) return false;
    if (members[m].Size && !members[m].Data) return false;
    total += recordSize + members[m].Size;
  }

  std::vector<uint8_t> lib(NTK_HEADER_SIZE, 0);
  lib.reserve(total);
  lib[0] = (uint8_t)recordForm;
  lib[1] = 1;
  kxp::PutLE32(&lib[2], (uint32_t)seed);
  // The protected field holds filler: the scrambler's first offsets + 32.
  int32_t state = seed;
  for (int i = 6; i < NTK_HEADER_SIZE; ++i) lib[i] = (uint8_t)(NTK_ScrambleStep(&state) + 32);

  for (int32_t m = 0; m < count; ++m) {
    const NTK_WriteMember& member = members[m];
    uint8_t record[NTK_LONG_RECORD_SIZE] = {};
    const size_t length = strlen(member.Name);
    record[0] = (uint8_t)length;
    state = seed;  // every name is scrambled with the same sequence
    for (size_t i = 0; i < length; ++i) {
      const int plain = toupper((unsigned char)member.Name[i]);
      record[1 + i] = (uint8_t)(plain + NTK_ScrambleStep(&state));
    }
    // The size fills the record's last four bytes in both forms: offset 15 of 19 in a short
    // record, 122 of 126 in a long one.
    kxp::PutLE32(record + recordSize - 4, member.Size);
    lib.insert(lib.end(), record, record + recordSize);
    const auto* data = (const uint8_t*)member.Data;
    if (member.Size) lib.insert(lib.end(), data, data + member.Size);
  }
  // out changes only here, after the checks have passed and the image is complete.
  out.swap(lib);
  return true;
}

bool NTK_WriteLibrary(const char* path, int32_t recordForm, int32_t seed,
                      const NTK_WriteMember* members, int32_t count) {
  std::vector<uint8_t> lib;
  if (!path || !NTK_EncodeLibrary(lib, recordForm, seed, members, count)) return false;
  FILE* f = kxp::fopen(path, "wb");
  if (!f) return false;
  const bool written = fwrite(lib.data(), 1, lib.size(), f) == lib.size();
  // fclose stands first so that the file is closed even after a short write; a failed flush at
  // closing also gives false.
  return fclose(f) == 0 && written;
}
