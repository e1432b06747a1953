// The level project file's framing: the header and the chunk list, read from
// an archive member or a plain file, with the end of the file before the end
// chunk reported once.
#include "KX_LogInternal.h"
#include "TW_LevelFileInternal.h"

namespace {

// "Terrain Workshop Project" and a line feed, the version, the project name.
constexpr int64_t kHeaderSize = 25 + 4 + 32;
constexpr int64_t kChunkHeaderSize = 2 + 4;

}  // namespace

TW_LevelFile::Opened TW_LevelFile::Open(const char* name) {
  if (!TW_OpenLevelMember(name, file_)) return file_.FromLibrary ? Opened::NoMember : Opened::NoFile;
  if (!file_.Skip(kHeaderSize)) ended_ = true;
  return Opened::Yes;
}

bool TW_LevelFile::NextChunk(uint16_t& id, uint32_t& length) {
  uint8_t head[kChunkHeaderSize];
  if (ended_ || !file_.Read(head, kChunkHeaderSize)) {
    ended_ = true;
    return false;
  }
  id = kxp::LE16(head);
  length = kxp::LE32(head + 2);
  return true;
}

TW_LevelFields TW_LevelFile::Payload(size_t size) {
  TW_LevelFields fields;
  if (ended_) return fields;
  const int64_t have = file_.Remaining < int64_t(size) ? file_.Remaining : int64_t(size);
  buffer_.resize(size_t(have));
  if (have > 0 && !file_.Read(buffer_.data(), have)) {
    ended_ = true;
    return fields;
  }
  if (have < int64_t(size)) ended_ = true;
  fields.Data = buffer_.data();
  fields.Size = size_t(have);
  return fields;
}

void TW_LevelFile::Skip(uint32_t length) {
  if (!ended_ && !file_.Skip(length)) ended_ = true;
}

int32_t TW_LevelFile::Finish(const char* pass, bool reachedEnd) {
  if (reachedEnd && !ended_) return 1;
  KX_LOG("%s: terrain.lvl ends before its end chunk; what was read is kept", pass);
  return 0;
}
