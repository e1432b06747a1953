// Entities: creation, transforms, flags, incremental rotation and key-frame
// posing against independent evaluations of the spline and the slerp.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "KX_TnL.h"
#include "engine_blocks.h"
#include "scene_fixture.h"

namespace {

using SceneEntity = SceneTest;

using V3 = std::array<double, 3>;

// Treats p as a row vector and applies just the upper 3x3 of a row-major 4x4 matrix. The
// translation in elements 12 to 14 is left out, so tests check those elements on their own.
V3 Through(const float* m, V3 p) {
  return {p[0] * m[0] + p[1] * m[4] + p[2] * m[8], p[0] * m[1] + p[1] * m[5] + p[2] * m[9],
          p[0] * m[2] + p[1] * m[6] + p[2] * m[10]};
}

// Right-handed turns of a row vector about one axis, in degrees.
V3 TurnX(V3 p, double d) {
  // A positive turn about x carries y towards z: (0, 1, 0) turned by 90 gives (0, 0, 1).
  const double a = d * M_PI / 180;
  return {p[0], p[1] * std::cos(a) - p[2] * std::sin(a), p[1] * std::sin(a) + p[2] * std::cos(a)};
}
V3 TurnY(V3 p, double d) {
  const double a = d * M_PI / 180;
  // The sine signs sit the other way round from TurnX and TurnZ because a positive turn about y
  // carries z towards x: (1, 0, 0) by 90 gives (0, 0, -1).
  return {p[0] * std::cos(a) + p[2] * std::sin(a), p[1], -p[0] * std::sin(a) + p[2] * std::cos(a)};
}
V3 TurnZ(V3 p, double d) {
  const double a = d * M_PI / 180;
  return {p[0] * std::cos(a) - p[1] * std::sin(a), p[0] * std::sin(a) + p[1] * std::cos(a), p[2]};
}

TEST_F(SceneEntity, CreateEntityPlacesBlocksAtSegmentOriginsWithScaleOne) {
  KX_Object* object = BuildObject({{}, {}});
  // Elements 12 and 13 belong to the matrix's translation row. Creation takes a block's Position
  // from there, so block 1 has to start at (3, -4).
  object->Segments[1].Matrix[12] = 3;
  object->Segments[1].Matrix[13] = -4;
  KX_Entity* unnamed = KX_CreateEntity(object, nullptr);
  ASSERT_NE(unnamed, nullptr);
  EXPECT_EQ(unnamed->Name, nullptr);
  EXPECT_EQ(unnamed->Object, object);
  EXPECT_NE(unnamed->Flags & KX_ENTITY_STALE, 0u);
  for (int a = 0; a < 3; ++a) EXPECT_EQ(unnamed->Transform.Scale[a], 1.0f);
  EXPECT_EQ(unnamed->SegmentBlocks[1].Position[0], 3.0f);
  EXPECT_EQ(unnamed->SegmentBlocks[1].Position[1], -4.0f);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(unnamed->SegmentBlocks[i].Scale[2], 1.0f);
    EXPECT_EQ(unnamed->SegmentBlocks[i].Rotation[0], 1.0f);
    EXPECT_EQ(unnamed->SegmentBlocks[i].Rotation[15], 1.0f);
    // Compared whole rather than masked, so a new segment may carry the stale bit and no other
    // flag.
    EXPECT_EQ(unnamed->SegmentFlags[i], KX_ENTITYSEGMENT_STALE);
  }
  // The entity ends up with a lower-cased copy of the name, not a pointer to the caller's string.
  KX_Entity* named = KX_CreateEntity(object, "Hero_Main");
  EXPECT_STREQ(named->Name, "hero_main");
  KX_FreeEntity(named);
  KX_FreeEntity(unnamed);
  // Null has to be accepted: the posing fixture frees entity_ without checking whether one was
  // created.
  KX_FreeEntity(nullptr);
  KX_FreeObject(object);
}

