// SHADERS.DAT: the parsed shaders of a level, written from the shader table
// and read back into it.
#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <string_view>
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

constexpr size_t kNameField = KXBSP_SHADER_NAME_MAX + 1;
constexpr size_t kEntrySize = 2 * kNameField + sizeof(KXBSP_ShaderRecord);
static_assert(kEntrySize == 11752);

// The runs of a stage that are bytes (frame names, the two byte fields and
// their padding); everything else is a 32-bit word.
bool IsByteRun(size_t at) {
  return at < offsetof(KXBSP_Stage, NumFrames) ||
         (at >= offsetof(KXBSP_Stage, AlphaTest) && at < offsetof(KXBSP_Stage, WaveBase)) ||
         (at >= offsetof(KXBSP_Stage, DepthWrite) && at < offsetof(KXBSP_Stage, DepthFunc));
}

// The record's bytes in file order; frame names and the reserved bytes are
// written with zeros after their text, so a record is always written alike.
void EncodeRecord(uint8_t* out, const KXBSP_ShaderRecord& record) {
  const auto* in = (const uint8_t*)&record;
  for (size_t at = 0; at < sizeof record; at += 4) {
    const size_t inStage = (at - offsetof(KXBSP_ShaderRecord, Stages)) % sizeof(KXBSP_Stage);
    if (at >= offsetof(KXBSP_ShaderRecord, Stages) && IsByteRun(inStage)) {
      std::memcpy(out + at, in + at, 4);
    } else {
      uint32_t word;
      std::memcpy(&word, in + at, 4);
      kxp::PutLE32(out + at, word);
    }
  }
  for (int s = 0; s < KXBSP_MAX_STAGES; ++s) {
    uint8_t* stage = out + offsetof(KXBSP_ShaderRecord, Stages) + s * sizeof(KXBSP_Stage);
    for (int f = 0; f < KXBSP_MAX_FRAMES; ++f) {
      uint8_t* name = stage + f * KXBSP_FRAME_NAME_SIZE;
      const size_t length = strnlen((const char*)name, KXBSP_FRAME_NAME_SIZE - 1);
      std::memset(name + length, 0, KXBSP_FRAME_NAME_SIZE - length);
    }
    std::memset(stage + offsetof(KXBSP_Stage, Reserved1), 0, sizeof(KXBSP_Stage::Reserved1));
    std::memset(stage + offsetof(KXBSP_Stage, Reserved2), 0, sizeof(KXBSP_Stage::Reserved2));
  }
}

// Writes every byte of the record (the reader's block is not cleared).
void DecodeRecord(KXBSP_ShaderRecord& record, const uint8_t* in) {
  auto* out = (uint8_t*)&record;
  // The record is its words and byte runs in file order, so on a
  // little-endian host its bytes are the file's.
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(out, in, sizeof record);
    return;
  }
  for (size_t at = 0; at < sizeof record; at += 4) {
    const size_t inStage = (at - offsetof(KXBSP_ShaderRecord, Stages)) % sizeof(KXBSP_Stage);
    if (at >= offsetof(KXBSP_ShaderRecord, Stages) && IsByteRun(inStage)) {
      std::memcpy(out + at, in + at, 4);
    } else {
      const uint32_t word = kxp::LE32(in + at);
      std::memcpy(out + at, &word, 4);
    }
  }
}

// Why a stored record cannot be used, or null.
const char* CheckRecord(const KXBSP_ShaderRecord& record) {
  if (record.NumStages < 0 || record.NumStages > KXBSP_MAX_STAGES) return "its stage count is out of range";
  for (int32_t s = 0; s < record.NumStages; ++s) {
    const int32_t frames = record.Stages[s].NumFrames;
    if (frames < 0 || frames > KXBSP_MAX_FRAMES) return "a stage's frame count is out of range";
  }
  return nullptr;
}

// A stored name field: its text when it is terminated inside the field.
bool FieldText(const uint8_t* field, std::string_view& out) {
  const void* end = memchr(field, 0, kNameField);
  if (!end) return false;
  out = std::string_view((const char*)field, (size_t)((const uint8_t*)end - field));
  return true;
}

