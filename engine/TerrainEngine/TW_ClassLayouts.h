// The custom data the engine's own object classes read. An object
// description declares these fields in this order (an integer or float field
// takes one word, a string 128 bytes), so each class reads its block as a
// record; a block smaller than the record counts as missing.
#pragma once

#include <cstdint>
#include <cstring>

#include "OM_Types.h"

struct TW_CounterData {
  int32_t Count;   // running count
  int32_t FireAt;  // firing count
  char Unused[OM_STRING_FIELD_SIZE];
  int32_t FireOnce;
  int32_t HasFired;
};

struct TW_CameraData {
  int32_t Show;
  char LooksAt[OM_STRING_FIELD_SIZE];
};

struct TW_PathData {
  char Next[OM_STRING_FIELD_SIZE];
};

struct TW_TeleportData {
  char Destination[OM_STRING_FIELD_SIZE];
  int32_t Triggered;  // the trigger moves the source to the destination
};

struct TW_JumpPadData {
  char Destination[OM_STRING_FIELD_SIZE];
};

struct TW_PickupData {
  int32_t Type;  // ammunition type; armour does not read it
  int32_t Amount;
};

struct TW_AmbientSoundData {
  float Volume;  // 0.0-1.0
  float MinDistance;
  float MaxDistance;
  char Sound[OM_STRING_FIELD_SIZE];
};

struct TW_LevelChangeData {
  char NextLevel[OM_STRING_FIELD_SIZE];
};

// The instance's custom data as a T, or null when it has none or its type's
// block is too small to hold a T.
template <class T>
T* TW_CustomData(OM_Entity* instance) {
  if (!instance || !instance->CustomData || !instance->Object) return nullptr;
  if (instance->Object->CustomSize < int32_t(sizeof(T))) return nullptr;
  return reinterpret_cast<T*>(instance->CustomData);
}

// A string field as a terminated name (cut to fit out); false when it is empty.
template <size_t N>
bool TW_FieldName(const char (&field)[OM_STRING_FIELD_SIZE], char (&out)[N]) {
  const size_t length = strnlen(field, N - 1);
  std::memcpy(out, field, length);
  out[length] = 0;
  return length > 0;
}
