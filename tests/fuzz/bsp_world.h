// Shared by the indoor-level targets that load what they read the way the
// game does: the input is a bundle of files (a package and its "leveltex"
// pictures, or a map's source tree with its scripts and pictures) written
// into a fresh folder, made the start folder, for each input; a level is
// then drawn from cameras inside and outside it, lit, and collided with
// moves and traces from its middle in every direction.
#pragma once

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "KXBSP_Internal.h"
#include "KX_Camera.h"
#include "KX_Globals.h"
#include "KX_Init.h"
#include "KX_Material.h"
#include "KX_Math.h"
#include "KX_RenderMethods.h"
#include "KX_Texture.h"
#include "KX_TnL.h"
#include "fuzz_input.h"

namespace bspfuzz {

// The bundle's form, one file after another: a name length n (one byte,
// 1-100), the name (a relative path of letters, digits, '_', '-', '.' and
// '/', no ".." part), the size (four bytes, little-endian), the bytes. A
// bundle ends at the first file that does not fit these rules.
constexpr size_t kMaxName = 100;

struct File {
  std::string name;
  std::vector<uint8_t> bytes;
};

inline bool NameAllowed(const std::string& name) {
  if (name.empty() || name.front() == '/' || name.back() == '/') return false;
  for (char c : name)
    if (!(std::isalnum((unsigned char)c) || c == '_' || c == '-' || c == '.' || c == '/')) return false;
  size_t start = 0;
  while (start <= name.size()) {
    const size_t end = name.find('/', start);
    const std::string part = name.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (part.empty() || part == "." || part == "..") return false;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return true;
}

inline std::vector<File> ReadBundle(const uint8_t* data, size_t size) {
  std::vector<File> files;
  size_t at = 0;
  while (at < size) {
    const size_t n = data[at++];
    if (n == 0 || n > kMaxName || size - at < n + 4) break;
    File f;
    f.name.assign((const char*)data + at, n);
    at += n;
    const uint32_t length = uint32_t(data[at]) | uint32_t(data[at + 1]) << 8 | uint32_t(data[at + 2]) << 16 |
                            uint32_t(data[at + 3]) << 24;
    at += 4;
    if (!NameAllowed(f.name) || length > size - at) break;
    f.bytes.assign(data + at, data + at + length);
    at += length;
    files.push_back(std::move(f));
  }
  return files;
}

// For seed makers: the bundle of every file below folder, in name order.
inline std::vector<uint8_t> MakeBundle(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    if (entry.is_regular_file()) names.push_back(std::filesystem::relative(entry.path(), folder).generic_string());
  std::sort(names.begin(), names.end());
  std::vector<uint8_t> out;
  for (const std::string& name : names) {
    const std::vector<uint8_t> bytes = kxfuzz::ReadWhole((folder / name).string());
    out.push_back(uint8_t(name.size()));
    out.insert(out.end(), name.begin(), name.end());
    for (int shift : {0, 8, 16, 24}) out.push_back(uint8_t(bytes.size() >> shift));
    out.insert(out.end(), bytes.begin(), bytes.end());
  }
  return out;
}

// The engine with the windowless device, its rendering methods, a camera
// and the tables a level fills; once per process.
inline void StartOnce() {
  kxfuzz::StartEngineOnce();
  kxfuzz::OpenDeviceOnce();
  static bool started = false;
  if (started) return;
  started = true;
  kxfuzz::InputFile(nullptr, 0, "start");  // the process's own folder becomes the current one
  KX_InitializeMath();
  KX_InitializeRenderMethods();
  KX_Camera* camera = KX_AllocCamera();
  KX_InitializeCamera(camera);
  camera->FOV = 1.5f;
  camera->Aspect = 1.0f;
  camera->Near = 1.0f;
  camera->Far = 100000.0f;
  KX_SetActiveCamera(camera);
  KX_SetD3DPipeline(1);
}

// Writes the bundle into a fresh folder "run" below the process's folder,
// which becomes the current and the start folder. Gives the files written.
inline std::vector<File> Unpack(const uint8_t* data, size_t size) {
  static const std::filesystem::path base = std::filesystem::current_path();
  std::filesystem::current_path(base);
  std::error_code ignored;
  std::filesystem::remove_all("run", ignored);
  std::filesystem::create_directory("run");
  std::filesystem::current_path("run");
  KX_InitPath(nullptr);
  std::vector<File> files = ReadBundle(data, size);
  for (const File& f : files) {
    const std::filesystem::path path(f.name);
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ignored);
    std::ofstream(path, std::ios::binary).write((const char*)f.bytes.data(), std::streamsize(f.bytes.size()));
  }
  if (!KX_Globals.Textures) KX_AllocTextures(256);
  if (!KX_Globals.MaterialTable) KX_AllocMaterials(256);
  return files;
}

// Empties what a level left in the engine's tables and the module, so each
// input starts as the first did.
inline void Reset() {
  KXBSP_CloseEngine();
  KXBSP_Globals.NumLights = 0;
  KX_DeleteAllMaterials();
  KX_DeleteAllTextures();
}

// The level drawn from its middle along each axis and from outside its
// box, with a light at its middle, then moves and traces from its middle
// along each axis over the box's size, straight and turned downwards.
inline void DrawAndCollide(KXBSP_Level* level) {
  if (!level || level->NumNodes == 0) return;
  KXBSP_Entity* entity = KXBSP_CreateEntity(level);
  if (!entity) return;
  const KXBSP_Node& root = level->Nodes[0];
  // Engine axes: (x, third, second) of the level's.
  float middle[3], extent[3];
  const int level_axis[3] = {0, 2, 1};
  for (int k = 0; k < 3; ++k) {
    const int a = level_axis[k];
    middle[k] = (float(root.Min[a]) + float(root.Max[a])) / 2;
    extent[k] = std::fabs(float(root.Max[a]) - float(root.Min[a])) + 1;
  }
  KXBSP_GlobalsRecord& b = KXBSP_Globals;
  b.NumLights = 1;
  b.Lights[0] = KXBSP_Light{{middle[0], middle[1], middle[2]}, 300, 255, 200, 100, 1, 2};
  KX_Camera* camera = KX_Globals.ActiveCamera;
  const float looks[][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, -1}, {0.3f, -1, 0.2f}};
  for (const auto& look : looks) {
    KX_PositionCameraSource(camera, middle[0], middle[1], middle[2]);
    KX_PositionCameraTarget(camera, middle[0] + look[0], middle[1] + look[1], middle[2] + look[2]);
    KX_SetActiveCamera(camera);
    KX_Globals.Device->BeginScene();
    KXBSP_RenderEntity(entity);
    KX_Globals.Device->EndScene();
  }
  KX_PositionCameraSource(camera, middle[0] - 2 * extent[0], middle[1] + extent[1], middle[2] - 2 * extent[2]);
  KX_PositionCameraTarget(camera, middle[0], middle[1], middle[2]);
  KX_SetActiveCamera(camera);
  b.SkySwitch = 1;
  KX_Globals.Device->BeginScene();
  KXBSP_RenderEntity(entity);
  KX_Globals.Device->EndScene();
  b.SkySwitch = 0;
  b.NumLights = 0;

  const float box[6] = {-16, -16, -32, 16, 16, 32};
  const float moves[][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}, {0.7f, -0.7f, 0.2f}};
  for (const auto& m : moves) {
    float end[3], normal[3];
    for (int k = 0; k < 3; ++k) end[k] = middle[k] + m[k] * extent[k];
    KXBSP_CollisionCheck(entity, middle, end, box, 24);
    for (int k = 0; k < 3; ++k) end[k] = middle[k] + m[k] * extent[k];
    KXBSP_TraceCheck(entity, middle, end, box, normal);
  }
  KXBSP_FreeEntity(entity);
}

}  // namespace bspfuzz
