// Music segments played through a DirectMusic performance.
#pragma once

#include "KX_Export.h"

struct IDirectMusicPerformance8;
struct IDirectMusicSegment8;
struct IDirectMusicLoader8;

struct DM_GlobalsRecord {
  IDirectMusicPerformance8* Performance;  // null before DM_Initialize
  IDirectMusicSegment8* Segment;          // null when none is loaded
  IDirectMusicLoader8* Loader;
};

KX_API DM_GlobalsRecord DM_Globals;

KX_API DM_GlobalsRecord* KX_GetDMGlobals(void);
