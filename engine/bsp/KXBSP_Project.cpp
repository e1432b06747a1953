// Writing a level package: the library archive that holds a level's data
// files, lightmaps and object description, built one member at a time or,
// for a run of members, in one pass.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <direct.h>
#include <kxp/byte_order.h>
#include <windows.h>

#include "KXBSP_Internal.h"
#include "KX_Log.h"
#include "KX_LogInternal.h"
#include "KX_NTK.h"
#include "KX_NTKInternal.h"

namespace {

constexpr size_t kArchiveNameMax = 31;
constexpr char kWorkFile[] = "work.tmp";
constexpr char kCreateFailed[] = "Cannot create project";
constexpr char kCreateTitle[] = "Q3CONVERT";

// The archive named by the last KXBSP_CreateProject.
std::string& Archive() {
  static std::string name;
  return name;
}

enum class Read { Done, Missing, Failed };

Read ReadWhole(const char* path, std::vector<uint8_t>& out) {
  FILE* file = kxp::fopen(path, "rb");
  if (!file) return Read::Missing;
  out.clear();
  uint8_t chunk[65536];
  size_t got;
  // A buffer that cannot grow ends the read as a failure.
  try {
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) out.insert(out.end(), chunk, chunk + got);
  } catch (const std::bad_alloc&) {
    std::fclose(file);
    return Read::Failed;
  }
  const bool ok = !std::ferror(file);
  std::fclose(file);
  return ok ? Read::Done : Read::Failed;
}

bool WriteWhole(const char* path, const std::vector<uint8_t>& bytes) {
  FILE* file = kxp::fopen(path, "wb");
  if (!file) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  if (std::fclose(file) != 0) ok = false;
  return ok;
}

void CouldNotOpen(const char* fileName) {
  char text[300];
  std::snprintf(text, sizeof text, "Could not open %s", fileName);
  MessageBoxA(nullptr, text, nullptr, MB_OK);
}

// The archive's members without those named in names (upper-cased), after
// the header; false when a member runs past the end of the archive.
bool KeepOtherMembers(const std::vector<uint8_t>& archive, const std::unordered_set<std::string>& names,
                      std::vector<uint8_t>& out) {
  if (archive.size() < NTK_HEADER_SIZE) return false;
  out.assign(archive.begin(), archive.begin() + NTK_HEADER_SIZE);
  const int32_t seed = (int32_t)kxp::LE32(&archive[2]);
  size_t at = NTK_HEADER_SIZE;
  std::string stored;
  while (at < archive.size()) {
    if (archive.size() - at < NTK_LONG_RECORD_SIZE) return false;
    const uint8_t* head = &archive[at];
    const uint64_t size = kxp::LE32(head + NTK_LONG_RECORD_SIZE - 4);
    if (size > archive.size() - at - NTK_LONG_RECORD_SIZE) return false;
    const int length = (int8_t)head[0];
    bool named = false;
    if (length >= 0 && length <= (int)NTK_LONG_NAME_MAX) {
      stored.resize((size_t)length);
      int32_t state = seed;
      for (int i = 0; i < length; ++i) stored[(size_t)i] = (char)(head[1 + i] - NTK_ScrambleStep(&state));
      named = names.count(stored) != 0;
    }
    const size_t next = at + NTK_LONG_RECORD_SIZE + (size_t)size;
    if (!named) out.insert(out.end(), archive.begin() + (ptrdiff_t)at, archive.begin() + (ptrdiff_t)next);
    at = next;
  }
  return true;
}

// Reads a file of the current folder to be added under its upper-cased
// name; false, after saying why, when it cannot be.
bool ReadMemberFile(const char* fileName, std::string& name, std::vector<uint8_t>& data) {
  name = fileName;
  for (char& c : name) c = (char)std::toupper((unsigned char)c);
  const Read read = name.empty() || name.size() > NTK_LONG_NAME_MAX ? Read::Missing : ReadWhole(fileName, data);
  if (read == Read::Failed) KX_FatalError("Out of memory creating project data files", "TWRKSHP");
  if (read == Read::Missing) CouldNotOpen(fileName);
  return read == Read::Done;
}