TEST_F(SceneEntity, CreateEntityFailsWholeWhenALaterArrayCannotBeHad) {
  // More segments than the allocator can hold blocks for: the entity and its
  // name are given back and no entity comes out.
  kxtest::EngineBlocks blocks;
  KX_Object object{};
  // Segments stays null, so creation has to give up before it reads a segment.
  object.NumSegments = 50'000'000;
  EXPECT_EQ(KX_CreateEntity(&object, "too big"), nullptr);
  EXPECT_EQ(blocks.Added(), 0);
}

TEST_F(SceneEntity, FreeEntityReleasesItsLevelOfDetailSets) {
  // Two segments of one and two material batches; every chain node, batch
  // array and set is the engine's to free.
  kxtest::EngineBlocks blocks;
  KX_Object* object = BuildObject({{}, {}});
  object->SegmentBuffers = static_cast<KX_D3DSegmentBuffer*>(KX_malloc(2 * sizeof(KX_D3DSegmentBuffer)));
  object->SegmentBuffers[0].BatchCount = 1;
  object->SegmentBuffers[1].BatchCount = 2;
  KX_Entity* entity = KX_CreateEntity(object, nullptr);
  // Taken by reference, so the assignment below fills the entity's own pointers and not a copy.
  for (auto& set : entity->LODBuffers) {
    set = static_cast<KX_LODIndexBuffer***>(KX_malloc(2 * sizeof(KX_LODIndexBuffer**)));
    for (int s = 0; s < 2; ++s) {
      const int batches = object->SegmentBuffers[s].BatchCount;
      set[s] = static_cast<KX_LODIndexBuffer**>(KX_malloc(batches * sizeof(KX_LODIndexBuffer*)));
      for (int b = 0; b < batches; ++b) {
        set[s][b] = static_cast<KX_LODIndexBuffer*>(KX_malloc(sizeof(KX_LODIndexBuffer)));
        // The second node's Next is not written here. The chain ends there because the block from
        // KX_malloc reads as zero.
        set[s][b]->Next = static_cast<KX_LODIndexBuffer*>(KX_malloc(sizeof(KX_LODIndexBuffer)));
      }
    }
  }
  // Set away from zero so that the reset checked below can be seen.
  entity->EntityLOD = 0.5f;
  const int32_t withSets = blocks.Added();
  KX_FreeLODBuffers(entity);
  // Per set: the set, two batch arrays and three chains of two nodes.
  EXPECT_EQ(blocks.Added(), withSets - 2 * (1 + 2 + 3 * 2));
  EXPECT_EQ(entity->LODBuffers[0], nullptr);
  EXPECT_EQ(entity->LODBuffers[1], nullptr);
  EXPECT_EQ(entity->EntityLOD, 0.0f);
  // The sets are already gone. Their null pointers keep this call from freeing them a second time,
  // and the final count of 0 then covers the entity, the object and its SegmentBuffers.
  KX_FreeEntity(entity);
  KX_FreeObject(object);
  EXPECT_EQ(blocks.Added(), 0);
}

TEST_F(SceneEntity, TransformsAndFlagsOfTheEntity) {
  KX_Object* object = BuildObject({{}});
  KX_Entity* e = KX_CreateEntity(object, nullptr);
  KX_ScaleEntity(e, 2, 2, 2);
  KX_ScaleEntity(e, 2, 2, 2);
  // Scaling multiplies into the current scale, 1 x 2 x 2 = 4, while the moves below add up, 3 + 3
  // = 6. KX_RotateEntityAbs replaces the angles.
  EXPECT_EQ(e->Transform.Scale[0], 4.0f);
  KX_MoveEntity(e, 1, 2, 3);
  KX_MoveEntity(e, 1, 2, 3);
  EXPECT_EQ(e->Transform.Position[2], 6.0f);
  KX_RotateEntityAbs(e, 0, 90, 0);
  EXPECT_EQ(e->Transform.Angles[1], 90.0f);
  KX_TransformEntity(e);
  EXPECT_EQ(e->Flags & KX_ENTITY_STALE, 0u);
  // World = scale, then rotation, then translation.
  const V3 p = Through(e->World, {1, 0, 0});
  // (1, 0, 0) scaled by 4 is (4, 0, 0), and 90 degrees about y takes that to (0, 0, -4). The
  // position shows up in World[14] alone, since Through ignores it.
  EXPECT_NEAR(p[0], 0, 1e-5);
  EXPECT_NEAR(p[2], -4, 1e-5);
  EXPECT_EQ(e->World[14], 6.0f);

  // Mode 0 sets bits (0x30 | 0x15 = 0x35), mode 1 clears them (0x30 & ~0x15 = 0x20) and mode 2
  // replaces the whole word. An unknown mode, here 5, leaves the flags as they were.
  struct Case {
    int mode;
    uint32_t expected;
  } cases[] = {{0, 0x35}, {1, 0x20}, {2, 0x15}, {5, 0x30}};
  for (const auto& c : cases) {
    e->Flags = 0x30;
    KX_SetEntityFlags(e, 0x15, c.mode);
    EXPECT_EQ(KX_GetEntityFlags(e), c.expected) << "mode " << c.mode;
  }
  KX_FreeEntity(e);
  KX_FreeObject(object);
}

