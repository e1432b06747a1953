// Entity instances: creation with their backing entity and shadow volume,
// numbering, and the first step of the two-step destruction.
#include <cstring>
#include <vector>

#include "CHR_Animate.h"
#include "CHR_Character.h"
#include "KXBSP.h"
#include "KXSE_Volume.h"
#include "KX_Entity.h"
#include "KX_Memory.h"
#include "KX_Terrain.h"
#include "OM_ObjectManagerInternal.h"
#include "TW_Engine.h"

namespace {

// Shadow volume modes: a static or a dynamic volume (both culled, with a far
// cap), plus one when silhouettes are not looked for.
constexpr uint32_t kStaticVolume = 25;
constexpr uint32_t kDynamicVolume = 26;
constexpr uint32_t kNoSilhouette = 4;

enum class Kind { Character, BSP, Mesh, Icon, None };

Kind KindOf(const OM_Object* object) {
  if (object->Flags & OM_CHARACTER) return Kind::Character;
  if (object->Flags & OM_BSP) return Kind::BSP;
  if (object->LODMeshes[0]) return Kind::Mesh;
  if (object->IconSprite) return Kind::Icon;
  return Kind::None;
}

void Copy3(float* to, const float* from) { std::memcpy(to, from, 3 * sizeof(float)); }

// The instance starts as its type describes it.
void CopyFromType(OM_Entity* e, OM_Object* object) {
  std::memcpy(e->ObjectName, object->Name, sizeof e->ObjectName);
  e->Flags = object->Flags;
  e->Flags2 = object->Flags2;
  e->AnimSpeed = object->AnimSpeed;
  Copy3(e->Pos, object->Pos);
  Copy3(e->Rot, object->Rot);
  Copy3(e->Scale, object->Scale);
  Copy3(e->RotSpeed, object->RotSpeed);
  e->LODMode = object->LODMode;
  e->LODBias = object->LODBias;
  e->PhysicsMode = object->PhysicsMode;
  e->HoverHeight = object->HoverHeight;
  e->CollisionBottom = object->CollisionBottom;
  e->CollisionTop = object->CollisionTop;
  e->CollisionRadius = object->CollisionRadius;
  e->Object = object;
}

float GroundHeight(const OM_Entity* e, const float* p) {
  KX_Terrain* terrain = Terrain_Globals.Terrain;
  if (!terrain || e->PhysicsMode == OM_PHYSICS_NONE) return p[1];
  return KX_GetTerrainHeight(terrain, p[0], p[2], terrain->Sets[0].Heightfield, terrain->Sets[0].TileMap);
}

// An engine entity of the model at (x, g, z); the instance reads its
// position and angles back from it (a new entity is unrotated).
bool BackWithEntity(OM_Entity* e, KX_Object* model, float x, float g, float z) {
  char name[sizeof e->ObjectName + 1] = {};
  std::memcpy(name, e->ObjectName, sizeof e->ObjectName);
  e->Entity = KX_CreateEntity(model, name);
  if (!e->Entity) return false;
  KX_PositionEntity(e->Entity, x, g, z);
  KX_ScaleEntityAbs(e->Entity, e->Scale[0], e->Scale[1], e->Scale[2]);
  Copy3(e->Pos, e->Entity->Transform.Position);
  Copy3(e->Rot, e->Entity->Transform.Angles);
  return true;
}

// A BSP entity of the level at (x, g, z), scaled uniformly by the type's
// first scale factor; null when there is no level or no memory.
KXBSP_Entity* PlaceBSPEntity(KXBSP_Level* level, const OM_Entity* e, float x, float g, float z) {
  if (!level) return nullptr;
  KXBSP_Entity* entity = KXBSP_CreateEntity(level);
  if (!entity) return nullptr;
  KXBSP_PositionEntity(entity, x, g, z);
  KXBSP_ScaleEntityAbs(entity, e->Scale[0]);
  return entity;
}

// The instance reads its position and angles back from a BSP entity (a new
// one is unrotated, so the type's rotation is not applied).
void ReadBack(OM_Entity* e, const KXBSP_Entity* entity) {
  Copy3(e->Pos, entity->Position);
  Copy3(e->Rot, entity->Angles);
}

bool BackWithBSP(OM_Entity* e, float x, float g, float z) {
  e->BSPEntity = PlaceBSPEntity(e->Object->BSPLevel, e, x, g, z);
  if (!e->BSPEntity) return false;
  ReadBack(e, e->BSPEntity);
  return true;
}

bool BackWithCharacter(OM_Entity* e, float x, float g, float z) {
  char type[64];
  OM_CharacterTypeName(e->Object->LODMeshFiles[0], type, sizeof type);
  e->Character = CHR_CreateCharacterEntity(type);
  if (!e->Character) return false;
  CHR_RotateEntityAbs(e->Character, 0, 0, 0);
  CHR_MoveEntity(e->Character, x, g, z);
  CHR_ScaleEntityAbs(e->Character, e->Scale[0], e->Scale[1], e->Scale[2]);
  e->Pos[0] = x, e->Pos[1] = g, e->Pos[2] = z;
  e->Rot[0] = e->Rot[1] = e->Rot[2] = 0;
  CHR_InitiateMotion(e->Character, 0);
  CHR_AnimateCharacter(e->Character, 1.0f);
  return true;
}

void BuildVolume(OM_Entity* e, Kind kind) {
  const TW_GlobalsRecord& g = Terrain_Globals;
  if (!g.StencilShadows || !(e->Flags2 & OM_STENCIL_SHADOW)) return;
  const uint32_t mode = OM_ShadowVolumeMode(e->Flags, e->Flags2);
  if (kind == Kind::Character) {
    KXSE_InitializeCharacterVolume(&e->Volume, e->Character, mode, g.ShadowVolumeParam);
  } else if (kind == Kind::BSP) {
    KXSE_InitializeBSPVolume(&e->Volume, e->BSPEntity, mode, g.ShadowVolumeParam);
  } else {
    KXSE_InitializeEntityVolume(&e->Volume, e->Entity, mode, g.ShadowVolumeParam);
    KX_TransformEntity(e->Entity);
  }
  e->HasVolume = 1;
  KXSE_BuildVolume(&e->Volume, g.LightPosition[0], g.LightPosition[1], g.LightPosition[2]);
}

// The smallest number from n on that no instance of the name has. One walk
// gathers how far above n the name's numbers lie; with k of them at or above
// n the answer is at most n + k, so marking those within k finds the first
// gap. A saved game's node that names a number low among many instances of
// its type thus costs one walk, not one walk per number taken.
int32_t FirstFreeNumber(const char* objectName, int32_t n) {
  std::vector<uint32_t> above;
  for (const OM_Entity* e = Terrain_Globals.Entities; e; e = e->Next)
    if (e->Number >= n && std::strncmp(e->ObjectName, objectName, sizeof e->ObjectName) == 0)
      above.push_back(uint32_t(int64_t(e->Number) - n));
  if (above.empty()) return n;
  std::vector<bool> taken(above.size() + 1, false);
  for (const uint32_t step : above)
    if (step < taken.size()) taken[step] = true;
  size_t free = 0;
  while (taken[free]) ++free;
  return int32_t(int64_t(n) + int64_t(free));
}

}  // namespace

