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

// 1 on success, 0 when a step failed (the steps done stay done).
KX_API int DM_Initialize(void);
// Loads a segment from the current folder and downloads its instruments:
// 1 when both worked.
KX_API int DM_LoadSegment(const char* fileName);
KX_API long DM_PlaySegment(void);
KX_API long DM_StopSegment(void);
KX_API int DM_IsSegmentPlaying(void);
KX_API void DM_FreeSegment(void);
KX_API void DM_Shutdown(void);
