// Shared by the model readers' fuzz targets: one reader run on the input
// (with textures off, or on with pictures beside the input), every segment,
// face, vertex and key of the object read back, and what the readers leave
// in the engine (cameras, materials, textures, palette counts) cleared.
#pragma once

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "KX_Camera.h"
#include "KX_Material.h"
#include "KX_Math.h"
#include "KX_Memory.h"
#include "KX_ModelFiles.h"
#include "KX_ModelInternal.h"
#include "KX_Object.h"
#include "KX_Surface.h"
#include "KX_SurfaceInternal.h"
#include "KX_Texture.h"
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

// Writes, in the input folder, the pictures the texture seeds name: 8 x 8
// TGA files (as every name becomes with the "tga" extension), once.
inline void WriteSeedTextures() {
  static bool written = false;
  if (written) return;
  written = true;
  InputFile(nullptr, 0, "in.none");  // makes the input folder the current one
  Bytes tga = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 8, 0, 8, 0, 32, 0x28};
  for (int i = 0; i < 64; ++i) tga.insert(tga.end(), {uint8_t(i * 4), uint8_t(255 - i), 90, 255});
  std::filesystem::create_directories("maps");
  for (const char* name : {"wood.tga", "sky.tga", "maps/skin.tga", "glass.tga", "GLASS.tga"}) {
    std::ofstream out(name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(tga.data()), std::streamsize(tga.size()));
  }
}

// ReadModel with textures on: the pictures the seeds name lie beside the
// input, on the device; what the load added to the tables is emptied after.
inline void ReadModelWithTextures(const uint8_t* data, size_t size, const char* name,
                                  KX_Object* (*reader)(const char*, float, int32_t)) {
  StartEngineOnce();
  OpenDeviceOnce();
  WriteSeedTextures();
  static const bool mathChosen = (KX_InitializeMath(), true);
  (void)mathChosen;
  std::memcpy(L3DS_TextureExtension, "tga", sizeof L3DS_TextureExtension);
  KX_ModelExitHook = IgnoreExit;
  const std::string file = InputFile(data, size, name);
  KX_Object* object = reader(file.c_str(), 1.5f, 0);
  if (object) g_modelSum = TouchObject(object);
  KX_FreeObject(object);
  while (KX_Camera* camera = KX_GetFirstCamera()) KX_DeleteCamera(camera);
  KX_DeleteAllMaterials();
  KX_DeleteAllTextures();
  NumMaterialColors = 0;
}

}  // namespace kxfuzz
