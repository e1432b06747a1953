// The engine's texture table: one array of KX_Texture records in KX_Globals.
// Everything else holds a texture as its index in the table; -4 means "not
// found" and -6 "deleted".
#pragma once

#include <cstdint>

#include "KX_Export.h"

struct IDirect3DBaseTexture8;
struct IDirect3DSurface8;
struct IDirect3DCubeTexture8;
struct IDirect3DTexture8;
struct KX_Material;
typedef IDirect3DSurface8 KX_Surface;

#define KX_TEXTURE_NOT_FOUND -4
#define KX_TEXTURE_DELETED -6

// Longest file path KX_LoadTexture builds (texture path and name).
#define KX_TEXTURE_PATH_MAX 255
#define KX_USER_TEXTURES 32
#define KX_USER_TEXTURE_NAME_SIZE 32

// Image kinds by file extension (KX_GetImageType).
#define KX_IMAGE_UNKNOWN 0
#define KX_IMAGE_PCX 1
#define KX_IMAGE_NO_EXTENSION 2
#define KX_IMAGE_BLK 3
#define KX_IMAGE_PAK 4
#define KX_IMAGE_LBM 5
#define KX_IMAGE_BMP 6
#define KX_IMAGE_3DF 7
#define KX_IMAGE_JPG 8
#define KX_IMAGE_TGA 9
#define KX_IMAGE_DDS 10
#define KX_IMAGE_PNG 11

// One record of the table; a null Name marks a free record.
struct KX_Texture {
  char* Name;
  int32_t Width;  // after fitting to the device; 0 without an image
  int32_t Height;
  IDirect3DBaseTexture8* DeviceTexture;        // bound when drawing (a cube map's cube texture)
  IDirect3DBaseTexture8* SecondDeviceTexture;  // bound instead on a secondary adapter
  float UScale;  // 1/255 for every texture the engine creates
  float VScale;
  uint8_t Option;  // carried through KXO files
  int32_t Resident;
  int32_t LastUsedFrame;  // FrameNumber at the last KX_SelectTexture
  int32_t CacheAddress;
  uint8_t* Palette;  // 768 bytes of 6-bit components, or null
  uint8_t Stage;     // device stage the texture is selected into
  uint8_t Format;    // format kind it was created with
  uint8_t Multi;     // carried through KXO files
};

// What a user texture slot holds.
enum KX_UserTextureKind : int32_t {
  KX_USER_RENDER_TEXTURE = 0,
  KX_USER_CUBE_MAP = 1,
  KX_USER_SHADOW_MAP = 2,
};

struct KX_UserTexture {
  int32_t InUse;
  char Name[KX_USER_TEXTURE_NAME_SIZE];
  int32_t Kind;  // a KX_UserTextureKind
  int32_t TextureIndex;
  int32_t Stage;
  int32_t Width;
  int32_t Height;
  IDirect3DSurface8* DepthSurface;
  IDirect3DCubeTexture8* CubeTexture;
  IDirect3DTexture8* ShadowDepthTexture;
};

struct KX_TextureFormat {
  int32_t D3DFormat;
  int32_t Palettised;
  int32_t RedBits;
  int32_t BlueBits;
  int32_t GreenBits;
  int32_t IndexBits;
  int32_t AlphaBits;
};

// Table management. The look-ups go through an index of the names kept
// beside the table: records change through the functions here, and a table
// newly allocated may be filled directly before its first look-up. A name
// put into the table in any other way after that may be missed until the
// table is replaced.
KX_API void KX_AllocTextures(int32_t count);
KX_API void KX_ExpandTextures(void);
KX_API void KX_DeleteAllTextures(void);
KX_API int32_t KX_DeleteTexture(const char* name);
KX_API int32_t KX_DeleteTextureByIndex(int32_t index);

// Adding: each takes the first free record (growing the table when there is
// none) and returns its index. Surfaces and buffers handed in are consumed.
KX_API int32_t KX_AddTexture(const char* name, KX_Surface* surface);
KX_API int32_t KX_AddTextureWithAlpha(const char* name, KX_Surface* colour, KX_Surface* alpha);
KX_API int32_t KX_AddTexture32(const char* name, uint8_t* pixels, int32_t width, int32_t height);
KX_API int32_t KX_AddTextureDDS(const char* name, IDirect3DBaseTexture8* texture, int32_t width,
                                int32_t height);

// Loading by name, once per name.
KX_API int32_t KX_LoadTexture(const char* name);
KX_API int32_t KX_LoadTextureWithAlpha(const char* name, const char* alphaName);
KX_API void KX_SetTexturePath(const char* text);
KX_API void KX_SetTextureFormat(int32_t kind);
KX_API void KX_SetTextureStage(int32_t stage);
KX_API void KX_SetTextureMulti(int32_t flag);

// Finding.
KX_API int32_t KX_FindTexture(const char* name);
KX_API int32_t KX_GetImageType(const char* path);

// Selecting into the device's stages.
KX_API void KX_SelectTexture(int32_t index);
KX_API void KX_SelectTextureStages(KX_Material* material);
KX_API void KX_UpdateTexture(int32_t index, int32_t flag);

// Cache fields.
KX_API void KX_ReleaseTexture(int32_t index);
KX_API void KX_FlushTextureCache(void);
KX_API int32_t KX_FindNextTextureAddress(int32_t address);
KX_API int32_t KX_FindLastTexture(void);
KX_API int32_t KX_FindLRUTexture(void);
KX_API int32_t KX_FindMostCommonColor(int32_t index);

// User textures, slot 0-31; each returns the texture index or -1.
KX_API int32_t KX_CreateRenderTexture(int32_t slot, int32_t width, int32_t height, const char* name);
KX_API int32_t KX_CreateShadowMapTexture(int32_t slot, int32_t width, int32_t height, const char* name);
KX_API int32_t KX_CreateCubeMapTexture(int32_t slot, int32_t width, int32_t height, const char* name);
KX_API void KX_FreeUserTexture(int32_t slot);
KX_API void KX_FreeAllUserSurfaces(void);
KX_API void KX_UserRenderTarget(IDirect3DSurface8* surface, IDirect3DSurface8* depthSurface);
KX_API int32_t KX_GetShadowMapSupport(void);

// Around a device reset: release the user render textures and the device
// shaders, and build them again afterwards.
KX_API void KX_ReleaseUserTextures(void);
KX_API void KX_RestoreUserTextures(void);