void PutName(uint8_t* field, const char* name) {
  const size_t length = name ? strnlen(name, KXBSP_SHADER_NAME_MAX) : 0;
  if (length) std::memcpy(field, name, length);
}

}  // namespace

int32_t KXBSP_WriteShaders(const char* fileName) {
  if (!fileName) return 0;
  KXBSP_StartEngineOnce();
  const KXBSP_GlobalsRecord& b = KXBSP_Globals;
  std::vector<uint8_t> out(4, 0);
  uint32_t written = 0;
  for (int32_t i = 0; i < b.NumShaders && i < KXBSP_MAX_SHADERS; ++i) {
    const KXBSP_Shader& s = b.Shaders[i];
    // An entry that was never parsed has nothing to store.
    if (!s.Loaded || !s.Name || !s.Record) continue;
    const size_t at = out.size();
    out.resize(at + kEntrySize, 0);
    PutName(&out[at], s.Name);
    PutName(&out[at + kNameField], s.ScriptFile);
    EncodeRecord(&out[at + 2 * kNameField], *s.Record);
    ++written;
  }
  kxp::PutLE32(out.data(), written);
  FILE* file = kxp::fopen(fileName, "wb");
  bool ok = file && std::fwrite(out.data(), 1, out.size(), file) == out.size();
  if (file && std::fclose(file) != 0) ok = false;
  if (!ok) {
    KX_LOG("SHADERS.DAT %s cannot be written", fileName);
    KX_FatalError("Cannot open output file!", " ");
    return 0;
  }
  return 1;
}

int32_t KXBSP_ReadShaders(const char* fileName) {
  KXBSP_StartEngineOnce();
  KXBSP_MemberReader in(fileName);
  uint8_t head[4];
  if (!in.IsOpen()) return 0;
  const uint32_t count = in.Read(head, 4) ? kxp::LE32(head) : 0;
  // Entries the file does not hold end the reading, whatever the count says.
  const uint64_t held = std::min<uint64_t>(count, in.Left() / kEntrySize);
  // Entries go through a small buffer a few at a time, so they are copied
  // into their records while still in the cache.
  constexpr uint64_t kEntriesARead = 16;
  std::vector<uint8_t> buffer((size_t)(std::min(held, kEntriesARead) * kEntrySize));
  int32_t added = 0;
  for (uint64_t first = 0; first < held; first += kEntriesARead) {
    const uint64_t n = std::min(kEntriesARead, held - first);
    if (!in.Read(buffer.data(), n * kEntrySize)) break;
    for (uint64_t k = 0; k < n; ++k) {
      const uint64_t e = first + k;
      const uint8_t* entry = buffer.data() + k * kEntrySize;
      std::string_view name, script;
      if (!FieldText(entry, name)) {
        KX_LOG("SHADERS.DAT %s: entry %i dropped: its name is not terminated", fileName, (int)e);
        continue;
      }
      if (!FieldText(entry + kNameField, script))
        script = std::string_view((const char*)entry + kNameField, kNameField - 1);
      const int32_t free = KXBSP_FirstFreeShader();
      if (free < 0) continue;  // the table is full
      if (KXBSP_FirstShaderNamed(name) >= 0) continue;  // an earlier level's entry stays
      KXBSP_ShaderRecord* record = (KXBSP_ShaderRecord*)KX_mallocUncleared(sizeof(KXBSP_ShaderRecord));
      if (!record) return added;
      DecodeRecord(*record, entry + 2 * kNameField);
      if (const char* problem = CheckRecord(*record)) {
        KX_LOG("SHADERS.DAT %s: shader %.*s dropped: %s", fileName, (int)name.size(), name.data(), problem);
        KX_free(record);
        continue;
      }
      for (KXBSP_Stage& stage : record->Stages)
        for (auto& frame : stage.FrameNames) frame[KXBSP_FRAME_NAME_SIZE - 1] = 0;
      if (!KXBSP_SetShaderEntry(free, name, script, record)) {
        KX_free(record);
        return added;
      }
      ++added;
    }
  }
  return added;
}
