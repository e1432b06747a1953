// The level file's framing and its level archive.
#include "LevelFile.h"

#include <algorithm>
#include <cstring>

#include "KX_NTK.h"
#include "KX_NTKInternal.h"

namespace levelmake {

namespace {

constexpr char kHeaderText[] = "Terrain Workshop Project\n";
// Counts the text without the literal's terminating zero, which must not reach the file. It has to
// change together with the text.
constexpr size_t kHeaderTextSize = 25;
constexpr size_t kProjectNameSize = 32;
constexpr uint16_t kEndChunk = 0xEEEE;

void PutChunk(Bytes& b, const Chunk& c) {
  kxdata::Put16(b, c.Id);
  // A set Length goes into the header as it is while the payload is still written whole, so the
  // two may disagree on purpose.
  kxdata::Put32(b, c.Length ? *c.Length : uint32_t(c.Payload.size()));
  b.insert(b.end(), c.Payload.begin(), c.Payload.end());
}

}  // namespace

Bytes LevelBytes(const Level& level) {
  Bytes b(kHeaderText, kHeaderText + kHeaderTextSize);
  kxdata::Put32(b, level.Version);
  const size_t at = b.size();
  b.resize(at + kProjectNameSize, 0);
  // A project name past 32 bytes is cut and then has no terminating zero; a shorter one keeps the
  // zeros the resize put behind it.
  std::memcpy(b.data() + at, level.Project.data(), std::min(level.Project.size(), kProjectNameSize));
  for (const Chunk& c : level.Chunks) PutChunk(b, c);
  if (level.EndChunk) PutChunk(b, Chunk{kEndChunk, {}, {}});
  return b;
}

bool WriteLevel(const std::filesystem::path& path, const Level& level) {
  return kxdata::WriteBytes(path, LevelBytes(level));
}

Bytes LevelArchiveBytes(const Level& level, const std::vector<Member>& others) {
  const Bytes file = LevelBytes(level);
  std::vector<NTK_WriteMember> members;
  // The entries hold bare pointers into file and others, so both must stay alive and unchanged
  // until the encoder has run.
  members.push_back({"terrain.lvl", file.data(), uint32_t(file.size())});
  for (const Member& m : others) members.push_back({m.Name.c_str(), m.Data.data(), uint32_t(m.Data.size())});
  std::vector<uint8_t> out;
  if (!NTK_EncodeLibrary(out, NTK_LONG_FORM, NTK_DEFAULT_SEED, members.data(), int32_t(members.size()))) return {};
  return out;
}

bool WriteLevelArchive(const std::filesystem::path& path, const Level& level, const std::vector<Member>& others) {
  const Bytes bytes = LevelArchiveBytes(level, others);
  // Empty bytes mean the encoder refused the members, and then the path is not touched.
  return !bytes.empty() && kxdata::WriteBytes(path, bytes);
}

}  // namespace levelmake
