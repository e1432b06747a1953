// The per-frame entity update: update callbacks, floating waves, character
// motions, turning, mesh key-frame animation and the deferred deletion of
// destroyed instances.
#include <cmath>

#include "CHR_Animate.h"
#include "CHR_Character.h"
#include "KX_Entity.h"
#include "KX_Object.h"
#include "OM_ObjectManagerInternal.h"
#include "TW_Engine.h"

namespace {

void AnimateCharacter(CHR_CharacterEntity* character, float elapsed) {
  character->Animate = 1;
  // Editor previews loop: a character whose motion ended starts again.
  if (Terrain_Globals.EditorMode && character->CurrentMotion == CHR_NO_MOTION) CHR_InitiateMotion(character, 0);
  CHR_AnimateCharacter(character, elapsed);
}

void Turn(OM_Entity* e, float elapsed) {
  const float* speed = e->RotSpeed;
  if (speed[0] == 0 && speed[1] == 0 && speed[2] == 0) return;
  KX_RotateEntity(e->Entity, elapsed * speed[0], elapsed * speed[1], elapsed * speed[2]);
  for (int a = 0; a < 3; ++a) e->Rot[a] = e->Entity->Transform.Angles[a];
}

// The first LOD mesh sets the frame count even while another one is shown.
void PlayKeyFrames(OM_Entity* e, float elapsed) {
  if (!(e->Flags & OM_ANIMATE) || !e->Object || !e->Object->LODMeshes[0]) return;
  const int32_t frames = e->Object->LODMeshes[0]->LastFrame;
  if (frames < 1) return;
  e->Frame += elapsed * e->AnimSpeed;
  if (e->Frame >= float(frames)) e->Frame = std::fmod(e->Frame, float(frames));
  KX_AnimateEntity(e->Entity, int32_t(e->Frame));
}

}  // namespace

void OM_UpdateEntities(OM_Entity* first, float elapsed) {
  OM_EntityWalk walk(first);
  for (OM_Entity* e = first; e;) {
    const OM_Object* type = e->Object;
    if (type && (type->CallbackMask & OM_CALLBACK_UPDATE) && type->Update) type->Update(e, elapsed);
    if (e->PhysicsMode == OM_PHYSICS_FLOAT_WAVE) OM_ApplyPhysics(e);
    if (e->Character) AnimateCharacter(e->Character, elapsed);
    if (e->Entity) {
      Turn(e, elapsed);
      PlayKeyFrames(e, elapsed);
    }
    // The instance is freed only after its own update, so a callback may
    // destroy the instance it was called for.
    OM_Entity* next = e->Next;
    if (e->Flags & OM_DELETE_PENDING)
      walk.Remove(e);
    else
      walk.Keep(e);
    e = next;
  }
}
