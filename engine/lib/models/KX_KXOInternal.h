// Inside the engine: what the KXO reader and writer share (chunk ids, record
// sizes, the table limits and the texture scale of a face's coordinates).
#pragma once

#include <cstdint>

// Chunk ids.
enum : uint16_t {
  KXO_VERSION = 0x0000,
  KXO_OBJECT_NAME = 0x0100,
  KXO_OBJECT_SPARE = 0x0101,
  KXO_FILE = 0x0303,
  KXO_SEGMENTS = 0x1000,
  KXO_SEG_NAME = 0x1010,
  KXO_SEG_FLAGS = 0x1020,
  KXO_SEG_BOX = 0x1022,
  KXO_SEG_VERTICES = 0x1030,
  KXO_SEG_FACES = 0x1040,
  KXO_SEG_BUFFERS_V1 = 0x1050,
  KXO_SEG_BUFFERS = 0x1051,
  KXO_SEG_PMESH = 0x1060,
  KXO_SEG_PIVOT = 0x1F00,
  KXO_SEG_MATRIX = 0x1F10,
  KXO_SEG_ROTKEYS = 0x1F20,
  KXO_SEG_POSKEYS = 0x1F30,
  KXO_SEG_SCALEKEYS = 0x1F40,
  KXO_SEG_LINKS = 0x1F50,
  KXO_TEXTURES = 0x2010,
  KXO_TEX_OPTION = 0x2011,
  KXO_TEX_STAGE = 0x2012,
  KXO_TEX_FORMAT = 0x2013,
  KXO_TEX_MULTI = 0x2014,
  KXO_MATERIALS = 0x2100,
  KXO_MAT_NAME = 0x2101,
  KXO_MAT_METHOD = 0x2102,
  KXO_MAT_TEXTURE = 0x2103,
  KXO_MAT_PALBASE = 0x2104,
  KXO_MAT_PALSHADES = 0x2105,
  KXO_MAT_OLD_BYTE = 0x2106,
  KXO_MAT_ENVIRONMENT = 0x2107,
  KXO_MAT_SPARE = 0x2108,
  KXO_MAT_COLOR = 0x2109,
  KXO_MAT_TEXLAYERS = 0x2110,
  KXO_MAT_STAGES = 0x2111,
  KXO_MAT_STAGE_ENV = 0x2112,
  KXO_MAT_BUMP = 0x2113,
  KXO_MAT_SPECULAR = 0x2114,
  KXO_MAT_TWOSIDED = 0x2115,
  KXO_MAT_VSHADER = 0x2116,
  KXO_MAT_PSHADER = 0x2117,
  KXO_MAT_END = 0x2199,
  KXO_CAMERA = 0x3000,
  KXO_OBJECT_BOX = 0x3010,
  KXO_VERTEX_SHADERS_V1 = 0x3100,
  KXO_VERTEX_SHADERS_V2 = 0x3101,
  KXO_VERTEX_SHADERS = 0x3102,
  KXO_PIXEL_SHADERS_V1 = 0x3200,
  KXO_PIXEL_SHADERS = 0x3202,
  KXO_UVSETS = 0x4000,
};

inline constexpr float kKXOVersion = 2.5f;
inline constexpr int32_t kKXOHeaderSize = 6;       // u16 id, u32 length
inline constexpr int32_t kKXOMaxTextures = 256;    // texture numbers per file
inline constexpr int32_t kKXOMaxMaterials = 512;   // material numbers per file
inline constexpr int32_t kKXOMaxUVSets = 7;
inline constexpr int32_t kKXOMaxString = 80;       // bytes of a string read, terminator included
inline constexpr int32_t kKXOVertexSize = 18;
inline constexpr int32_t kKXOFaceSize = 61;
inline constexpr int32_t kKXOUVRecordSize = 24;
inline constexpr int32_t kKXORotKeySize = 122;
inline constexpr int32_t kKXOVectorKeySize = 102;
inline constexpr int32_t kKXOBoxSize = 244;
inline constexpr int32_t kKXOCameraSize = 113;
inline constexpr int32_t kKXOCameraKeySize = 58;
inline constexpr int32_t kKXOConstantSize = 56;    // a shader constant record
inline constexpr int32_t kKXOOldConstantSize = 24;
inline constexpr int32_t kKXOSpareMaterialBytes = 13;
inline constexpr uint32_t kKXONoSegment = 0xFFFFFFFF;
// What a material texture slot naming no texture of the file is saved as:
// beyond every file's texture count, so it loads as a texture that failed.
inline constexpr uint32_t kKXONoTexture = 0xFFFFFFFF;
// A face material the file does not hold; read back as material 0.
inline constexpr uint16_t kKXONoMaterial = 0xFFFF;

// The factor between a face's stored texture coordinates and the file's
// texture units for the engine texture given: 255 times its UScale (or
// VScale), 255 alone for a free record or an index outside the table.
float KXO_FaceTextureScale(int32_t texture, bool vertical);
// The same for an extra coordinate set while the texture-scaling switch is
// off: 65536 times the texture's width (or height), 1 for a free record.
float KXO_SetTextureScale(int32_t texture, bool vertical);
// The texture in slot 0-7 of a material (0 the base, 1-7 the stages); an
// index outside the table gives KX_TEXTURE_NOT_FOUND.
int32_t KXO_MaterialSlotTexture(int32_t material, int32_t slot);
