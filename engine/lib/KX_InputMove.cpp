// The movement models: walking, flying, steering and inspecting turn the
// keyboard or the mouse into smoothly changing speeds and turn the steered
// camera and entity by them.
#include <algorithm>

#include "KX_Camera.h"
#include "KX_Entity.h"
#include "KX_Input.h"
#include "KX_Object.h"

namespace {

enum Model { kWalking = 0, kFlying = 1, kSteer = 2, kInspect = 3 };

constexpr int32_t kKeyA = 30, kKeyZ = 44, kKeyUp = 200, kKeyDown = 208, kKeyLeft = 203, kKeyRight = 205;
constexpr int32_t kCentreX = 160;  // the mouse is read against this point
constexpr int32_t kCentreY = 100;
constexpr int16_t kRightButton = 2;
constexpr float kPitchLimit = 89.0f;
constexpr float kFullTurn = 360.0f;
constexpr float kHalfTurn = 180.0f;
constexpr float kUp = 90.0f;     // pitch of the vertical, upwards
constexpr float kDown = 270.0f;  // and downwards

// Constants of one model, in the record's order from MoveAccel to RollDecay.
struct ModelConstants {
  float moveAccel, moveMax, moveDecay;
  float pitchAccel, pitchMax, pitchDecay;
  float yawAccel, yawMax, yawDecay;
  float rollAccel, rollMax, rollDecay;
};
constexpr ModelConstants kConstants[] = {
    {125, 900, 10, 0.6f, 4, 10, 1.0f, 6, 10, 2.7f, 30, 10},     // walking
    {150, 1400, 20, 0.6f, 4, 0.2f, 1.0f, 6, 0.3f, 2.7f, 30, 0.6f},  // flying
    {150, 1500, 60, 0.6f, 4, 10, 0.3f, 6, 0.5f, 2.7f, 30, 10},  // steer
};

KX_InputGlobalsRecord& InputGlobals() { return KX_InputGlobals; }

// A key code outside the table is never held.
bool Held(int32_t key) { return key >= 0 && key < 256 && kbdon[key] != 0; }

// +accel with the first key held, else -accel with the second, else 0.
float StepOf(int32_t first, int32_t second, float accel) {
  if (Held(first)) return accel;
  if (Held(second)) return -accel;
  return 0.0f;
}

float MouseDX() { return float(mouse.X - kCentreX); }
float MouseDY() { return float(mouse.Y - kCentreY); }

// Yaw stays in 0..360; only the direction of the change is corrected.
void TurnYaw(float& angle, float change) {
  angle += change;
  if (change > 0 && angle >= kFullTurn) {
    angle -= kFullTurn;
  } else if (change < 0 && angle < 0) {
    angle += kFullTurn;
  }
}

// Pitch that loops over the vertical: passing it turns the view over by
// moving the roll offset half a turn.
void PitchOver(float& p, float d) {
  KX_InputGlobalsRecord& in = InputGlobals();
  const float old = p;
  if (d < 0) {
    p += d;
    if (old > kDown || old < kUp) {
      if (old < kUp) {
        if (p < 0) p += kFullTurn;
      } else if (p < kDown) {
        in.RollOffset -= kHalfTurn;
      }
    } else if (p < kUp) {
      in.RollOffset += kHalfTurn;
    }
  } else if (d > 0) {
    p += d;
    if (old > kUp) {
      if (old > kDown) {
        if (p >= kFullTurn) p -= kFullTurn;
      } else if (p > kDown) {
        in.RollOffset -= kHalfTurn;
      }
    } else if (p > kUp) {
      in.RollOffset += kHalfTurn;
    }
  }
}

// The whole entity below segment 1, else the chosen segment.
void TurnEntity(float dx, float dy, float dz) {
  KX_InputGlobalsRecord& in = InputGlobals();
  if (!in.InputEntity) return;
  if (in.InputSegment < 1) {
    KX_RotateEntity(in.InputEntity, dx, dy, dz);
  } else {
    KX_RotateSegment(in.InputEntity, in.InputSegment, dx, dy, dz);
  }
}

void Recentre() { msetxy(kCentreX, kCentreY); }

// Flying and inspecting share the keyboard and the camera; they differ in
// the mouse and in the camera's roll.
void ReadOverTheVertical(bool inspect) {
  KX_InputGlobalsRecord& in = InputGlobals();
  float forward;
  if (in.InputDevice == 0) {
    KX_SmoothMove(&in.PitchSpeed, StepOf(in.KeyUp, in.KeyDown, in.PitchAccel), in.PitchMax, in.PitchDecay);
    float yawStep = 0.0f, rollStep = 0.0f;
    if (Held(in.KeyRight)) {
      yawStep = in.YawAccel;
      rollStep = -in.RollAccel;
    } else if (Held(in.KeyLeft)) {
      yawStep = -in.YawAccel;
      rollStep = in.RollAccel;
    }
    KX_SmoothMove(&in.YawSpeed, yawStep, in.YawMax, in.YawDecay);
    KX_SmoothMove(&in.RollSpeed, rollStep, in.RollMax, in.RollDecay);
    forward = StepOf(in.KeyA, in.KeyZ, in.MoveAccel);
  } else {
    if (mouse.Buttons == 0) {
      if (inspect) {
        in.YawSpeed = MouseDX() * 0.2f;
        in.PitchSpeed = MouseDY() * 0.2f;
      } else {
        in.RollSpeed = MouseDX() * 0.2f;
        in.YawSpeed = MouseDX() * 0.02f;
        in.PitchSpeed = MouseDY() * 0.04f;
      }
    }
    forward = inspect ? StepOf(in.KeyA, in.KeyZ, in.MoveAccel) : StepOf(in.KeyUp, in.KeyDown, in.MoveAccel);
  }
  KX_SmoothMove(&in.ForwardSpeed, forward, in.MoveMax, in.MoveDecay);
  if (KX_Camera* camera = in.InputCamera) {
    TurnYaw(camera->FreeAngles[1], in.YawSpeed);
    PitchOver(camera->FreeAngles[0], in.PitchSpeed);
    camera->Roll = inspect ? in.RollOffset : in.RollOffset + in.RollSpeed;
  }
  TurnEntity(in.PitchSpeed, in.YawSpeed, in.RollSpeed);
}

}  // namespace

