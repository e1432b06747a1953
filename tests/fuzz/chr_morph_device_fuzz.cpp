// Morph device buffers: a morph creature loaded as the game loads it, with
// the engine started, the display mode set and the pipeline on, from a
// character archive whose morph data file ("blob.mrp") is the input, or,
// when the input splits itself, the morph data and the mesh model both:
//   u32 n (little-endian) | n bytes of morph data | the model file
// (an empty model part keeps the fixture's model). Every key's device
// buffer is read back, the creature plays its motions and is drawn through
// the device morph and through the software one, and all is freed.
#include <cstring>
#include <string>

#include "CHR_Animate.h"
#include "CHR_Character.h"
#include "CHR_CharacterInternal.h"
#include "CHR_MotionData.h"
#include "CHR_Particle.h"
#include "KXLIB.h"
#include "KX_Material.h"
#include "KX_Object.h"
#include "KX_PixelShader.h"
#include "KX_TnL.h"
#include "KX_Texture.h"
#include "KX_VertexBuffer.h"
#include "KX_VertexShader.h"
#include "chr_device.h"
#include "chrdata/ChrFixtures.h"

KXFUZZ_MAX_LEN(64 * 1024)

namespace {

const kxchr::Archive& Blob() {
  static const kxchr::Archive blob = [] {
    KX_AllocMaterials(8);
    kxchr::Archive a = kxchr::MorphBlob();
    KX_DeleteAllMaterials();
    return a;
  }();
  return blob;
}

// The morph data, and the model when the input carries one.
void Split(const uint8_t* data, size_t size, kxchr::Bytes& morph, kxchr::Bytes& model) {
  uint32_t n = 0;
  if (size >= 4) std::memcpy(&n, data, 4);
  if (size < 4 || n > size - 4) {
    morph.assign(data, data + size);
    return;
  }
  morph.assign(data + 4, data + 4 + n);
  model.assign(data + 4 + n, data + size);
}

uint32_t TouchKeys(const CHR_CharacterLayer& l) {
  uint32_t sum = 0;
  for (int32_t i = 0; i < l.NumMorphTracks; ++i) {
    const KX_TnLBuffer* record = CHR_FirstSegmentRecord(l.Mesh, i);
    const CHR_MorphTrack& track = l.MorphTracks[i];
    for (int32_t k = 0; k < track.NumKeys; ++k) {
      sum += kxfuzz::Touch(track.Keys[k].Vertices, sizeof(KX_Vertex) * size_t(track.NumVertices));
      const CHR_MorphKeyBuffer* device = track.Keys[k].Device;
      if (!record || !device || !device->Buffer) continue;
      if (const void* v = KX_LockVertexBuffer(device->Buffer)) {
        sum += kxfuzz::Touch(v, size_t(record->VertexCount) * record->Stride);
        KX_UnlockVertexBuffer(device->Buffer);
      }
    }
  }
  return sum;
}

void Draw(CHR_CharacterEntity* e) {
  KX_NewFrame();
  CHR_AnimateCharacter(e, 0);
  CHR_RenderEntity(e);
  KX_RenderFrame();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kxfuzz::StartModeOnce();
  kxfuzz::InputFile(data, size, "in.dat");  // first: it makes the process's own folder current
  kxchr::Bytes morph, model;
  Split(data, size, morph, model);
  kxchr::Archive archive = Blob();
  for (kxchr::Member& m : archive) {
    if (m.name == "blob.mrp") m.bytes = morph;
    if (m.name == "blob.kxo" && !model.empty()) m.bytes = model;
  }
  if (!kxchr::WriteArchive("BLOB.chr", archive)) return 0;
  KX_AllocMaterials(16);
  CHR_AllocateCharacterTypes(1);
  CHR_AllocParticles(8);
  CHR_AllocEmitters(4);
  KX_Globals.UseVertexShaders = 1;
  KX_SetD3DPipeline(1);
  volatile uint32_t sum = 0;
  if (CHR_LoadCharacterType("BLOB") == 0 && CharacterTypes[0].Layers)
    sum = sum + TouchKeys(CharacterTypes[0].Layers[0]);
  if (CHR_CharacterEntity* e = CHR_CreateCharacterEntity("BLOB")) {
    // Drawing is the slow part: the first motion is drawn, both ways, at a
    // few frames; the second is only played.
    for (int32_t motion = 0; motion < 2; ++motion) {
      CHR_InitiateMotion(e, motion);
      for (float step : {0.0f, 3.0f, 4.5f, 9.0f, 30.0f}) {
        CHR_AnimateCharacter(e, step);
        if (motion > 0 || step == 3.0f) continue;
        KX_SetD3DPipeline(1);
        Draw(e);
        KX_SetD3DPipeline(0);
        Draw(e);
      }
    }
    CHR_FreeCharacterEntity(e);
  }
  KX_SetD3DPipeline(0);
  KX_Globals.UseVertexShaders = 0;
  CHR_FreeParticles();
  CHR_FreeEmitters();
  CHR_FreeCharacterTypes();
  KX_FreeAllVertexShaders();
  KX_FreeAllPixelShaders();
  KX_DeleteAllMaterials();
  KX_DeleteAllTextures();
  KXLIB_CloseLibrary();
  return 0;
}
