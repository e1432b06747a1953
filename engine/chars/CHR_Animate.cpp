// Playing motions: finding a motion or take by name, lending or copying a
// take's keys into the shared models, starting a motion, and the step that
// fires events, poses every layer and advances the frame.
#include "CHR_Animate.h"

#include <cctype>
#include <cmath>
#include <cstring>

#include "CHR_Character.h"
#include "CHR_CharacterInternal.h"
#include "CHR_MotionData.h"
#include "KX_Bounds.h"
#include "KX_Entity.h"
#include "KX_Globals.h"
#include "KX_Object.h"
#include "KX_TnL.h"
#include "KX_TransformInternal.h"
#include "KX_VertexShader.h"

namespace {

constexpr int32_t kMorphRegister = 9;  // the device morph's weights (t, 1 - t, 0, 0)

// The cast matters: toupper is undefined for a negative char, which a letter outside ASCII can be.
// The text is changed in place and must end in a zero.
void UpperCase(char* text) {
  for (; *text; ++text) *text = char(std::toupper(static_cast<unsigned char>(*text)));
}

// Compares a name already in upper case with a fixed-size name field, leaving the field unchanged.
// The whole n bytes are read whatever the text's length, so other must be a full field, not a
// short string. Text beyond n - 1 characters is cut before the comparison, and size must be at
// least 1.
bool SameUpper(const char* upper, const char* other, size_t size) {
  char copy[64];
  const size_t n = size < sizeof copy ? size : sizeof copy;
  std::memcpy(copy, other, n);
  copy[n - 1] = 0;
  UpperCase(copy);
  return std::strcmp(upper, copy) == 0;
}

// Null stands for a layer without a table and for an index outside it, which lets callers pass
// CurrentMotion unchecked. The bound is the table's capacity, not NumMotions.
CHR_Motion* MotionOf(const CHR_CharacterLayer& layer, int32_t motion) {
  if (!layer.Motions || motion < 0 || motion >= CHR_MAX_MOTIONS) return nullptr;
  return &layer.Motions->Motions[motion];
}

// Poses the layer's morph tracks at the frame: on the device by choosing the
// two key buffers and their weights, else by blending the key vertices.
void PoseMorph(CHR_CharacterLayer& layer, const CHR_Motion& motion, int32_t frame) {
  KX_Object* mesh = layer.Mesh;
  if (!mesh || !layer.MorphTracks) return;
  // Track i belongs to segment i, and the shorter of the two lists ends the loop.
  for (int32_t i = 0; i < layer.NumMorphTracks && i < mesh->NumSegments; ++i) {
    const CHR_MorphTrack& track = layer.MorphTracks[i];
    if (track.NumKeys < 1) continue;
    const int32_t k = CHR_FindKey(frame, track);
    int32_t k2 = k + 1;
    if (k2 >= track.NumKeys)
      k2 = k;  // a single key is held
    else if (track.Keys[k2].Frame == motion.LastFrame)
      k2 = CHR_FindKey(motion.FirstFrame, track);  // a looping morph's last key is its first
    // The fraction is measured from k to k + 1 even when k2 has wrapped. With keys at 0, 10 and 20
    // in a motion from 0 to 20, frame 15 gives k = 1 and t = 0.5, and k2 becomes 0: the last key
    // gives the timing, the first key the shape.
    const float t = CHR_KeyFraction(k, frame, track);
    const CHR_MorphKey& a = track.Keys[k];
    const CHR_MorphKey& b = track.Keys[k2];
    KX_TnLBuffer* record = CHR_FirstSegmentRecord(mesh, i);
    // The device path needs a buffer for both keys; if either lacks one, the segment is blended on
    // the CPU.
    if (KX_Globals.D3DPipeline && record && a.Device && a.Device->Buffer && b.Device && b.Device->Buffer) {
      record->VertexBuffer = a.Device->Buffer;
      record->VertexBuffer2 = b.Device->Buffer;
      const float weights[4] = {t, 1.0f - t, 0.0f, 0.0f};
      KX_SetVertexShaderConstant(kMorphRegister, weights, 1);
    } else {
      // The blend overwrites the vertices of the type's mesh, which entities of the type share, so
      // they hold only the pose made last.
      KX_Segment& seg = mesh->Segments[i];
      KX_MorphWithNormals(a.Vertices, b.Vertices, seg.Vertices, seg.NumVertices, t);
    }
  }
}

// Needs the bones entity's blocks already posed at the frame. CHR_PoseBones turns them into world
// matrices in the shared bones model, and CHR_DeformMesh reads those matrices, so the two calls
// cannot change places.
void PoseSkeleton(CHR_CharacterEntity* e, int32_t i) {
  const CHR_CharacterType& type = *e->Type;
  const CHR_CharacterLayer& layer = type.Layers[i];
  KX_Entity* bones = e->BonesEntities[i];
  CHR_PoseBones(bones, e->UserMatrices, e->UserMatricesOn);
  if (layer.Weights)
    CHR_DeformMesh(layer.Mesh, bones, layer.Weights, (type.Flags & CHR_OMIT_NORMALS) != 0);
}

// Follows a bone of the first layer through the world matrix that PoseSkeleton left there. Layers
// are posed in ascending order, so layer 0 is up to date by the time an attached layer is reached.
void PoseAttached(CHR_CharacterEntity* e, int32_t i) {
  const CHR_CharacterLayer& first = e->Type->Layers[0];
  const CHR_CharacterLayer& layer = e->Type->Layers[i];
  KX_Entity* entity = e->LayerEntities[i];
  if (!first.Bones || layer.AttachBoneIndex < 0 || layer.AttachBoneIndex >= first.Bones->NumSegments ||
      entity->Object->NumSegments < 1)
    return;
  const KX_Segment& bone = first.Bones->Segments[layer.AttachBoneIndex];
  // The bone's rest rotation first, then the bone's current pose.
  KX_Matrix rest;
  std::memcpy(rest, bone.Matrix, sizeof rest);
  // Only the turn of the rest matrix is wanted; the place comes from the bone's world matrix,
  // whose translation ends up in the block's matrix too.
  rest[12] = rest[13] = rest[14] = 0.0f;
  KX_MatrixThen(rest, bone.WorldMatrix, entity->SegmentBlocks[0].Rotation);
  entity->SegmentFlags[0] |= KX_ENTITYSEGMENT_STALE;
}

void PoseLayer(CHR_CharacterEntity* e, int32_t i, int32_t frame) {
  CHR_CharacterType& type = *e->Type;
  CHR_CharacterLayer& layer = type.Layers[i];
  CHR_Motion* motion = MotionOf(layer, e->CurrentMotion);
  switch (layer.AnimationType) {
    case CHR_ANIM_ANM:
      if (!motion || !layer.Mesh) return;
      // Another entity of the type may have switched the shared mesh to a different take since the
      // last step, so the keys are requested before each pose. The call returns at once when the
      // take is still loaded.
      CHR_LendTakeKeys(type, i, e->CurrentMotion);
      motion->LastFrame = layer.Mesh->LastFrame;
      KX_AnimateEntity(e->LayerEntities[i], frame);
      return;
    case CHR_ANIM_MRP:
      if (motion) PoseMorph(layer, *motion, frame);
      return;
    case CHR_ANIM_ANB: {
      KX_Entity* bones = e->BonesEntities ? e->BonesEntities[i] : nullptr;
      if (!bones) return;
      CHR_CopyTakeKeys(type, i, e->CurrentMotion);
      // With BlendFrames at 5, frame 2 blends with weight 2 / 5 = 0.4, and from frame 5 on the
      // storing call is used. The test for a positive BlendFrames also keeps the division from
      // meeting zero.
      const KX_CharacterGlobalsRecord& g = KX_CharacterGlobals;
      if (!g.BlendingOn)
        KX_AnimateEntity(bones, frame);
      else if (g.BlendFrames > 0 && e->Frame < float(g.BlendFrames))
        KX_AnimateEntityBlend(bones, frame, e->BlendRotations, e->BlendPositions, e->BlendScales,
                              e->Frame / float(g.BlendFrames));
      else
        KX_AnimateEntityStore(bones, frame, e->BlendRotations, e->BlendPositions, e->BlendScales);
      PoseSkeleton(e, i);
      return;
    }
    case CHR_ANIM_ATTACHED:
      PoseAttached(e, i);
      return;
    default:  // ANS: nothing moves
      return;
  }
}

// No motion playing: an ANB character keeps showing the last pose of the
// motion that ended.
void HoldLastPose(CHR_CharacterEntity* e) {
  CHR_CharacterType& type = *e->Type;
  if (type.Layers[0].AnimationType != CHR_ANIM_ANB || !e->BonesEntities || !e->Animate) return;
  // When a motion ends, CHR_AnimateCharacter leaves Frame at its last frame and its index in
  // PreviousMotion, which is what this pose is rebuilt from. It must be rebuilt because the bones
  // and mesh are shared with other entities.
  const int32_t frame = CHR_FrameNumber(e->Frame);
  for (int32_t i = 0; i < type.NumLayers; ++i) {
    if (!e->BonesEntities[i] || !e->LayerActive[i]) continue;
    CHR_CopyTakeKeys(type, i, e->PreviousMotion);
    KX_AnimateEntity(e->BonesEntities[i], frame);
    PoseSkeleton(e, i);
  }
}

}  // namespace

