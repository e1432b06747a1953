// Inside the level environment: the pieces TW_LoadEnvironment builds and
// TW_FreeEnvironment takes down (water plane, sky, wash, bump water, the
// reflection target) and the rendering methods they register.
#pragma once

#include <cstdint>

// Rendering-method slots the environment fills.
inline constexpr int32_t TW_METHOD_WATER_A = 106;
inline constexpr int32_t TW_METHOD_WATER_B = 254;
inline constexpr int32_t TW_METHOD_SKY_PLANE = 150;
// The reflection method's own id among the last applied methods.
inline constexpr int32_t TW_METHOD_REFLECTION = 5;
// The method the reflection pass leaves alone besides the translucent ones.
inline constexpr int32_t TW_METHOD_TREES = 132;
// The render texture of the reflection: user slot and side in pixels.
inline constexpr int32_t TW_REFLECTION_SLOT = 0;
inline constexpr int32_t TW_REFLECTION_SIZE = 512;

// --- Water plane ---

// Loads the model as the water plane with its entity "WaterPlane" and
// registers the two water methods; nothing when the model does not load.
void TW_LoadWaterPlane(const char* model);
// Frees the entity, the model and the reflection texture.
void TW_FreeWaterPlane(void);
// The water methods: A (106) the bump-mapped reflective water, B (254) with
// the reflection projected or plain, by the device.
void TW_WaterMethodA(void);
void TW_WaterMethodBProjected(void);
void TW_WaterMethodBPlain(void);

// --- Sky and wash ---

void TW_LoadSky(void);
void TW_FreeSky(void);
void TW_SkyPlaneMethod(void);
// The wash: "overlay sprite" of "wash.pcx"; nothing when the picture is missing.
void TW_LoadWash(void);
void TW_FreeWash(void);

// --- Bump water ---

// 0, or -1 when the grid's vertex buffer cannot be made (nothing is drawn then).
int32_t TW_LoadBumpWater(void);
void TW_FreeBumpWater(void);
// The grid's 13,254 vertices {x, y, z, u, v}, row by row, into out.
void TW_WriteBumpWaterGrid(float* out);
inline constexpr int32_t TW_BUMP_GRID_CELLS = 47;
inline constexpr int32_t TW_BUMP_GRID_VERTICES = TW_BUMP_GRID_CELLS * TW_BUMP_GRID_CELLS * 6;
inline constexpr int32_t TW_BUMP_GRID_TRIANGLES = TW_BUMP_GRID_CELLS * TW_BUMP_GRID_CELLS * 2;
inline constexpr int32_t TW_BUMP_GRID_STRIDE = 20;
// The vertex shader's name and texts.
inline constexpr const char* TW_BUMP_SHADER_NAME = "VSBumpWater";
extern const char* const TW_BumpShaderSource;
extern const char* const TW_BumpShaderFormat;
extern const char* const TW_BumpShaderDeclaration;

// --- Reflection ---

// Finds the "water" material and makes the render texture; clears both
// water wishes when either is missing.
void TW_CreateReflectionTarget(void);
// The untextured lit method the first reflected pass draws with.
void TW_ReflectionMethod(void);
