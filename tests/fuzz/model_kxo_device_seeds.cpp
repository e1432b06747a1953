// Seeds for the KXO target with a device: objects of a model's size
// converted to device buffers and saved by the engine's own writer with
// their buffers, with buffers only, and with a progressive mapping.
#include "KX_Globals.h"
#include "KX_KXO.h"
#include "KX_Material.h"
#include "KX_ProgressiveMesh.h"
#include "KX_TnL.h"
#include "KX_Texture.h"
#include "fuzz_input.h"
#include "kxo_seed.h"

void KxFuzzMakeSeeds() {
  kxfuzz::StartEngineOnce();
  kxfuzz::OpenDeviceOnce();
  kxfuzz::MakeSeedMaterials();
  KX_Globals.D3DPipeline = 1;
  KX_Object* object = kxfuzz::MakeGridObject(2, 16, 12);
  object->Segments[0].Child = &object->Segments[1];
  object->Segments[1].Parent = &object->Segments[0];
  KX_ConvertObjectToTnL(object);
  KX_SaveKXO("buffers.kxo", object, 0);
  KX_SaveKXO("buffers_only.kxo", object, KX_KXO_BUFFERS_ONLY);
  KX_CalculateProgressiveMapping(object);
  KX_SaveKXO("progressive.kxo", object, 0);
  KX_FreeObject(object);
  KX_Object* small = kxfuzz::MakeGridObject(1, 2, 1);
  KX_ConvertObjectToTnL(small);
  KX_SaveKXO("small.kxo", small, 0);
  KX_FreeObject(small);
  KX_DeleteAllMaterials();
  KX_DeleteAllTextures();
}
