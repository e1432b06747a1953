// Loading a level package into a level record, and freeing the record.
#include <algorithm>

#include <d3d8.h>

#include "KXBSP_Internal.h"
#include "KXLIB.h"
#include "KX_Globals.h"
#include "KX_Log.h"
#include "KX_LogInternal.h"
#include "KX_Memory.h"
#include "KX_RenderMethods.h"
#include "KX_Texture.h"

namespace {

// Builds a level in a fixed order: the level data, shaders and lightmaps are read while the
// package is open, and after it closes the texture records are resolved, the faces get their
// meshes and the 16-bit packing is prepared. Level data that fails to read or fails the lightmap
// check gives null, while a failed allocation of the face or lightmap arrays still gives a level
// without them. KXBSP_Free therefore tests each array before use.
constexpr char kLevelData[] = "BSP.DAT";
constexpr char kShaderData[] = "SHADERS.DAT";
constexpr int32_t kCameraClusterUnknown = -3;

}  // namespace

KXBSP_Level* KXBSP_Load(const char* archiveName) {
  KXBSP_StartEngineOnce();
  // "leveltex" is read once for all the level's records.
  KXBSP_FolderListings listings;
  KX_RegisterRenderMethod(KXBSP_STAGE_METHOD, KXBSP_ShaderStageMethod, 0);
  auto* level = (KXBSP_Level*)KX_malloc(sizeof(KXBSP_Level));
  if (!level) return nullptr;
  KXLIB_OpenLibrary(archiveName);
  if (!KXBSP_ReadLevelData(level, kLevelData)) {
    KXLIB_CloseLibrary();
    KX_free(level);
    return nullptr;
  }
  // Every lightmap is a member of the package: a count beyond its members
  // is damage, and would size the lightmap records.
  if (level->NumLightmaps > (uint32_t)std::max(KXLIB_GetNumFiles(), 0)) {
    KX_LOG("BSP.DAT of %s not loaded: %u lightmaps, more than the package holds", archiveName ? archiveName : "",
           level->NumLightmaps);
    KXLIB_CloseLibrary();
    KXBSP_FreeLevelData(level);
    KX_free(level);
    KX_FatalError("Cannot open BSP file!", " ");
    return nullptr;
  }
  KXBSP_ReadShaders(kShaderData);
  // Null is tolerated: the mesh building below is skipped.
  level->FaceDraws = (KXBSP_FaceDraw*)KX_malloc(level->NumFaces * sizeof(KXBSP_FaceDraw));
  KXBSP_LoadLightmaps(level);
  KXLIB_CloseLibrary();
  KXBSP_FindTextures(level);
  if (level->FaceDraws) KXBSP_BuildFaceMeshes(level);
  // Must follow KXBSP_LoadLightmaps, whose first texture index it looks up.
  KXBSP_PreparePacking(level);
  level->CameraCluster = kCameraClusterUnknown;
  return level;
}

void KXBSP_Free(KXBSP_Level* level) {
  if (!level) return;
  if (level->FaceDraws) {
    for (uint32_t i = 0; i < level->NumFaces; ++i) {
      KXBSP_FaceDraw& draw = level->FaceDraws[i];
      // KXBSP_BuildPatch stores a patch's own batch in its draw record. For other face types the
      // pointer is only cleared, as the batches on the FirstBatch list are freed below.
      if (level->Faces[i].Type == KXBSP_FACE_PATCH && draw.Batch) KXBSP_FreeBatch(draw.Batch);
      draw.Batch = nullptr;
    }
  }
  for (KXBSP_Batch* batch = level->FirstBatch; batch;) {
    // Next has to be read before the batch holding it is freed.
    KXBSP_Batch* next = batch->Next;
    KXBSP_FreeBatch(batch);
    batch = next;
  }
  level->FirstBatch = nullptr;
  if (level->Lightmaps) {
    for (uint32_t i = 0; i < level->NumLightmaps; ++i) {
      if (level->Lightmaps[i].Unlit) KX_free(level->Lightmaps[i].Unlit);
      if (level->Lightmaps[i].Working) KX_free(level->Lightmaps[i].Working);
    }
    KX_free(level->Lightmaps);
  }
  KXBSP_FreeLevelData(level);
  // LightmapTextures and TextureImages hold texture indices, so freeing them does not release the
  // textures themselves.
  for (void* array : {(void*)level->FaceDraws, (void*)level->LightmapTextures, (void*)level->TextureImages,
                      (void*)level->TextureShaders, (void*)level->LightmapPixels})
    if (array) KX_free(array);
  KX_free(level);
}
