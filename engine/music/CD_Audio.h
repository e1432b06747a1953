// CD audio playback.
#pragma once

#include <cstdint>

#include "KX_Export.h"

struct CD_GlobalsRecord {
  int32_t Tracks;        // 0 when the device did not open
  int32_t CurrentTrack;  // from 1
  float Volume;          // 0.0 .. 1.0
  int32_t Playing;
  int32_t Initialised;
};

KX_API CD_GlobalsRecord CD_Globals;

KX_API CD_GlobalsRecord* KX_GetCDGlobals(void);
