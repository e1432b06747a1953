// Package archives: their object descriptions, BSP levels and character
// types, and the meshes, icons and octrees the descriptions name.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include <windows.h>

#include "CHR_Character.h"
#include "KXBSP.h"
#include "KXLIB.h"
#include "KXOCT_Octree.h"
#include "KX_Entity.h"
#include "KX_Globals.h"
#include "KX_KXO.h"
#include "KX_Log.h"
#include "KX_Material.h"
#include "KX_Object.h"
#include "KX_TnL.h"
#include "KX_Texture.h"
#include "OM_ObjectManager.h"
#include "TW_Engine.h"
#include "TW_Package.h"

namespace {

// Room for a member name of either archive kind.
constexpr size_t kMemberNameSize = 512;

// A null pointer gives an empty string. The cast matters because toupper is undefined for negative
// values, which a plain char above 127 can be.
std::string Upper(const char* s) {
  std::string out = s ? s : "";
  for (char& c : out) c = char(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// The extension with its dot ("" when the name has none).
std::string Extension(const std::string& name) {
  const size_t dot = name.find_last_of('.');
  const size_t slash = name.find_last_of("/\\");
  // A dot that comes before the last slash belongs to a folder, so "maps.old/tower" has no
  // extension, while "maps.old/tower.kxo" gives ".kxo".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  return name.substr(dot);
}

// The file name without folder and extension.
std::string BaseName(const std::string& name) {
  const size_t slash = name.find_last_of("/\\");
  std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
  // The folder is already cut off here, so a dot in a folder name cannot shorten the result:
  // "my.data/orc.chr" becomes "orc".
  const size_t dot = base.find_last_of('.');
  if (dot != std::string::npos) base.erase(dot);
  return base;
}

// The caller passes the extension in upper case and with its dot, since only the file name's side
// is converted before the comparison.
bool HasExtension(const char* fileName, const char* upperExtension) {
  if (!fileName || !*fileName) return false;
  return Upper(Extension(fileName).c_str()) == upperExtension;
}

// Whether the object type is in the list from first on.
bool InList(const OM_Object* object, const OM_Object* first) {
  for (; first; first = first->Next)
    if (first == object) return true;
  return false;
}

// Runs with the hardware pipeline on, then puts back the state it found.
class PipelineOn {
 public:
  // The old state is saved in the initialiser, before the body switches the pipeline on. As the
  // destructor restores it, every early return in the loaders is covered.
  PipelineOn() : was_(KX_Globals.D3DPipeline) { KX_SetD3DPipeline(1); }
  ~PipelineOn() { KX_SetD3DPipeline(was_); }

 private:
  int32_t was_;
};

}  // namespace

int32_t TW_IsCharacterFile(const char* fileName) { return HasExtension(fileName, ".CHR") ? 1 : 0; }
int32_t TW_IsBSPFile(const char* fileName) { return HasExtension(fileName, ".PBS") ? 1 : 0; }

// Either loads the mesh of one level or only marks the type. A character or BSP name sets its flag
// and returns without touching the mesh slots, and any other name clears both flags before
// loading.
void TW_LoadObjectMesh(OM_Object* object, int32_t level) {
  // The level asked for must have a file name of its own. Level 0 may still be empty: its empty
  // name matches neither special extension, so the level loads as an ordinary mesh.
  if (!object || level < 0 || level > 4 || !object->LODMeshFiles[level][0]) return;
  PipelineOn pipeline;
  // The first mesh decides the kind, whatever level is asked for.
  const char* first = object->LODMeshFiles[0];
  if (TW_IsCharacterFile(first)) {
    object->Flags = uint16_t(object->Flags | OM_CHARACTER);
    return;
  }
  if (TW_IsBSPFile(first)) {
    object->Flags = uint16_t(object->Flags | OM_BSP);
    return;
  }
  object->Flags = uint16_t(object->Flags & ~(OM_CHARACTER | OM_BSP));
  // Loading a level again replaces its mesh, so the old one is freed first. The slot is then
  // overwritten with the load's result and does not keep the freed pointer.
  if (object->LODMeshes[level]) KX_FreeObject(object->LODMeshes[level]);
  object->LODMeshes[level] = KX_LoadKXO(object->LODMeshFiles[level], 0);
}

void TW_LoadObjectIcon(OM_Object* object) {
  if (!object || !object->IconFile[0]) return;
  {
    // The inner block ends the pipeline switch before the texture format is reset at the bottom of
    // the function.
    PipelineOn pipeline;
    KX_SetTextureFormat(1);
    KX_Material material;
    // The setters below fill only some of the fields, so the rest must start at zero and not as
    // stack garbage.
    std::memset(&material, 0, sizeof material);
    KX_SetMaterialName(&material, object->IconFile);
    KX_SetMaterialMethod(&material, 10);
    KX_SetMaterialColor(&material, 255, 255, 255);
    KX_SetMaterialAlpha(&material, 255);
    const int32_t texture = KX_LoadTexture(object->IconFile);
    // The index is checked against the table before it is used. A texture that did not load, or
    // has no width, skips the block and leaves an earlier icon in place.
    if (texture >= 0 && texture < KX_Globals.NumTextures && KX_Globals.Textures[texture].Width >= 1) {
      KX_SetMaterialTexture(&material, texture);
      KX_SetMaterialEnvironmentMap(&material, 0);
      const int32_t slot = KX_AddMaterial(&material);
      KX_Object* sprite = slot >= 0 ? KX_AllocSprite(slot) : nullptr;
      if (!sprite) {
        KX_FatalError("Can't open logo texture", object->IconFile);
      } else {
        // A type finished twice replaces its icon.
        if (object->IconEntity) KX_FreeEntity(object->IconEntity);
        // The entity was created from this sprite, so it goes first and the sprite after it.
        if (object->IconSprite) KX_FreeObject(object->IconSprite);
        object->IconSprite = sprite;
        object->IconEntity = KX_CreateEntity(sprite, "overlay");
      }
    }
  }
  KX_SetTextureFormat(0);
}

// Needs mesh 0 loaded beforehand, because the octree is attached to it. A collision name without
// an octree extension is left alone here; TW_LoadPackage looks it up as the name of another object
// type.
void TW_LoadObjectCollision(OM_Object* object) {
  if (!object || !object->CollisionName[0] || !object->LODMeshes[0]) return;
  const std::string ext = Extension(object->CollisionName);
  if (ext != ".OCT" && ext != ".oct") return;
  KXOCT_LoadOctTree(object->CollisionName, object->LODMeshes[0]);
}

void TW_LoadPackage(const char* packageName) {
  if (!packageName) return;
  if (!KX_FileExists(packageName)) {
    char text[300];
    std::snprintf(text, sizeof text, "Cannot find package file : %s", packageName);
    MessageBox(nullptr, text, nullptr, MB_OK);
    return;
  }
  if (!KXLIB_OpenLibrary(packageName)) {
    if (KX_Settings.LogEnabled) KX_LogMessage("Package %s cannot be opened as a library", packageName);
    return;
  }
  TW_GlobalsRecord& g = Terrain_Globals;
  // Remembers the end of the list before any description is read. Null means the list was empty,
  // in which case every type now in it came from this package.
  OM_Object* before = OM_FindLastObject(g.Objects);

  bool bspPackage = false;
  const int32_t members = KXLIB_GetNumFiles();
  for (int32_t i = 0; i < members; ++i) {
    char name[kMemberNameSize] = "";
    KXLIB_GetFileName(i, name);
    name[sizeof name - 1] = 0;
    const std::string upper = Upper(name);
    if (Extension(upper) == ".TW") TW_LoadObjectDescription(upper.c_str(), packageName);
    // The whole member name is compared, so a "BSP.DAT" inside a folder of the archive does not
    // count.
    if (upper == "BSP.DAT") bspPackage = true;
  }
  // The descriptions are read from the open library, so it can close only after the loop. The BSP
  // loader below is given the package by name.
  KXLIB_CloseLibrary();

  if (bspPackage) {
    if (KXBSP_Level* level = KXBSP_Load(packageName)) {
      // Only a type this package described takes the level: after a skipped
      // description the current type may be another package's, or none.
      OM_Object* current = g.CurrentObject;
      // With A and B in the list beforehand and C added by this package, the search starts at C. A
      // current type of A or B is then not ours, and C is.
      const bool ours = current && InList(current, before ? before->Next : g.Objects);
      // Storing the level hands it over to the type. A type that already has one keeps it, and the
      // new level is freed below.
      if (ours && !current->BSPLevel) {
        current->BSPLevel = level;
      } else {
        if (KX_Settings.LogEnabled) KX_LogMessage("Package %s: no object type of its own takes its BSP level", packageName);
        KXBSP_Free(level);
      }
    }
  }

  // Walks the whole list and not just the new types, since an older type may name one that has
  // only now arrived. It runs after the BSP step so that a level loaded above can be lent at once.
  // The borrower shares the pointer and gets null if the lender has no level.
  for (OM_Object* o = g.Objects; o; o = o->Next) {
    if (!o->CollisionName[0]) continue;
    if (OM_Object* lender = OM_FindObjectName(o->CollisionName, g.Objects)) o->CollisionBSPLevel = lender->BSPLevel;
  }

  if (Upper(Extension(packageName).c_str()) == ".CHR") CHR_LoadCharacterType(BaseName(packageName).c_str());
}
