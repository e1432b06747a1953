// The world layer's state record (Terrain_Globals), its world camera, lights
// and viewport, and the start-up and shut-down of the world and of the
// characters and sound around each level.
#pragma once

#include <cstdint>

#include <d3d8.h>

#include "KX_Camera.h"
#include "KX_Export.h"
#include "KX_Light.h"
#include "KX_Screen.h"

struct KX_Terrain;
struct KX_Object;
struct KX_Entity;
struct OM_Object;
struct OM_Entity;

inline constexpr int32_t TW_MAX_TILES = 256;
inline constexpr int32_t TW_FOLDER_SIZE = 128;

// One terrain tile as the terrain shadows see it.
struct TW_ShadowTile {
  uint16_t* Clean;    // the tile's unshadowed pixels (tile size squared, 16-bit)
  uint16_t* Working;  // the tile with its static shadows
  int32_t Texture;    // index into the texture table
  int32_t Locked;     // 1 while the shadows hold the texture locked
  int32_t Pitch;      // the locked texture's row length in pixels
  uint16_t* Pixels;   // the locked texture's top level
  int32_t StaticMark;   // the last static pass drew into the tile
  int32_t DynamicMark;  // the last dynamic pass drew into the tile
};

// Called at the end of every world frame; no arguments, no result.
typedef void (*TW_HUDProc)(void);

// The world's state. The game writes the start-up fields (group 14) before
// TW_InitializeTerrainEngine and reads the terrain, the list heads, the
// outdoors flag and the light position, so field order and widths are part of
// the library's interface. Defaults are set by TW_InitializeTerrainEngine;
// each other field is written by the operation its comment names.
struct TW_GlobalsRecord {
  // 1. The point light stencil shadow volumes are built from (32000, 27000, 20000).
  float LightPosition[3];
  // 2-4. The level's terrain (null without one), its tile count and tiles (level loading).
  KX_Terrain* Terrain;
  int32_t TileCount;
  TW_ShadowTile Tiles[TW_MAX_TILES];
  // 5-6. Tile side in pixels (128) and each tile's texture index.
  int32_t TileSize;
  int32_t TileTextures[TW_MAX_TILES];
  // 7. Terrain shadows: the mask that halves every channel of a 16-bit pixel,
  // and what a lock copies into the texture (0 the clean copy, 1 the working copy).
  uint16_t HalvingMask;
  int32_t LockSource;
  // 8. The detail texture (level loading).
  int32_t DetailTexture;
  // 9. Draw mode (1 normal, 2 icons) and the editor's selection highlight.
  int32_t DrawMode;
  int32_t SelectionHighlight;
  // 10. The object manager's lists: object types with the description
  // reader's cursor and a second cursor, the entity instances in creation
  // order, and the level file reader's current instance.
  OM_Object* Objects;
  OM_Object* CurrentObject;
  OM_Object* SecondObject;
  OM_Entity* Entities;
  OM_Entity* LoaderInstance;
  // 11. LOD distances D1-D4 (0 at load; the host may set them).
  float LODDistances[4];
  // 12. The water reflection pass: the saved depth-stencil surface, the
  // reflection target's device viewport and engine viewport, the reflection
  // texture (-1: none) and the water material.
  IDirect3DSurface8* SavedDepthStencil;
  D3DVIEWPORT8 ReflectionDeviceViewport;
  KX_Viewport ReflectionViewport;
  int32_t ReflectionTexture;
  int32_t WaterMaterial;
  // 13. The under-water wash: sprite, overlay entity, texture (-1: none), material.
  KX_Object* WashSprite;
  KX_Entity* WashEntity;
  int32_t WashTexture;
  int32_t WashMaterial;
  // 14. Written by the game before start-up.
  int32_t ScreenWidth;
  int32_t ScreenHeight;
  int32_t MaxVertices;        // the polygon limit (the game's "maximum vertices")
  int32_t TextureTableSize;
  int32_t MaterialTableSize;
  int32_t CharacterTypeCount;
  int32_t ParticleCount;
  int32_t EmitterCount;
  int32_t WAVListSize;
  int32_t SoundListSize;      // 3D sounds
  char PackageFolder[TW_FOLDER_SIZE];  // the game's "data folder"
  char LevelFolder[TW_FOLDER_SIZE];
  int32_t StencilWish;        // 0: never use stencil shadows
  float QuadBoxMinY;          // the quadtree boxes' vertical extent (0 and 60000.0)
  float QuadBoxMaxY;
  // 15. 1 while the engine runs inside the level editor; the game leaves it 0.
  int32_t EditorMode;
  // 16. Set by the entity drawing each frame (the game's "terrain-drawn
  // switch": it updates the terrain only while this is 1).
  int32_t Outdoors;
  // 17. Editor aids of the entity drawing (0 at start-up): collision
  // cylinders, direction arrows, collision BSP models.
  int32_t ShowCollisionCylinders;
  int32_t ShowDirectionArrows;
  int32_t ShowCollisionBSP;
  // 18. Stencil shadows in use, their colour (0, 0, 0, 128) and the volume
  // parameter (1.0).
  int32_t StencilShadows;
  uint8_t ShadowColor[4];  // red, green, blue, alpha
  float ShadowVolumeParam;
  // 19. Lens flares: the reference pixel and the brightness (0.0-1.0).
  uint32_t FlareReferencePixel;
  float FlareBrightness;
  // 20. Bump-mapped water: vertex buffer (null), bump matrix, triangle count,
  // bump texture and shader flag (0).
  IDirect3DVertexBuffer8* BumpWaterBuffer;
  float BumpMatrix[4];
  int32_t BumpTriangleCount;
  int32_t BumpTexture;
  int32_t BumpShader;
  // 21. Called at the end of every world frame; null: none.
  TW_HUDProc HUDFunction;
  // 22. The step height of collisions against BSP models (300.0).
  float BSPStepHeight;
};

KX_API TW_GlobalsRecord Terrain_Globals;

// The camera the world is drawn from; the game sets it at start-up.
KX_API KX_Camera* EngineCamera;
// The world's light list; the game fills it at start-up.
KX_API KX_LightList EngineLights;
// The world's viewport, opened on the whole screen at start-up.
KX_API KX_Viewport EngineViewport;

KX_API TW_GlobalsRecord* KX_GetTerrainEngineGlobals(void);
KX_API KX_Camera** KX_GetEngineCamera(void);
KX_API KX_LightList* KX_GetEngineLights(void);
KX_API KX_Viewport* KX_GetEngineViewport(void);

// --- Start-up ---

// Once per run, after the engine core and device detection: allocates the
// material and texture tables, decides on stencil shadows, sets the display
// mode from the screen size in Terrain_Globals, opens EngineViewport on the
// mode actually set, sets the world's defaults and registers the built-in
// object classes. Returns 1; a mode that cannot be set goes the engine's
// fatal-error way.
KX_API int32_t TW_InitializeTerrainEngine(void);

// Around each level: starts sound with its WAV and 3D sound lists and the
// listener, and allocates the character type table and the particle and
// emitter pools with the sizes in Terrain_Globals. Without a sound device the
// lists are still made and the sounds stay silent.
KX_API void TW_InitializeCharacters(void);
// Frees what TW_InitializeCharacters made and closes sound. Returns 0.
KX_API int32_t TW_CloseCharacters(void);