TEST_F(SceneEntity, IncrementalRotationTurnsZThenXThenYBeforeTheOldRotation) {
  KX_Object* object = BuildObject({{}});
  KX_Entity* e = KX_CreateEntity(object, nullptr);
  KX_RotateEntityAbs(e, 0, 0, 40);
  // An absolute rotation leaves the counter at 0, which makes the next increment re-orthonormalise
  // and restart it at 2000. Later increments count down from there.
  EXPECT_EQ(e->Transform.OrthoCount, 0);
  KX_RotateEntity(e, 10, 20, 30);
  EXPECT_EQ(e->Transform.OrthoCount, 2000);  // the first increment re-orthonormalises
  // A turn by nothing still uses up one count but leaves the matrix as it was, so the comparison
  // below still describes the first increment.
  KX_RotateEntity(e, 0, 0, 0);
  EXPECT_EQ(e->Transform.OrthoCount, 1999);
  EXPECT_FLOAT_EQ(e->Transform.Angles[0], 10.0f);
  // Angles are summed axis by axis, 40 + 30 = 70. The matrix is composed separately, so it need
  // not equal one built afresh from these sums.
  EXPECT_FLOAT_EQ(e->Transform.Angles[2], 70.0f);
  const V3 in[] = {{1, 0, 0}, {0, 1, 0}, {0.3, -0.5, 2}};
  for (const V3& p : in) {
    // Read from the inside out: the new turns act on the vector first, z then x then y, and the
    // old 40 degrees about z come last.
    const V3 want = TurnZ(TurnY(TurnX(TurnZ(p, 30), 10), 20), 40);
    const V3 got = Through(e->Transform.Rotation, p);
    for (int a = 0; a < 3; ++a) EXPECT_NEAR(got[a], want[a], 1e-5);
  }
  KX_RotateSegment(e, 0, 0, 90, 0);
  EXPECT_NE(e->SegmentFlags[0] & KX_ENTITYSEGMENT_STALE, 0u);
  KX_FreeEntity(e);
  KX_FreeObject(object);
}

// --- Posing ---

KX_VectorKey VKey(int frame, V3 v, float tension = 0, float continuity = 0, float bias = 0, uint16_t flags = 0) {
  KX_VectorKey k{};
  k.Frame = frame;
  k.Flags = flags;
  k.Tension = tension;
  k.Continuity = continuity;
  k.Bias = bias;
  for (int a = 0; a < 3; ++a) k.Value[a] = float(v[a]);
  return k;
}