// The remembered archive's bytes, the archive made anew when it is missing;
// false when there is none to read.
bool ReadArchive(std::string& archiveName, std::vector<uint8_t>& archive) {
  archiveName = Archive();
  if (ReadWhole(archiveName.c_str(), archive) == Read::Done) return true;
  return KXBSP_CreateProject(archiveName.c_str()) && ReadWhole(archiveName.c_str(), archive) == Read::Done;
}

// The member's head and data as an archive of that seed holds them.
bool EncodeMember(int32_t seed, const std::string& name, const std::vector<uint8_t>& data, std::vector<uint8_t>& out) {
  const NTK_WriteMember member = {name.c_str(), data.data(), (uint32_t)data.size()};
  if (!NTK_EncodeLibrary(out, NTK_LONG_FORM, seed, &member, 1)) return false;
  out.erase(out.begin(), out.begin() + NTK_HEADER_SIZE);
  return true;
}

// A member read from its file put into the remembered archive, replacing
// one of its name: what KXBSP_AddToProject does once the file is read.
int32_t AddMember(const std::string& name, const std::vector<uint8_t>& data) {
  std::string archiveName;
  std::vector<uint8_t> archive;
  if (!ReadArchive(archiveName, archive)) return 0;
  std::vector<uint8_t> out;
  if (!KeepOtherMembers(archive, {name}, out)) {
    KX_LOG("Project %s is damaged: %s not added", archiveName.c_str(), name.c_str());
    return 0;
  }
  std::vector<uint8_t> member;
  if (!EncodeMember((int32_t)kxp::LE32(&archive[2]), name, data, member)) return 0;
  out.insert(out.end(), member.begin(), member.end());

  if (!WriteWhole(kWorkFile, out)) {
    kxp::remove(kWorkFile);
    KX_LOG("Project %s cannot be written: %s not added", archiveName.c_str(), name.c_str());
    KX_FatalError(kCreateFailed, kCreateTitle);
    return 0;
  }
  kxp::remove(archiveName.c_str());
  if (kxp::rename(kWorkFile, archiveName.c_str()) != 0) {
    KX_LOG("Project %s cannot be replaced", archiveName.c_str());
    return 0;
  }
  return 1;
}

std::string BaseName(const char* path) {
  std::string name = path ? path : "";
  const size_t slash = name.find_last_of("/\\:");
  if (slash != std::string::npos) name.erase(0, slash + 1);
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.erase(dot);
  return name;
}

}  // namespace

int32_t KXBSP_CreateProject(const char* archiveName) {
  Archive().clear();
  std::vector<uint8_t> header;
  if (!archiveName || std::strlen(archiveName) > kArchiveNameMax ||
      !NTK_EncodeLibrary(header, NTK_LONG_FORM, NTK_DEFAULT_SEED, nullptr, 0) ||
      !WriteWhole(archiveName, header)) {
    KX_LOG("Project %s cannot be created", archiveName ? archiveName : "(none)");
    KX_FatalError(kCreateFailed, kCreateTitle);
    return 0;
  }
  Archive() = archiveName;
  return 1;
}

int32_t KXBSP_AddToProject(const char* fileName) {
  if (!fileName) return 0;
  // The member is read before the archive is touched, so a file that cannot
  // be added leaves the member it would replace where it is.
  std::string name;
  std::vector<uint8_t> data;
  if (!ReadMemberFile(fileName, name, data)) return 0;
  return AddMember(name, data);
}

// What a run of adds holds until it is written: the remembered archive as
// read when the first file was added, and each member added since, in
// order.
struct KXBSP_ProjectBatch::State {
  bool read = false;     // the archive below was read
  bool damaged = false;  // a member of it runs past its end
  std::string archiveName;
  std::vector<uint8_t> archive;
  struct Member {
    std::string name;
    std::vector<uint8_t> encoded;  // head and data, under the archive's seed
  };
  std::vector<Member> added;
};

KXBSP_ProjectBatch::KXBSP_ProjectBatch() : state_(std::make_unique<State>()) {}

KXBSP_ProjectBatch::~KXBSP_ProjectBatch() = default;

