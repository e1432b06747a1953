// Loading a level archive into a running world (TW_FreeLevel, in TW_World.h,
// takes it down again), and the level environment's entry points.
#pragma once

#include <cstdint>

#include "KX_Export.h"
#include "TW_Engine.h"
#include "TW_World.h"

// Loads the level archive of that name from the level folder (in editor
// mode from the current folder, with no archive opened): settings, terrain
// and tile textures, environment, packages, quadtree, instances and their
// custom values, start callbacks and music.
KX_API void TW_LoadLevel(const char* name);
// The terrain of the level LevelInfo describes, its tile textures and fog.
KX_API void TW_LoadTerrain(void);
// Backs every instance of the entity list with the entity its type asks for.
KX_API void TW_LoadObjects(void);

// The level environment (water, sky, wash, lens flares) and the static
// terrain shadows and vegetation the loader starts.
KX_API int32_t TW_LoadEnvironment(void);
KX_API void TW_FreeEnvironment(void);
// Sets the level fog from LevelInfo: colour, range and state.
KX_API void TW_ApplyLevelFog(void);
KX_API void TW_DrawAllStaticShadows(void);
KX_API void OM_InitialiazeDetailEntities(void);
// The largest vegetation pool: the detail of the square around the camera,
// every entity of which is moved each frame and drawn when dressed.
#define OM_MAX_DETAIL_ENTITIES 4096
// Makes a pool of that many detail entities, freeing an earlier pool's
// records first; none for 0 or less, and none (logged) for more than
// OM_MAX_DETAIL_ENTITIES.
KX_API void OM_CreateDetailPool(int32_t count);
// Frees the detail entities, the pool and the vegetation map; afterwards
// there is no pool.
KX_API void OM_FreeDetailEntities(void);

// What the world frame draws of the environment, the flares and the
// vegetation.
KX_API void TW_DrawSky(void);
KX_API void TW_DrawWaterPlane(void);
KX_API void TW_DrawBumpWater(void);
KX_API void TW_DrawWash(void);
KX_API void TW_RenderReflection(float frameTime);
// Projects the reflection onto texture stage 0 or 1 with the camera's
// projection; any other stage is left alone.
KX_API void TW_SetReflectionTextureMatrix(int32_t stage);
KX_API void TW_SampleSun(void);
KX_API void TW_DrawLensFlares(void);
KX_API void OM_UpdateDetailEntities(void);
KX_API void OM_DrawDetailEntities(void);

// The world frame's parts: the scene pass and the one the reflection draws.
KX_API void TW_DrawScene(float frameTime);
KX_API void TW_DrawReflectedScene(float frameTime);
KX_API void TW_DrawEditorLinks(void);
// Keeps the function the world frame calls at its end (null: none); returns it.
KX_API TW_HUDProc TW_RegisterHUDFunction(TW_HUDProc function);
