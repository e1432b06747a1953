// Key-frame animation of cameras: source, target, field of view and roll.
#include "KX_Camera.h"
#include "KX_Entity.h"
#include "KX_EntityInternal.h"

void KX_AnimateCamera(KX_Camera* camera, int32_t frame) {
  const int32_t n = camera->NumKeys;
  const KX_CameraKey* keys = camera->Keys;
  if (!keys || n <= 0) return;
  // The entities' wrap: a track whose last key sits at frame 0 has nothing
  // to loop over.
  const int32_t f = KX_WrapFrame(frame, keys[n - 1].Frame, (camera->Mode & KX_CAMERA_LOOP) != 0);
  const KX_KeySpan span = KX_FindKeySpan(keys, n, f);
  KX_HermiteCache cache;
  KX_InterpolateKeys(keys, n, span, 3, [](const KX_CameraKey& k) { return k.Source; }, cache, camera->Source);
  KX_InterpolateKeys(keys, n, span, 3, [](const KX_CameraKey& k) { return k.Target; }, cache, camera->Target);
  KX_InterpolateKeys(keys, n, span, 1, [](const KX_CameraKey& k) { return &k.FOV; }, cache, &camera->FOV);
  KX_InterpolateKeys(keys, n, span, 1, [](const KX_CameraKey& k) { return &k.Roll; }, cache, &camera->Roll);
  // The readers set this mode on cameras without an entity: those keep the
  // keys' target.
  if ((camera->Mode & KX_CAMERA_ENTITYTARGET) && camera->Entity) {
    const float* p = camera->Entity->SegmentBlocks[camera->TargetSegment].Position;
    for (int a = 0; a < 3; ++a) camera->Target[a] = p[a];
  }
}
