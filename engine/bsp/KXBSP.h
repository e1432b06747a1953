// Indoor levels converted from BSP maps: the level record and its data
// files, the module's exported state and start-up, loading and freeing,
// the BSP entities that place a level in the world, and the writers of a
// level package. Level data keeps the map's axes (third axis up); the
// engine's second axis is up, so the two swap wherever they meet.
#pragma once

#include <cstddef>
#include <cstdint>

#include "KXBSP_Shader.h"
#include "KX_Export.h"

struct IDirect3DVertexBuffer8;
struct IDirect3DIndexBuffer8;

// --- Level data: records as stored in BSP.DAT -------------------------------

#define KXBSP_TEXTURE_NAME_SIZE 64
#define KXBSP_ID_SIZE 4  // up to 3 characters and a terminator
#define KXBSP_LIGHTMAP_SIZE 128
#define KXBSP_VISIBILITY_UNIT 12

enum KXBSP_FaceType : int32_t {
  KXBSP_FACE_POLYGON = 1,
  KXBSP_FACE_PATCH = 2,
  KXBSP_FACE_MESH = 3,
  KXBSP_FACE_BILLBOARD = 4,
};

struct KXBSP_Plane {
  float Normal[3];
  float Distance;
};

// A negative child c is the leaf -1 - c.
struct KXBSP_Node {
  int32_t Plane;
  int32_t Front;
  int32_t Back;
  int32_t Min[3];
  int32_t Max[3];
};

struct KXBSP_Leaf {
  int32_t Cluster;  // negative: outside the map
  int32_t Area;
  int32_t Min[3];
  int32_t Max[3];
  int32_t FirstLeafFace;
  int32_t NumLeafFaces;
  int32_t FirstLeafBrush;
  int32_t NumLeafBrushes;
};

struct KXBSP_Texture {
  char Name[KXBSP_TEXTURE_NAME_SIZE];  // folders separated by '/', no extension
  int32_t SurfaceFlags;
  int32_t ContentFlags;
};

struct KXBSP_Vertex {
  float Position[3];
  float TexCoord[2];
  float LightmapCoord[2];
  float Normal[3];
  uint8_t Color[4];  // red, green, blue, alpha
};

struct KXBSP_Brush {
  int32_t FirstSide;
  int32_t NumSides;
  int32_t Texture;
};

struct KXBSP_BrushSide {
  int32_t Plane;
  int32_t Texture;
};

struct KXBSP_Face {
  int32_t Texture;
  int32_t Effect;
  int32_t Type;  // a KXBSP_FaceType
  int32_t FirstVertex;
  int32_t NumVertices;
  int32_t FirstMeshVertex;  // mesh vertices count from the face's first vertex
  int32_t NumMeshVertices;
  int32_t Lightmap;  // negative: none
  int32_t LightmapCorner[2];  // in texels of the 128 x 128 lightmap
  int32_t LightmapSize[2];
  float LightmapOrigin[3];
  float LightmapVectors[2][3];  // s and t
  float Normal[3];
  int32_t PatchSize[2];  // control points across and down
};

static_assert(sizeof(KXBSP_Plane) == 16);
static_assert(sizeof(KXBSP_Node) == 36);
static_assert(sizeof(KXBSP_Leaf) == 48);
static_assert(sizeof(KXBSP_Texture) == 72);
static_assert(sizeof(KXBSP_Vertex) == 44);
static_assert(offsetof(KXBSP_Vertex, Color) == 40);
static_assert(sizeof(KXBSP_Brush) == 12);
static_assert(sizeof(KXBSP_BrushSide) == 8);
static_assert(sizeof(KXBSP_Face) == 104);
static_assert(offsetof(KXBSP_Face, LightmapOrigin) == 48);
static_assert(offsetof(KXBSP_Face, Normal) == 84);
static_assert(offsetof(KXBSP_Face, PatchSize) == 96);

// --- Level record -------------------------------------------------------------

// A mesh batch: a device vertex and index buffer pair holding the meshes of
// many faces, or the tessellated mesh of one curved patch.
struct KXBSP_Batch {
  int32_t NumVertices;  // set for patches
  int32_t NumIndices;
  IDirect3DVertexBuffer8* VertexBuffer;
  IDirect3DIndexBuffer8* IndexBuffer;
  int32_t VertexFormat;
  int32_t VertexSize;
  KXBSP_Batch* Next;  // the next shared batch; null at the end and for patches
};

