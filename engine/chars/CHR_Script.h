// Character and motion scripts: the motion and event records of a layer's
// motion table, and the readers of the character script and the motion
// scripts (text files in the character archive).
#pragma once

#include <cstdint>

#include "KX_Export.h"

struct KXLIB_File;

inline constexpr int32_t CHR_MAX_MOTIONS = 1024;
inline constexpr int32_t CHR_MOTION_NAME_SIZE = 28;  // 27 characters and the end
inline constexpr int32_t CHR_SHORT_NAME_SIZE = 20;   // reaction, sound and emitter bone names

// A motion event's type (EVENT_TYPE).
enum : int32_t {
  CHR_EVENT_SOUND = 0,
  CHR_EVENT_EMITTER = 1,
  CHR_EVENT_COLLISION = 2,
  CHR_EVENT_SPEED = 3,
  CHR_EVENT_TRAIL_COLOR = 4,
  CHR_EVENT_TRAIL = 5,
};

// A collision event's height (EVENT_HEIGHT).
enum : int32_t { CHR_HEIGHT_LOW = 1, CHR_HEIGHT_MED = 2, CHR_HEIGHT_HIGH = 3 };

struct CHR_SoundEventData {
  char Name[CHR_SHORT_NAME_SIZE];  // upper-cased
  float MinDistance;               // shares its place with the emitter's velocity y
  float MaxDistance;               // and velocity z
};

struct CHR_EmitterEventData {
  int32_t Type;                        // emitter type number
  float Location[3];                   // in the layer entity's frame
  float Velocity[3];
  int32_t Opposite;
  char BoneName[CHR_SHORT_NAME_SIZE];
  int32_t Bone;                        // found each time the event fires; -1 = none
};

struct CHR_CollisionEventData {
  int32_t Height;       // CHR_HEIGHT_*
  float HitDistance;
  float Damage;
};

struct CHR_TrailEventData {
  int32_t On;
  int32_t Points[4];  // first segment, first vertex, second segment, second vertex
};

// One event of a motion. The value layouts share their storage: each
// keyword writes its own field whatever the event's type is.
struct CHR_MotionEvent {
  int32_t Type;   // CHR_EVENT_*
  int32_t Frame;  // the motion frame it fires at
  union {
    CHR_SoundEventData Sound;
    CHR_EmitterEventData Emitter;
    CHR_CollisionEventData Collision;
    float Speed[3];
    uint32_t TrailColor;  // 0x00BBGGRR
    CHR_TrailEventData Trail;
  };
};

struct CHR_Motion {
  char Name[CHR_MOTION_NAME_SIZE];
  int32_t Input;          // MOTION_INPUT sets 0; not used by the engine
  int32_t FirstFrame;
  int32_t LastFrame;      // replaced by the take's frame count when an ANM or ANB motion starts
  int32_t NumEvents;
  int32_t Block;          // 1: the motion has a block frame
  int32_t BlockFrame;
  float MinDistance;      // 50 by default; not used by the engine
  float MaxDistance;      // 5000 by default; not used by the engine
  float Strength;         // not used by the engine
  char ReactName[CHR_SHORT_NAME_SIZE];  // not used by the engine
  CHR_MotionEvent* Events;  // NumEvents, owned
};

// A layer's motion table; a motion index means the same entry in every
// layer's table.
struct CHR_MotionTable {
  int32_t NumMotions;
  CHR_Motion Motions[CHR_MAX_MOTIONS];
};

// Reads an opened character script (size bytes) into the next free type
// entry and closes the file. The new entry's index; -1 when the table is
// full ("Too many character types", after a returning handler).
KX_API int32_t CHR_ReadCharacterScript(KXLIB_File* file, const char* name, int32_t size);
// Reads the named motion script of the current library into the layer's
// motion table; nothing when it cannot be opened.
KX_API void CHR_ReadMotionScript(const char* fileName, int32_t type, int32_t layer);