// Drops the fraction towards zero (2.9 gives 2, -0.5 gives 0) and pins what an int32_t cannot
// hold, since converting such a float is undefined. NaN, the one value unequal to itself, gives 0.
int32_t CHR_FrameNumber(float frame) {
  if (!(frame == frame)) return 0;
  // The constant rounds to 2147483648 as a float, so the test must be >= to catch that value as
  // well.
  if (frame >= 2147483647.0f) return INT32_MAX;
  if (frame <= -2147483648.0f) return INT32_MIN;
  return int32_t(frame);
}

// Gives the key that starts the interval holding the frame; the keys must be in ascending order.
// With keys at 0, 10 and 20, frame 15 stops at k = 2 and returns 1, while frame 10 returns 0, as
// the end of the first interval. The result never passes the last but one key, so past the end the
// last interval is still used.
int32_t CHR_FindKey(int32_t frame, const CHR_MorphTrack& track) {
  int32_t k = 0;
  for (int32_t j = 1; j < track.NumKeys; ++j) {
    if (track.Keys[j - 1].Frame >= frame) break;
    k = j;
  }
  return k - 1 > 0 ? k - 1 : 0;
}

float CHR_KeyFraction(int32_t k, int32_t frame, const CHR_MorphTrack& track) {
  if (k < 0 || k + 1 >= track.NumKeys) return 0.0f;
  // Taken in 64 bits, as the difference of two int32_t frames can overflow 32.
  const int64_t span = int64_t(track.Keys[k + 1].Frame) - track.Keys[k].Frame;
  // Two keys on the same frame would otherwise divide by zero.
  if (span == 0) return 0.0f;
  // Not clamped: a frame outside the interval gives a value below 0 or above 1.
  return float(double(int64_t(frame) - track.Keys[k].Frame) / double(span));
}

