// Keyboard, mouse and joystick input.
#pragma once

#include <cstdint>

#include "KX_Export.h"

struct KX_Entity;
struct KX_Camera;

struct KX_MouseState {
  int16_t Buttons;  // 1 left, 2 right, 4 middle
  int16_t X;
  int16_t Y;
  int16_t Wheel;
};

struct KX_JoystickState {
  int32_t X;  // -1000 .. 1000
  int32_t Y;
  int32_t Buttons[32];  // 0x80 while pressed
};

struct KX_InputGlobalsRecord {
  int32_t InputDevice;
  int32_t InputModel;
  KX_Entity* InputEntity;
  int32_t InputSegment;
  KX_Camera* InputCamera;
  float ForwardSpeed;
  float StrafeSpeed;
  float RollSpeed;
  float PitchSpeed;
  float YawSpeed;
  float MoveAccel;
  float MoveMax;
  float MoveDecay;
  float PitchAccel;
  float PitchMax;
  float PitchDecay;
  float YawAccel;
  float YawMax;
  float YawDecay;
  float RollAccel;
  float RollMax;
  float RollDecay;
  float RollOffset;
  int32_t MouseMinX;
  int32_t MouseMinY;
  int32_t MouseMaxX;
  int32_t MouseMaxY;
  int32_t KeyboardAcquired;
  int32_t KeyA;
  int32_t KeyZ;
  int32_t KeyUp;
  int32_t KeyDown;
  int32_t KeyLeft;
  int32_t KeyRight;
};

KX_API uint8_t kbdon[256];
KX_API KX_MouseState mouse;
KX_API KX_JoystickState Joystick[2];
KX_API int32_t NumJoysticksAvailable;
KX_API KX_InputGlobalsRecord KX_InputGlobals;

KX_API uint8_t* KX_Getkbdon(void);
KX_API KX_MouseState* KX_GetMouseInfo(void);
KX_API KX_JoystickState* KX_GetJoystickInfo(void);
KX_API int32_t* KX_GetNumJoysticksAvailable(void);
KX_API KX_InputGlobalsRecord* KX_GetInputGlobals(void);

// Frees the DirectInput library when the input layer loaded it.
void KX_FreeDirectInputLibrary(void);
