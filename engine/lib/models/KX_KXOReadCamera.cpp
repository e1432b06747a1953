// The KXO reader's camera chunk: one camera with its key track.
#include "KX_Camera.h"
#include "KX_KXOReadInternal.h"
#include "KX_Memory.h"

namespace {

constexpr int32_t kKeyFloats = 13;  // spline parameters, source, target, field of view, roll

}  // namespace

bool KXO_ReadCamera(KXO_Load& load, KXO_Span in) {
  if (!in.Has(kKXOCameraSize)) return load.Fail("a short camera");
  KX_Camera* camera = KX_AllocCamera();
  if (!camera) return load.Fail("no memory for a camera");
  KX_InitializeCamera(camera);
  // Held until the load succeeds, then added to the engine's list.
  load.Cameras.push_back(camera);
  in.U32();  // the name reference: a loaded camera is unnamed
  in.Floats(camera->Source, 3);
  in.Floats(camera->Target, 3);
  camera->Roll = in.F32();
  camera->Distance = in.F32();
  in.Floats(camera->Up, 3);
  in.Floats(camera->Direction, 3);
  in.Floats(camera->FreeAngles, 3);
  camera->Mode = in.U8();
  in.U32();  // the list link
  camera->Aspect = in.F32();
  camera->FOV = in.F32();
  camera->Near = in.F32();
  camera->Far = in.F32();
  in.U32();  // the attached entity
  camera->TargetSegment = in.I32();
  in.I32();  // the last key frame, recomputed below
  const uint32_t keys = in.U32();
  in.U32();  // the key array reference
  camera->Name = nullptr;
  camera->Next = nullptr;
  camera->Entity = nullptr;
  camera->NumKeys = 0;
  camera->Keys = nullptr;
  camera->LastKeyFrame = 0;
  if (!in.Has(uint64_t(keys) * kKXOCameraKeySize)) return load.Fail("more camera keys than the chunk holds");
  if (keys == 0) return true;
  camera->Keys = static_cast<KX_CameraKey*>(KX_malloc(sizeof(KX_CameraKey) * keys));
  if (!camera->Keys) return load.Fail("no memory for camera keys");
  camera->NumKeys = int32_t(keys);
  for (uint32_t k = 0; k < keys; ++k) {
    KX_CameraKey& key = camera->Keys[k];
    key.Frame = in.I32();
    key.Flags = in.U16();
    in.Floats(&key.Tension, kKeyFloats);
    if (key.Frame > camera->LastKeyFrame) camera->LastKeyFrame = key.Frame;
  }
  return true;
}
