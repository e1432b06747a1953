// Character archives written by the engine's own library writer.
#include "ChrArchive.h"

#include "KX_NTK.h"
#include "KX_NTKInternal.h"

namespace kxchr {

Member TextMember(const std::string& name, const std::string& text) { return {name, Bytes(text.begin(), text.end())}; }

bool WriteArchive(const std::filesystem::path& path, const Archive& members) {
  std::vector<NTK_WriteMember> records;
  // The records point into members, which must stay unchanged until the library is written.
  for (const Member& m : members) records.push_back({m.name.c_str(), m.bytes.data(), uint32_t(m.bytes.size())});
  // An error in making the folder is not reported here; the writer's own result shows it, as the
  // file then cannot be written.
  std::error_code ignored;
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ignored);
  return NTK_WriteLibrary(path.string().c_str(), NTK_LONG_FORM, NTK_DEFAULT_SEED, records.data(),
                          int32_t(records.size()));
}

}  // namespace kxchr
