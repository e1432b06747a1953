// Keyboard, mouse and joystick input through DirectInput 8, the window events
// the game's window procedure hands on, and the movement models.
#pragma once

#include <cstdint>

#include <windows.h>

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

// Mouse: 1 when ready, 0 after a failure (shown in a message box).
KX_API int32_t minit(void);
KX_API void mdeinit(void);
KX_API void msetbounds(int32_t minX, int32_t minY, int32_t maxX, int32_t maxY);
KX_API void msetxy(int32_t x, int32_t y);
KX_API void noclick(void);
KX_API void KX_ReadMouse(void);
// Callers may pass their window; the mouse follows AppActive alone.
KX_API void KX_MouseSyncAcquire(HWND window = nullptr);

// Keyboard: 1 when ready, 0 after a failure (shown in a message box).
KX_API int32_t installkbd(void);
KX_API void uninstallkbd(void);
KX_API void KX_ReadKeyboard(void);
KX_API int32_t KX_KeyboardSyncAcquire(void);

// Joysticks: 1 when at least one is ready.
KX_API int32_t joyinit(void);
KX_API void joydeinit(void);
KX_API void KX_ReadJoystick(void);
KX_API void KX_JoystickSyncAcquire(void);

// Reads every device, then dispatches window messages until the program is
// active at the end of a round.
KX_API void UpdateMessages(void);

// Window events, called from the game's window procedure.
KX_API LRESULT KX_EVENT_SetCursor(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
KX_API LRESULT KX_EVENT_Activate(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
KX_API LRESULT KX_EVENT_EnterMenuLoop(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
KX_API LRESULT KX_EVENT_ExitMenuLoop(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
KX_API LRESULT KX_EVENT_Resize(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
KX_API void KX_EVENT_ResizeWindow(int32_t width, int32_t height);

// Movement models: the keyboard or the mouse turned into speeds that turn a
// camera and an entity (or one of its segments) once per KX_ReadInput.
KX_API int32_t KX_SetInputDevice(int32_t device);
KX_API KX_Camera* KX_SetInputCamera(KX_Camera* camera);
KX_API int32_t KX_SetInputEntity(KX_Entity* entity, int32_t segment);
KX_API int32_t KX_SetInputModel(int32_t model);
KX_API void KX_ReadInput(void);
KX_API void KX_ReadWalking(void);
KX_API void KX_ReadFlying(void);
KX_API void KX_ReadSteer(void);
KX_API void KX_ReadInspect(void);
KX_API void KX_SmoothMove(float* speed, float step, float limit, float decay);
