/*
 * Runs the engine's level, lightmap, shader and description writers to fill one archive, and
 * encodes the pictures that go beside it. WritePackage works through process-wide state: the
 * current folder, the registered error handler, the module's shader table and g_failed, so two
 * packages cannot be written at once. Scripts must be on disk before they are scanned, and the
 * table complete before SHADERS.DAT is stored. Each level file is made loose in the folder, then
 * packed and deleted. The picture functions use none of that state and choose an encoder by
 * extension.
 */
#include "BspPackage.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <system_error>

#include "datawriters/Canvas.h"
#include "KXBSP.h"
#include "KX_Image.h"
#include "KX_Log.h"
#include "KX_Surface.h"
#include "datawriters/TgaFile.h"

namespace bspmake {

namespace fs = std::filesystem;

namespace {

bool g_failed = false;

// A fatal error of a writer ends the package, not the program.
int32_t NoteFailure(const char* message, const char* title) {
  std::fprintf(stderr, "bspmake: %s %s\n", message, title);
  g_failed = true;
  return 0;
}

// Runs the writers in the folder with fatal errors caught, and puts the
// current folder and the error handler back afterwards.
class InFolder {
 public:
  // Both folder calls can throw, and they run before the handler is swapped: the destructor does
  // not run for a half-made object, so a failure here must leave nothing to undo.
  explicit InFolder(const fs::path& folder) : old_(fs::current_path()) {
    fs::create_directories(folder);
    fs::current_path(folder);
    handler_ = KX_ErrorHandler;
    KX_RegisterErrorHandler(NoteFailure);
    g_failed = false;
  }
  ~InFolder() {
    KX_RegisterErrorHandler(handler_);
    // The overload with an error code does not throw; an exception leaving a destructor would end
    // the program.
    std::error_code ignored;
    fs::current_path(old_, ignored);
  }