// An object of one segment whose tracks the test fills.
class SceneEntityPose : public SceneTest {
 protected:
  // The base fixture goes first because it saves the engine's globals and chooses the maths
  // procedures that building and posing use.
  void SetUp() override {
    SceneTest::SetUp();
    object_ = BuildObject({{}});
    object_->LastFrame = 0;
  }
  // Runs in the reverse order of SetUp: the entity points at the object, so it goes first, and the
  // globals are restored last. entity_ is still null if a test never called Create.
  void TearDown() override {
    KX_FreeEntity(entity_);
    KX_FreeObject(object_);
    SceneTest::TearDown();
  }
  KX_Segment& Seg() { return object_->Segments[0]; }
  // Copies the keys into an engine block that the object then owns. An earlier array is not
  // released here, so a test that calls this twice must free PosKeys in between. Call it before
  // Create, as creation may prepare data from the keys.
  void SetPositions(std::vector<KX_VectorKey> keys) {
    Seg().NumPosKeys = int32_t(keys.size());
    Seg().PosKeys = static_cast<KX_VectorKey*>(KX_malloc(sizeof(KX_VectorKey) * keys.size()));
    std::memcpy(Seg().PosKeys, keys.data(), sizeof(KX_VectorKey) * keys.size());
  }
  void Create() { entity_ = KX_CreateEntity(object_, nullptr); }
  // Returns a pointer into the entity's own block, not a copy: the next Pose overwrites the
  // values, and freeing the entity ends them.
  const float* Pose(int frame) {
    KX_AnimateEntity(entity_, frame);
    return entity_->SegmentBlocks[0].Position;
  }
  KX_Object* object_ = nullptr;
  KX_Entity* entity_ = nullptr;
};

TEST_F(SceneEntityPose, FramesWrapOrHoldAndKeysPickTheirSpan) {
  // Looping takes the frame modulo the last key's frame, 45 % 30 = 15, so a track ending at 0 must
  // skip the division. Two keys at one frame make a span of length 0, which must not be divided by
  // either. In the last case the span is 2^32 - 1 frames, too wide for a 32-bit difference; frame
  // 0 lies halfway, giving 4.
  struct Case {
    const char* what;
    std::vector<KX_VectorKey> keys;
    bool loop;
    int frame;
    float x;
  } cases[] = {
      {"looping 45 poses as 15", {VKey(0, {0, 0, 0}, 0, 0, 0, KX_KEY_LINEAR), VKey(30, {30, 0, 0}, 0, 0, 0, KX_KEY_LINEAR)}, true, 45, 15},
      {"held at the last key", {VKey(0, {0, 0, 0}, 0, 0, 0, KX_KEY_LINEAR), VKey(30, {30, 0, 0}, 0, 0, 0, KX_KEY_LINEAR)}, false, 45, 30},
      {"linear into the second key", {VKey(0, {0, 0, 0}), VKey(10, {10, 0, 0}, 0, 0, 0, KX_KEY_LINEAR)}, false, 3, 3},
      {"a frame on the last of keys sharing it", {VKey(0, {1, 0, 0}), VKey(5, {2, 0, 0}), VKey(5, {9, 0, 0})}, false, 5, 9},
      {"two keys at one frame give the earlier key", {VKey(5, {1, 0, 0}), VKey(5, {2, 0, 0})}, false, 3, 1},
      {"a single key at every frame", {VKey(20, {7, 0, 0})}, true, 999, 7},
      {"a track ending at 0 does not loop", {VKey(0, {4, 0, 0})}, true, 77, 4},
      {"frames at both ends of the 32-bit range",
       {VKey(INT32_MIN, {0, 0, 0}, 0, 0, 0, KX_KEY_LINEAR), VKey(INT32_MAX, {8, 0, 0}, 0, 0, 0, KX_KEY_LINEAR)}, false,
       0, 4},
  };
  for (auto& c : cases) {
    KX_FreeEntity(entity_);
    // Cleared at once, so that TearDown does not free the old entity again if the case stops
    // before Create.
    entity_ = nullptr;
    if (Seg().PosKeys) KX_free(Seg().PosKeys);
    Seg().PosKeys = nullptr;
    SetPositions(c.keys);
    // Replaces the whole flag word, so neither KX_SEGMENT_NEW from BuildObject nor a loop flag
    // from the case before is left.
    Seg().Flags = c.loop ? uint32_t(KX_SEGMENT_LOOP) : 0u;
    Create();
    EXPECT_NEAR(Pose(c.frame)[0], c.x, 1e-5) << c.what;
  }
}

