// The entities of a loaded level's instances: a character, BSP or engine
// entity by the kind of each instance's object type, its stencil volume, its
// collision BSP entity and its place in the quadtree.
#include <cstring>

#include "CHR_Animate.h"
#include "CHR_Character.h"
#include "KXBSP.h"
#include "KXSE_Volume.h"
#include "KX_Entity.h"
#include "OM_ObjectManagerInternal.h"
#include "TW_Engine.h"
#include "TW_Level.h"

namespace {

void PlaceEntity(KX_Entity* entity, const OM_Entity& e) {
  KX_PositionEntity(entity, e.Pos[0], e.Pos[1], e.Pos[2]);
  KX_RotateEntityAbs(entity, e.Rot[0], e.Rot[1], e.Rot[2]);
  KX_ScaleEntityAbs(entity, e.Scale[0], e.Scale[1], e.Scale[2]);
}

void PlaceBSP(KXBSP_Entity* entity, const OM_Entity& e) {
  KXBSP_PositionEntity(entity, e.Pos[0], e.Pos[1], e.Pos[2]);
  KXBSP_RotateEntityAbs(entity, e.Rot[0], e.Rot[1], e.Rot[2]);
  KXBSP_ScaleEntityAbs(entity, e.Scale[0]);
}

enum class Backing { None, Character, BSP, Mesh };

// Initialises and builds the instance's stencil volume once.
void Volume(OM_Entity* e, Backing backing) {
  const TW_GlobalsRecord& g = Terrain_Globals;
  if (backing == Backing::None || !g.StencilShadows || !(e->Flags2 & OM_STENCIL_SHADOW)) return;
  const uint32_t mode = OM_ShadowVolumeMode(e->Flags, e->Flags2);
  if (backing == Backing::Character) {
    KXSE_InitializeCharacterVolume(&e->Volume, e->Character, mode, g.ShadowVolumeParam);
  } else if (backing == Backing::BSP) {
    KXSE_InitializeBSPVolume(&e->Volume, e->BSPEntity, mode, g.ShadowVolumeParam);
  } else {
    KXSE_InitializeEntityVolume(&e->Volume, e->Entity, mode, g.ShadowVolumeParam);
    // The volume takes the segments' world matrices, which only a transform
    // fills: a still one is built once, here, and would stay at the origin.
    KX_TransformEntity(e->Entity);
  }
  e->HasVolume = 1;
  KXSE_BuildVolume(&e->Volume, g.LightPosition[0], g.LightPosition[1], g.LightPosition[2]);
}

void LoadOne(OM_Entity* e) {
  char name[sizeof e->ObjectName + 1] = {};
  std::memcpy(name, e->ObjectName, sizeof e->ObjectName);
  OM_Object* type = OM_FindObjectName(name, Terrain_Globals.Objects);
  Backing backing = Backing::None;
  if (type && (type->Flags & OM_CHARACTER)) {
    char typeName[64];
    OM_CharacterTypeName(type->LODMeshFiles[0], typeName, sizeof typeName);
    if (CHR_CharacterEntity* c = CHR_CreateCharacterEntity(typeName)) {
      e->Character = c;
      e->Object = type;
      c->Animate = 1;
      CHR_InitiateMotion(c, 0);
      CHR_AnimateCharacter(c, 1.0f);
      CHR_RotateEntityAbs(c, e->Rot[0], e->Rot[1], e->Rot[2]);
      CHR_MoveEntity(c, e->Pos[0], e->Pos[1], e->Pos[2]);
      CHR_ScaleEntityAbs(c, e->Scale[0], e->Scale[1], e->Scale[2]);
      backing = Backing::Character;
    }
  } else if (type && (type->Flags & OM_BSP)) {
    e->Object = type;
    if (type->BSPLevel && (e->BSPEntity = KXBSP_CreateEntity(type->BSPLevel))) {
      PlaceBSP(e->BSPEntity, *e);
      backing = Backing::BSP;
    }
  } else if (type && type->LODMeshes[0]) {
    if ((e->Entity = KX_CreateEntity(type->LODMeshes[0], name))) {
      e->Object = type;
      PlaceEntity(e->Entity, *e);
      backing = Backing::Mesh;
    }
  } else if (type && type->IconSprite) {
    e->Object = type;
    if (Terrain_Globals.EditorMode && (e->Entity = KX_CreateEntity(type->IconSprite, name)))
      PlaceEntity(e->Entity, *e);
    e->Flags = uint16_t((e->Flags & ~(OM_SHADOW_DYNAMIC | OM_SHADOW_STATIC)) | OM_SHADOW_NONE);
  }
  if (!type) return;  // no entity and no quadtree node
  Volume(e, backing);
  if (type->CollisionBSPLevel && (e->CollisionBSPEntity = KXBSP_CreateEntity(type->CollisionBSPLevel)))
    PlaceBSP(e->CollisionBSPEntity, *e);
  e->VisNode = OM_LinkToQuadTree(e);
}

}  // namespace

void TW_LoadObjects(void) {
  for (OM_Entity* e = Terrain_Globals.Entities; e; e = e->Next) LoadOne(e);
}
