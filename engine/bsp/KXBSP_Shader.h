// Shaders of indoor levels: the parsed record of a script shader and its
// stages (the same bytes in memory as in SHADERS.DAT), the table entry that
// holds one, and the scan, parse and look-up of the script files.
#pragma once

#include <cstddef>
#include <cstdint>

#include "KX_Export.h"

#define KXBSP_MAX_SHADERS 4096
#define KXBSP_MAX_STAGES 8
#define KXBSP_MAX_FRAMES 10
#define KXBSP_FRAME_NAME_SIZE 128
// Longest shader or script file name a table entry and SHADERS.DAT keep.
#define KXBSP_SHADER_NAME_MAX 255

// Answer of a look-up that found no usable shader.
#define KXBSP_SHADER_NOT_FOUND -1
// A texture record or face without a script shader.
#define KXBSP_NO_SHADER -7

// Flags word of a shader record.
#define KXBSP_SHADER_SKY 0x1
#define KXBSP_SHADER_BLENDED 0x20000   // added once per "blend" stage
#define KXBSP_SHADER_ADDITIVE 0x40000  // added once per additive stage

// Texture-coordinate modifiers of a stage.
#define KXBSP_TCMOD_SCALE 1
#define KXBSP_TCMOD_ROTATE 2
#define KXBSP_TCMOD_SCROLL 4
#define KXBSP_TCMOD_TURB 8

// Alpha test of a stage.
enum KXBSP_AlphaTest : uint8_t { KXBSP_ALPHA_NONE = 0, KXBSP_ALPHA_GT0 = 1, KXBSP_ALPHA_GE128 = 2 };

// Where a stage's colour comes from.
enum KXBSP_ColorSource : uint8_t {
  KXBSP_RGB_IDENTITY = 0,
  KXBSP_RGB_VERTEX = 1,
  KXBSP_RGB_LIGHTING = 2,
  KXBSP_RGB_SINE = 3,
  KXBSP_RGB_SAWTOOTH = 4,
  KXBSP_RGB_INVERSE_SAWTOOTH = 5,
  KXBSP_RGB_SQUARE = 6,
  KXBSP_RGB_TRIANGLE = 7,
};

// One stage: what it shows, how it blends and how its coordinates move.
struct KXBSP_Stage {
  char FrameNames[KXBSP_MAX_FRAMES][KXBSP_FRAME_NAME_SIZE];  // no extension; name 0 the single image
  int32_t NumFrames;       // 0 the face's lightmap, 1 one image, n an animation
  int32_t Frequency;       // animation frames per second
  int32_t FrameTextures[KXBSP_MAX_FRAMES];  // engine texture of each frame (0: none)
  int32_t SourceBlend;     // Direct3D blend code 1-10
  int32_t DestBlend;
  float TurbBase, TurbAmplitude, TurbPhase, TurbFrequency;
  float RotateSpeed;       // degrees per second
  float ScaleS, ScaleT;
  float ScrollS, ScrollT;  // per second
  uint32_t TcModFlags;     // KXBSP_TCMOD_*
  uint8_t AlphaTest;       // a KXBSP_AlphaTest
  uint8_t ColorSource;     // a KXBSP_ColorSource
  uint8_t Reserved1[2];    // zero
  float WaveBase, WaveAmplitude, WavePhase, WaveFrequency;
  uint8_t DepthWrite;      // 1: the stage writes depth
  uint8_t Reserved2[3];    // zero
  int32_t DepthFunc;       // Direct3D comparison code
};

struct KXBSP_ShaderRecord {
  int32_t NumStages;  // stages that name a texture, the lightmap or an animation
  uint32_t Flags;     // KXBSP_SHADER_*
  KXBSP_Stage Stages[KXBSP_MAX_STAGES];
};

static_assert(sizeof(KXBSP_Stage) == 1404);
static_assert(offsetof(KXBSP_Stage, NumFrames) == 1280);
static_assert(offsetof(KXBSP_Stage, FrameTextures) == 1288);
static_assert(offsetof(KXBSP_Stage, SourceBlend) == 1328);
static_assert(offsetof(KXBSP_Stage, TurbBase) == 1336);
static_assert(offsetof(KXBSP_Stage, RotateSpeed) == 1352);
static_assert(offsetof(KXBSP_Stage, TcModFlags) == 1372);
static_assert(offsetof(KXBSP_Stage, AlphaTest) == 1376);
static_assert(offsetof(KXBSP_Stage, WaveBase) == 1380);
static_assert(offsetof(KXBSP_Stage, DepthWrite) == 1396);
static_assert(offsetof(KXBSP_Stage, DepthFunc) == 1400);
static_assert(sizeof(KXBSP_ShaderRecord) == 11240);
static_assert(offsetof(KXBSP_ShaderRecord, Stages) == 8);

// An entry of the shader table (KXBSP_Globals). Name, script file name and
// record are engine allocations owned by the table.
struct KXBSP_Shader {
  char* Name;                  // null: a free entry
  char* ScriptFile;            // the script file that defines it
  uint8_t Loaded;              // parsed and its stage textures loaded
  KXBSP_ShaderRecord* Record;  // null until parsed
};

// Registers the shaders of every "*.shader" file of the folder "scripts"
// below the current folder, in listing order, after clearing every entry's
// loaded flag; the current folder is the same afterwards. Nothing happens
// when there is no such folder.
KX_API void KXBSP_ScanShaderScripts(void);
// Parses entry index from its script file (in the current folder) into a
// new record and marks it loaded; nothing when the file cannot be opened.
KX_API void KXBSP_ParseShader(int32_t index);
// The first entry of that exact name with a record, its stage textures
// loaded from "leveltex" on its first use; KXBSP_SHADER_NOT_FOUND otherwise.
KX_API int32_t KXBSP_FindShader(const char* name);
// As KXBSP_FindShader at conversion: an entry used for the first time is
// parsed from "scripts" and its stage textures are loaded from the source
// tree and copied into "leveltex". Ends in the start folder.
KX_API int32_t KXBSP_FindShaderForConversion(const char* name);