// How a face is drawn, one per face.
struct KXBSP_FaceDraw {
  uint8_t Visited;     // cleared before each draw
  uint8_t Mark;        // a second mark, cleared with it
  uint16_t Material;   // engine material index
  int16_t Shader;      // shader-table index, KXBSP_NO_SHADER for none
  uint32_t FirstIndex;  // within its batch
  uint32_t BaseVertex;
  uint32_t Triangles;
  KXBSP_Batch* Batch;  // null: the face has no mesh
};

// A lightmap's pixels for the dynamic lights: 128 x 128 texels of bytes
// blue, green, red, alpha.
struct KXBSP_Lightmap {
  uint8_t* Unlit;
  uint8_t* Working;
  int32_t ShowsLight;   // a dynamic light is in the working copy
  int32_t Touched;      // lit this frame
  int32_t Locked;
  int32_t LockedPitch;
  uint8_t* LockedBits;
};

// A loaded level. Each array follows its element count; arrays stay in the
// level's own axes. Allocated by KXBSP_Load, freed by KXBSP_Free.
struct KXBSP_Level {
  char Id[KXBSP_ID_SIZE];  // prefixes the lightmap members and material names
  uint32_t NumPlanes;
  KXBSP_Plane* Planes;
  uint32_t NumNodes;
  KXBSP_Node* Nodes;
  uint32_t NumLeaves;
  KXBSP_Leaf* Leaves;
  uint32_t NumLeafFaces;
  int32_t* LeafFaces;  // face indices
  uint32_t NumTextures;
  KXBSP_Texture* Textures;
  uint32_t NumVertices;
  KXBSP_Vertex* Vertices;
  uint32_t NumBrushes;
  KXBSP_Brush* Brushes;
  uint32_t NumLeafBrushes;
  int32_t* LeafBrushes;  // brush indices
  uint32_t NumBrushSides;
  KXBSP_BrushSide* BrushSides;
  uint32_t NumFaces;
  KXBSP_Face* Faces;
  KXBSP_FaceDraw* FaceDraws;  // one per face
  uint32_t NumMeshVertices;
  int32_t* MeshVertices;  // vertex offsets from a face's first vertex
  // Visibility, in 12-byte units: cluster count, bytes per cluster row, then
  // one bit row per cluster (bit b of row r: cluster b may be seen from r).
  // No units: every cluster sees every other.
  uint32_t NumVisibilityUnits;
  uint8_t* Visibility;
  uint32_t NumLightmaps;  // lightmap members "<id>lm<i>.tga" of the package
  uint8_t* LightmapPixels;  // 128 x 128 x 3 bytes each; set only by a conversion
  KXBSP_Lightmap* Lightmaps;
  int32_t* LightmapTextures;  // engine texture of each lightmap
  int32_t* TextureImages;     // engine texture of each texture record (0: none found)
  int32_t* TextureShaders;    // shader-table index of each texture record, or KXBSP_NO_SHADER
  KXBSP_Batch* FirstBatch;
  int32_t CameraCluster;  // cluster of the camera's leaf at the last draw; -3 after loading
};

// --- Module state ---------------------------------------------------------------

#define KXBSP_MAX_LIGHTS 256

// A moving light added into the lightmaps, in engine world axes.
struct KXBSP_Light {
  float Position[3];
  float Radius;
  int32_t Red, Green, Blue;  // 0-255
  int32_t Enabled;
  int32_t Intensity;  // brightness added per unit of distance inside the radius
};

struct KXBSP_GlobalsRecord {
  int32_t CurrentShader;  // the shader and stage being drawn
  int32_t CurrentStage;
  // Statistics of the last entity draw.
  int32_t VerticesDrawn;
  int32_t FacesDrawn;
  int32_t LeavesVisited;
  int32_t NodesVisited;
  // The faces found visible by a draw: allocated by KXBSP_InitEngine, which
  // is how the module tells that it has started.
  int32_t* VisibleFaces;
  int32_t VisibleCapacity;
  int32_t VisibleCount;
  int32_t BatchCapacity;  // most indices one mesh batch may hold (at least 4,000)
  int32_t SkySwitch;      // 0: sky faces are not drawn and sky brushes not solid
  float ShaderClock;      // 60 Hz ticks; the world frame advances it
  KXBSP_Shader Shaders[KXBSP_MAX_SHADERS];
  int32_t NumShaders;  // one past the highest entry in use
  KXBSP_Light Lights[KXBSP_MAX_LIGHTS];  // filled by the engine's users
  int32_t NumLights;
  float CameraPushMargin;  // 12.0
  float RootBoxMargin;     // 12.0
  float GatherLow[3];      // (-10, -10, -10), level axes
  float GatherHigh[3];     // (10, 10, 40)
};

