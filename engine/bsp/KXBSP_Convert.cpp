// Converting a BSP map file (version 46) into a level package: the map's
// lumps copied into a level record, its textures and shaders found in the
// source tree and copied into "leveltex", its lightmaps brightened and
// written as TGA members, then BSP.DAT, SHADERS.DAT and the object
// description added to the archive. The record is returned ready to draw.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <direct.h>
#include <kxp/byte_order.h>
#include <strings.h>
#include <windows.h>

#include "KXBSP_Internal.h"
#include "KXLIB.h"
#include "KX_Globals.h"
#include "KX_Init.h"
#include "KX_Log.h"
#include "KX_LogInternal.h"
#include "KX_Material.h"
#include "KX_Memory.h"
#include "KX_RenderMethods.h"
#include "KX_Texture.h"
#include "KX_TextureFormats.h"

namespace {

constexpr int32_t kVersion = 46;
constexpr int32_t kLumps = 17;
constexpr size_t kHeaderBytes = 8 + size_t(kLumps) * 8;
constexpr size_t kLightmapBytes = KXBSP_LIGHTMAP_SIZE * KXBSP_LIGHTMAP_SIZE * 3;
constexpr int32_t kLightmapFactor = 4;
constexpr int32_t kCameraClusterUnknown = -3;
constexpr char kLevelData[] = "BSP.DAT";
constexpr char kShaderData[] = "SHADERS.DAT";
constexpr char kBaseTexture[] = "kx.pcx";
constexpr int32_t kTexturedMethod = 8;

enum Lump {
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

// The map file in memory and its lump directory.
struct MapFile {
  std::vector<uint8_t> bytes;
  uint32_t offset[kLumps] = {}, length[kLumps] = {};
};

// Reads the file whole; false when it cannot be opened.
bool ReadFile(const char* name, std::vector<uint8_t>& out) {
  FILE* file = name ? kxp::fopen(name, "rb") : nullptr;
  if (!file) return false;
  uint8_t chunk[65536];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) out.insert(out.end(), chunk, chunk + got);
  std::fclose(file);
  return true;
}

// Why the directory cannot be used, or null.
const char* ReadDirectory(MapFile& map) {
  if (map.bytes.size() < kHeaderBytes) return "the file is shorter than its header";
  for (int32_t i = 0; i < kLumps; ++i) {
    map.offset[i] = kxp::LE32(&map.bytes[8 + size_t(i) * 8]);
    map.length[i] = kxp::LE32(&map.bytes[12 + size_t(i) * 8]);
    if (uint64_t(map.offset[i]) + map.length[i] > map.bytes.size()) return "a lump lies outside the file";
  }
  return nullptr;
}

// A copy of a lump's whole records in an engine allocation (null for none).
template <class T>
bool CopyLump(const MapFile& map, int32_t lump, uint32_t& count, T*& array) {
  count = map.length[lump] / sizeof(T);
  array = nullptr;
  if (count == 0) return true;
  array = (T*)KX_malloc(uint32_t(size_t(count) * sizeof(T)));
  if (!array) {
    count = 0;
    return false;
  }
  std::memcpy(array, &map.bytes[map.offset[lump]], size_t(count) * sizeof(T));
  return true;
}

bool CopyLumps(const MapFile& map, KXBSP_Level& l) {
  bool ok = CopyLump(map, kTextures, l.NumTextures, l.Textures) && CopyLump(map, kPlanes, l.NumPlanes, l.Planes) &&
            CopyLump(map, kNodes, l.NumNodes, l.Nodes) && CopyLump(map, kLeaves, l.NumLeaves, l.Leaves) &&
            CopyLump(map, kLeafFaces, l.NumLeafFaces, l.LeafFaces) &&
            CopyLump(map, kLeafBrushes, l.NumLeafBrushes, l.LeafBrushes) &&
            CopyLump(map, kBrushes, l.NumBrushes, l.Brushes) &&
            CopyLump(map, kBrushSides, l.NumBrushSides, l.BrushSides) &&
            CopyLump(map, kVertices, l.NumVertices, l.Vertices) &&
            CopyLump(map, kMeshVertices, l.NumMeshVertices, l.MeshVertices) && CopyLump(map, kFaces, l.NumFaces, l.Faces);
  if (!ok) return false;
  // Visibility in whole 12-byte units, the tail zero.
  const uint32_t visibility = map.length[kVisibility];
  l.NumVisibilityUnits = (visibility + KXBSP_VISIBILITY_UNIT - 1) / KXBSP_VISIBILITY_UNIT;
  if (l.NumVisibilityUnits) {
    const size_t bytes = size_t(l.NumVisibilityUnits) * KXBSP_VISIBILITY_UNIT;
    l.Visibility = (uint8_t*)KX_malloc(uint32_t(bytes));
    if (!l.Visibility) return false;
    std::memset(l.Visibility, 0, bytes);
    std::memcpy(l.Visibility, &map.bytes[map.offset[kVisibility]], visibility);
  }
  l.NumLightmaps = uint32_t(map.length[kLightmaps] / kLightmapBytes);
  if (l.NumLightmaps) {
    l.LightmapPixels = (uint8_t*)KX_malloc(uint32_t(l.NumLightmaps * kLightmapBytes));
    if (!l.LightmapPixels) return false;
    std::memcpy(l.LightmapPixels, &map.bytes[map.offset[kLightmaps]], l.NumLightmaps * kLightmapBytes);
  }
  return true;
}

// A level the converter cannot use: the load's error, logged with why.
KXBSP_Level* Refuse(const char* fileName, const char* why, KXBSP_Level* level) {
  KX_LOG("BSP map %s not converted: %s", fileName ? fileName : "(none)", why);
  if (level) KXBSP_Free(level);
  KX_FatalError("Could not open BSP file!", "BSPLOAD");
  return nullptr;
}

void MakeBaseMaterial(void) {
  KX_SetTextureStage(0);
  KX_SetTextureFormat(0);
  KX_SetTextureMulti(0);
  KX_Material m{};
  KX_SetMaterialName(&m, "basemat");
  m.Method = kTexturedMethod;
  m.Color[0] = m.Color[1] = m.Color[2] = 255.0f;
  m.Texture = KX_LoadTexture(kBaseTexture);
  m.Alpha = 255.0f;
  m.TwoSided = 1;
  KX_AddMaterial(&m);
}

// The picture or shader of each texture record, from the source tree; found
// pictures are copied into "leveltex" unless one of that name is there.
void FindSourceTextures(KXBSP_Level& level) {
  const uint32_t count = level.NumTextures;
  level.TextureImages = (int32_t*)KX_malloc(count * sizeof(int32_t));
  level.TextureShaders = (int32_t*)KX_malloc(count * sizeof(int32_t));
  if (!level.TextureImages || !level.TextureShaders) return;
  for (uint32_t i = 0; i < count; ++i) {
    KX_SetTextureStage(0);
    KX_SetTextureFormat(KX_BASE_RGB565);
    KX_SetTextureMulti(1);
    KX_Settings.MipMapLevels = -1;
    level.TextureShaders[i] = KXBSP_NO_SHADER;
    level.TextureImages[i] = 0;
    const char* name = level.Textures[i].Name;
    const int32_t shader = KXBSP_FindShaderForConversion(name);
    if (shader >= 0) {
      const KXBSP_ShaderRecord* record = KXBSP_Globals.Shaders[shader].Record;
      level.TextureShaders[i] = shader;
      level.TextureImages[i] = record->NumStages > 0 ? record->Stages[0].FrameTextures[0] : 0;
      continue;
    }
    const char* slash = std::strrchr(name, '/');
    const char* fileName = slash ? slash + 1 : name;
    KX_GoStartPath();
    char found[KXBSP_PATH_SIZE];
    if ((slash && _chdir(std::string(name, size_t(slash - name)).c_str()) != 0) ||
        !KXBSP_FindImageFile(fileName, found)) {
      KX_GoStartPath();
      continue;
    }
    // As at loading: the loader's index, logged when it is no texture, so
    // the converted level draws as the package will once loaded.
    level.TextureImages[i] = KX_LoadTexture(found);
    if (level.TextureImages[i] < 0) KX_LOG("Texture not found: %s", name);
    KXBSP_CopyToLevelTextures(found);
    KX_GoStartPath();
  }
  KX_GoStartPath();
}

// Adds a file of the current folder to the archive and deletes it.
void AddAndDelete(const char* fileName) {
  KXBSP_AddToProject(fileName);
  kxp::remove(fileName);
}

// The lightmap's file name.
std::string LightmapFile(const KXBSP_Level& level, uint32_t i) {
  char name[32];
  std::snprintf(name, sizeof name, "%slm%u.tga", level.Id, i);
  return name;
}

// Whether a lightmap's file could be the archive itself: one of its name,
// in any case, with or without a folder.
bool MayBeArchive(const KXBSP_Level& level, const std::string& archiveName) {
  const std::string base = archiveName.substr(archiveName.find_last_of("/\\:") + 1);
  for (uint32_t i = 0; i < level.NumLightmaps; ++i)
    if (strcasecmp(LightmapFile(level, i).c_str(), base.c_str()) == 0) return true;
  return false;
}

// The lightmaps go into the archive in one pass over it, not one pass each;
// one by one when a lightmap's file could overwrite the archive, since each
// add then reads what the one before it left.
void WriteLightmaps(KXBSP_Level& level, const char* archiveName) {
  KX_GoStartPath();
  const bool oneByOne = MayBeArchive(level, archiveName);
  KXBSP_ProjectBatch batch;
  for (uint32_t i = 0; i < level.NumLightmaps; ++i) {
    uint8_t* pixels = level.LightmapPixels + size_t(i) * kLightmapBytes;
    for (size_t b = 0; b < kLightmapBytes; ++b) pixels[b] = uint8_t(std::min(pixels[b] * kLightmapFactor, 255));
    const std::string name = LightmapFile(level, i);
    if (!KXBSP_SaveLightmap(name.c_str(), pixels)) continue;
    if (oneByOne) {
      AddAndDelete(name.c_str());
    } else {
      batch.Add(name.c_str());
      kxp::remove(name.c_str());
    }
  }
  batch.Write();
}

}  // namespace

