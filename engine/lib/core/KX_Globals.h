// The engine's exported state: the settings that callers set before start-up,
// the run-time record, the smaller core records and their accessors. The game
// reads and writes fields of both records directly, so field order and widths
// are part of the library's interface.
#pragma once

#include <cmath>
#include <cstdint>

#include <windows.h>

#include "KX_D3D.h"
#include "KX_Export.h"
#include "KX_FrameRecords.h"
#include "KX_Light.h"
#include "KX_Math.h"
#include "KX_Screen.h"
#include "KX_Texture.h"

struct KX_Material;
struct KX_Camera;
struct KX_Face;
struct KX_Vertex;
struct KX_TransformedVertex;
struct KX_VertexShader;
struct KX_PixelShader;
struct KX_Emitter;
struct KX_Particle;
struct KX_EmitterType;
struct KX_ParticleType;
struct KX_Font;

// bool8 fields hold 0 or 1 in one byte.
typedef uint8_t KX_Bool8;

struct KX_SettingsRecord {
  KX_Bool8 AlphaBackBuffer;
  int32_t MipMapLevels;
  uint8_t PolygonSortMode;
  KX_Bool8 ConvertKXOColours;
  KX_Bool8 ScaledLightStrength;
  float FogEnd;
  float FogStart;
  float FogScale;
  KX_Bool8 FogEnabled;
  KX_Bool8 LoadTexturePalette;
  int32_t MinSaveTexture;
  float TexCoordMin;
  float TexCoordMax;
  int32_t TextureMemoryLimit;
  KX_Bool8 CullClockwise;
  KX_Bool8 Windowed;
  KX_Bool8 Use32BitColour;
  KX_Bool8 TrilinearFilter;
  int32_t MaxTextureWidth;
  int32_t MaxTextureHeight;
  KX_Bool8 SquareTexturesOnly;
  KX_Bool8 Pow2TexturesOnly;
  uint8_t MaxBlendStages;
  uint8_t MaxSimultaneousTextures;
  KX_Bool8 SeparateTextureMemory;
  KX_Bool8 ProjectedTextures;
  KX_Bool8 FatalMissingTexture;
  KX_Bool8 SingleTextureOnly;
  KX_Bool8 UseStencil;
  uint8_t StencilLevel;
  int32_t StencilDecrementOp;
  int32_t StencilIncrementOp;
  KX_Bool8 SecondProjection;
  float SecondProjCentreX;
  float SecondProjCentreY;
  float SecondProjScaleX;
  float SecondProjScaleY;
  int32_t MaxActiveLights;
  int32_t LogEnabled;
  int32_t Index32;
};

// The translucent flag, pass count and pass flag of each rendering method id.
struct KX_MethodTables {
  int32_t Translucent[256];
  int32_t PassCount[256];
  int32_t PassFlag[256];
};

struct KX_GlobalsRecord {
  // Version
  float Version;

  // Device in use
  IDirect3D8* D3D;
  IDirect3DDevice8* Device;
  IDirect3DSurface8* BackBuffer;
  D3DVIEWPORT8 D3DViewport;
  IDirect3DSurface8* RenderTarget;

  // Adapters
  KX_AdapterRecord Adapters[KX_MAX_ADAPTERS];
  int32_t NumAdapters;
  int32_t CurrentAdapter;
  int32_t PrimaryAdapter;
  int32_t SecondAdapter;
  int32_t DetectOK;

  // Screen
  int32_t ScreenWidth;
  int32_t ScreenHeight;
  int32_t ScreenPitch;
  int32_t ScreenBytesPerPixel;
  int32_t ScreenBPP;
  int32_t ScreenRefresh;
  int32_t ScreenFormat;
  int32_t ScreenModeIndex;

  // Capabilities
  int32_t CanBilinear;
  int32_t CanAlphaBlend;
  int32_t CanAlphaStipple;
  int32_t CanFogTable;
  int32_t HasAGP;
  int32_t HasAGPTextures;
  int32_t CanFogVertex;
  int32_t CanMipLinear;
  int32_t CanWBuffer;
  int32_t CanMipPoint;
  int32_t HardwareTnL;
  int32_t PixelShaderVersion;
  int32_t VertexShaderVersion;
  int32_t CanWindow;

  // Display modes, then room for the end marker
  KX_DisplayMode DisplayModes[KX_MAX_DISPLAYMODES + 1];

  // Devices
  KX_DeviceRecord Devices[KX_MAX_DEVICES];
  int32_t NumDevices;
  int32_t CurrentDevice;

  // Rendering-method registration
  KX_MethodTables MethodTables;

  // Window rectangles handed to Present
  RECT PresentDestRect;
  RECT PresentSourceRect;

  // Method state and viewport
  KX_Material* LastMethodMaterial;
  int32_t LastMethodState;
  KX_Viewport Viewport;
  int32_t ScreenOpen;
  int32_t FlipParity;
  int32_t D3DPipeline;
  uint32_t DrawColor;
  uint32_t DrawTextForeground;
  uint32_t DrawTextBackground;
  int32_t DrawTextTransparent;
  int32_t FrameNumber;
  float ConstantInvZ;
  KX_Face* MethodFace;
  float* MethodFaceUV;
  KX_Vertex* MethodSourceVertices[3];
  int32_t MethodId;
  uint16_t MethodMaterialNumber;
  int32_t MethodUVSetCount;
  float* MethodUVSets[8];
  int32_t MethodPass;
  int32_t MethodPassCount;
  int32_t MethodPassFlag;
  float MethodLitColor[3];
  int32_t MethodFrontLightOnly;

