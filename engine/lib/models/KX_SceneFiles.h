// The reader of LightWave scene files: the objects a scene names, combined
// into one object with their keys and hierarchy, and the scene's camera.
#pragma once

#include <cstdint>

#include "KX_Export.h"

struct KX_Object;

// The scene's objects as the segments of one new object (loaded with
// KX_LoadLWO, scale and flags passed on), and its camera added to the camera
// list; null when the file does not exist. A scene that cannot be opened, or
// names an object that cannot be read, ends the process with exit code 1
// (see KX_ModelExit).
KX_API KX_Object* KX_LoadLWS(const char* name, float scale, int32_t flags);
