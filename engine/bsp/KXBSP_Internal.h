// Inside the indoor-level module: the lazy start, the level check every
// reader and the converter share, the shader table's name index, the face
// meshes' device vertices, entity space, the drawing methods and the
// lightmap colour packing.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "KXBSP.h"
#include "KX_Surface.h"

// The method ids the module registers.
#define KXBSP_STAGE_METHOD 199
#define KXBSP_STAGE_MARKER 200  // the last-method marker a stage leaves
#define KXBSP_BUMP_METHOD 249

// The folder below the start folder that a level's pictures are kept in.
#define KXBSP_LEVEL_TEXTURES "leveltex"

// Starts the module with its defaults unless it has been started (the first
// load, conversion or draw calls it).
void KXBSP_StartEngineOnce(void);

// --- Level data ---

// Why the level's arrays cannot be used as they stand (an index out of
// range, a loop in the tree, visibility shorter than its rows), or null when
// every index the module follows lands inside its array.
const char* KXBSP_CheckLevel(const KXBSP_Level* level);

// A level file's bytes in order: read in parts straight from the open
// package's archive when the member is in a library of the engine's own
// format, else loaded whole with KXLIB_fopen.
class KXBSP_MemberReader {
 public:
  explicit KXBSP_MemberReader(const char* name);
  ~KXBSP_MemberReader();
  KXBSP_MemberReader(const KXBSP_MemberReader&) = delete;
  KXBSP_MemberReader& operator=(const KXBSP_MemberReader&) = delete;

  // False when the file could not be opened.
  bool IsOpen() const { return open_; }
  uint64_t Size() const { return size_; }
  uint64_t Left() const { return size_ - position_; }
  // The next n bytes into out; false, with nothing read, when fewer are left
  // or the archive cannot be read.
  bool Read(void* out, uint64_t n);

 private:
  struct KXLIB_File* whole_ = nullptr;  // the member loaded whole, or null
  FILE* archive_ = nullptr;             // else the package's file
  uint64_t start_ = 0;                  // where the member starts in it
  uint64_t size_ = 0;
  uint64_t position_ = 0;
  bool open_ = false;
};
// Frees the arrays of the level data files and zeroes their counts.
void KXBSP_FreeLevelData(KXBSP_Level* level);
// Bytes of visibility data the level holds, from its own header, at most
// its units: what the writer stores before the zero tail.
size_t KXBSP_VisibilityBytes(const KXBSP_Level* level);

// --- Face meshes ---

// Device vertices of every face mesh: position, normal, diffuse colour, two
// texture-coordinate sets, 44 bytes, in engine axes.
#define KXBSP_VERTEX_FORMAT 0x252
#define KXBSP_VERTEX_SIZE 44
// A shared batch holds fewer vertices than this (one index each).
#define KXBSP_BATCH_VERTICES 4000
// A tessellated patch has at most this many grid points across and down.
#define KXBSP_MAX_PATCH_SIZE 17

struct KXBSP_DeviceVertex {
  float Position[3];
  float Normal[3];
  uint32_t Diffuse;
  float TexCoord[2];
  float LightmapCoord[2];
};
static_assert(sizeof(KXBSP_DeviceVertex) == KXBSP_VERTEX_SIZE);

// Tessellates a patch face into a batch of its own, stored in its draw
// record with its triangles; false (logged, or after a fatal error) when the
// face gets no mesh.
bool KXBSP_BuildPatch(KXBSP_Level* level, uint32_t face);
// Puts the indices into a new index buffer of the batch (16 or 32 bits as
// the buffer was made) and sets its index count. A batch without indices
// gets no buffer: the device refuses one of no bytes.
void KXBSP_StoreIndices(KXBSP_Batch* batch, const uint16_t* indices, int32_t count);
// Releases a batch's buffers and the record itself.
void KXBSP_FreeBatch(KXBSP_Batch* batch);

// --- Entity space ---