uint32_t OM_ShadowVolumeMode(uint16_t flags, uint8_t flags2) {
  const uint32_t mode = (flags & OM_SHADOW_STATIC) ? kStaticVolume : kDynamicVolume;
  return (flags2 & OM_NO_SILHOUETTE) ? mode + kNoSilhouette : mode;
}

void OM_CharacterTypeName(const char* meshFile, char* out, size_t size) {
  if (!out || size == 0) return;
  out[0] = 0;
  if (!meshFile) return;
  const char* start = meshFile;
  for (const char* c = meshFile; *c; ++c)
    if (*c == '/' || *c == '\\' || *c == ':') start = c + 1;
  size_t length = std::strlen(start);
  if (const char* dot = std::strrchr(start, '.')) length = size_t(dot - start);
  if (length >= size) length = size - 1;
  std::memcpy(out, start, length);
  out[length] = 0;
}

int32_t OM_NextInstanceNumber(OM_Entity* instance, int32_t hint) {
  int32_t n = hint < 1 ? 1 : hint;
  if (!instance) return n;
  n = FirstFreeNumber(instance->ObjectName, n);
  char name[sizeof instance->ObjectName + 1];
  std::memcpy(name, instance->ObjectName, sizeof instance->ObjectName);
  name[sizeof instance->ObjectName] = 0;
  // Past the largest number (a saved name may carry it) the hint wraps below
  // 1, so the type's next instance looks from 1 again.
  if (OM_Object* type = OM_FindObjectName(name, Terrain_Globals.Objects))
    type->NextInstance = int32_t(uint32_t(n) + 1u);
  return n;
}

OM_Entity* OM_AddInstance(OM_Object* object, const float* p) {
  if (!object || !p) return nullptr;
  OM_Entity* e = OM_AppendEntity(&Terrain_Globals.Entities);
  if (!e) return nullptr;
  CopyFromType(e, object);
  if (object->CustomSize >= 1) {
    e->CustomData = static_cast<uint8_t*>(KX_malloc(uint32_t(object->CustomSize)));
    if (!e->CustomData) {
      OM_RemoveEntity(e);
      return nullptr;
    }
  }
  e->Number = OM_NextInstanceNumber(e, object->NextInstance);

  const float g = GroundHeight(e, p);
  const Kind kind = KindOf(object);
  bool backed = false;
  switch (kind) {
    case Kind::Character: backed = BackWithCharacter(e, p[0], g, p[2]); break;
    case Kind::BSP: backed = BackWithBSP(e, p[0], g, p[2]); break;
    case Kind::Mesh: backed = BackWithEntity(e, object->LODMeshes[0], p[0], g, p[2]); break;
    case Kind::Icon:
      BackWithEntity(e, object->IconSprite, p[0], g, p[2]);
      e->Flags = uint16_t((e->Flags & ~(OM_SHADOW_DYNAMIC | OM_SHADOW_STATIC)) | OM_SHADOW_NONE);
      break;
    case Kind::None: Copy3(e->Pos, p); break;
  }
  if (backed) BuildVolume(e, kind);
  // A BSP level lent for collision follows the instance with an entity of
  // its own.
  if (KXBSP_Entity* c = PlaceBSPEntity(object->CollisionBSPLevel, e, p[0], g, p[2])) {
    e->CollisionBSPEntity = c;
    ReadBack(e, c);
  }
  e->VisNode = OM_LinkToQuadTree(e);
  if ((object->CallbackMask & OM_CALLBACK_START) && object->Start) object->Start(e);
  return e;
}

void OM_DestroyEntity(OM_Entity* instance) {
  if (!instance) return;
  OM_Object* object = instance->Object;
  if (object && (object->CallbackMask & OM_CALLBACK_DESTROY) && object->Destroy) object->Destroy(instance);
  instance->Flags |= OM_DELETE_PENDING;
}
