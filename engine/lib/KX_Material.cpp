// The material table: allocation, growth, look-up by name through an index
// kept beside the table, deletion, the method names and the field setters.
#include "KX_Material.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <string>

#include "KX_Globals.h"
#include "KX_MaterialInternal.h"
#include "KX_Memory.h"
#include "KX_Object.h"
#include "KX_SlotIndexInternal.h"

namespace {

const char* const kMethodNames[KX_NUM_METHOD_NAMES] = {
    "NULL_TYPE", "T_WIREFRAME", "T_CFLAT", "T_FLAT", "T_CGOURAUD", "T_GOURAUD",
    "T_LTEXTURED", "T_LXTEXTURED", "T_TEXTURED", "T_WTEXTURED", "T_XTEXTURED",
    "T_XWTEXTURED", "T_LCFLAT_TEXTURED", "T_LXCFLAT_TEXTURED", "T_CFLAT_TEXTURED",
    "T_WCFLAT_TEXTURED", "T_XCFLAT_TEXTURED", "T_XWCFLAT_TEXTURED", "T_FLAT_TEXTURED",
    "T_WFLAT_TEXTURED", "T_XFLAT_TEXTURED", "T_XWFLAT_TEXTURED", "T_LFLAT_TEXTURED",
    "T_LXFLAT_TEXTURED", "T_LCGOURAUD_TEXTURED", "T_LXCGOURAUD_TEXTURED",
    "T_CGOURAUD_TEXTURED8", "T_WCGOURAUD_TEXTURED8", "T_XCGOURAUD_TEXTURED8",
    "T_XWCGOURAUD_TEXTURED8", "T_LGOURAUD_TEXTURED", "T_LXGOURAUD_TEXTURED",
    "T_GOURAUD_TEXTURED8", "T_WGOURAUD_TEXTURED8", "T_XGOURAUD_TEXTURED8",
    "T_XWGOURAUD_TEXTURED8", "T_LTRANSLUCENT_TEXTURED", "T_LXTRANSLUCENT_TEXTURED",
    "T_TRANSLUCENT_TEXTURED", "T_WTRANSLUCENT_TEXTURED", "T_XTRANSLUCENT_TEXTURED",
    "T_XWTRANSLUCENT_TEXTURED", "T_PCGOURAUD", "T_PGOURAUD", "T_PTEXTURED", "T_PWTEXTURED",
    "T_PXTEXTURED", "T_PXWTEXTURED", "T_PCFLAT_TEXTURED", "T_PWCFLAT_TEXTURED",
    "T_PXCFLAT_TEXTURED", "T_PXWCFLAT_TEXTURED", "T_PFLAT_TEXTURED", "T_PWFLAT_TEXTURED",
    "T_PXFLAT_TEXTURED", "T_PXWFLAT_TEXTURED", "T_PCGOURAUD_TEXTURED",
    "T_PWCGOURAUD_TEXTURED", "T_PXCGOURAUD_TEXTURED", "T_PXWCGOURAUD_TEXTURED",
    "T_PGOURAUD_TEXTURED", "T_PWGOURAUD_TEXTURED", "T_PXGOURAUD_TEXTURED",
    "T_PXWGOURAUD_TEXTURED", "T_PTRANSLUCENT_TEXTURED", "T_PWTRANSLUCENT_TEXTURED",
    "T_PXTRANSLUCENT_TEXTURED", "T_PXWTRANSLUCENT_TEXTURED", "T_SOURCETRANSFORM",
    "T_LIGHTMAP_ADD", "T_LIGHTMAP_TIMES", "T_TRANSLUCENT_GOURAUD", "T_TRANSGOUR_TEXTURED",
    "T_RGB_GOURAUD", "T_RGB_TEXTURED", "T_RGB_GOURAUD_DYN", "T_RGB_TEXTURED_DYN",
    "T_FOG_GOURAUD", "T_FOG_TEXTURED", "T_FOG_XTEXTURED", "T_FOG_FLAT_TEXTURED",
    "T_FOG_XFLAT_TEXTURED", "T_FOG_GOURAUD_TEXTURED", "T_FOG_XGOURAUD_TEXTURED",
    "T_FOG_TRANSLUCENT_TEXTURED", "T_FOG_XTRANSLUCENT_TEXTURED", "T_FOG_LIGHTMAP_ADD",
    "T_FOG_TRANSLUCENT_GOURAUD", "T_FOG_TRANSGOUR_TEXTURED", "T_FOG_RGB_GOURAUD",
    "T_FOG_RGB_TEXTURED", "T_FOG_RGB_GOURAUD_DYN", "T_FOG_RGB_TEXTURED_DYN",
    "T_WATER_SPECIAL", "T_FOG_WATER_SPECIAL", "T_FOG_LIGHTMAP_TIMES", "T_GOURTEX_BUMP_ADD",
    "T_GOURTEX_BUMP_MOD", "T_GOURTEX_BUMP_MOD2X", "T_GOURTEX_BUMP_MOD4X",
    "T_RGBTEX_BUMP_ADD", "T_RGBTEX_BUMP_MOD", "T_RGBTEX_BUMP_MOD2X", "T_RGBTEX_BUMP_MOD4X",
    "T_TRANSTEX_BUMP_ADD", "T_LIGHTMAP_ADD_BUMP_ADD", "T_RIPPLE_BUMP", "T_GOURTEX_SPEC_ADD",
    "T_RGBTEX_SPEC_ADD", "T_GOURAUD_SPEC_ADD", "T_GOURTEX_MODULATE", "T_RGBTEX_MODULATE",
    "T_TEX_MODULATE", "T_FOG_GOURTEX_BUMP_ADD", "T_FOG_GOURTEX_BUMP_MOD",
    "T_FOG_GOURTEX_BUMP_MOD2X", "T_FOG_GOURTEX_BUMP_MOD4X", "T_FOG_RGBTEX_BUMP_ADD",
    "T_FOG_RGBTEX_BUMP_MOD", "T_FOG_RGBTEX_BUMP_MOD2X", "T_FOG_RGBTEX_BUMP_MOD4X",
    "T_FOG_TRANSTEX_BUMP_ADD", "T_FOG_LIGHTMAP_ADD_BUMP_ADD", "T_FOG_RIPPLE_BUMP",
    "T_FOG_GOURTEX_SPEC_ADD", "T_FOG_RGBTEX_SPEC_ADD", "T_FOG_GOURAUD_SPEC_ADD",
    "T_FOG_GOURTEX_MODULATE", "T_FOG_RGBTEX_MODULATE", "T_FOG_TEX_MODULATE",
    "T_TEX_BUMP_MOD", "T_TEX_BUMP_DOT3_MOD", "T_TREES", "T_TEX_BLEND",
};

// Equal ignoring case; the stored name is read only within its field.
bool SameName(const char* stored, const char* name) {
  for (size_t i = 0; i < KX_MATERIAL_NAME_SIZE; ++i) {
    const int a = toupper((unsigned char)stored[i]);
    const int b = toupper((unsigned char)name[i]);
    if (a != b) return false;
    if (a == 0) return true;
  }
  // A stored name that fills its field without a terminator.
  return name[KX_MATERIAL_NAME_SIZE] == 0;
}

constexpr int32_t kGrowth = 100;

// --- Index ---------------------------------------------------------------------

// The key a stored name is found by, as SameName compares it: upper-cased,
// read only within its field. False for a free slot (an empty name).
bool StoredKey(const KX_Material& record, std::string& key) {
  key.clear();
  for (size_t i = 0; i < KX_MATERIAL_NAME_SIZE && record.Name[i]; ++i)
    key += (char)toupper((unsigned char)record.Name[i]);
  return !key.empty();
}

// The key of a name looked up; false for one longer than any field holds,
// which matches nothing.
bool QueryKey(const char* name, std::string& key) {
  const size_t n = strnlen(name, KX_MATERIAL_NAME_SIZE + 1);
  if (n > KX_MATERIAL_NAME_SIZE) return false;
  key.clear();
  for (size_t i = 0; i < n; ++i) key += (char)toupper((unsigned char)name[i]);
  return true;
}

KX_TableIndex<KX_Material>& MaterialIndex() {
  // Never destroyed: the engine may free its tables while the program exits.
  static auto* index = new KX_TableIndex<KX_Material>(StoredKey);
  return *index;
}

bool Indexed() { return MaterialIndex().Describe(KX_Globals.MaterialTable, KX_Globals.MaterialCount); }

void RebuildIndex() { MaterialIndex().Rebuild(KX_Globals.MaterialTable, KX_Globals.MaterialCount); }

// The lowest free slot, -1 when none.
int32_t FreeSlot() { return MaterialIndex().FirstFree(KX_Globals.MaterialTable, KX_Globals.MaterialCount); }

}  // namespace