int32_t CHR_FindTake(CHR_Motion& motion, CHR_CharacterType& type, int32_t layer) {
  const CHR_CharacterLayer& l = type.Layers[layer];
  if (!l.Takes) return -1;
  // The terminator goes in first because UpperCase runs until it meets a zero. The motion's own
  // name stays in upper case afterwards.
  motion.Name[CHR_MOTION_NAME_SIZE - 1] = 0;
  UpperCase(motion.Name);
  for (int32_t t = 0; t < l.Takes->NumTakes; ++t)
    if (SameUpper(motion.Name, l.Takes->Takes[t].Name, CHR_TAKE_NAME_SIZE)) return t;
  return -1;
}

// The segments only point at the take's key arrays, which still belong to layer.Takes.
// CHR_FreeCharacterType therefore clears these pointers before it frees the mesh.
void CHR_LendTakeKeys(CHR_CharacterType& type, int32_t layer, int32_t take) {
  CHR_CharacterLayer& l = type.Layers[layer];
  if (l.LoadedTake == take) return;
  // Recorded before the range check, so a take that cannot be loaded is not tried again at each
  // step and the earlier keys stay in place.
  l.LoadedTake = take;
  type.LoadedTake = take;
  if (!l.Takes || !l.Mesh || take < 0 || take >= l.Takes->NumTakes) return;
  const CHR_MotionTake& t = l.Takes->Takes[take];
  l.Mesh->LastFrame = t.NumFrames;
  for (int32_t i = 0; i < t.NumTracks && i < l.Mesh->NumSegments; ++i) {
    KX_Segment& seg = l.Mesh->Segments[i];
    const CHR_BoneTrack& track = t.Tracks[i];
    seg.NumRotKeys = track.NumRotKeys;
    seg.RotKeys = track.RotKeys;
    seg.NumPosKeys = track.NumPosKeys;
    seg.PosKeys = track.PosKeys;
    seg.NumScaleKeys = track.NumScaleKeys;
    seg.ScaleKeys = track.ScaleKeys;
  }
}

