// Materials: how a face is drawn (rendering method, textures per device stage,
// colour, opacity, specular and bump parameters, shaders). Faces address
// materials by index in the one table of KX_Globals (MaterialTable,
// MaterialCount); slots keep their index until the table is freed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "KX_Export.h"

struct KX_VertexShader;
struct KX_PixelShader;
struct KX_Segment;
struct KX_Object;

#define KX_MATERIAL_NOT_FOUND -14
#define KX_MATERIAL_DELETED -16
#define KX_MATERIAL_NAME_SIZE 20
#define KX_SHADER_NAME_SIZE 32
#define KX_NUM_METHOD_NAMES 134

struct KX_Material {
  char Name[KX_MATERIAL_NAME_SIZE];  // empty = free slot
  int32_t Method;                    // index into KX_LightMethod
  int32_t Texture;                   // device stage 0
  int32_t StageTextures[7];          // device stages 1-7
  uint8_t PaletteBase;
  int32_t PaletteShades;
  uint8_t EnvMap[8];   // per stage: coordinates generated as an environment map
  uint8_t EnvAxis[8];  // per stage: which environment texture matrix (0-2)
  float Color[3];      // 0-255
  float Alpha;         // 0-255, 255 = opaque
  uint8_t TexLayers;   // texture-coordinate sets per drawn vertex, 1-8
  float BumpMatrix[4];  // 00, 01, 10, 11
  float BumpScale;
  float Specular[4];  // red, green, blue, alpha, 0-255
  float SpecularPower;  // 0 = no highlight
  uint8_t TwoSided;
  char VertexShaderName[KX_SHADER_NAME_SIZE];
  char PixelShaderName[KX_SHADER_NAME_SIZE];
  KX_VertexShader* VertexShader;
  KX_PixelShader* PixelShader;
};

static_assert(offsetof(KX_Material, Method) == 20);
static_assert(offsetof(KX_Material, PaletteBase) == 56);
static_assert(offsetof(KX_Material, PaletteShades) == 60);
static_assert(offsetof(KX_Material, EnvMap) == 64);
static_assert(offsetof(KX_Material, Color) == 80);
static_assert(offsetof(KX_Material, TexLayers) == 96);
static_assert(offsetof(KX_Material, BumpMatrix) == 100);
static_assert(offsetof(KX_Material, TwoSided) == 140);
static_assert(offsetof(KX_Material, VertexShaderName) == 141);
static_assert(offsetof(KX_Material, PixelShaderName) == 173);

// Table operations. The look-ups go through an index of the names kept
// beside the table: names in it change through KX_AddMaterial,
// KX_SetMaterialName and the deletions, and a table newly allocated may be
// filled directly before its first look-up. A name written into the table in
// any other way after that may be missed until the table is replaced.
KX_API void KX_AllocMaterials(int32_t count);
KX_API int32_t KX_AddMaterial(const KX_Material* material);
KX_API int32_t KX_FindMaterial(const char* name);
KX_API int32_t KX_DeleteMaterial(const char* name);
KX_API int32_t KX_DeleteMaterialByIndex(int32_t index);
KX_API void KX_DeleteAllMaterials(void);
KX_API const char* KX_ReturnMethodName(int32_t method);

// Field setters: each writes one field of the record given.
KX_API void KX_SetMaterialName(KX_Material* material, const char* name);
KX_API void KX_SetMaterialMethod(KX_Material* material, int32_t method);
KX_API void KX_SetMaterialTexture(KX_Material* material, int32_t texture);
KX_API void KX_SetMaterialColor(KX_Material* material, float r, float g, float b);
KX_API void KX_SetMaterialAlpha(KX_Material* material, uint8_t alpha);
KX_API void KX_SetMaterialSpecular(KX_Material* material, float r, float g, float b,
                                   float power);
KX_API void KX_SetMaterialEnvironmentMap(KX_Material* material, uint8_t flag);
KX_API void KX_SetMaterialEnvironmentAxis(KX_Material* material, uint8_t axis);
KX_API void KX_SetMaterialTwoSided(KX_Material* material, uint8_t flag);

// Face assignment.
KX_API void KX_SetSegmentMaterial(KX_Segment* segment, int32_t material);
KX_API void KX_SetObjectMaterial(KX_Object* object, int32_t material);