TEST_F(SceneEntityPose, PositionsSubtractThePivot) {
  SetPositions({VKey(0, {5, 6, 7})});
  Seg().Pivot[0] = 1;
  Seg().Pivot[2] = 2;
  Create();
  // Frame 12 lies past the only key, so the key's value is held: (5, 6, 7) - (1, 0, 2) = (4, 6,
  // 5).
  const float* p = Pose(12);
  EXPECT_EQ(p[0], 4.0f);
  EXPECT_EQ(p[1], 6.0f);
  EXPECT_EQ(p[2], 5.0f);
  EXPECT_NE(entity_->SegmentFlags[0] & KX_ENTITYSEGMENT_STALE, 0u);
}

// The Kochanek-Bartels value written out from the formulas, in double.
double SplineValue(const std::vector<KX_VectorKey>& k, int a, int b, double t, int axis) {
  const int n = int(k.size());
  auto P = [&](int i) { return double(k[i].Value[axis]); };
  // Hermite weights: h1 and h2 for the two key values, h3 for the tangent leaving a, h4 for the
  // tangent arriving at b. At t = 0 just h1 is non-zero, so the curve passes through P(a).
  const double h1 = 1 - (3 * t * t - 2 * t * t * t), h2 = 3 * t * t - 2 * t * t * t, h3 = t * t * t - 2 * t * t + t,
               h4 = t * t * t - t * t;
  const double T0 = k[a].Tension, C0 = k[a].Continuity, B0 = k[a].Bias;
  const double T1 = k[b].Tension, C1 = k[b].Continuity, B1 = k[b].Bias;
  double out, in;
  // An inner key blends the slopes on both sides and scales by this span's share of the frames
  // around the key: for keys at 0, 10 and 25 the tangent leaving 10 is scaled by 15 / 25. The
  // first key has no earlier neighbour and uses its one slope; with all three parameters 0 that is
  // simply P(b) - P(a).
  if (a > 0)
    out = ((P(a) - P(a - 1)) * (1 - T0) * (1 + C0) * (1 + B0) + (P(b) - P(a)) * (1 - T0) * (1 - C0) * (1 - B0)) *
          (k[b].Frame - k[a].Frame) / double(k[b].Frame - k[a - 1].Frame);
  else
    out = ((1 - T0) * (1 - B0) * (1 - C0) + (1 + B0) * (1 + C0) * (1 - T0)) * (P(b) - P(a)) * 0.5;
  // The mirror case for the arriving tangent: the last key has no later neighbour to read, so k[b
  // + 1] is touched for inner keys alone.
  if (b < n - 1)
    in = ((P(b + 1) - P(b)) * (1 - T1) * (1 + C1) * (1 - B1) + (P(b) - P(a)) * (1 - T1) * (1 - C1) * (1 + B1)) *
         (k[b].Frame - k[a].Frame) / double(k[b + 1].Frame - k[a].Frame);
  else
    in = ((1 - B1) * (1 + C1) * (1 - T1) + (1 + B1) * (1 - C1) * (1 - T1)) * (P(b) - P(a)) * 0.5;
  return h1 * P(a) + h2 * P(b) + h3 * out + h4 * in;
}

TEST_F(SceneEntityPose, SplineMatchesTheKochanekBartelsFormulas) {
  const std::vector<KX_VectorKey> keys = {
      VKey(0, {0, 10, -5}, 0.2f, 0.1f, -0.3f), VKey(10, {4, 12, 0}, -0.4f, 0.5f, 0.2f),
      VKey(25, {9, 3, 5}, 0.5f, -0.2f, 0.6f), VKey(40, {-2, 0, 1}, 0.1f, 0.3f, -0.5f)};
  SetPositions(keys);
  Create();
  // A frame that falls on a key belongs to the span starting there, so 10 is t = 0 of keys 1 and
  // 2. Frame 40 has no span after it and is written as key 3 to itself.
  struct Span {
    int frame, a, b;
  } spans[] = {{0, 0, 1}, {4, 0, 1}, {10, 1, 2}, {17, 1, 2}, {31, 2, 3}, {39, 2, 3}, {40, 3, 3}};
  for (const auto& s : spans) {
    // The a == b test avoids 0 / 0 on the last key. Elsewhere the cast keeps the division from
    // being done in integers: frame 4 of 0 to 10 gives 0.4.
    const double t = s.a == s.b ? 0 : double(s.frame - keys[s.a].Frame) / (keys[s.b].Frame - keys[s.a].Frame);
    const float* p = Pose(s.frame);
    for (int axis = 0; axis < 3; ++axis)
      EXPECT_NEAR(p[axis], SplineValue(keys, s.a, s.b, t, axis), 1e-4) << "frame " << s.frame << " axis " << axis;
  }
}

