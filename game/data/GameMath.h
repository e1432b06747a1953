// Small maths shared by the game's data model, shell and world runtime:
// random numbers and dice, distances and angles in world space (y up, angles
// in degrees, headings about the y axis, heading 0 facing -z), the position
// of an object-manager entity, the program's folder, the render target's size
// and the scaling of screen rectangles.
//
// Points and vectors are three floats (x, y, z); a D3DXVECTOR3 or an entity's
// position array can be passed as they are.
#pragma once

#include <windows.h>

struct OM_Entity;
struct IDirect3DDevice8;

// a + (r mod (|b - a| + 1)) for a fresh draw r of the game's one generator,
// which is seeded from the clock before its first draw. With b below a the
// result runs from a upward.
int RandomInt(int a, int b);
// The sum of count dice with faces faces each; 0 when count is below 1.
int RollDice(int count, int faces);

double SquaredDistance(const float* a, const float* b);
// The cosine of the angle between a and b; 0 when either is the zero vector.
double CosAngle(const float* a, const float* b);
// Brings an angle into [0, 360] (360 stays 360). Not-a-number and infinities
// give 0.
double NormalizeAngle(double degrees);
// The signed turn, in (-180, 180] for a yaw in [0, 360], from heading yaw to
// the direction from `from` to `to`.
double AngleToTarget(const float* from, const float* to, double yaw);
// Whether p lies within radius of the segment a-b. outDistance receives the
// distance found, outNearest the nearest point of the segment (not written
// when p is too far from the segment's line).
bool PointNearSegment(const float* a, const float* b, const float* p, double radius,
                      double* outDistance = nullptr, float* outNearest = nullptr);

void GetEntityPosition(const OM_Entity* entity, float* out);
// The entity's angle about x, y or z, brought into [0, 360] (NormalizeAngle).
double GetEntityRotX(const OM_Entity* entity);
double GetEntityRotY(const OM_Entity* entity);
double GetEntityRotZ(const OM_Entity* entity);
// The running program's folder, without a trailing backslash. False when the
// program's path cannot be had or does not fit the buffer.
bool GetExeDirectory(char* buffer, DWORD size);

// out[0] and out[1] receive the width and height of the device's current
// render target; nothing is written when the device has none.
void GetRenderTargetSize(IDirect3DDevice8* device, float* out);

// Each coordinate times its factor, truncated toward zero.
void ScaleRectXY(RECT* out, const RECT* in, float sx, float sy);
// scale holds the x and y factors.
void ScaleRect(RECT* out, const RECT* in, const float* scale);