// The entity's rotation (its angles in degrees, row vectors).
void KXBSP_EntityRotation(const KXBSP_Entity* entity, float* m);
// A world point in the entity's space and the level's axes (unscaled), and
// back; a level-axes direction turned into world axes.
void KXBSP_WorldToLevel(const KXBSP_Entity* entity, const float* world, float* level);
void KXBSP_LevelToWorld(const KXBSP_Entity* entity, const float* level, float* world);
void KXBSP_LevelDirectionToWorld(const KXBSP_Entity* entity, const float* level, float* world);

// --- Loading ---

// Loads the lightmap members of the open package into the level's work
// records and textures (a member that is missing or not 128 x 128 gives a
// black lightmap, logged).
void KXBSP_LoadLightmaps(KXBSP_Level* level);
// Gives every texture record its shader or its picture from "leveltex",
// and loads the bump maps beside the pictures.
void KXBSP_FindTextures(KXBSP_Level* level);
// Builds the 16-bit packing of lightmap texels from the level's first
// lightmap texture when the device has no 32-bit texture format.
void KXBSP_PreparePacking(const KXBSP_Level* level);

// --- Picture search ---

// While one lives, KXBSP_FindImageFile on this thread reads each folder
// once and searches what it read, so a level's records cost one reading of
// "leveltex", not one each. A load and a conversion hold one from their
// start to their end: the next sees the folders as they are then. One made
// while another lives keeps nothing of its own.
class KXBSP_FolderListings {
 public:
  KXBSP_FolderListings();
  ~KXBSP_FolderListings();
  KXBSP_FolderListings(const KXBSP_FolderListings&) = delete;
  KXBSP_FolderListings& operator=(const KXBSP_FolderListings&) = delete;

 private:
  bool owner_ = false;
};
// Copies a picture of the current folder into "leveltex" below the start
// folder, unless a file of that name is there; the copy is found by the
// searches that follow. False when nothing was copied.
bool KXBSP_CopyToLevelTextures(const char* fileName);
// Whether the current folder holds a file of that name (KX_FileExists, or
// the kept listing of the folder while one is kept).
bool KXBSP_HasFile(const char* fileName);

// --- Package writing ---

// Adds a run of files of the current folder to the remembered archive (see
// KXBSP_AddToProject) reading and writing the archive once: it ends as an
// add of each file in turn would leave it, provided nothing else writes the
// archive meanwhile and no file added is the archive itself. Each file is
// read when it is added (it may be deleted after) and reported then, as
// its own add would report it; the archive is written by Write.
class KXBSP_ProjectBatch {
 public:
  KXBSP_ProjectBatch();
  ~KXBSP_ProjectBatch();
  KXBSP_ProjectBatch(const KXBSP_ProjectBatch&) = delete;
  KXBSP_ProjectBatch& operator=(const KXBSP_ProjectBatch&) = delete;

