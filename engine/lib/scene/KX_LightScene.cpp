// The per-frame light work: moving lists to view space, gathering the scene
// list, preparing segment lights and the face light level.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "KX_Entity.h"
#include "KX_Globals.h"
#include "KX_GlobalsInternal.h"
#include "KX_Light.h"
#include "KX_Object.h"
#include "KX_Transform.h"

namespace {

constexpr int32_t kMaxLevel = 1023;
// The product of two vectors of length 1024 carries the factor 1024 twice; shifting by 10 bits
// removes one, leaving 1024 times the cosine.
constexpr int kNormalShift = 10;  // normals and directions are 1024 long

// Truncated toward zero and held within the level's range before the sum, so
// no strength can overflow the conversion.
int64_t Contribution(double v) {
  // The negated comparison also catches NaN, which is neither above nor below zero and so adds 0.
  // Infinities become plus or minus 1e9, small enough that even 2^31 such lights fit a 64-bit sum.
  if (!(std::fabs(v) < 1.0e9)) return v > 0 ? int64_t(1e9) : v < 0 ? -int64_t(1e9) : 0;
  return int64_t(std::trunc(v));
}

void ToView(const float* p, float* out) {
  KX_TransformedVertex tv{};
  KXVIRT_TransformVertex(p, KX_Globals.ViewMatrix, &tv);
  out[0] = tv.ViewX;
  out[1] = tv.ViewY;
  out[2] = tv.ViewZ;
}

}  // namespace

// Appends behind the lights already gathered and does not reset the count, so the scene list must
// be emptied elsewhere before a new gathering. The scene gets copies: later changes to the
// caller's light do not reach it.
void KX_AddLightsToScene(KX_LightList* list) {
  KX_LightList& scene = KX_Globals.SceneLights;
  for (int32_t i = 0; i < list->NumUsed; ++i) {
    const KX_Light& light = list->LightArray[i];
    if (!light.On) continue;
    if (scene.NumUsed >= scene.NumAllocated) return;  // the first lights win
    std::memcpy(&scene.LightArray[scene.NumUsed++], &light, sizeof light);
  }
}

// View positions are derived afresh from the untouched world positions, so repeated calls do not
// accumulate. The copy into the scene has to come last, or it would carry the old view data.
void KX_TransformLights(KX_LightList* list) {
  if (list->NumUsed == 0) return;
  for (int32_t i = 0; i < list->NumUsed; ++i) {
    KX_Light& light = list->LightArray[i];
    ToView(light.Position, light.ViewPosition);
    if (light.Type == KX_LIGHT_SPOT) {
      float target[3];
      ToView(light.SpotTarget, target);
      // Subtracting two transformed points cancels the view's translation and leaves a pure
      // direction. It needs the ViewPosition computed just above.
      KXVIRT_SubVect(light.ViewDirection, target, light.ViewPosition);
      KXVIRT_Normalize(light.ViewDirection);
    }
  }
  KX_AddLightsToScene(list);
}

// The results are stored in the shared scene lights, so they hold only for the segment prepared
// last; its faces must be lit before the next segment is prepared.
void KX_SetSegmentLighting(KX_Entity* entity, KX_Segment* segment, KX_EntitySegment* block) {
  const KX_LightList& scene = KX_Globals.SceneLights;
  const float* m = segment->WorldMatrix;
  for (int32_t i = 0; i < scene.NumUsed; ++i) {
    KX_Light& light = scene.LightArray[i];
    if (!light.On || light.Type != KX_LIGHT_SEGMENT) continue;
    float d[3], local[3];
    for (int a = 0; a < 3; ++a) d[a] = light.Position[a] - (entity->Transform.Position[a] + block->Position[a]);
    // Dotting with the matrix rows projects the offset onto the segment's axes, which for a pure
    // rotation is the inverse transform. It lets the light be compared with untransformed face
    // normals.
    for (int row = 0; row < 3; ++row) local[row] = d[0] * m[row * 4] + d[1] * m[row * 4 + 1] + d[2] * m[row * 4 + 2];
    const float length = std::sqrt(local[0] * local[0] + local[1] * local[1] + local[2] * local[2]);
    light.SegmentDistance = length;
    // A light exactly at the segment's origin has no direction; it keeps the previous one rather
    // than dividing by zero. An offset of (3, 0, 4) has length 5 and gives (614, 0, 819).
    if (length > 0.0f)
      for (int a = 0; a < 3; ++a) light.SegmentDir[a] = KX_RoundFloat(KX_NORMAL_UNIT * local[a] / length);
  }
}

// Needs the directions from KX_SetSegmentLighting for segment lights and the view positions from
// KX_TransformLights for the others. Those are measured to the first method vertex alone, and add
// nothing when it is null.
int32_t KX_CalcFaceLighting(KX_Face* face) {
  const KX_LightList& scene = KX_Globals.SceneLights;
  const KX_TransformedVertex* first = KX_Globals.MethodVertices[0];
  int64_t level = 0;
  for (int32_t i = 0; i < scene.NumUsed; ++i) {
    const KX_Light& light = scene.LightArray[i];
    if (!light.On) continue;
    if (light.Type == KX_LIGHT_SEGMENT) {
      const int64_t dot = int64_t(face->Normal[0]) * light.SegmentDir[0] +
                          int64_t(face->Normal[1]) * light.SegmentDir[1] +
                          int64_t(face->Normal[2]) * light.SegmentDir[2];
      int64_t p = dot >> kNormalShift;  // arithmetic: rounds towards minus infinity
      // A face turned away is lit as strongly as one facing the light, unless front lighting only
      // is asked for.
      if (p < 0) p = KX_Globals.MethodFrontLightOnly ? 0 : -p;
      level += Contribution(double(p) * light.Strength);
    } else if (first) {
      const float dx = light.ViewPosition[0] - first->ViewX, dy = light.ViewPosition[1] - first->ViewY,
                  dz = light.ViewPosition[2] - first->ViewZ;
      const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
      if (distance < light.Falloff) {
        // The level falls linearly to 0 at the falloff range: strength 1 and falloff 100 give a
        // step of 10.24, so a distance of 25 adds 75 * 10.24 = 768.
        const double v = double(light.Falloff - distance) * light.Step;
        if (v > 0) level += Contribution(v);
      }
    }
  }
  if (level > kMaxLevel) return kMaxLevel;
  // The sum goes below zero only through segment lights of negative strength, since the other
  // branch adds positive values only.
  if (level < -kMaxLevel) return -kMaxLevel;
  return int32_t(level);
}