void KX_SmoothMove(float* speed, float step, float limit, float decay) {
  float& v = *speed;
  if (step > 0) {
    v = std::min(v + step, limit);
  } else if (step < 0) {
    v = std::max(v + step, -limit);
  } else if (v > 0) {
    v = std::max(v - decay, 0.0f);
  } else if (v < 0) {
    v = std::min(v + decay, 0.0f);
  }
}

int32_t KX_SetInputDevice(int32_t device) { return InputGlobals().InputDevice = device; }

KX_Camera* KX_SetInputCamera(KX_Camera* camera) { return InputGlobals().InputCamera = camera; }

int32_t KX_SetInputEntity(KX_Entity* entity, int32_t segment) {
  KX_InputGlobalsRecord& in = InputGlobals();
  in.InputEntity = entity;
  // No entity (or one without an object) has no segment to turn.
  const int32_t count = entity && entity->Object ? entity->Object->NumSegments : 0;
  in.InputSegment = segment < 0 || segment >= count ? -1 : segment;
  return segment;
}

int32_t KX_SetInputModel(int32_t model) {
  KX_InputGlobalsRecord& in = InputGlobals();
  in.InputModel = model;
  in.KeyA = kKeyA;
  in.KeyZ = kKeyZ;
  in.KeyUp = kKeyUp;
  in.KeyDown = kKeyDown;
  in.KeyLeft = kKeyLeft;
  in.KeyRight = kKeyRight;
  if (model < kWalking || model > kSteer) return model;
  const ModelConstants& c = kConstants[model];
  in.MoveAccel = c.moveAccel;
  in.MoveMax = c.moveMax;
  in.MoveDecay = c.moveDecay;
  in.PitchAccel = c.pitchAccel;
  in.PitchMax = c.pitchMax;
  in.PitchDecay = c.pitchDecay;
  in.YawAccel = c.yawAccel;
  in.YawMax = c.yawMax;
  in.YawDecay = c.yawDecay;
  in.RollAccel = c.rollAccel;
  in.RollMax = c.rollMax;
  in.RollDecay = c.rollDecay;
  in.RollOffset = 0.0f;
  return model;
}

void KX_ReadInput(void) {
  switch (InputGlobals().InputModel) {
    case kWalking: KX_ReadWalking(); break;
    case kFlying: KX_ReadFlying(); break;
    case kSteer: KX_ReadSteer(); break;
    case kInspect: KX_ReadInspect(); break;
    default: break;
  }
}

void KX_ReadWalking(void) {
  KX_InputGlobalsRecord& in = InputGlobals();
  if (in.InputDevice == 0) {
    KX_SmoothMove(&in.PitchSpeed, StepOf(in.KeyA, in.KeyZ, in.PitchAccel), in.PitchMax, in.PitchDecay);
  } else {
    in.PitchSpeed = MouseDY() * -0.16f;
    in.YawSpeed = MouseDX() * 0.2f;
    Recentre();
  }
  KX_SmoothMove(&in.ForwardSpeed, StepOf(in.KeyUp, in.KeyDown, in.MoveAccel), in.MoveMax, in.MoveDecay);
  KX_SmoothMove(&in.StrafeSpeed, StepOf(in.KeyLeft, in.KeyRight, in.MoveAccel), in.MoveMax, in.MoveDecay);
  if (KX_Camera* camera = in.InputCamera) {
    TurnYaw(camera->FreeAngles[1], in.YawSpeed);
    camera->FreeAngles[0] = std::clamp(camera->FreeAngles[0] + in.PitchSpeed, -kPitchLimit, kPitchLimit);
  }
  TurnEntity(0.0f, in.YawSpeed, 0.0f);
}

void KX_ReadSteer(void) {
  KX_InputGlobalsRecord& in = InputGlobals();
  float forward;
  if (in.InputDevice == 0) {
    KX_SmoothMove(&in.YawSpeed, StepOf(in.KeyRight, in.KeyLeft, in.YawAccel), in.YawMax, in.YawDecay);
    forward = StepOf(in.KeyUp, in.KeyDown, in.MoveAccel);
  } else {
    in.YawSpeed = MouseDX() * 0.2f;
    Recentre();
    if (mouse.Buttons == kRightButton || Held(in.KeyUp)) {
      forward = in.MoveAccel;
    } else if (Held(in.KeyDown)) {
      forward = -in.MoveAccel;
    } else {
      forward = 0.0f;
    }
  }
  KX_SmoothMove(&in.ForwardSpeed, forward, in.MoveMax, in.MoveDecay);
  if (KX_Camera* camera = in.InputCamera) {
    TurnYaw(camera->FreeAngles[1], in.YawSpeed);
    camera->Roll = in.RollSpeed + in.RollOffset;
  }
  TurnEntity(0.0f, in.YawSpeed, 0.0f);
}

void KX_ReadFlying(void) { ReadOverTheVertical(false); }

void KX_ReadInspect(void) { ReadOverTheVertical(true); }
