// Inside the rendering-method table: start-up validation of methods against
// the device.
#pragma once

#include <cstdint>

#include <d3d8.h>

#include "KX_RenderMethods.h"

struct KX_Material;

// The number of method ids the property table describes (0-133).
constexpr int32_t kKX_BuiltInMethodIds = 134;

// Keeps the method in slot id when the device validates it, else registers
// the first candidate that validates; candidate 3 is taken untested, and a
// null candidate ends the search. Pass counts and skip flags go with each
// candidate.
void KX_ValidateRenderMethod(KX_Material* material, int32_t id, KX_RenderMethod candidate1,
                             KX_RenderMethod candidate2, KX_RenderMethod candidate3, int32_t passes1,
                             int32_t passes2, int32_t passes3, int32_t skip1, int32_t skip2, int32_t skip3);

// Makes the method state the first pass of id's drawing, with id's pass
// count and pass flag (for an id in the table). A drawer that draws a
// material once (a device buffer, a terrain tile, an indoor face) calls it
// before the method, so a two-pass member binds its textures by its own
// passes, not by whatever the software path's last face left.
void KX_BeginFirstMethodPass(int32_t id);

// Registers slot source's method in slot destination (translucent 0) with
// source's pass count and skip flag.
void KX_CopyRenderMethod(int32_t destination, int32_t source);

// Chooses the members of the specular, modulate and bump ids by device
// class, validating them with the material; bumpTexture becomes its first
// stage texture before the bump ids.
void KX_ValidateMethodsByClass(KX_Material* material, int32_t bumpTexture);

// The text for a device validation result; "Unknown Error Code" for any
// result not in the list.
const char* KX_ValidationResultName(HRESULT result);

// Whether the member is a two-pass member whose device states in each pass
// follow from the material and the pass alone, never from the face's
// vertices: the fogged twins, whose blending follows the vertices' fog, are
// not. The frame may then draw the first passes of several faces together
// by calling the member again without its vertex phase.
bool KX_HasFixedPassStates(KX_RenderMethod member);
