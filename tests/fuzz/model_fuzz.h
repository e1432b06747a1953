// Shared by the model readers' fuzz targets: one reader run on the input,
// every segment, face, vertex and key of the object read back, and what the
// readers leave in the engine (cameras, materials, palette counts) cleared.
#pragma once

#include <cstdint>

#include "KX_Camera.h"
#include "KX_Material.h"
#include "KX_Math.h"
#include "KX_Memory.h"
#include "KX_ModelFiles.h"
#include "KX_ModelInternal.h"
#include "KX_Object.h"
#include "KX_Surface.h"
#include "KX_SurfaceInternal.h"
#include "fuzz_input.h"

namespace kxfuzz {

inline volatile uint32_t g_modelSum;

// The readers' exit path is a refusal here, not a finding.
inline void IgnoreExit(int32_t) {}

inline uint32_t TouchObject(const KX_Object* o) {
  uint32_t sum = 0;
  for (int32_t i = 0; i < o->NumSegments; ++i) {
    const KX_Segment& s = o->Segments[i];
    if (s.Name) sum += Touch(s.Name, std::strlen(s.Name));
    sum += Touch(s.Vertices, sizeof(KX_Vertex) * size_t(s.NumVertices));
    for (int32_t f = 0; f < s.NumFaces; ++f)
      for (const KX_Vertex* corner : s.Faces[f].Corners)
        sum += Touch(corner->Position, sizeof corner->Position);  // a corner outside its array shows
    sum += Touch(s.PosKeys, sizeof(KX_VectorKey) * size_t(s.NumPosKeys));
    sum += Touch(s.RotKeys, sizeof(KX_RotKey) * size_t(s.NumRotKeys));
    sum += Touch(s.ScaleKeys, sizeof(KX_VectorKey) * size_t(s.NumScaleKeys));
    for (const KX_Segment* p = s.Parent; p; p = p->Parent) sum += uint32_t(p->Number);  // ends: no loops
  }
  return sum;
}

inline void ReadModel(const uint8_t* data, size_t size, const char* name,
                      KX_Object* (*reader)(const char*, float, int32_t)) {
  StartEngineOnce();
  static const bool mathChosen = (KX_InitializeMath(), true);  // cameras and rotations use it
  (void)mathChosen;
  KX_ModelExitHook = IgnoreExit;
  const std::string file = InputFile(data, size, name);
  KX_Object* object = reader(file.c_str(), 1.5f, KX_MODEL_NO_TEXTURES);
  if (object) g_modelSum = TouchObject(object);
  KX_FreeObject(object);
  while (KX_Camera* camera = KX_GetFirstCamera()) {
    g_modelSum = Touch(camera->Keys, sizeof(KX_CameraKey) * size_t(camera->NumKeys));
    KX_DeleteCamera(camera);
  }
  KX_DeleteAllMaterials();
  NumMaterialColors = 0;
}

}  // namespace kxfuzz