// Quaternions of turns about z.
std::array<float, 4> AboutZ(double degrees) {
  // Half the angle in radians, hence 360 and not 180. The order is x, y, z, w.
  const double h = degrees * M_PI / 360;
  return {0, 0, float(std::sin(h)), float(std::cos(h))};
}

TEST_F(SceneEntityPose, RotationsSlerpTheAbsoluteQuaternions) {
  // Relative turns of 30 and then 60 degrees about z: absolute 30 and 90.
  Seg().NumRotKeys = 2;
  // Filled before Create, because creation works out each Absolute from the Relative turns up to
  // that key. The object owns the array.
  Seg().RotKeys = static_cast<KX_RotKey*>(KX_malloc(2 * sizeof(KX_RotKey)));
  Seg().RotKeys[0].Frame = 0;
  Seg().RotKeys[1].Frame = 20;
  std::memcpy(Seg().RotKeys[0].Relative, AboutZ(30).data(), 16);
  std::memcpy(Seg().RotKeys[1].Relative, AboutZ(60).data(), 16);
  Create();
  const auto abs1 = AboutZ(90);
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(Seg().RotKeys[1].Absolute[i], abs1[i], 1e-6);
  // Independent slerp at t = 0.25 from 30 to 90 degrees: 45 degrees, whose
  // matrix the block then holds.
  KX_AnimateEntity(entity_, 5);
  KX_Matrix want;
  KX_QuaternionToMatrix(AboutZ(45).data(), want);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(entity_->SegmentBlocks[0].Rotation[i], want[i], 1e-5) << i;
}

TEST_F(SceneEntityPose, StoreAndBlendKeepOrReplaceThePose) {
  SetPositions({VKey(0, {0, 0, 0}, 0, 0, 0, KX_KEY_LINEAR), VKey(10, {10, 0, 0}, 0, 0, 0, KX_KEY_LINEAR)});
  Create();
  // One segment's worth of pose: four floats for the rotation, three each for position and scale.
  // The odd starting values show whether a track that does not exist was written.
  float rotations[4] = {9, 9, 9, 9}, positions[3] = {0, 0, 0}, scales[3] = {5, 5, 5};
  KX_AnimateEntityStore(entity_, 4, rotations, positions, scales);
  EXPECT_FLOAT_EQ(positions[0], 4.0f);
  EXPECT_EQ(rotations[0], 9.0f);  // no rotation track: left alone
  EXPECT_EQ(scales[0], 5.0f);
  // The arrays hold the pose stored at frame 4 and the last argument weighs the pose of frame 8
  // against it: 0 gives 4, 1 gives 8 and 0.5 gives 4 + 0.5 x (8 - 4) = 6. Blending must not write
  // to the arrays, or the third call would not start from 4.
  KX_AnimateEntityBlend(entity_, 8, rotations, positions, scales, 0.0f);
  EXPECT_FLOAT_EQ(entity_->SegmentBlocks[0].Position[0], 4.0f);
  KX_AnimateEntityBlend(entity_, 8, rotations, positions, scales, 1.0f);
  EXPECT_FLOAT_EQ(entity_->SegmentBlocks[0].Position[0], 8.0f);
  KX_AnimateEntityBlend(entity_, 8, rotations, positions, scales, 0.5f);
  EXPECT_FLOAT_EQ(entity_->SegmentBlocks[0].Position[0], 6.0f);
  EXPECT_FLOAT_EQ(KX_LinearInterpolate(2, 6, 0.25f), 3.0f);
}

}  // namespace
