/*
 * Turns a built level into the bytes of a map file and lays out its source tree on disk. QuakeMap
 * takes the builder's view, copies each array into its numbered lump, then appends the lumps
 * behind a header, filling each directory entry as the lump's offset becomes known.
 * WriteQuakeSource stores that image first, then scripts, then pictures, and stops at the first
 * failure, leaving what was already written. The rooms functions supply it with the test level's
 * data.
 */
#include "BspQuakeMap.h"

#include <cstring>
#include <fstream>

#include <kxp/byte_order.h>

#include "BspLevels.h"

namespace bspmake {

namespace fs = std::filesystem;

namespace {

constexpr char kMagic[] = "IBSP";

// The values are directory slots, so the unlisted 7, 12 and 15 come out as lumps of length 0.
enum Lump {
  kEntities = 0,
  kTextures = 1,
  kPlanes = 2,
  kNodes = 3,
  kLeaves = 4,
  kLeafFaces = 5,
  kLeafBrushes = 6,
  kBrushes = 8,
  kBrushSides = 9,
  kVertices = 10,
  kMeshVertices = 11,
  kFaces = 13,
  kLightmaps = 14,
  kVisibility = 16,
};

// Copies the records as they lie in memory, so T's layout is the file's layout.
template <class T>
std::vector<uint8_t> Bytes(const T* array, uint32_t count) {
  std::vector<uint8_t> out(size_t(count) * sizeof(T));
  if (count) std::memcpy(out.data(), array, out.size());
  return out;
}

bool WriteFile(const fs::path& path, const std::vector<uint8_t>& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write((const char*)bytes.data(), std::streamsize(bytes.size()));
  return bool(out);
}

}  // namespace

std::vector<uint8_t> QuakeMap(const LevelBuilder& builder, const std::string& entities) {
  const KXBSP_Level l = builder.View();
  std::vector<std::vector<uint8_t>> lumps(kMapLumps);
  lumps[kEntities].assign(entities.begin(), entities.end());
  lumps[kEntities].push_back(0);
  lumps[kTextures] = Bytes(l.Textures, l.NumTextures);
  lumps[kPlanes] = Bytes(l.Planes, l.NumPlanes);
  lumps[kNodes] = Bytes(l.Nodes, l.NumNodes);
  lumps[kLeaves] = Bytes(l.Leaves, l.NumLeaves);
  lumps[kLeafFaces] = Bytes(l.LeafFaces, l.NumLeafFaces);
  lumps[kLeafBrushes] = Bytes(l.LeafBrushes, l.NumLeafBrushes);
  lumps[kBrushes] = Bytes(l.Brushes, l.NumBrushes);
  lumps[kBrushSides] = Bytes(l.BrushSides, l.NumBrushSides);
  lumps[kVertices] = Bytes(l.Vertices, l.NumVertices);
  lumps[kMeshVertices] = Bytes(l.MeshVertices, l.NumMeshVertices);
  lumps[kFaces] = Bytes(l.Faces, l.NumFaces);
  for (const auto& lightmap : builder.Lightmaps()) lumps[kLightmaps].insert(lumps[kLightmaps].end(), lightmap.begin(), lightmap.end());
  if (l.NumVisibilityUnits) {
    // The header's own size: clusters x row bytes after 8 bytes.
    const size_t used = 8 + size_t(kxp::LE32(l.Visibility)) * kxp::LE32(l.Visibility + 4);
    // For 2 clusters with rows of 4 bytes this keeps 8 + 2 * 4 = 16 bytes.
    lumps[kVisibility].assign(l.Visibility, l.Visibility + used);
  }
  std::vector<uint8_t> out(8 + size_t(kMapLumps) * 8, 0);
  std::memcpy(out.data(), kMagic, 4);
  kxp::PutLE32(&out[4], uint32_t(kMapVersion));
  for (int32_t i = 0; i < kMapLumps; ++i) {
    while (out.size() % 4) out.push_back(0);
    // The offset is taken after the padding, and the length leaves the padding out. The header is
    // 8 + 17 * 8 = 144 bytes, so an empty entities text, one zero byte at 144, puts lump 1 at 148.
    kxp::PutLE32(&out[8 + size_t(i) * 8], uint32_t(out.size()));
    kxp::PutLE32(&out[12 + size_t(i) * 8], uint32_t(lumps[size_t(i)].size()));
    out.insert(out.end(), lumps[size_t(i)].begin(), lumps[size_t(i)].end());
  }
  return out;
}

bool WriteQuakeSource(const fs::path& folder, const std::string& name, const LevelBuilder& level,
                      const std::vector<ShaderScript>& scripts, const std::vector<Picture>& pictures,
                      const std::string& entities) {
  if (!WriteFile(folder / "maps" / (name + ".bsp"), QuakeMap(level, entities))) return false;
  for (const ShaderScript& s : scripts)
    if (!WriteFile(folder / "scripts" / s.file, std::vector<uint8_t>(s.text.begin(), s.text.end()))) return false;
  for (const Picture& p : pictures) {
    fs::create_directories((folder / p.file).parent_path());
    if (!WritePicture(folder / p.file, p)) return false;
  }
  return true;
}

std::vector<Picture> RoomsSourcePictures() {
  // Matched by index with RoomsPictures: entry 4 sends stars.jpg to the sky folder, and the empty
  // entry 7 leaves plain.jpg at the root, as its texture is named just plain. A change of order
  // there needs one here.
  const char* folders[] = {"textures/rooms/", "textures/rooms/", "textures/rooms/", "textures/rooms/",
                           "textures/sky/",   "textures/rooms/", "textures/rooms/", ""};
  std::vector<Picture> pictures = RoomsPictures();
  for (size_t i = 0; i < pictures.size() && i < std::size(folders); ++i) pictures[i].file = folders[i] + pictures[i].file;
  return pictures;
}

bool WriteRoomsSource(const fs::path& folder) {
  return WriteQuakeSource(folder, "rooms", RoomsLevel(), RoomsScripts(), RoomsSourcePictures(),
                          "{\n\"classname\" \"worldspawn\"\n}\n{\n\"classname\" \"info_player_start\"\n\"origin\" \"64 64 40\"\n}\n");
}

}  // namespace bspmake
