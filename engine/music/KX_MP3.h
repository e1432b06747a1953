// MP3 music playback through a media graph.
#pragma once

#include <cstdint>

#include "KX_Export.h"

struct IGraphBuilder;
struct IMediaControl;
struct IMediaSeeking;
struct IBaseFilter;
struct IBasicAudio;

struct KXMP3_GlobalsRecord {
  IGraphBuilder* Graph;
  IMediaControl* MediaControl;
  IMediaSeeking* MediaSeeking;  // set once the player is initialised
  IBaseFilter* CurrentSource;
  IBaseFilter* NewSource;
  IBasicAudio* Audio;
  int32_t Playing;
  int32_t Loop;
  char FileName[128];
  int32_t Volume;  // 0 .. 63
};

KX_API KXMP3_GlobalsRecord KXMP3_Globals;

KX_API KXMP3_GlobalsRecord* KX_GetMP3Globals(void);

KX_API long KX_InitializeMP3(void);
// 2 when no file of that name exists, else 0.
KX_API int KX_PlayMP3(const char* fileName, int loop);
KX_API void KX_StopMP3(void);
// Level 0 (silent) to 63 (full).
KX_API void KX_SetMP3Volume(int level);
// Once a frame: rewinds a looping file that reached its end.
KX_API void KX_UpdateMP3(void);
KX_API void KX_ShutdownMP3(void);