// Unlike the lent keys, these are written into arrays the bones model owns, allocated once by
// PrepareBones and freed with the model. The take's compact keys are expanded into them whenever
// the loaded take changes.
void CHR_CopyTakeKeys(CHR_CharacterType& type, int32_t layer, int32_t take) {
  CHR_CharacterLayer& l = type.Layers[layer];
  if (l.LoadedTake == take) return;
  l.LoadedTake = take;
  type.LoadedTake = take;
  if (!l.Takes || !l.Bones || take < 0 || take >= l.Takes->NumTakes) return;
  const CHR_MotionTake& t = l.Takes->Takes[take];
  l.Bones->LastFrame = t.NumFrames;
  for (int32_t i = 0; i < t.NumTracks && i < l.Bones->NumSegments; ++i) {
    KX_Segment& seg = l.Bones->Segments[i];
    const CHR_BoneTrack& track = t.Tracks[i];
    // The arrays were sized for this file's largest counts; a count beyond
    // the room (never from the same file) is cut to it.
    seg.NumRotKeys = track.NumRotKeys < l.BoneKeyRoom[0] ? track.NumRotKeys : l.BoneKeyRoom[0];
    seg.NumPosKeys = track.NumPosKeys < l.BoneKeyRoom[1] ? track.NumPosKeys : l.BoneKeyRoom[1];
    seg.NumScaleKeys = track.NumScaleKeys < l.BoneKeyRoom[2] ? track.NumScaleKeys : l.BoneKeyRoom[2];
    // PrepareBones leaves the arrays null when memory runs out; zero counts keep the key loops off
    // them.
    if (!seg.RotKeys || !seg.PosKeys || !seg.ScaleKeys) {
      seg.NumRotKeys = seg.NumPosKeys = seg.NumScaleKeys = 0;
      continue;
    }
    for (int32_t k = 0; k < seg.NumRotKeys; ++k) {
      seg.RotKeys[k].Frame = track.CompactRotKeys[k].Frame;
      std::memcpy(seg.RotKeys[k].Absolute, track.CompactRotKeys[k].Rotation, sizeof seg.RotKeys[k].Absolute);
    }
    for (int32_t k = 0; k < seg.NumPosKeys; ++k) {
      seg.PosKeys[k].Frame = track.CompactPosKeys[k].Frame;
      std::memcpy(seg.PosKeys[k].Value, track.CompactPosKeys[k].Value, sizeof seg.PosKeys[k].Value);
    }
    for (int32_t k = 0; k < seg.NumScaleKeys; ++k) {
      seg.ScaleKeys[k].Frame = track.CompactScaleKeys[k].Frame;
      std::memcpy(seg.ScaleKeys[k].Value, track.CompactScaleKeys[k].Value, sizeof seg.ScaleKeys[k].Value);
    }
    // A track without scale keys scales by 1, never by what another take left.
    if (seg.NumScaleKeys == 0) {
      // Slot 0 exists even for a file without scale keys, because PrepareBones makes room for at
      // least one.
      seg.ScaleKeys[0].Frame = 0;
      for (float& v : seg.ScaleKeys[0].Value) v = 1.0f;
      seg.NumScaleKeys = 1;
    }
  }
}

int32_t CHR_FindMotion(char* name, int32_t type, int32_t layer) {
  if (!name) return -1;
  // Done before the other checks, so the text changes even when the search fails; it must be
  // writable, not a literal.
  UpperCase(name);
  if (!CharacterTypes || type < 0 || type >= MaxCharacterTypes) return -1;
  const CHR_CharacterType& t = CharacterTypes[type];
  if (!t.Layers || layer < 0 || layer >= t.NumLayers || !t.Layers[layer].Motions) return -1;
  const CHR_MotionTable& table = *t.Layers[layer].Motions;
  for (int32_t m = 0; m < table.NumMotions; ++m)
    if (SameUpper(name, table.Motions[m].Name, CHR_MOTION_NAME_SIZE)) return m;
  return -1;
}

