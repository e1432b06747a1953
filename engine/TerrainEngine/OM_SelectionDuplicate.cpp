// Duplicating the editor's selection: each copy gets entities, custom data
// and a shadow volume of its own, 30 units further along x, and becomes the
// selection.
#include <cstring>

#include "CHR_Animate.h"
#include "CHR_Character.h"
#include "KXBSP.h"
#include "KXSE_Volume.h"
#include "KX_Entity.h"
#include "KX_Memory.h"
#include "OM_ObjectManagerInternal.h"
#include "TW_Engine.h"

namespace {

constexpr float kDuplicateOffset = 30.0f;

enum class Kind { Character, BSP, Mesh, Icon, None };

// The flags are tested before the meshes, so a type flagged as a character is a Character even
// when its first mesh is loaded too; an icon counts only for a type with neither flag and no first
// mesh.
Kind KindOf(const OM_Object* type) {
  if (type->Flags & OM_CHARACTER) return Kind::Character;
  if (type->Flags & OM_BSP) return Kind::BSP;
  if (type->LODMeshes[0]) return Kind::Mesh;
  if (type->IconSprite) return Kind::Icon;
  return Kind::None;
}

// A copy of every field but the list link; what the source owns is not
// shared. The copy starts in no collision node: it is linked there when it
// is next moved, so that it collides even while it stays in its source's node.
void CopyFields(OM_Entity* d, const OM_Entity* source) {
  // The copy already has its place in the world's list, and the block copy below would overwrite
  // its link with the source's, so the link is kept aside and put back.
  OM_Entity* next = d->Next;
  std::memcpy(d, source, sizeof *d);
  d->Next = next;
  d->Entity = nullptr;
  d->CollisionBSPEntity = nullptr;
  d->Character = nullptr;
  d->BSPEntity = nullptr;
  d->PlayerData = nullptr;
  d->CustomData = nullptr;
  d->Volume = KXSE_Volume{};
  d->HasVolume = 0;
  d->CollisionNode = nullptr;
}

// Relies on CopyFields having nulled the pointer: with no data to copy it stays null and the
// result is still true. False means only that the memory ran out.
bool CopyCustomData(OM_Entity* d, const OM_Entity* source) {
  const int32_t size = source->Object->CustomSize;
  if (size < 1 || !source->CustomData) return true;
  d->CustomData = static_cast<uint8_t*>(KX_malloc(uint32_t(size)));
  if (!d->CustomData) return false;
  std::memcpy(d->CustomData, source->CustomData, size_t(size));
  return true;
}

void BackCopy(OM_Entity* d, Kind kind) {
  OM_Object* type = d->Object;
  const float* p = d->Pos;
  const float* r = d->Rot;
  const float* s = d->Scale;
  // One byte longer than the field and zeroed, so that a name filling the whole field still ends
  // in a terminator.
  char name[sizeof d->ObjectName + 1] = {};
  std::memcpy(name, d->ObjectName, sizeof d->ObjectName);
  switch (kind) {
    case Kind::Character: {
      char typeName[64];
      OM_CharacterTypeName(type->LODMeshFiles[0], typeName, sizeof typeName);
      d->Character = CHR_CreateCharacterEntity(typeName);
      if (!d->Character) return;
      CHR_InitiateMotion(d->Character, 0);
      CHR_AnimateCharacter(d->Character, 1.0f);
      CHR_RotateEntityAbs(d->Character, r[0], r[1], r[2]);
      CHR_MoveEntity(d->Character, p[0], p[1], p[2]);
      CHR_ScaleEntityAbs(d->Character, s[0], s[1], s[2]);
      break;
    }
    case Kind::BSP:
      if (!type->BSPLevel || !(d->BSPEntity = KXBSP_CreateEntity(type->BSPLevel))) return;
      KXBSP_PositionEntity(d->BSPEntity, p[0], p[1], p[2]);
      KXBSP_ScaleEntityAbs(d->BSPEntity, s[0]);
      break;
    case Kind::Mesh:
      if (!(d->Entity = KX_CreateEntity(type->LODMeshes[0], name))) return;
      KX_PositionEntity(d->Entity, p[0], p[1], p[2]);
      KX_ScaleEntityAbs(d->Entity, s[0], s[1], s[2]);
      KX_RotateEntityAbs(d->Entity, r[0], r[1], r[2]);
      break;
    case Kind::Icon:
      if (!(d->Entity = KX_CreateEntity(type->IconSprite, name))) return;
      KX_PositionEntity(d->Entity, p[0], p[1], p[2]);
      KX_ScaleEntityAbs(d->Entity, s[0], s[1], s[2]);
      break;
    case Kind::None: break;
  }
}

// Runs after BackCopy, since the volume is made from the entity created there. When that creation
// failed, or for an icon, HasVolume stays 0 as CopyFields left it.
void BuildVolume(OM_Entity* d, Kind kind) {
  const TW_GlobalsRecord& g = Terrain_Globals;
  if (!g.StencilShadows || !(d->Flags2 & OM_STENCIL_SHADOW)) return;
  const uint32_t mode = OM_ShadowVolumeMode(d->Flags, d->Flags2);
  if (kind == Kind::Character && d->Character) {
    KXSE_InitializeCharacterVolume(&d->Volume, d->Character, mode, g.ShadowVolumeParam);
  } else if (kind == Kind::BSP && d->BSPEntity) {
    KXSE_InitializeBSPVolume(&d->Volume, d->BSPEntity, mode, g.ShadowVolumeParam);
  } else if (kind == Kind::Mesh && d->Entity) {
    KXSE_InitializeEntityVolume(&d->Volume, d->Entity, mode, g.ShadowVolumeParam);
  } else {
    return;
  }
  d->HasVolume = 1;
  KXSE_BuildVolume(&d->Volume, g.LightPosition[0], g.LightPosition[1], g.LightPosition[2]);
}

void Duplicate(const OM_Entity* source) {
  OM_Entity* d = OM_AppendEntity(&Terrain_Globals.Entities);
  if (!d) return;
  CopyFields(d, source);
  // Done before any engine entity is made, so a failure here has only the new record to take back.
  if (!CopyCustomData(d, source)) {
    OM_RemoveEntity(d);
    return;
  }
  OM_Object* type = d->Object;
  d->Number = 0;  // its source's number is not taken again by the copy itself
  d->Number = OM_NextInstanceNumber(d, type->NextInstance);
  // Moved before anything is placed, because BackCopy and the collision level below both read this
  // position: a source at x = 100 puts both at 130.
  d->Pos[0] += kDuplicateOffset;
  const Kind kind = KindOf(type);
  BackCopy(d, kind);
  BuildVolume(d, kind);
  if (type->CollisionBSPLevel && (d->CollisionBSPEntity = KXBSP_CreateEntity(type->CollisionBSPLevel))) {
    KXBSP_PositionEntity(d->CollisionBSPEntity, d->Pos[0], d->Pos[1], d->Pos[2]);
    KXBSP_ScaleEntityAbs(d->CollisionBSPEntity, d->Scale[0]);
    KXBSP_RotateEntityAbs(d->CollisionBSPEntity, d->Rot[0], d->Rot[1], d->Rot[2]);
  }
}

}  // namespace

void OM_DuplicateSelectedEntities(void) {
  // The end is fixed before anything is appended. Copies go behind it and carry the selected flag
  // themselves, so a walk to the list's real end would duplicate them in turn without stopping.
  // With A, B, C and B selected, the copy lands after C and the walk ends at C.
  OM_Entity* last = OM_FindLastEntity(Terrain_Globals.Entities);
  if (!last) return;
  for (OM_Entity* e = Terrain_Globals.Entities;; e = e->Next) {
    // Duplicate reads the type without a test, so an instance without one is passed over; it still
    // loses its selection below.
    if ((e->Flags & OM_SELECTED) && e->Object) Duplicate(e);
    if (e == last) break;
  }
  // Stops at the same old end, so the originals are deselected while the copies behind it keep the
  // flag they were copied with.
  for (OM_Entity* e = Terrain_Globals.Entities;; e = e->Next) {
    e->Flags &= uint16_t(~OM_SELECTED);
    if (e == last) break;
  }
}
