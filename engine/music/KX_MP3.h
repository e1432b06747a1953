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
