// The materials of a level's faces: one per picture and lightmap for faces
// without a script shader (plain, lightmapped, or bump-mapped and
// lightmapped), one per shader and lightmap for shader faces.
#include <cstdio>
#include <cstring>
#include <string>

#include "KXBSP_Internal.h"
#include "KX_Globals.h"
#include "KX_Material.h"
#include "KX_RenderMethods.h"
#include "KX_Texture.h"

namespace {

constexpr int32_t kTexturedMethod = 8;    // the picture alone
constexpr int32_t kModulateMethod = 112;  // the picture times the lightmap
constexpr float kBumpMatrix[4] = {0.25f, 0.0f, 0.0f, 0.25f};

KX_Material NewMaterial(const char* name, int32_t method) {
  KX_Material m{};
  KX_SetMaterialName(&m, name);
  m.Method = method;
  m.Color[0] = m.Color[1] = m.Color[2] = 255.0f;
  m.Alpha = 255.0f;
  m.TwoSided = 1;
  return m;
}

// A failed add becomes index 0, because the face code stores the result in a uint16_t, where -1
// would turn into 65535.
int32_t Add(const KX_Material& m) {
  const int32_t index = KX_AddMaterial(&m);
  return index < 0 ? 0 : index;
}

// The bump map loaded beside the picture: "<file name>_b.pcx" with the
// picture's file name less its extension.
int32_t FindBumpTexture(int32_t image) {
  const KX_GlobalsRecord& g = KX_Globals;
  if (image < 0 || image >= g.NumTextures || !g.Textures || !g.Textures[image].Name) return -1;
  std::string name = g.Textures[image].Name;
  const size_t slash = name.find_last_of("/\\");
  if (slash != std::string::npos) name.erase(0, slash + 1);
  // The folder is already gone, so a dot in a folder name cannot pass for the extension:
  // "walls.old/brick.tga" becomes "brick" and the search is for "brick_b.pcx".
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.erase(dot);
  return KX_FindTexture((name + "_b.pcx").c_str());
}

}  // namespace

int32_t KXBSP_TextureMaterial(int32_t image, int32_t lightmapTexture, const KXBSP_Level* level) {
  char name[64];
  // The name is the key that lets faces share a material: Id "abc", image 5 and lightmap texture
  // 12 give "abct5l12". Shader materials have "s" in place of the "t", so equal numbers do not
  // collide.
  std::snprintf(name, sizeof name, "%st%il%i", level->Id, image, lightmapTexture);
  const int32_t existing = KX_FindMaterial(name);
  if (existing >= 0) return existing;
  // A bump map is looked for only when there is a lightmap; without one the face keeps the plain
  // textured method.
  const int32_t bump = lightmapTexture >= 0 ? FindBumpTexture(image) : -1;
  int32_t method = kTexturedMethod;
  if (lightmapTexture >= 0) method = bump >= 0 ? KXBSP_BUMP_METHOD : kModulateMethod;
  KX_Material m = NewMaterial(name, method);
  m.Texture = image;
  if (method == KXBSP_BUMP_METHOD) {
    KX_RegisterRenderMethod(KXBSP_BUMP_METHOD, KXBSP_BumpMethod, 0);
    std::memcpy(m.BumpMatrix, kBumpMatrix, sizeof kBumpMatrix);
    m.BumpScale = 1.0f;
    m.StageTextures[0] = bump;
    m.StageTextures[1] = lightmapTexture;
  } else {
    // With no lightmap the stage gets the picture again, so it still names a texture of this face.
    m.StageTextures[0] = lightmapTexture >= 0 ? lightmapTexture : image;
  }
  return Add(m);
}

int32_t KXBSP_ShaderMaterial(int32_t shader, int32_t lightmapTexture, const KXBSP_Level* level) {
  char name[64];
  std::snprintf(name, sizeof name, "%ss%il%i", level->Id, shader, lightmapTexture);
  const int32_t existing = KX_FindMaterial(name);
  if (existing >= 0) return existing;
  // Unlike the bump method, the stage method is not registered here; KXBSP_Convert does that
  // before any face material is made.
  KX_Material m = NewMaterial(name, KXBSP_STAGE_METHOD);
  const KXBSP_ShaderRecord* record =
      shader >= 0 && shader < KXBSP_MAX_SHADERS ? KXBSP_Globals.Shaders[shader].Record : nullptr;
  const int32_t stages = record ? record->NumStages : 0;
  // Only the first frame of the first two stages is stored. The lightmap fills the second slot
  // when the shader has a single stage; with no stages both slots keep the zero from NewMaterial.
  if (stages >= 2) {
    m.Texture = record->Stages[0].FrameTextures[0];
    m.StageTextures[0] = record->Stages[1].FrameTextures[0];
  } else if (stages == 1) {
    m.Texture = record->Stages[0].FrameTextures[0];
    m.StageTextures[0] = lightmapTexture >= 0 ? lightmapTexture : m.Texture;
  }
  return Add(m);
}