KX_API KXBSP_GlobalsRecord KXBSP_Globals;
KX_API KXBSP_GlobalsRecord* KX_GetBSPGlobals(void);

// What the first load, conversion or draw starts the module with, when the
// program has not started it itself.
#define KXBSP_DEFAULT_VISIBLE_FACES 65536
#define KXBSP_MIN_BATCH_INDICES 4000

// Starts the module: a visible-face list of maxVisibleFaces, batches of
// maxBatchIndices indices (never fewer than 4,000), the sky switch off, an
// empty shader table and the default margins. Called again, it restarts.
KX_API void KXBSP_InitEngine(int32_t maxVisibleFaces, int32_t maxBatchIndices);
// Frees the visible-face list and every shader; the next use starts the
// module again.
KX_API void KXBSP_CloseEngine(void);

// --- Loading ---------------------------------------------------------------------

// Reads a level package (its BSP.DAT, SHADERS.DAT and lightmaps), finds the
// textures and shaders its faces name and builds their meshes. Null, with
// a fatal error and a log line, when the level data cannot be read.
KX_API KXBSP_Level* KXBSP_Load(const char* archiveName);
// Frees a level and its device buffers; the engine textures and materials
// made for it stay. Nothing for null.
KX_API void KXBSP_Free(KXBSP_Level* level);
// Builds every face's material and mesh (at load and conversion).
KX_API void KXBSP_BuildFaceMeshes(KXBSP_Level* level);
// The tessellated width and height of a patch of patchSize[0] columns and
// patchSize[1] rows of control points (three floats each, row-major), as
// the curve asks for them: a patch's mesh holds each to at most
// KXBSP_MAX_PATCH_SIZE. 0 after the fatal error "Bad mesh control points"
// when no segment of a direction bends or spans anything.
KX_API int32_t KXBSP_PatchSize(const int32_t* patchSize, const float* positions, int32_t* width, int32_t* height);
// The material of a face without a script shader (image and lightmap
// texture, -1 for none), made once per pair; 0 when it cannot be added.
KX_API int32_t KXBSP_TextureMaterial(int32_t image, int32_t lightmapTexture, const KXBSP_Level* level);
// The material of a face with a script shader, made once per pair.
KX_API int32_t KXBSP_ShaderMaterial(int32_t shader, int32_t lightmapTexture, const KXBSP_Level* level);
// Finds the picture of a texture in the current folder: "<name>.tga", else
// "<name>.jpg", else the first of each whose name agrees with all but the
// last two characters of fileName, without regard to case. 1 with the file
// name in out (KXBSP_PATH_SIZE bytes), 0 with out empty.
#define KXBSP_PATH_SIZE 260
KX_API int32_t KXBSP_FindImageFile(const char* fileName, char* out);

// --- Data files --------------------------------------------------------------

// BSP.DAT. The writer gives 1, or 0 after the fatal error "Cannot open
// output file!". The reader (through the file layer, so from the open
// library first) gives 1, or 0 after the fatal error "Cannot open BSP
// file!" when the file is missing, short, or names anything it does not
// hold; the level is then left without arrays.
KX_API int32_t KXBSP_WriteLevelData(const KXBSP_Level* level, const char* fileName);
KX_API int32_t KXBSP_ReadLevelData(KXBSP_Level* level, const char* fileName);
// SHADERS.DAT: every parsed entry of the table marked loaded, in table
// order. The writer gives 1, or 0 after "Cannot open output file!"; the
// reader adds the file's entries and gives how many it added (0 when the
// file cannot be opened).
KX_API int32_t KXBSP_WriteShaders(const char* fileName);
KX_API int32_t KXBSP_ReadShaders(const char* fileName);

// --- Conversion ----------------------------------------------------------------

