// Writing an indoor level package through the engine's own writers (level
// data, parsed shaders, lightmaps, object description, the archive), and the
// pictures of its "leveltex" folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "BspLevelBuilder.h"

namespace bspmake {

struct ShaderScript {
  std::string file;  // "<name>.shader"
  std::string text;
};

// The package "<folder>/<archive>" of the level, and its scripts in
// "<folder>/scripts". The shaders the level's textures name are parsed from
// the scripts into SHADERS.DAT. The module's shader table is the writer's
// input, so the module is closed before and after. False when a writer
// failed.
// fillTable, when given, runs after the scripts are parsed and may put
// further parsed entries (engine allocations, marked loaded) into the
// table: a level with more shaders than scripts can register.
bool WritePackage(const std::filesystem::path& folder, const std::string& archive, const LevelBuilder& level,
                  const std::vector<ShaderScript>& scripts, const std::function<void()>& fillTable = {});

// The folder beside a package that holds its pictures.
constexpr char kLevelTextures[] = "leveltex";

// A picture for "leveltex": the writer is chosen by the file's extension
// (".tga" our TGA writer, ".jpg" the engine's JPEG writer, ".pcx" the
// engine's PCX writer, 8 bits: the red channel as the palette index).
struct Picture {
  std::string file;
  int width = 0, height = 0;
  std::vector<uint32_t> argb;  // rows top first
};
// A picture of one colour, or of two in a checker of cells.
Picture Plain(const std::string& file, int width, int height, uint32_t argb);
Picture Checker(const std::string& file, int width, int height, int cell, uint32_t a, uint32_t b);

// Writes one picture at path. False when it cannot be written.
bool WritePicture(const std::filesystem::path& path, const Picture& picture);
// Writes the pictures into "<folder>/leveltex". The PCX writer needs the
// engine's device (KX_Globals). False when one cannot be written.
bool WritePictures(const std::filesystem::path& folder, const std::vector<Picture>& pictures);

// A lightmap of 128 x 128 texels: a colour gradient from a to b across.
std::vector<uint8_t> GradientLightmap(uint32_t a, uint32_t b);

}  // namespace bspmake
