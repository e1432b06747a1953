// Movies played into engine textures: a handle per movie, polled once a frame.
#pragma once

#include <cstdint>

#include "KX_Export.h"

struct IGraphBuilder;
struct IMediaControl;
struct IMediaPosition;
struct IMediaEvent;
struct IDirect3DTexture8;

struct KX_MoviePlayer {
  IGraphBuilder* Graph;
  IMediaControl* MediaControl;
  IMediaPosition* MediaPosition;
  IMediaEvent* MediaEvent;
  int32_t Texture;
  float VideoWidth;
  float VideoHeight;
  float TextureWidth;
  float TextureHeight;
  IDirect3DTexture8* DeviceTexture;  // referenced by the player
  int32_t FormatKind;                // 16: 32-bit colour, 1: 16-bit with one alpha bit
  char FileName[128];                // also the movie texture's name
  int32_t WithSound;
  int32_t Loop;
  int32_t Playing;
};

struct KX_Movie {
  int32_t Texture;
  float VideoWidth;
  float VideoHeight;
  float TextureWidth;
  float TextureHeight;
  KX_MoviePlayer* Player;
  int32_t Playing;  // copied from the player by KX_UpdateMovie
};

KX_API KX_Movie* KX_InitializeMovie(const char* fileName, int32_t withSound, int32_t loop);
KX_API int32_t KX_UpdateMovie(KX_Movie* movie);
KX_API void KX_FreeMovie(KX_Movie* movie);
KX_API void KX_SetActiveMovie(KX_Movie* movie);