// Converts a BSP map file (version 46) in the current folder, which must be
// the source tree's root and the start folder, into the package
// archiveName: BSP.DAT, SHADERS.DAT, the lightmaps (brightened four times)
// and the object description; the textures go into "leveltex". id (at most
// 3 characters) names the lightmaps and materials. The level, ready to
// draw, or null after a fatal error ("Could not open BSP file!" for a file
// that cannot be opened or read, "Bad BSP file version!", "ID cannot be
// longer than 3 characters!").
KX_API KXBSP_Level* KXBSP_Convert(const char* quakeFile, const char* archiveName, const char* id);

// --- Package writers ---------------------------------------------------------

// Remembers the archive (at most 31 characters) and creates it empty. 0
// after the fatal error "Cannot create project".
KX_API int32_t KXBSP_CreateProject(const char* archiveName);
// Adds a file of the current folder to the remembered archive under its
// upper-cased name, replacing a member of that name, which moves to the
// end. 1 when added; 0, with the archive untouched, when the file cannot be
// read ("Could not open %s" in a message box) or the archive is damaged.
KX_API int32_t KXBSP_AddToProject(const char* fileName);
// Writes the package's object description "<name>.tw" and adds it.
KX_API void KXBSP_WriteDescription(const char* archiveName);
// Writes a 128 x 128 lightmap of bytes red, green, blue as an uncompressed
// 24-bit TGA, top row first. 0 when the file cannot be written.
KX_API int32_t KXBSP_SaveLightmap(const char* fileName, const uint8_t* rgb);

// --- Entities ----------------------------------------------------------------------

// A level placed in the world: position and angles in engine axes, a
// uniform scale.
struct KXBSP_Entity {
  KXBSP_Level* Level;  // not owned
  float Position[3];
  float Angles[3];  // degrees about x, y and z
  float Scale;      // 1.0 at creation
  // The entity's world matrix, written by each draw (scale, rotation,
  // translation, row vectors).
  float Matrix[16];
  int32_t SkySeen;       // the last draw met a sky face it did not draw
  int32_t CameraInside;  // the camera was inside the level's box at the last draw
};

// A new entity of the level at the origin, unrotated, scale 1; null when
// memory runs out.
KX_API KXBSP_Entity* KXBSP_CreateEntity(KXBSP_Level* level);
KX_API void KXBSP_PositionEntity(KXBSP_Entity* entity, float x, float y, float z);
KX_API void KXBSP_MoveEntity(KXBSP_Entity* entity, float dx, float dy, float dz);
KX_API void KXBSP_RotateEntityAbs(KXBSP_Entity* entity, float ax, float ay, float az);
KX_API void KXBSP_RotateEntity(KXBSP_Entity* entity, float dax, float day, float daz);
KX_API void KXBSP_ScaleEntityAbs(KXBSP_Entity* entity, float scale);
// Frees the entity, not its level; nothing for null.
KX_API void KXBSP_FreeEntity(KXBSP_Entity* entity);

// --- Drawing ---------------------------------------------------------------

// Draws the entity from the engine's active camera: the dynamic lights into
// its lightmaps, then the faces of the leaves the camera may see inside the
// view volume, sorted by texture and shader. Sets the entity's matrix (its
// world matrix, the device world transform after the call), its sky-seen
// and camera-inside flags and the module's statistics.
KX_API void KXBSP_RenderEntity(KXBSP_Entity* entity);

// --- Collision ---------------------------------------------------------------

// Moves a sphere from start to end (world positions, three floats) through
// the entity's brushes, sliding along them and climbing steps of up to
// stepHeight; end receives the point reached. The sphere's radius is half
// the box's first-axis width; the box (minimum then maximum of the three
// axes, level axes, third up) sizes the region searched. 1 when no floor or
// ceiling was touched, else 0 (also when the start lies in a brush).
KX_API int32_t KXBSP_CollisionCheck(KXBSP_Entity* entity, const float* start, float* end, const float* box,
                                    float stepHeight);
// A straight move of the sphere: end receives where it stops and normal
// (world axes) the normal of the last surface hit. 0 nothing hit, 1 hit, 4
// the start lies in a brush (end = start).
KX_API int32_t KXBSP_TraceCheck(KXBSP_Entity* entity, const float* start, float* end, const float* box,
                                float* normal);
