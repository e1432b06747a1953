// The level's settings (LevelInfo) and the two readers of the level project
// file "terrain.lvl": the settings with one blank instance per placed object,
// and, once the instances have their object types, their custom values.
#pragma once

#include <cstdint>

#include "KX_Export.h"

struct KX_Object;
struct KX_Entity;
struct OM_Object;

inline constexpr int32_t TW_MAX_PACKAGES = 512;
inline constexpr int32_t TW_MAX_FLARES = 8;
inline constexpr int32_t TW_MAX_VEGETATION_LAYERS = 16;
inline constexpr int32_t TW_MAX_VEGETATION_NAMES = 16;

// An entry of the table the level file stores for the editor alone.
struct TW_LevelTableEntry {
  uint8_t Byte;
  char Name[32];
  uint32_t Words[2];
};

// The lens flares: up to eight sprites along the line from the sun through
// the screen centre.
struct TW_LensFlares {
  int32_t Count;  // flares in use (0-8)
  char TextureNames[TW_MAX_FLARES][32];
  float SunOffset[3];  // the sun relative to the camera
  float Sizes[TW_MAX_FLARES];
  float LinePositions[TW_MAX_FLARES];  // 0 the screen centre, 1 the sun
  // Run-time fields of the flares.
  float SunView[3];
  KX_Object* Sprites[TW_MAX_FLARES];
  KX_Entity* Entities[TW_MAX_FLARES];
  int32_t Textures[TW_MAX_FLARES];
  int32_t Materials[TW_MAX_FLARES];
  int32_t HalfWidths[TW_MAX_FLARES];
  int32_t HalfHeights[TW_MAX_FLARES];
  uint8_t On;
};

// One object of a vegetation layer.
struct TW_VegetationEntry {
  char Name[32];
  // Run-time fields of the vegetation.
  OM_Object* Object;
  KX_Object* Mesh;
  int32_t Material;
};

struct TW_VegetationLayer {
  uint32_t ColorKey;    // the vegetation map pixel that selects this layer
  int32_t NameCount;    // entries in use (0-16)
  uint8_t AboveWaterOnly;
  uint8_t BelowWaterOnly;
  TW_VegetationEntry Entries[TW_MAX_VEGETATION_NAMES];
};

// The loaded level's settings. "Stored only" fields are kept and read by no
// engine operation. The record is not cleared between levels: a setting the
// next level's file leaves out keeps the previous level's value.
struct TW_LevelInfoRecord {
  // 1. Indoor levels have no terrain, quadtree or static shadows.
  char IndoorName[32];  // stored only
  uint32_t Indoor;
  // 2. Stored only.
  TW_LevelTableEntry Table[8];
  uint32_t TableWord;
  // 3. Terrain: world units between heightfield samples, height scale, view
  // range in cells.
  uint32_t CellSize;
  uint32_t HeightScale;
  int32_t ViewRange;
  // 4. Fog.
  uint32_t FogFlags;  // bit 0: fog on
  uint8_t FogRed, FogGreen, FogBlue;
  uint32_t FogColor;  // the three bytes packed when the terrain loads
  float FogStart;
  float FogEnd;
  uint32_t FogStored[2];
  uint32_t StoredWord1006;
  uint32_t StoredWord1004;
  // 5. Water (the game also writes the height) and the under-water wash.
  uint32_t BumpWaterWish;
  uint32_t ReflectiveWaterWish;
  float WaterHeight;
  float WaterScale;
  float WaterOffsetU;
  float WaterOffsetV;
  float WaterScrollSpeed;
  float WaterStored;
  float WaterAlpha;  // 0-255
  uint8_t WashRed, WashGreen, WashBlue;
  char BumpWaterModel[128];
  char ReflectiveWaterModel[128];
  char PlainWaterModel[128];
  // 6. Run-time handles of the environment.
  KX_Object* WaterModel;
  KX_Entity* WaterEntity;
  KX_Object* SkyDomeModel;
  KX_Entity* SkyDomeEntity;
  KX_Object* SkyPlaneModel;
  KX_Entity* SkyPlaneEntity;
  // 7. Sky.
  float SkyOffsetU;  // 0 after loading, whatever the file says
  float SkyOffsetV;
  float SkySpeedU;
  float SkySpeedV;
  float SkyPlaneHeight;  // above the camera
  float SkyPlaneScale;
  float SkyPlaneAlpha;
  float SkyDomeScale;
  uint8_t DomeColor[3];
  uint8_t PlaneColor[3];
  uint8_t PlaneBlend;  // 0 additive, else multiplying
  float SkyTextureRepeat;
  char SkyDomeModelName[128];
  char SkyPlaneModelName[128];
  // 8. Lens flares.
  TW_LensFlares Flares;
  // 9. Floating-wave motion; the phases are not in the file.
  float WaveAmplitude[2];
  float WaveFrequency[2];
  float WaveSpeed[2];
  float WavePhase[2];
  // 10. Packages, loaded in this order.
  char Packages[TW_MAX_PACKAGES][32];
  uint32_t PackageCount;
  // 11. Music (1 CD audio, 2 MP3, 3 DirectMusic) and the detail texture.
  uint32_t MusicType;
  uint32_t CDTrack;
  char MusicFile[128];
  uint32_t DetailTexture;
  float DetailRepeat;
  float StoredFloat2601;  // 0 after the whole file becomes 5.0
  char MusicStored[3][128];
  char MusicStoredLong[1024];
  // 12. A terrain that does not repeat; a level without terrain shadows.
  uint32_t NoWrap;
  uint32_t NoTerrainShadows;
  // 13. Vegetation.
  uint32_t VegetationLayerCount;  // at most 16
  TW_VegetationLayer VegetationLayers[TW_MAX_VEGETATION_LAYERS];
  int32_t DetailCount;
  float FadeEnd;
  float FadeStart;
  char VegetationMap[128];
};

KX_API TW_LevelInfoRecord LevelInfo;

KX_API TW_LevelInfoRecord* KX_GetLevelInfo(void);

// Reads the level file into LevelInfo and appends one blank instance to the
// world's entity list per placed object. The file is a member of the open
// level archive when an archive of the older library format is current (a
// missing member reads nothing), else the plain file, whose absence is the
// fatal error "Cannot open terrain.lvl". Returns 1 when the file was read to
// its end chunk, 0 otherwise (logged).
KX_API int32_t TW_LoadLevelInfo(const char* name);
// Reads the same file again for the instances' custom values. Returns 1 when
// the file was read to its end chunk, 0 otherwise.
KX_API int32_t TW_LoadEntityCustoms(const char* name);
