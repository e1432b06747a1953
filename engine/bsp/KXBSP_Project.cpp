// Writing a level package: the library archive that holds a level's data
// files, lightmaps and object description, built one member at a time.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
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

// The archive's members without the one named name (upper-cased), after
// the header; false when a member runs past the end of the archive.
bool KeepOtherMembers(const std::vector<uint8_t>& archive, const std::string& name, std::vector<uint8_t>& out) {
  if (archive.size() < NTK_HEADER_SIZE) return false;
  out.assign(archive.begin(), archive.begin() + NTK_HEADER_SIZE);
  const int32_t seed = (int32_t)kxp::LE32(&archive[2]);
  size_t at = NTK_HEADER_SIZE;
  while (at < archive.size()) {
    if (archive.size() - at < NTK_LONG_RECORD_SIZE) return false;
    const uint8_t* head = &archive[at];
    const uint64_t size = kxp::LE32(head + NTK_LONG_RECORD_SIZE - 4);
    if (size > archive.size() - at - NTK_LONG_RECORD_SIZE) return false;
    const int length = (int8_t)head[0];
    bool same = length >= 0 && length <= (int)NTK_LONG_NAME_MAX && (size_t)length == name.size();
    int32_t state = seed;
    for (int i = 0; same && i < length; ++i) same = (char)(head[1 + i] - NTK_ScrambleStep(&state)) == name[(size_t)i];
    const size_t next = at + NTK_LONG_RECORD_SIZE + (size_t)size;
    if (!same) out.insert(out.end(), archive.begin() + (ptrdiff_t)at, archive.begin() + (ptrdiff_t)next);
    at = next;
  }
  return true;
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
  std::string name = fileName;
  for (char& c : name) c = (char)std::toupper((unsigned char)c);
  // The member is read before the archive is touched, so a file that cannot
  // be added leaves the member it would replace where it is.
  std::vector<uint8_t> data;
  const Read read = name.empty() || name.size() > NTK_LONG_NAME_MAX ? Read::Missing : ReadWhole(fileName, data);
  if (read == Read::Failed) {
    KX_FatalError("Out of memory creating project data files", "TWRKSHP");
    return 0;
  }
  if (read == Read::Missing) {
    CouldNotOpen(fileName);
    return 0;
  }

  const std::string archiveName = Archive();
  std::vector<uint8_t> archive;
  if (ReadWhole(archiveName.c_str(), archive) != Read::Done) {
    if (!KXBSP_CreateProject(archiveName.c_str()) || ReadWhole(archiveName.c_str(), archive) != Read::Done)
      return 0;
  }
  std::vector<uint8_t> out;
  if (!KeepOtherMembers(archive, name, out)) {
    KX_LOG("Project %s is damaged: %s not added", archiveName.c_str(), name.c_str());
    return 0;
  }
  const NTK_WriteMember member = {name.c_str(), data.data(), (uint32_t)data.size()};
  std::vector<uint8_t> encoded;
  if (!NTK_EncodeLibrary(encoded, NTK_LONG_FORM, (int32_t)kxp::LE32(&archive[2]), &member, 1)) return 0;
  out.insert(out.end(), encoded.begin() + NTK_HEADER_SIZE, encoded.end());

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
