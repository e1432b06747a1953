// Records of the world's object manager.
#pragma once

#include <cstdint>

struct OM_Object;

// A placed instance of an object type. Only the leading fields are declared
// so far; the rest follow them in this order when the object manager is built.
struct OM_Entity {
  char ObjectName[16];  // copied from the object type
  int32_t Number;       // the instance's name is ObjectName followed by Number ("%s%i")
  uint16_t Flags;
  uint8_t Flags2;
  float Frame;          // current key frame of the mesh animation
  float AnimSpeed;
  float Pos[3];         // x, y, z
  float Rot[3];         // angles about x, y and z, in degrees
};