void KXBSP_ProjectBatch::Add(const char* fileName) {
  if (!fileName) return;
  State& s = *state_;
  std::string name;
  std::vector<uint8_t> data;
  if (!ReadMemberFile(fileName, name, data)) return;
  // Read as the first add that gets this far reads it; until Write, what
  // each add would have written is only held here.
  if (!s.read) {
    if (!ReadArchive(s.archiveName, s.archive)) return;
    s.read = true;
    std::vector<uint8_t> ignored;
    s.damaged = !KeepOtherMembers(s.archive, {}, ignored);
  }
  if (s.damaged) {
    KX_LOG("Project %s is damaged: %s not added", s.archiveName.c_str(), name.c_str());
    return;
  }
  State::Member member{name, {}};
  if (!EncodeMember((int32_t)kxp::LE32(&s.archive[2]), name, data, member.encoded)) return;
  s.added.push_back(std::move(member));
}

void KXBSP_ProjectBatch::Write() {
  State s = std::move(*state_);
  *state_ = State();
  if (s.added.empty()) return;
  // The archive's members of other names, then each name's last member in
  // the order of those last adds: where a replaced member moves.
  std::unordered_map<std::string, size_t> last;
  for (size_t i = 0; i < s.added.size(); ++i) last[s.added[i].name] = i;
  std::unordered_set<std::string> names;
  for (const auto& entry : last) names.insert(entry.first);
  std::vector<uint8_t> out;
  KeepOtherMembers(s.archive, names, out);
  for (size_t i = 0; i < s.added.size(); ++i)
    if (last[s.added[i].name] == i) out.insert(out.end(), s.added[i].encoded.begin(), s.added[i].encoded.end());

  // When the one write fails, the adds are made one at a time from where
  // they would have stood, so they end and report as they would have.
  auto addEach = [&](size_t from) {
    for (size_t i = from; i < s.added.size(); ++i) {
      const std::vector<uint8_t>& encoded = s.added[i].encoded;
      AddMember(s.added[i].name, std::vector<uint8_t>(encoded.begin() + NTK_LONG_RECORD_SIZE, encoded.end()));
    }
  };
  if (!WriteWhole(kWorkFile, out)) {
    // The archive is untouched; the first add meets what kept the work
    // file from being written and clears it away as it would have.
    addEach(0);
    return;
  }
  kxp::remove(s.archiveName.c_str());
  if (kxp::rename(kWorkFile, s.archiveName.c_str()) != 0) {
    // As the first add would have left it: the archive deleted, not replaced.
    KX_LOG("Project %s cannot be replaced", s.archiveName.c_str());
    addEach(1);
  }
}

void KXBSP_WriteDescription(const char* archiveName) {
  const std::string base = BaseName(archiveName);
  const std::string fileName = base + ".tw";
  FILE* file = kxp::fopen(fileName.c_str(), "w");
  if (!file) return;
  std::fprintf(file, "[DESCRIPTION]\n");
  std::fprintf(file, "NAME: %s\n", base.c_str());
  std::fprintf(file, "LODMESH1: %s\n", archiveName ? archiveName : "");
  std::fprintf(file, "FLAGS: HARDWARETNL SHADOW_STATIC\n");
  std::fprintf(file, "LODMODE: LOD_NONE\n");
  std::fprintf(file, "PHYSICS: PHYSICS_NONE\n");
  std::fprintf(file, "[END]  \n");
  std::fclose(file);
  KXBSP_AddToProject(fileName.c_str());
  kxp::remove(fileName.c_str());
}

int32_t KXBSP_SaveLightmap(const char* fileName, const uint8_t* rgb) {
  if (!fileName || !rgb) return 0;
  constexpr int kSide = KXBSP_LIGHTMAP_SIZE;
  constexpr uint8_t kTrueColour = 2;
  constexpr uint8_t kBitsPerPixel = 24;
  constexpr uint8_t kTopRowFirst = 0x20;
  std::vector<uint8_t> out(18, 0);
  out[2] = kTrueColour;
  kxp::PutLE16(&out[12], kSide);
  kxp::PutLE16(&out[14], kSide);
  out[16] = kBitsPerPixel;
  out[17] = kTopRowFirst;
  out.reserve(18 + kSide * kSide * 3);
  for (int p = 0; p < kSide * kSide; ++p) {
    const uint8_t* texel = rgb + p * 3;
    out.insert(out.end(), {texel[2], texel[1], texel[0]});
  }
  if (!WriteWhole(fileName, out)) {
    KX_LOG("Lightmap %s cannot be written", fileName);
    return 0;
  }
  return 1;
}