void CHR_InitiateMotion(CHR_CharacterEntity* e, int32_t motion) {
  if (!e || !e->Type || motion < 0 || motion >= CHR_MAX_MOTIONS) return;
  CHR_CharacterType& type = *e->Type;
  e->PreviousMotion = e->CurrentMotion;
  e->CurrentMotion = motion;
  e->Speed[0] = e->Speed[2] = 0.0f;
  const CHR_Motion* first = MotionOf(type.Layers[0], motion);
  // Morph keys are numbered along the script's frames, so such a motion starts at its FirstFrame;
  // other types count from 0.
  e->Frame = type.Layers[0].AnimationType == CHR_ANIM_MRP && first ? float(first->FirstFrame) : 0.0f;
  for (int32_t i = 0; i < type.NumLayers; ++i) {
    if (!e->LayerActive[i]) continue;
    CHR_CharacterLayer& layer = type.Layers[i];
    CHR_Motion* m = MotionOf(layer, motion);
    if (!m) continue;
    if (m->Block == 1) e->Blocking = 1;  // never cleared here
    if (layer.AnimationType == CHR_ANIM_ANM && layer.Mesh) {
      const int32_t take = CHR_FindTake(*m, type, i);
      // Without a take of that name the motion keeps the LastFrame it had.
      if (take < 0) continue;
      CHR_LendTakeKeys(type, i, take);
      m->LastFrame = layer.Mesh->LastFrame;
    } else if (layer.AnimationType == CHR_ANIM_ANB && layer.Bones) {
      const int32_t take = CHR_FindTake(*m, type, i);
      if (take < 0) continue;
      CHR_CopyTakeKeys(type, i, take);
      m->LastFrame = layer.Bones->LastFrame;
    }
  }
}

void CHR_AnimateCharacter(CHR_CharacterEntity* e, float elapsed) {
  if (!e || !e->Type || !e->Type->Layers) return;
  CHR_CharacterType& type = *e->Type;
  if (e->CurrentMotion == CHR_NO_MOTION) {
    HoldLastPose(e);
    if (e->TrailOn) CHR_UpdateTrail(e);
    return;
  }
  // Events fire before the layers are posed.
  for (int32_t i = 0; i < type.NumLayers; ++i)
    if (e->LayerActive[i] && type.Layers[i].AnimationType != CHR_ANIM_ATTACHED) CHR_FireMotionEvents(e, i, elapsed);
  if (e->Animate) {
    // Taken once, before Frame advances, so that every layer shows the same frame.
    const int32_t frame = CHR_FrameNumber(e->Frame);
    for (int32_t i = 0; i < type.NumLayers; ++i)
      if (e->LayerActive[i]) PoseLayer(e, i, frame);
  }
  e->Frame += elapsed;
  // The motion's block and end are judged on the last active layer's table.
  // An attached layer reads no motion script, so its empty table would end
  // every motion at once: the last active layer with a script decides.
  const CHR_Motion* motion = nullptr;
  for (int32_t i = 0; i < type.NumLayers; ++i)
    if (e->LayerActive[i] && type.Layers[i].AnimationType != CHR_ANIM_ATTACHED &&
        MotionOf(type.Layers[i], e->CurrentMotion))
      motion = MotionOf(type.Layers[i], e->CurrentMotion);
  if (motion) {
    // With BlockFrame 10, a step from 9.5 by 1 reaches 10.5 and is set back to 10, and stays there
    // until Blocking is cleared.
    if (motion->Block == 1 && e->Frame > float(motion->BlockFrame) && e->Blocking) e->Frame = float(motion->BlockFrame);
    // Strictly greater, so the last frame itself can still be posed. With LastFrame 30, 30.5 ends
    // the motion and leaves Frame at 30 for HoldLastPose.
    if (e->Frame > float(motion->LastFrame)) {
      e->PreviousMotion = e->CurrentMotion;
      e->CurrentMotion = CHR_NO_MOTION;
      e->Frame = float(motion->LastFrame);
    }
  }
  if (e->TrailOn) CHR_UpdateTrail(e);
}

void CHR_SetUserMatrix(CHR_CharacterEntity* entity, int32_t bone, const float* matrix) {
  if (!entity || !entity->UserMatrices || !matrix) return;
  const KX_Object* bones = entity->Type->Layers[0].Bones;
  if (!bones || bone < 0 || bone >= bones->NumSegments) return;
  // Seen at the next pose, and only while UserMatricesOn is set. PoseSkeleton passes the same
  // array for each skeleton layer, so the matrix also acts on the bone of that number in later
  // ones.
  std::memcpy(entity->UserMatrices[bone], matrix, sizeof(KX_Matrix));
}

void CHR_EnableUserMatrices(CHR_CharacterEntity* entity, uint8_t on) {
  // The stored matrices are kept while switched off and apply again when switched on.
  if (entity) entity->UserMatricesOn = on;
}
