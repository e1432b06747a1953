// The KXO reader's textures and materials: the per-texture option tables,
// texture loading, and the material block with its find-or-add.
#include <cstdio>
#include <cstring>

#include "KX_Globals.h"
#include "KX_KXO.h"
#include "KX_KXOReadInternal.h"
#include "KX_Log.h"
#include "KX_Material.h"
#include "KX_Texture.h"

namespace {

// Slots after the base texture. StageTextures is indexed 0 to 6, while EnvMap and EnvAxis keep
// index 0 for the base, so their stage entries run 1 to 7.
constexpr int32_t kStageSlots = 7;
constexpr uint8_t kFormatKindOption = 1;  // the format kind a texture with an option byte loads as
constexpr int32_t kDebugReportTextures = 1;

// The file name and extension of a path, its folders dropped.
void DropDirectory(const char* path, char* out, size_t size) {
  const char* base = path;
  for (const char* p = path; *p; ++p)
    if (*p == '/' || *p == '\\' || *p == ':') base = p + 1;
  // The dot is sought in the base name, so one in a folder name is not taken for an extension:
  // "maps.old/wall" gives "wall", and "maps/wall.tga" gives "wall.tga".
  const char* dot = std::strrchr(base, '.');
  const size_t stem = dot ? size_t(dot - base) : std::strlen(base);
  std::snprintf(out, size, "%.*s%s", int(stem), base, dot ? dot : "");
}

// Copies what fits of a name into a fixed field, always ended.
void CopyName(char* field, size_t size, const char* text) {
  const size_t n = strnlen(text, size - 1);
  std::memcpy(field, text, n);
  field[n] = 0;
}

// The format, stage and multi settings are made before KX_LoadTexture for each texture. The option
// tables must already be in the load by then: an option chunk read after this one no longer
// affects how a texture loads.
bool ReadTextures(KXO_Load& load, KXO_Span& in) {
  const uint32_t n = in.U16();
  if (n > uint32_t(kKXOMaxTextures)) return load.Fail("more than 256 textures");
  load.NumTextures = int32_t(n);
  for (uint32_t t = 0; t < n; ++t) {
    char name[kKXOMaxString];
    if (!in.String(name, kKXOMaxString)) return load.Fail("a texture name without its end");
    // A nonzero option overrides whatever the format table held, be it the file's value or the
    // initial 255.
    if (load.Option[t]) load.Format[t] = kFormatKindOption;
    KX_SetTextureFormat(load.Format[t]);
    KX_SetTextureStage(load.Stage[t]);
    KX_SetTextureMulti(load.Multi[t]);
    char file[kKXOMaxString];
    DropDirectory(name, file, sizeof file);
    const int32_t index = KX_LoadTexture(file);
    if (index >= 0) {
      load.LoadedTextures[t] = index;
      KX_Globals.Textures[index].Option = load.Option[t];
      KX_Globals.Textures[index].Multi = load.Multi[t];
    } else if (KX_Globals.DebugFlags & kDebugReportTextures) {
      KX_ReportError(index, file);
      load.LoadedTextures[t] = 0;
    } else {
      // The negative result is kept, so a material naming this texture receives the load's own
      // failure code. The reporting branch above stores texture 0 instead.
      load.LoadedTextures[t] = index;
    }
  }
  return true;
}

// A file texture number as an engine texture: one beyond the file's textures
// is a texture that did not load.
int32_t EngineTexture(const KXO_Load& load, int32_t number) {
  if (load.Flags & KX_KXO_NO_TEXTURES) return 0;
  if (number < 0 || number >= load.NumTextures) return KX_TEXTURE_NOT_FOUND;
  return load.LoadedTextures[number];
}

// File material numbers are given in the order of these end chunks. A name the engine already
// knows keeps the engine's material and drops the fields just read, so two blocks of one name map
// to the same index.
bool EndMaterial(KXO_Load& load, const KX_Material& working) {
  if (load.NumMaterials >= kKXOMaxMaterials) return load.Fail("more than 512 materials");
  int32_t index = KX_FindMaterial(working.Name);
  if (index == KX_MATERIAL_NOT_FOUND) {
    // Texture numbers are translated in a copy. The working material must keep the file's numbers,
    // because the next material may inherit them and would otherwise have them translated twice.
    KX_Material copy = working;
    copy.Texture = EngineTexture(load, working.Texture);
    for (int32_t s = 0; s < kStageSlots; ++s) copy.StageTextures[s] = EngineTexture(load, working.StageTextures[s]);
    index = KX_AddMaterial(&copy);
    if (index < 0) return load.Fail("no memory for a material");
  }
  load.FileMaterials[load.NumMaterials++] = index;
  return true;
}

bool ReadMaterialChunk(KXO_Load& load, uint16_t id, KXO_Span in) {
  KX_Material& m = load.Working;
  char text[kKXOMaxString];
  switch (id) {
    case KXO_MAT_NAME:
      if (!in.String(text, kKXOMaxString)) return load.Fail("a material name without its end");
      CopyName(m.Name, sizeof m.Name, text);
      // The one field that is not inherited: each name clears it, so a two-sided chunk counts only
      // when it comes after its material's name.
      m.TwoSided = 0;
      break;
    case KXO_MAT_METHOD:
      m.Method = in.I32();
      break;
    case KXO_MAT_TEXLAYERS:
      // Four bytes in the file, of which the low one is kept: 257 becomes 1.
      m.TexLayers = uint8_t(in.U32());
      break;
    case KXO_MAT_TEXTURE:
      m.Texture = in.I32();
      break;
    case KXO_MAT_STAGES:
      for (int32_t& t : m.StageTextures) t = in.I32();
      break;
    case KXO_MAT_PALBASE:
      m.PaletteBase = in.U8();
      break;
    case KXO_MAT_PALSHADES:
      m.PaletteShades = in.I32();
      break;
    case KXO_MAT_ENVIRONMENT:
      m.EnvMap[0] = in.U8();
      m.EnvAxis[0] = in.U8();
      break;
    case KXO_MAT_STAGE_ENV:
      for (int32_t s = 1; s <= kStageSlots; ++s) {
        m.EnvMap[s] = in.U8();
        m.EnvAxis[s] = in.U8();
      }
      break;
    case KXO_MAT_COLOR:
      in.Floats(m.Color, 3);
      m.Alpha = in.F32();
      break;
    case KXO_MAT_BUMP:
      m.BumpScale = in.F32();
      in.Floats(m.BumpMatrix, 4);
      break;
    case KXO_MAT_SPECULAR:
      in.Floats(m.Specular, 4);
      m.SpecularPower = in.F32();
      break;
    case KXO_MAT_TWOSIDED:
      m.TwoSided = in.U8();
      break;
    case KXO_MAT_VSHADER:
    case KXO_MAT_PSHADER: {
      if (!in.String(text, kKXOMaxString)) return load.Fail("a shader name without its end");
      char* field = id == KXO_MAT_VSHADER ? m.VertexShaderName : m.PixelShaderName;
      CopyName(field, KX_SHADER_NAME_SIZE, text);
      break;
    }
    case KXO_MAT_END:
      return EndMaterial(load, m);
    default:  // the spare bytes, the old byte and ids of other kinds
      return true;
  }
  // Fields beyond the payload's end were read as zeros, so one test here serves all the fixed-size
  // cases.
  return in.Short ? load.Fail("a material chunk shorter than its fields") : true;
}

}  // namespace