  void Add(const char* fileName);
  // Writes what the adds since the last Write hold. When the archive cannot
  // be replaced in one write, the members go in one add at a time.
  void Write();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// --- Shader table ---

// The first entry of that exact name, or -1 (the table itself is searched
// through an index kept beside it).
int32_t KXBSP_FirstShaderNamed(std::string_view name);
// Adds an entry at index (copies of the names; the record is taken over,
// may be null) and raises the count past it. False when memory runs out.
bool KXBSP_SetShaderEntry(int32_t index, std::string_view name, std::string_view scriptFile,
                          KXBSP_ShaderRecord* record);
// The lowest free entry, or -1 when all are in use.
int32_t KXBSP_FirstFreeShader(void);
// Releases every entry below the count, and forgets the index.
void KXBSP_ReleaseShaders(void);
// Forgets the index without touching the table (its entries were dropped
// without being released).
void KXBSP_ForgetShaderIndex(void);
// A new record with every stage at its defaults: blend (one, zero), depth
// written, depth comparison less or equal. Null when memory runs out.
KXBSP_ShaderRecord* KXBSP_NewShaderRecord(void);
// Loads the textures of every frame of the entry's stages from "leveltex"
// below the start folder, or at conversion from the source tree (copying
// each file into "leveltex"). Ends in the start folder.
void KXBSP_LoadStageTextures(int32_t index, bool fromSourceTree);

// --- Shader scripts ---

// The lines of a script as the scan and the parser see them: split at CR
// and LF, cut at a NUL byte and at the first "//", leading blanks and tabs
// and trailing blanks dropped, empty lines left out.
std::vector<std::string> KXBSP_ScriptLines(const uint8_t* data, size_t size);
// Registers the shaders one script defines, in order (the file name is
// what the entries record). False when the table filled and the fatal error
// returned.
bool KXBSP_RegisterScript(const std::vector<std::string>& lines, const char* fileName);
// Parses the definition of name from the lines into the record: the whole
// of the lines walked, so a name defined twice gets both definitions.
void KXBSP_ParseScript(const std::vector<std::string>& lines, const char* name, KXBSP_ShaderRecord* record);
// Where each definition of a script's lines begins, by the name it is under
// (the last line that is not a brace line, empty for none): the line of
// the '{' that opens it at depth 0, in order, as KXBSP_ParseScript walks.
using KXBSP_Definitions = std::unordered_map<std::string, std::vector<size_t>>;
KXBSP_Definitions KXBSP_FindDefinitions(const std::vector<std::string>& lines);
// Parses the definitions of name that begin at starts (its entry of
// KXBSP_FindDefinitions) into the record, walking only their lines: the
// record KXBSP_ParseScript gives.
void KXBSP_ParseDefinitions(const std::vector<std::string>& lines, const std::vector<size_t>& starts, const char* name,
                            KXBSP_ShaderRecord* record);

// Reads a script file of the current folder whole; false when it cannot.
bool KXBSP_ReadScript(const char* fileName, std::vector<uint8_t>& out);
// A script file as a conversion keeps it.
struct KXBSP_Script {
  bool Read = false;  // false: the file could not be read, and nothing below
  std::vector<std::string> Lines;  // KXBSP_ScriptLines
  KXBSP_Definitions Definitions;
};
// While one lives, KXBSP_ParseShader on this thread reads and splits each
// script file once and walks only the lines of the definitions it parses,
// so a conversion's shaders cost one reading of their scripts, not one
// each. A conversion holds one from its start to its end (no script
// changes while it parses): the next reads the scripts as they are then.
// One made while another lives keeps nothing of its own.
class KXBSP_KeptScripts {
 public:
  KXBSP_KeptScripts();
  ~KXBSP_KeptScripts();
  KXBSP_KeptScripts(const KXBSP_KeptScripts&) = delete;
  KXBSP_KeptScripts& operator=(const KXBSP_KeptScripts&) = delete;

 private:
  bool owner_ = false;
};
// The kept script file of that name in the current folder, read now if it
// is not kept yet; null when scripts are not kept.
const KXBSP_Script* KXBSP_KeptScript(const char* fileName);

// --- Drawing ---

// The shader-stage method (KXBSP_STAGE_METHOD).
void KXBSP_ShaderStageMethod(void);
// The bump-mapped lightmap method (KXBSP_BUMP_METHOD).
void KXBSP_BumpMethod(void);
// The entity being drawn or tested (the face drawing, the light pass and the
// collision read it).
KXBSP_Entity*& KXBSP_CurrentEntity(void);
// The dynamic lights of KXBSP_Globals added into the entity's lightmaps and
// the changed lightmaps uploaded.
void KXBSP_ApplyLights(KXBSP_Entity* entity);

// 16-bit packing of lightmap texels for a device without a 32-bit texture
// format: (value >> precision loss) << shift per channel.
struct KXBSP_PackingTables {
  uint16_t Red[256];
  uint16_t Green[256];
  uint16_t Blue[256];
  bool Built;
};
KXBSP_PackingTables& KXBSP_Packing(void);
// Fills the tables from the pixel format of a surface (the back buffer's
// packing that the 2D drawing uses stays as it was).
void KXBSP_BuildPackingTables(KX_Surface* surface);
