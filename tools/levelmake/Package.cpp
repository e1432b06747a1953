/*
 * Turns description lines into text and packs named members into one library archive in memory,
 * which goes to disk only if the encoding gave any bytes. An empty result is how the encoding step
 * tells the writing step that it failed.
 */
#include "levelmake/Package.h"

#include "KX_NTK.h"
#include "KX_NTKInternal.h"

namespace levelmake {

std::string DescriptionText(const std::vector<std::string>& lines, bool closing) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  if (closing) text += "[END]\r\n";
  return text;
}

Bytes DescriptionBytes(const std::vector<std::string>& lines, bool closing) {
  const std::string text = DescriptionText(lines, closing);
  return Bytes(text.begin(), text.end());
}

Bytes PackageBytes(const std::vector<Member>& members) {
  std::vector<NTK_WriteMember> records;
  // The records borrow the name and data pointers of members, so members must stay unchanged until
  // the encoder returns.
  for (const Member& m : members) records.push_back({m.Name.c_str(), m.Data.data(), uint32_t(m.Data.size())});
  std::vector<uint8_t> out;
  if (!NTK_EncodeLibrary(out, NTK_LONG_FORM, NTK_DEFAULT_SEED, records.data(), int32_t(records.size()))) return {};
  return out;
}

bool WritePackage(const std::filesystem::path& path, const std::vector<Member>& members) {
  const Bytes bytes = PackageBytes(members);
  return !bytes.empty() && kxdata::WriteBytes(path, bytes);
}

}  // namespace levelmake