void KX_AllocMaterials(int32_t count) {
  // A table held before is the caller's: it deletes it first when it replaces
  // the table, or keeps it (it may hold on to it to restore it later).
  KX_Globals.MaterialTable = nullptr;
  KX_Globals.MaterialCount = 0;
  if (count < 0) return;
  KX_Material* table = MaterialIndex().Allocate(count);
  if (!table) return;
  for (int32_t i = 0; i < count; ++i) {
    table[i].Color[0] = table[i].Color[1] = table[i].Color[2] = 255.0f;
  }
  KX_Globals.MaterialTable = table;
  KX_Globals.MaterialCount = count;
}

bool KX_GrowMaterialTable(void) {
  const int32_t oldCount = KX_Globals.MaterialCount > 0 ? KX_Globals.MaterialCount : 0;
  if (oldCount > INT32_MAX - kGrowth) return false;
  KX_Material* table = MaterialIndex().Grow(KX_Globals.MaterialTable, oldCount, kGrowth);
  if (!table) return false;
  KX_Globals.MaterialTable = table;
  KX_Globals.MaterialCount = oldCount + kGrowth;
  return true;
}

int32_t KX_AddMaterial(const KX_Material* material) {
  int32_t slot = FreeSlot();
  if (slot < 0) {
    if (!KX_GrowMaterialTable()) return -1;
    slot = FreeSlot();
    if (slot < 0) return -1;
  }
  KX_Globals.MaterialTable[slot] = *material;
  MaterialIndex().Note(&KX_Globals.MaterialTable[slot]);
  return slot;
}

