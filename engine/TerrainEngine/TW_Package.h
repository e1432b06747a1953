// Packages of object types: library archives whose ".TW" members describe
// object types, with the meshes, icons, octree files and BSP levels they name.
#pragma once

#include <cstdint>

#include "KX_Export.h"
#include "OM_Types.h"

// The description reader's scratch table of custom fields holds this many.
inline constexpr int32_t TW_MAX_CUSTOM_FIELDS = 512;

// Loads one package archive from the current folder: every ".TW" member
// becomes an object type (a name already known is skipped), a package holding
// "BSP.DAT" gives the object type it described its BSP level, collision names
// borrow the BSP levels of the types they name, and a ".CHR" package also
// loads the character type of its base name. A missing package is shown in a
// message box and loads nothing.
KX_API void TW_LoadPackage(const char* packageName);
// Reads one description member of the open package into the world's object
// list; a member that cannot be opened is skipped.
KX_API void TW_LoadObjectDescription(const char* memberName, const char* packageName);
// Appends one field to the description reader's scratch table. A name that
// is empty or longer than 31 characters is fatal; a full table refuses the
// field (logged).
KX_API void TW_AddCustomField(const char* name, int32_t type);

// Load what an object type's description names: LOD mesh level (0-4), icon
// sprite and entity, octree collision data of the first mesh.
KX_API void TW_LoadObjectMesh(OM_Object* object, int32_t level);
KX_API void TW_LoadObjectIcon(OM_Object* object);
KX_API void TW_LoadObjectCollision(OM_Object* object);

// 1 when the name is not empty and its extension, upper-cased, is exactly
// ".CHR" (a character archive) or ".PBS" (a converted BSP package).
KX_API int32_t TW_IsCharacterFile(const char* fileName);
KX_API int32_t TW_IsBSPFile(const char* fileName);
