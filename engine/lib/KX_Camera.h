// Cameras of the scene and the camera list.
#pragma once

#include <cstdint>

#include "KX_Export.h"

struct KX_Entity;

struct KX_CameraKey {
  int32_t Frame;
  uint16_t Flags;
  float Tension;
  float Continuity;
  float Bias;
  float Unused[2];
  float Source[3];
  float Target[3];
  float FOV;
  float Roll;
};

struct KX_Camera {
  // Owned; KX_DeleteCamera frees it unless null.
  char* Name;
  float Source[3];
  float Target[3];
  float Roll;
  float Distance;
  float Up[3];
  float Direction[3];
  float FreeAngles[3];
  uint8_t Mode;
  // Links the list that starts at KX_Globals.CameraList; null ends it.
  KX_Camera* Next;
  float Aspect;
  float FOV;
  float Near;
  float Far;
  KX_Entity* Entity;
  int32_t TargetSegment;
  int32_t LastKeyFrame;
  int32_t NumKeys;
  // One owned block, freed with the camera; may be null.
  KX_CameraKey* Keys;
};

KX_API KX_Camera* KX_GetFirstCamera(void);
// Null or a camera outside the list is ignored; otherwise the pointer is invalid afterwards.
KX_API void KX_DeleteCamera(KX_Camera* camera);
