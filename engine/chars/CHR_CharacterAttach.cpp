// Entities attached to a character's bones (a weapon in a hand): the list,
// and drawing each one turned and moved with its bone.
#include <cstdio>
#include <cstring>

#include "CHR_Character.h"
#include "CHR_CharacterInternal.h"
#include "KX_Entity.h"
#include "KX_Frame.h"
#include "KX_Log.h"
#include "KX_Memory.h"
#include "KX_Object.h"
#include "KX_TransformInternal.h"

void CHR_RenderAttachments(CHR_CharacterEntity* entity);
void CHR_FreeAttachments(CHR_CharacterEntity* entity);

namespace {

// The first layer's skeleton, or null when the first layer is not ANB.
KX_Entity* Skeleton(const CHR_CharacterEntity* character) {
  return character->BonesEntities ? character->BonesEntities[0] : nullptr;
}

// p turned by the matrix, its translation left out.
void Rotate(const float* p, const float* m, float* out) {
  for (int c = 0; c < 3; ++c) out[c] = p[0] * m[c] + p[1] * m[4 + c] + p[2] * m[8 + c];
}

void RenderAttachment(const CHR_CharacterEntity* character, const CHR_BoneAttachment& a) {
  KX_Entity* skeleton = Skeleton(character);
  KX_Entity* entity = a.Entity;
  if (!skeleton || a.Bone < 0 || a.Bone >= skeleton->Object->NumSegments || entity->Object->NumSegments < 1) return;
  const KX_Segment& bone = skeleton->Object->Segments[a.Bone];
  // The bone's rest rotation first, then the attachment's own turn, then the
  // bone's current pose.
  KX_Matrix rest, turn, restThenTurn;
  std::memcpy(rest, bone.Matrix, sizeof rest);
  rest[12] = rest[13] = rest[14] = 0.0f;
  KX_MatrixRotate(turn, a.Rotation[0], a.Rotation[1], a.Rotation[2]);
  KX_MatrixThen(rest, turn, restThenTurn);
  KX_EntitySegment& block = entity->SegmentBlocks[0];
  KX_MatrixThen(restThenTurn, bone.WorldMatrix, block.Rotation);
  entity->SegmentFlags[0] |= KX_ENTITYSEGMENT_STALE;
  float offset[3];
  Rotate(a.Offset, block.Rotation, offset);
  KX_PositionSegment(entity, 0, offset[0], offset[1], offset[2]);
  // Placed and turned as the character is.
  const KX_Entity* body = character->LayerEntities[0];
  std::memcpy(entity->World, body->World, sizeof(KX_Matrix));
  std::memcpy(entity->Transform.Rotation, body->Transform.Rotation, sizeof(KX_Matrix));
  std::memcpy(entity->Transform.Position, body->Transform.Position, sizeof entity->Transform.Position);
  entity->Flags |= KX_ENTITY_STALE;
  KX_TransformEntity(entity);
  KX_RenderEntity(entity);
}

}  // namespace

void CHR_RenderAttachments(CHR_CharacterEntity* entity) {
  for (const CHR_BoneAttachment* a = entity->Attachments; a; a = a->Next) RenderAttachment(entity, *a);
}

void CHR_FreeAttachments(CHR_CharacterEntity* entity) {
  while (CHR_BoneAttachment* a = entity->Attachments) {
    entity->Attachments = a->Next;
    KX_free(a);
  }
}

void CHR_AttachEntityToBone(CHR_CharacterEntity* character, KX_Entity* entity, const char* bone, float x, float y,
                            float z, float rx, float ry, float rz) {
  if (!character || !entity) return;
  KX_Entity* skeleton = Skeleton(character);
  KX_Segment* segment = skeleton && bone ? KX_FindSegment(skeleton, bone) : nullptr;
  if (!segment) {
    KX_FatalError("Bone not found", bone ? bone : " ");
    return;  // the handler returned: nothing is attached
  }
  auto* a = static_cast<CHR_BoneAttachment*>(KX_malloc(sizeof(CHR_BoneAttachment)));
  if (!a) return;
  a->Entity = entity;
  std::snprintf(a->BoneName, sizeof a->BoneName, "%s", bone);
  const float offset[3] = {x, y, z}, rotation[3] = {rx, ry, rz};
  std::memcpy(a->Offset, offset, sizeof offset);
  std::memcpy(a->Rotation, rotation, sizeof rotation);
  a->Bone = int32_t(segment - skeleton->Object->Segments);
  CHR_BoneAttachment** link = &character->Attachments;
  while (*link) link = &(*link)->Next;
  *link = a;
}

void CHR_RemoveAttachedEntity(CHR_CharacterEntity* character, KX_Entity* entity) {
  if (!character) return;
  for (CHR_BoneAttachment** link = &character->Attachments; *link; link = &(*link)->Next)
    if ((*link)->Entity == entity) {
      CHR_BoneAttachment* a = *link;
      *link = a->Next;
      KX_free(a);
      return;
    }
}
