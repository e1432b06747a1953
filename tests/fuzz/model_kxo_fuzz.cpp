// KXO model files: loaded, every array of the object read back, the
// progressive mapping computed over it and the object saved again; the
// tables and shader lists the load filled are emptied after each input.
#include "KX_Camera.h"
#include "KX_Globals.h"
#include "KX_KXO.h"
#include "KX_Material.h"
#include "KX_Memory.h"
#include "KX_Object.h"
#include "KX_PixelShader.h"
#include "KX_ProgressiveMesh.h"
#include "KX_Texture.h"
#include "KX_VertexShader.h"
#include "fuzz_input.h"

// Turns arbitrary bytes into a file and drives the loader, the mapping and the writer over it in
// one process. TouchSegment walks each segment by its own counts, so a count larger than its array
// becomes a read out of bounds. That walk comes first, while the arrays are still as loaded; the
// cleanup after it runs even when loading returns null.
KXFUZZ_MAX_LEN(256 * 1024)

namespace {

uint32_t TouchSegment(const KX_Segment& s) {
  uint32_t sum = kxfuzz::Touch(s.Vertices, sizeof(KX_Vertex) * size_t(s.NumVertices)) +
                 kxfuzz::Touch(s.Faces, sizeof(KX_Face) * size_t(s.NumFaces)) +
                 kxfuzz::Touch(s.RotKeys, sizeof(KX_RotKey) * size_t(s.NumRotKeys)) +
                 kxfuzz::Touch(s.PosKeys, sizeof(KX_VectorKey) * size_t(s.NumPosKeys)) +
                 kxfuzz::Touch(s.ScaleKeys, sizeof(KX_VectorKey) * size_t(s.NumScaleKeys));
  // A set holds six floats per face, so two faces make 48 bytes; null sets are skipped.
  for (int32_t k = 0; k < s.NumUVSets; ++k)
    if (s.UVSets[k]) sum += kxfuzz::Touch(s.UVSets[k], sizeof(float) * 6 * size_t(s.NumFaces));
  if (s.CollapseMap) sum += kxfuzz::Touch(s.CollapseMap, sizeof(int32_t) * size_t(s.NumVertices));
  if (s.VertexRank) sum += kxfuzz::Touch(s.VertexRank, sizeof(int32_t) * size_t(s.NumVertices));
  // Follows the corner pointers themselves, so one that points outside the vertex array is
  // dereferenced here.
  for (int32_t f = 0; f < s.NumFaces; ++f)
    for (const KX_Vertex* corner : s.Faces[f].Corners) sum += kxfuzz::Touch(corner->Position, 12);
  return sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kxfuzz::StartEngineOnce();
  const std::string file = kxfuzz::InputFile(data, size, "in.kxo");
  if (KX_Object* object = KX_LoadKXO(file.c_str(), 0)) {
    // Volatile, so the compiler must keep the sum and the reads feeding it.
    volatile uint32_t sum = 0;
    for (int32_t s = 0; s < object->NumSegments; ++s) sum = sum + TouchSegment(object->Segments[s]);
    KX_CalculateProgressiveMapping(object);
    KX_SaveKXO("out.kxo", object, 0);
    KX_FreeObject(object);
  }
  while (KX_Globals.CameraList) KX_DeleteCamera(KX_Globals.CameraList);
  KX_DeleteAllMaterials();
  KX_DeleteAllTextures();
  KX_FreeAllVertexShaders();
  KX_FreeAllPixelShaders();
  return 0;
}