bool KXO_ReadTextureChunk(KXO_Load& load, uint16_t id, KXO_Span in) {
  if (id == KXO_TEXTURES) return ReadTextures(load, in) && !in.Short;
  const uint32_t n = in.U16();
  if (in.Short) return load.Fail("a texture option chunk without its count");
  if (n > uint32_t(kKXOMaxTextures)) return load.Fail("more than 256 texture options");
  if (!in.Has(n)) return load.Fail("more texture options than the chunk holds");
  load.NumTextures = int32_t(n);
  // Any id but the three named fills Multi, so the caller must pass only texture chunk ids. The
  // limit of 256 above keeps the copy inside each table.
  uint8_t* table = id == KXO_TEX_OPTION ? load.Option
                   : id == KXO_TEX_STAGE ? load.Stage
                   : id == KXO_TEX_FORMAT ? load.Format
                                          : load.Multi;
  in.Read(table, int32_t(n));
  return true;
}

bool KXO_ReadMaterials(KXO_Load& load, KXO_Span in) {
  KX_Material& m = load.Working;
  // Clearing happens once for the whole block, not for each material. The values below are the
  // defaults that are not zero, seen by the first material and by later ones until a chunk changes
  // them.
  m = KX_Material{};
  m.Color[0] = m.Color[1] = m.Color[2] = 255.0f;
  m.Alpha = 255.0f;
  m.TexLayers = 1;
  return KXO_WalkChunks(load, in.Pos, in.End, false, ReadMaterialChunk);
}
