// The readers of foreign model files: 3D Studio meshes, LightWave objects and
// LightWave scenes, each turned into one new KX_Object.
#pragma once

#include <cstdint>

#include "KX_Export.h"

struct KX_Object;

// Three characters that replace a texture name's extension in the 3D Studio
// and LightWave object readers; all zero until the host sets them.
KX_API char L3DS_TextureExtension[3];

// Model flags shared by the readers.
enum : int32_t {
  KX_MODEL_KEEP_MATERIALS = 1,  // name no material slot; faces find materials by name
  KX_MODEL_NO_TEXTURES = 4,     // load no texture
};

// A new object from a 3D Studio file; null when the file cannot be opened,
// does not start with the main chunk, or a segment cannot be allocated and
// the fatal-error handler returns. A keyframer without its header ends the
// process with exit code 1 (see KX_ModelExit).
KX_API KX_Object* KX_Load3DS(const char* name, float scale, int32_t flags);

// A new object of one segment from a LightWave object file (LWO2); null when
// the file cannot be opened or is no IFF "FORM". Another form ("LWOB" or any
// but "LWO2") is a fatal error, and null when the handler returns.
KX_API KX_Object* KX_LoadLWO(const char* name, float scale, int32_t flags);