  // Frame queue buffers
  uint8_t* ElementBuffer;
  int32_t ElementBufferSize;  // the vertex limit

  // Textures
  KX_Texture* Textures;
  char* TexturePath;
  int32_t NumTextures;
  int32_t TextureFormat;
  int32_t TextureStage;
  int32_t TextureMulti;
  uint8_t EnginePalette[256][3];
  KX_UserTexture UserTextures[32];
  KX_TextureFormat TextureFormats[50];
  int32_t NumTextureFormats;
  int32_t FormatP8;
  int32_t FormatRGB565;
  int32_t FormatRGB555;
  int32_t FormatRGBA4444;
  int32_t FormatRGBA8888;
  int32_t FormatL6V5U5;
  int32_t FormatX8L8V8U8;
  int32_t FormatV8U8;

  // Materials
  KX_Material* MaterialTable;
  int32_t MaterialCount;

  // Lights
  KX_LightList SceneLights;
  float Ambient[3];

  // Cameras
  KX_Camera* ActiveCamera;
  KX_Camera* CameraList;
  KX_Matrix ViewMatrix;
  KX_Matrix CameraRotation;
  KX_Matrix ProjectionScale;
  KX_Matrix D3DProjection;

  // Transform work. The scene matrix follows every entity's world matrix:
  // identity, except the water reflection's mirror about the water height.
  KX_Matrix SceneMatrix;
  int32_t ClipOr;
  float WorkPoint[3];

  // Triangle store: ElementBufferSize triangles with their keys and stage
  // counts (ElementBuffer); every array grows by 100 when it fills.
  KX_StoredTriangle* TransformedVertices;
  int32_t* SortArrays[4];  // keys, sorted index list, two radix scratch lists
  int32_t ElementCount;    // triangles stored since KX_NewFrame or KX_RenderAlphaPolys
  int32_t ElementsDrawn;   // faces drawn whole this frame (KX_StatElementsDrawn)

  // Engine particles
  KX_Emitter* EmitterPool;
  int32_t EmitterCapacity;
  int32_t EmittersInUse;
  KX_Particle* ParticlePool;
  int32_t ParticleCapacity;
  KX_EmitterType* EmitterTypes;
  KX_ParticleType* ParticleTypes;
  int32_t FreeParticleHead;
  int32_t FreeEmitterHead;
  int32_t ActiveParticleHead;
  int32_t ActiveEmitterHead;

  // Debugging
  int32_t DebugFlags;
  char DebugFile[256];

  // Current rendering method
  KX_Material* MethodMaterial;
  KX_TransformedVertex* MethodVertices[3];
  int32_t MethodSetStates;
  int32_t MethodLightVertices;
  // The kept fog colour, 0-255 each, read by the per-vertex fog.
  int32_t FogColorR;
  int32_t FogColorG;
  int32_t FogColorB;
  // Copies of the three current vertices with their stage coordinates,
  // made by KX_CopyMethodVertices for multi-texture triangles.
  KX_StagedVertex MethodVertexCopies[3];
  // Blend state the fogged methods last applied.
  int32_t FogBlendState;
  // Progressive-mesh state of the segment being queued: collapse target and
  // rank per vertex (null without a collapse map), the chain bound (the
  // segment's vertex count) and the collapse mode; the current vertex limit
  // is the frame's active-vertex count.
  int32_t* ProgressiveMap;
  int32_t* ProgressiveRank;
  int32_t ProgressiveBound;
  uint8_t ProgressiveMode;

  // Shaders and level of detail
  KX_VertexShader* VertexShaderList;
  KX_PixelShader* PixelShaderList;
  int32_t UseVertexShaders;
  int32_t UsePixelShaders;
  int32_t WriteOnlyBuffers;   // new device buffers are write-only while set
  uint8_t DepthFunctionLock;  // KX_DepthBufferFunction does nothing while set
  float LODLevel;
  int32_t ProgressiveSet;     // which of an entity's two level-of-detail sets is drawn
  int32_t ProgressiveMeshEnabled;

  // Texture fonts, written by KX_SetFontScale, KX_SetFont, KX_SetFontDepth,
  // KX_SetFontSpacing and KX_SetFontColor; KX_Initialize leaves no font,
  // scale and depth 1, spacing 0 and white.
  float FontScale;
  KX_Font* CurrentFont;
  float FontDepth;
  int32_t FontSpacing;     // pixels between letters
  uint8_t FontColor[3];    // red, green, blue: the ambient colour while a text is drawn

  // Window and module
  HWND GameWindow;
  HMODULE Module;
  int32_t AppActive;

  // The world frame's water pass: 0 outside it, 1 plain water, 2 bump water
  // drawn without the hardware pipeline.
  int32_t WaterPassMode;
};

KX_API KX_SettingsRecord KX_Settings;
KX_API KX_GlobalsRecord KX_Globals;

KX_API char origpath[256];
KX_API char userpath[256];

// Float-to-integer rounding cells: store into KX_FCNV, read KX_ICNV.
KX_API float KX_FCNV;
KX_API int32_t KX_ICNV;

KX_API KX_SettingsRecord* KX_GetSettings(void);
KX_API KX_GlobalsRecord* KX_GetKXGlobals(void);