 private:
  fs::path old_;
  KX_ErrorHandlerProc handler_;
};

// Adds a file of the current folder to the package and deletes it.
bool Add(const std::string& file) {
  const bool added = KXBSP_AddToProject(file.c_str()) == 1;
  std::remove(file.c_str());
  return added;
}

// Parses every shader a texture of the level names into the table, so that
// the shader writer stores exactly those.
void ParseShadersOf(const LevelBuilder& level) {
  KXBSP_ScanShaderScripts();
  const KXBSP_GlobalsRecord& b = KXBSP_Globals;
  std::map<std::string, int32_t> first;
  // Counting down lets the lowest index win for a repeated name: with one name at 3 and 7, the
  // entry for 7 is overwritten by 3.
  for (int32_t i = b.NumShaders - 1; i >= 0; --i)
    if (b.Shaders[i].Name) first[b.Shaders[i].Name] = i;
  fs::current_path("scripts");
  for (const KXBSP_Texture& t : level.Textures()) {
    const auto found = first.find(t.Name);
    if (found != first.end() && !b.Shaders[found->second].Loaded) KXBSP_ParseShader(found->second);
  }
  fs::current_path("..");
}

}  // namespace

bool WritePackage(const fs::path& folder, const std::string& archive, const LevelBuilder& level,
                  const std::vector<ShaderScript>& scripts, const std::function<void()>& fillTable) {
  KXBSP_CloseEngine();
  bool ok;
  {
    InFolder in(folder);
    // The scripts are the writer's own: none of an earlier package stays.
    fs::remove_all("scripts");
    fs::create_directories("scripts");
    for (const ShaderScript& s : scripts) std::ofstream(fs::path("scripts") / s.file, std::ios::binary) << s.text;
    ParseShadersOf(level);
    if (fillTable) fillTable();

    ok = KXBSP_CreateProject(archive.c_str()) == 1;
    for (size_t i = 0; ok && i < level.Lightmaps().size(); ++i) {
      const std::string name = level.Id() + "lm" + std::to_string(i) + ".tga";
      ok = KXBSP_SaveLightmap(name.c_str(), level.Lightmaps()[i].data()) == 1 && Add(name);
    }
    const KXBSP_Level view = level.View();
    ok = ok && KXBSP_WriteLevelData(&view, "BSP.DAT") == 1 && Add("BSP.DAT");
    ok = ok && KXBSP_WriteShaders("SHADERS.DAT") == 1 && Add("SHADERS.DAT");
    if (ok) KXBSP_WriteDescription(archive.c_str());
    // NoteFailure returns to the writer, and WriteDescription's result is not read, so the flag
    // catches errors the calls above did not report.
    ok = ok && !g_failed;
  }
  KXBSP_CloseEngine();
  return ok;
}

Picture Plain(const std::string& file, int width, int height, uint32_t argb) {
  return {file, width, height, std::vector<uint32_t>(size_t(width) * height, argb)};
}

Picture Checker(const std::string& file, int width, int height, int cell, uint32_t a, uint32_t b) {
  Picture p{file, width, height, {}};
  // With cell 2, pixel (3, 0) has the sum 1 + 0 and takes b, pixel (3, 2) has 1 + 1 and takes a.
  // cell must not be 0.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) p.argb.push_back((x / cell + y / cell) % 2 ? b : a);
  return p;
}

namespace {

std::string Extension(const std::string& file) {
  std::string ext = fs::path(file).extension().string();
  for (char& c : ext) c = char(std::tolower((unsigned char)c));
  return ext;
}

bool WritePcx(const std::string& path, const Picture& p) {
  constexpr int32_t kPalettised = 41;  // D3DFMT_P8
  KX_Surface* surface = KX_AllocateSurface(p.width, p.height, kPalettised);
  if (!surface) return false;
  int32_t pitch = 0;
  auto* bits = static_cast<uint8_t*>(KX_LockSurface(surface, &pitch));
  if (bits) {
    // Rows are pitch bytes apart, which may be more than the width. 0xFF3F0000 stores index 0x3F =
    // 63, which the ramp below shows as grey 63 >> 2 = 15.
    for (int y = 0; y < p.height; ++y)
      for (int x = 0; x < p.width; ++x) bits[y * pitch + x] = uint8_t(p.argb[size_t(y) * p.width + x] >> 16);
    KX_UnlockSurface(surface);
  }
  // A grey ramp of 6-bit entries: index i is the height i.
  uint8_t palette[768];
  for (int i = 0; i < 256; ++i) palette[i * 3] = palette[i * 3 + 1] = palette[i * 3 + 2] = uint8_t(i >> 2);
  // This writer reports success with 0, unlike the KXBSP writers above, where it is 1.
  const bool ok = bits && KX_SavePCX(path.c_str(), surface, palette) == 0;
  KX_FreeSurface(surface);
  return ok;
}

}  // namespace

bool WritePicture(const fs::path& file, const Picture& p) {
  const std::string path = file.string();
  const std::string ext = Extension(p.file);
  if (ext == ".tga") {
    kxdata::Canvas canvas(p.width, p.height, 0);
    for (int y = 0; y < p.height; ++y)
      for (int x = 0; x < p.width; ++x) canvas.Set(x, y, p.argb[size_t(y) * p.width + x]);
    return kxdata::WriteTga(path, canvas);
  }
  if (ext == ".jpg") {
    std::vector<uint8_t> rgba;
    for (uint32_t c : p.argb) rgba.insert(rgba.end(), {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c), uint8_t(c >> 24)});
    constexpr int32_t kQuality = 95;
    KX_SaveJPG(path.c_str(), kQuality, rgba.data(), p.width, p.height);
    return fs::exists(path);
  }
  if (ext == ".pcx") return WritePcx(path, p);
  return false;
}

bool WritePictures(const fs::path& folder, const std::vector<Picture>& pictures) {
  const fs::path leveltex = folder / kLevelTextures;
  fs::create_directories(leveltex);
  for (const Picture& p : pictures)
    if (!WritePicture(leveltex / p.file, p)) return false;
  return true;
}

std::vector<uint8_t> GradientLightmap(uint32_t a, uint32_t b) {
  constexpr int kSide = KXBSP_LIGHTMAP_SIZE;
  std::vector<uint8_t> rgb;
  rgb.reserve(kSide * kSide * 3);
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x)
      for (int shift : {16, 8, 0}) {
        const int from = int((a >> shift) & 0xFF), to = int((b >> shift) & 0xFF);
        // Dividing by kSide - 1 makes the last column exactly b. For 0x20 to 0xE0 at x = 64 of
        // 128: 32 + 192 * 64 / 127 = 128. The ints are signed so that a falling channel works too.
        rgb.push_back(uint8_t(from + (to - from) * x / (kSide - 1)));
      }
  return rgb;
}

}  // namespace bspmake