KXBSP_Level* KXBSP_Convert(const char* quakeFile, const char* archiveName, const char* id) {
  KXBSP_StartEngineOnce();
  // The source tree's folders and scripts are read once each for the whole
  // conversion.
  KXBSP_FolderListings listings;
  KXBSP_KeptScripts scripts;
  _mkdir(KXBSP_LEVEL_TEXTURES);  // an existing folder is fine
  KX_RegisterRenderMethod(KXBSP_STAGE_METHOD, KXBSP_ShaderStageMethod, 0);

  MapFile map;
  if (!ReadFile(quakeFile, map.bytes)) {
    KX_LOG("BSP map %s not converted: it cannot be opened", quakeFile ? quakeFile : "(none)");
    KX_FatalError("Could not open BSP file!", "BSPLOAD");
    return nullptr;
  }
  if (!id || std::strlen(id) >= KXBSP_ID_SIZE) {
    KX_FatalError("ID cannot be longer than 3 characters!", " ");
    return nullptr;
  }
  if (const char* why = ReadDirectory(map)) return Refuse(quakeFile, why, nullptr);
  if (int32_t(kxp::LE32(&map.bytes[4])) != kVersion) {
    KX_FatalError("Bad BSP file version!", "BSPLOAD");
    return nullptr;
  }
  auto* level = (KXBSP_Level*)KX_malloc(sizeof(KXBSP_Level));
  if (!level) return nullptr;
  std::memset(level, 0, sizeof *level);
  std::strcpy(level->Id, id);

  MakeBaseMaterial();
  if (!CopyLumps(map, *level)) return Refuse(quakeFile, "out of memory", level);
  map.bytes.clear();
  map.bytes.shrink_to_fit();
  if (const char* why = KXBSP_CheckLevel(level)) return Refuse(quakeFile, why, level);

  KX_GoStartPath();
  if (!KXBSP_CreateProject(archiveName)) {
    KXBSP_Free(level);
    return nullptr;
  }
  KXBSP_WriteLevelData(level, kLevelData);
  level->FaceDraws = (KXBSP_FaceDraw*)KX_malloc(level->NumFaces * sizeof(KXBSP_FaceDraw));
  KXBSP_ScanShaderScripts();
  FindSourceTextures(*level);
  WriteLightmaps(*level, archiveName);

  KXLIB_OpenLibrary(archiveName);
  KXBSP_LoadLightmaps(level);
  KXLIB_CloseLibrary();
  AddAndDelete(kLevelData);
  if (level->FaceDraws && level->TextureImages && level->TextureShaders) KXBSP_BuildFaceMeshes(level);
  KXBSP_PreparePacking(level);
  if (KXBSP_WriteShaders(kShaderData)) AddAndDelete(kShaderData);
  KXBSP_WriteDescription(archiveName);
  level->CameraCluster = kCameraClusterUnknown;
  return level;
}
