// The engine's own model files (KXO): loading an object with the textures,
// materials, shaders and camera it carries, and saving one.
#pragma once

#include <cstdint>

#include "KX_Export.h"

struct KX_Object;

// KX_LoadKXO flags.
enum : int32_t {
  KX_KXO_KEEP_MATERIALS = 1,  // read no materials: faces keep the file's material numbers
  KX_KXO_NO_TEXTURES = 4,     // load no textures
};

// KX_SaveKXO mode bits; a mode without KX_KXO_ALL_MATERIALS writes only what
// the object's faces use.
enum : int32_t {
  KX_KXO_ALL_MATERIALS = 1,  // any non-zero mode writes every named material and texture
  KX_KXO_BUFFERS_ONLY = 2,   // no vertices, faces or extra coordinate sets; the device buffers
  KX_KXO_MESH_ONLY = 4,      // vertices, faces and sets, no device buffers; wins over 2
};

// Loads a model file through the file layer (a plain file or a member of
// the open library). Null when the file cannot be opened, does not start
// with a KXO file chunk, or is broken (nothing of the object is left; the
// textures and materials it loaded stay in their tables).
KX_API KX_Object* KX_LoadKXO(const char* name, int32_t flags);

// Writes the object to a plain file. 1 when written, 0 when the file cannot
// be created or a write fails.
KX_API int32_t KX_SaveKXO(const char* name, KX_Object* object, int32_t mode);
