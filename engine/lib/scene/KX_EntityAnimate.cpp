// Key-frame posing of entities: each segment's rotation, position and scale
// tracks at a frame, stored or blended with a stored pose.
#include <cstring>

#include "KX_Entity.h"
#include "KX_EntityInternal.h"
#include "KX_Math.h"
#include "KX_Object.h"

namespace {

// One segment's pose at a frame; has* say which tracks it has.
struct SegmentPose {
  // Each array below is written only when its flag is true and is indeterminate otherwise, so test
  // the flag before reading.
  bool HasRotation = false, HasPosition = false, HasScale = false;
  float Rotation[4];
  float Position[3];  // before the pivot is subtracted
  float Scale[3];
};

// Returns a pointer into the key itself, so it is valid only as long as the key is.
const float* VectorValue(const KX_VectorKey& key) { return key.Value; }

// Takes the latest end of the three tracks, so that they wrap together as one cycle: rotation
// ending at 30 and position at 50 give 50. It looks only at the final key of each track and so
// relies on keys sorted by frame. Without keys it gives 0, which turns wrapping off.
int32_t LastKeyFrame(const KX_Segment& seg) {
  int32_t last = 0;
  if (seg.NumRotKeys > 0) last = seg.RotKeys[seg.NumRotKeys - 1].Frame;
  if (seg.NumPosKeys > 0 && seg.PosKeys[seg.NumPosKeys - 1].Frame > last) last = seg.PosKeys[seg.NumPosKeys - 1].Frame;
  if (seg.NumScaleKeys > 0 && seg.ScaleKeys[seg.NumScaleKeys - 1].Frame > last)
    last = seg.ScaleKeys[seg.NumScaleKeys - 1].Frame;
  return last;
}

SegmentPose PoseSegment(const KX_Segment& seg, int32_t frame, KX_HermiteCache& cache) {
  SegmentPose pose;
  // With a last frame of 50, frame 50 stays 50, while 120 becomes 20 for a looping segment and 50
  // for the others.
  const int32_t f = KX_WrapFrame(frame, LastKeyFrame(seg), (seg.Flags & KX_SEGMENT_LOOP) != 0);
  if (seg.NumRotKeys > 0) {
    // The frame can lie past this track's own end when another track is longer. The span then has
    // A equal to B and T 0, so the last key is held.
    const KX_KeySpan span = KX_FindKeySpan(seg.RotKeys, seg.NumRotKeys, f);
    // Reads Absolute, which KX_CreateEntity fills in; the relative rotations would not do as end
    // points.
    KX_QuaternionSlerp(pose.Rotation, seg.RotKeys[span.A].Absolute, seg.RotKeys[span.B].Absolute, span.T, 0);
    pose.HasRotation = true;
  }
  if (seg.NumPosKeys > 0) {
    const KX_KeySpan span = KX_FindKeySpan(seg.PosKeys, seg.NumPosKeys, f);
    // The cache may be shared between tracks and segments because the Hermite basis depends on T
    // alone.
    KX_InterpolateKeys(seg.PosKeys, seg.NumPosKeys, span, 3, VectorValue, cache, pose.Position);
    pose.HasPosition = true;
  }
  if (seg.NumScaleKeys > 0) {
    const KX_KeySpan span = KX_FindKeySpan(seg.ScaleKeys, seg.NumScaleKeys, f);
    KX_InterpolateKeys(seg.ScaleKeys, seg.NumScaleKeys, span, 3, VectorValue, cache, pose.Scale);
    pose.HasScale = true;
  }
  return pose;
}

// Tracks the segment lacks leave that part of its block as it was, so earlier manual placement
// survives posing.
void ApplyPose(KX_Entity* entity, int32_t index, const SegmentPose& pose) {
  const KX_Segment& seg = entity->Object->Segments[index];
  if (pose.HasRotation) {
    // The matrix is written without going through the segment setters, hence the flag raised by
    // hand. Angles is not updated and does not describe the posed rotation.
    KX_QuaternionToMatrix(pose.Rotation, entity->SegmentBlocks[index].Rotation);
    entity->SegmentFlags[index] |= KX_ENTITYSEGMENT_STALE;
  }
  if (pose.HasPosition)
    KX_PositionSegment(entity, index, pose.Position[0] - seg.Pivot[0], pose.Position[1] - seg.Pivot[1],
                       pose.Position[2] - seg.Pivot[2]);
  if (pose.HasScale) KX_ScaleSegmentAbs(entity, index, pose.Scale[0], pose.Scale[1], pose.Scale[2]);
}

}  // namespace

// Writes only the segment blocks and their stale flags; no world matrix is computed here.
void KX_AnimateEntity(KX_Entity* entity, int32_t frame) {
  KX_HermiteCache cache;
  for (int32_t i = 0; i < entity->Object->NumSegments; ++i)
    ApplyPose(entity, i, PoseSegment(entity->Object->Segments[i], frame, cache));
}

// The arrays are indexed by segment, not by track, and need 4, 3 and 3 floats for each segment of
// the object. Segment 2 uses rotations[8] to [11] and positions[6] to [8]; slots for tracks it
// lacks are not touched.
void KX_AnimateEntityStore(KX_Entity* entity, int32_t frame, float* rotations, float* positions, float* scales) {
  KX_HermiteCache cache;
  for (int32_t i = 0; i < entity->Object->NumSegments; ++i) {
    const SegmentPose pose = PoseSegment(entity->Object->Segments[i], frame, cache);
    ApplyPose(entity, i, pose);
    if (pose.HasRotation) std::memcpy(&rotations[4 * i], pose.Rotation, sizeof pose.Rotation);
    if (pose.HasPosition) std::memcpy(&positions[3 * i], pose.Position, sizeof pose.Position);
    if (pose.HasScale) std::memcpy(&scales[3 * i], pose.Scale, sizeof pose.Scale);
  }
}

// Weight 0 gives the stored pose and 1 the pose at the frame. The arrays are only read and must
// hold a value for each track a segment has, laid out as KX_AnimateEntityStore writes them.
void KX_AnimateEntityBlend(KX_Entity* entity, int32_t frame, float* rotations, float* positions, float* scales,
                           float weight) {
  KX_HermiteCache cache;
  for (int32_t i = 0; i < entity->Object->NumSegments; ++i) {
    SegmentPose pose = PoseSegment(entity->Object->Segments[i], frame, cache);
    // The output is also the second input, so KX_QuaternionSlerp must tolerate writing over its
    // own operand.
    if (pose.HasRotation) KX_QuaternionSlerp(pose.Rotation, &rotations[4 * i], pose.Rotation, weight, 0);
    for (int c = 0; c < 3; ++c) {
      // Both positions are still before the pivot; ApplyPose subtracts it once, after the blend.
      if (pose.HasPosition) pose.Position[c] = KX_LinearInterpolate(positions[3 * i + c], pose.Position[c], weight);
      if (pose.HasScale) pose.Scale[c] = KX_LinearInterpolate(scales[3 * i + c], pose.Scale[c], weight);
    }
    ApplyPose(entity, i, pose);
  }
}

// The factor is not clamped: from 10 to 20, t = 0.25 gives 12.5 and t = 1.5 gives 25.
float KX_LinearInterpolate(float a, float b, float t) { return a + (b - a) * t; }
