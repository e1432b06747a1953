// KXO model files with the windowless device open and the pipeline on: the
// device-buffer blocks are read into device buffers (passed over without a
// device), files without them are converted, and the object is drawn-ready
// and saved again; the tables the load filled are emptied after each input.
#include "KX_Camera.h"
#include "KX_Globals.h"
#include "KX_KXO.h"
#include "KX_Material.h"
#include "KX_Object.h"
#include "KX_TnL.h"
#include "KX_Texture.h"
#include "KX_VertexBuffer.h"
#include "fuzz_input.h"

KXFUZZ_MAX_LEN(256 * 1024)

namespace {

// Every device buffer's vertices and index copy read back.
uint32_t TouchBuffers(const KX_Object* o) {
  uint32_t sum = 0;
  if (!o->SegmentBuffers) return sum;
  for (int32_t s = 0; s < o->NumSegments; ++s) {
    const KX_D3DSegmentBuffer& r = o->SegmentBuffers[s];
    for (int32_t g = 0; g < r.BatchCount; ++g)
      for (const KX_TnLBuffer* b = r.Batches[g].First; b; b = b->Next) {
        if (const void* v = KX_LockVertexBuffer(b->VertexBuffer)) {
          sum += kxfuzz::Touch(v, size_t(b->VertexCount) * b->Stride);
          KX_UnlockVertexBuffer(b->VertexBuffer);
        }
        sum += kxfuzz::Touch(b->IndexCopy, sizeof(uint16_t) * size_t(b->IndexCount));
        sum += kxfuzz::Touch(b->SourceVertices, sizeof(uint32_t) * size_t(b->VertexCount));
      }
  }
  return sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kxfuzz::StartEngineOnce();
  kxfuzz::OpenDeviceOnce();
  KX_Globals.D3DPipeline = 1;
  const std::string file = kxfuzz::InputFile(data, size, "in.kxo");
  if (KX_Object* object = KX_LoadKXO(file.c_str(), 0)) {
    volatile uint32_t sum = TouchBuffers(object);
    (void)sum;
    KX_SaveKXO("out.kxo", object, 0);
    KX_FreeObject(object);
  }
  while (KX_Globals.CameraList) KX_DeleteCamera(KX_Globals.CameraList);
  KX_DeleteAllMaterials();
  KX_DeleteAllTextures();
  return 0;
}