int32_t KX_FindMaterial(const char* name) {
  if (KX_Globals.MaterialCount <= 0 || !name) return KX_MATERIAL_NOT_FOUND;
  if (!Indexed()) {
    for (int32_t i = 0; i < KX_Globals.MaterialCount; ++i) {
      if (SameName(KX_Globals.MaterialTable[i].Name, name)) return i;
    }
    return KX_MATERIAL_NOT_FOUND;
  }
  std::string key;
  if (!QueryKey(name, key)) return KX_MATERIAL_NOT_FOUND;
  // Free slots take part with an empty name.
  const KX_SlotIndex& slots = MaterialIndex().Slots();
  auto lookUp = [&] { return key.empty() ? slots.FindFree() : slots.FindLowest(key); };
  int32_t slot = lookUp();
  if (slot >= 0 && !SameName(KX_Globals.MaterialTable[slot].Name, name)) {
    // The slot was written behind the index's back.
    RebuildIndex();
    slot = lookUp();
  }
  return slot >= 0 ? slot : KX_MATERIAL_NOT_FOUND;
}

int32_t KX_DeleteMaterial(const char* name) {
  const int32_t index = KX_FindMaterial(name);
  if (index < 0) return KX_MATERIAL_NOT_FOUND;
  KX_Globals.MaterialTable[index].Name[0] = 0;
  MaterialIndex().Note(&KX_Globals.MaterialTable[index]);
  return KX_MATERIAL_DELETED;
}

int32_t KX_DeleteMaterialByIndex(int32_t index) {
  if (index >= 0 && index < KX_Globals.MaterialCount) {
    KX_Globals.MaterialTable[index].Name[0] = 0;
    MaterialIndex().Note(&KX_Globals.MaterialTable[index]);
  }
  return KX_MATERIAL_DELETED;
}

void KX_DeleteAllMaterials(void) {
  if (KX_Globals.MaterialTable) MaterialIndex().Free(KX_Globals.MaterialTable);
  KX_Globals.MaterialTable = nullptr;
  KX_Globals.MaterialCount = 0;
}

const char* KX_ReturnMethodName(int32_t method) {
  if (method < 0 || method >= KX_NUM_METHOD_NAMES) return "";
  return kMethodNames[method];
}

void KX_SetMaterialName(KX_Material* material, const char* name) {
  // A longer name is cut to the 19 characters the field holds.
  memset(material->Name, 0, sizeof(material->Name));
  if (name) strncpy(material->Name, name, sizeof(material->Name) - 1);
  MaterialIndex().Note(material);
}

void KX_SetMaterialMethod(KX_Material* material, int32_t method) { material->Method = method; }

void KX_SetMaterialTexture(KX_Material* material, int32_t texture) { material->Texture = texture; }

void KX_SetMaterialColor(KX_Material* material, float r, float g, float b) {
  material->Color[0] = r;
  material->Color[1] = g;
  material->Color[2] = b;
}

void KX_SetMaterialAlpha(KX_Material* material, uint8_t alpha) { material->Alpha = (float)alpha; }

void KX_SetMaterialSpecular(KX_Material* material, float r, float g, float b, float power) {
  material->Specular[0] = r;
  material->Specular[1] = g;
  material->Specular[2] = b;
  material->SpecularPower = power;
}

void KX_SetMaterialEnvironmentMap(KX_Material* material, uint8_t flag) {
  material->EnvMap[0] = flag;
}

void KX_SetMaterialEnvironmentAxis(KX_Material* material, uint8_t axis) {
  material->EnvAxis[0] = axis;
}

void KX_SetMaterialTwoSided(KX_Material* material, uint8_t flag) { material->TwoSided = flag; }

void KX_SetSegmentMaterial(KX_Segment* segment, int32_t material) {
  for (int32_t i = 0; i < segment->NumFaces; ++i) segment->Faces[i].Material = (uint16_t)material;
}

void KX_SetObjectMaterial(KX_Object* object, int32_t material) {
  for (int32_t i = 0; i < object->NumSegments; ++i) KX_SetSegmentMaterial(&object->Segments[i], material);
}
