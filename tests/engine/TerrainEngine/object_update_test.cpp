#include <algorithm>
#include <cmath>
#include <vector>

#include "KX_Entity.h"
#include "KX_Memory.h"
#include "object_fixture.h"

namespace {

class ObjectUpdate : public ObjectTest {
 protected:
  // A one-segment mesh whose position track runs linearly from x = 0 at key
  // frame 0 to x = frames at the last, so the pose shows the frame played.
  static KX_Object* Animated(int32_t frames) {
    KX_Object* mesh = Mesh(1);
    KX_Segment& s = mesh->Segments[0];
    s.NumPosKeys = 2;
    s.PosKeys = static_cast<KX_VectorKey*>(KX_malloc(2 * sizeof(KX_VectorKey)));
    s.PosKeys[0].Frame = 0;
    s.PosKeys[1].Frame = frames;
    s.PosKeys[1].Value[0] = float(frames);
    for (int k = 0; k < 2; ++k) s.PosKeys[k].Flags = KX_KEY_LINEAR;
    mesh->LastFrame = frames;
    return mesh;
  }
};

std::vector<OM_Entity*>& Updated() {
  static std::vector<OM_Entity*> updated;
  return updated;
}

void NoteUpdate(OM_Entity* e, float) { Updated().push_back(e); }

void DestroySelf(OM_Entity* e, float elapsed) {
  NoteUpdate(e, elapsed);
  OM_DestroyEntity(e);
}

TEST_F(ObjectUpdate, KeyFramesAdvanceByTheFirstMeshAndWrapWithTheRemainder) {
  OM_Object* t = AddType("Spinner", Animated(10));
  t->Flags = OM_ANIMATE;
  t->AnimSpeed = 1;
  OM_Entity* e = Add(t, 0, 0, 0);
  OM_UpdateEntities(e, 25);
  EXPECT_FLOAT_EQ(e->Frame, 5.0f);
  EXPECT_NEAR(e->Entity->SegmentBlocks[0].Position[0], 5.0f, 1e-4f) << "key frame 5 is shown";
  OM_UpdateEntities(e, 7.5f);
  EXPECT_FLOAT_EQ(e->Frame, 2.5f);
  EXPECT_NEAR(e->Entity->SegmentBlocks[0].Position[0], 2.0f, 1e-4f) << "the frame shown is truncated";
  // Another mesh shown does not change the frame count; without ANIMATE or
  // with fewer than one key frame nothing runs.
  e->Entity->Object = Mesh(1);
  OM_UpdateEntities(e, 8);
  EXPECT_FLOAT_EQ(e->Frame, 0.5f);
  KX_FreeObject(e->Entity->Object);
  e->Entity->Object = t->LODMeshes[0];
  t->LODMeshes[0]->LastFrame = 0;
  OM_UpdateEntities(e, 3);
  EXPECT_FLOAT_EQ(e->Frame, 0.5f);
}

TEST_F(ObjectUpdate, RotationSpeedsTurnByElapsedTimeAndTheAnglesAreCopiedBack) {
  OM_Object* t = AddType("Fan", Mesh(1));
  t->RotSpeed[1] = 90;
  OM_Entity* e = Add(t, 0, 0, 0);
  OM_UpdateEntities(e, 2);
  EXPECT_FLOAT_EQ(e->Entity->Transform.Angles[1], 180.0f);
  EXPECT_FLOAT_EQ(e->Rot[1], 180.0f);
}

TEST_F(ObjectUpdate, AnInstanceDestroyingItselfIsAnimatedAndFreedAtTheEnd) {
  Updated().clear();
  OM_Object* doomed = AddType("Doomed", Animated(10));
  doomed->Flags = OM_ANIMATE;
  doomed->AnimSpeed = 1;
  doomed->Update = DestroySelf;
  doomed->CallbackMask = OM_CALLBACK_UPDATE;
  OM_Object* plain = AddType("Plain", Mesh(1));
  plain->Update = NoteUpdate;
  plain->CallbackMask = OM_CALLBACK_UPDATE;
  OM_Entity* a = Add(doomed, 0, 0, 0);
  OM_Entity* b = Add(plain, 0, 0, 0);
  ASSERT_EQ(Terrain_Globals.Entities, a);
  OM_UpdateEntities(Terrain_Globals.Entities, 4);
  EXPECT_EQ(Updated(), (std::vector<OM_Entity*>{a, b})) << "the next one was taken before freeing";
  EXPECT_EQ(Terrain_Globals.Entities, b);
  EXPECT_EQ(CountEntities(), 1);
  // An update callback is called only with its mask bit.
  plain->CallbackMask = 0;
  Updated().clear();
  OM_UpdateEntities(Terrain_Globals.Entities, 1);
  EXPECT_TRUE(Updated().empty());
}

// Instances whose number is in the set destroy themselves when updated.
std::vector<int32_t>& Doomed() {
  static std::vector<int32_t> doomed;
  return doomed;
}
void DestroyIfDoomed(OM_Entity* e, float elapsed) {
  NoteUpdate(e, elapsed);
  if (std::find(Doomed().begin(), Doomed().end(), e->Number) != Doomed().end()) OM_DestroyEntity(e);
}

std::vector<OM_Entity*> Listed(OM_Entity* head) {
  std::vector<OM_Entity*> listed;
  for (OM_Entity* e = head; e; e = e->Next) listed.push_back(e);
  return listed;
}

// Every instance from the first one on is updated once, in list order, and
// each one destroyed leaves the list right after its own update; the rest
// keep their order, wherever in the list the walk began.
TEST_F(ObjectUpdate, DestroyedInstancesLeaveTheListAndTheRestKeepTheirOrder) {
  const struct {
    const char* what;
    std::vector<int32_t> doomed;
    size_t first;
  } cases[] = {
      {"none", {}, 0},
      {"all", {1, 2, 3, 4, 5, 6, 7, 8}, 0},
      {"the head, a run of three and the last", {1, 4, 5, 6, 8}, 0},
      {"every other one", {2, 4, 6, 8}, 0},
      {"from the middle: the one begun at and a run", {4, 6, 7}, 3},
      {"from the middle: all that are passed", {5, 6, 7, 8}, 4},
  };
  OM_Object* walker = AddType("Walker");
  walker->Update = DestroyIfDoomed;
  walker->CallbackMask = OM_CALLBACK_UPDATE;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    walker->NextInstance = 1;
    std::vector<OM_Entity*> all;
    for (int i = 0; i < 8; ++i) all.push_back(Add(walker, 0, 0, 0));
    // The survivors are known before the update: a destroyed instance is
    // freed by it, and nothing of it may be read afterwards.
    std::vector<OM_Entity*> kept;
    for (OM_Entity* e : all)
      if (std::find(c.doomed.begin(), c.doomed.end(), e->Number) == c.doomed.end()) kept.push_back(e);
    Doomed() = c.doomed;
    Updated().clear();
    OM_UpdateEntities(all[c.first], 1);
    EXPECT_EQ(Updated(), std::vector<OM_Entity*>(all.begin() + std::ptrdiff_t(c.first), all.end()));
    EXPECT_EQ(Listed(Terrain_Globals.Entities), kept);
    EXPECT_EQ(OM_FindLastEntity(Terrain_Globals.Entities), kept.empty() ? nullptr : kept.back());
    while (Terrain_Globals.Entities) OM_DeleteEntity(0, &Terrain_Globals.Entities);
  }

  // A list of the host's own: its destroyed instances are not the world's
  // to free, and stay in it marked.
  OM_Entity* own = nullptr;
  for (int i = 0; i < 3; ++i) {
    OM_Entity* e = OM_AppendEntity(&own);
    e->Object = walker;
    e->Number = i + 1;
  }
  Doomed() = {1, 2};
  OM_UpdateEntities(own, 1);
  EXPECT_EQ(Listed(own).size(), 3u);
  EXPECT_TRUE(own->Flags & OM_DELETE_PENDING);
  while (own) OM_DeleteEntity(0, &own);
  Doomed().clear();
}

// An update callback may free other instances itself: the one the walk kept
// just before the instance it is at, too. (The engine's allocator gives
// freed records back, so the sanitizers see any later read of them.)
void FreeThePreviousAndGo(OM_Entity* e, float elapsed) {
  NoteUpdate(e, elapsed);
  OM_Entity* previous = nullptr;
  for (OM_Entity* p = Terrain_Globals.Entities; p && p != e; p = p->Next) previous = p;
  if (previous) OM_RemoveEntity(previous);
  OM_DestroyEntity(e);
}

TEST_F(ObjectUpdate, ACallbackFreeingTheInstanceBeforeItLeavesTheWalkSound) {
  OM_Object* plain = AddType("Plain");
  plain->Update = NoteUpdate;
  plain->CallbackMask = OM_CALLBACK_UPDATE;
  OM_Object* greedy = AddType("Greedy");
  greedy->Update = FreeThePreviousAndGo;
  greedy->CallbackMask = OM_CALLBACK_UPDATE;
  // a b C d e F G h: each capital frees the one before it and goes itself.
  OM_Entity* a = Add(plain, 0, 0, 0);
  OM_Entity* b = Add(plain, 0, 0, 0);
  OM_Entity* c = Add(greedy, 0, 0, 0);
  OM_Entity* d = Add(plain, 0, 0, 0);
  OM_Entity* e = Add(plain, 0, 0, 0);
  OM_Entity* f = Add(greedy, 0, 0, 0);
  OM_Entity* g = Add(greedy, 0, 0, 0);
  OM_Entity* h = Add(plain, 0, 0, 0);
  Updated().clear();
  OM_UpdateEntities(Terrain_Globals.Entities, 1);
  EXPECT_EQ(Updated(), (std::vector<OM_Entity*>{a, b, c, d, e, f, g, h}));
  EXPECT_EQ(Listed(Terrain_Globals.Entities), (std::vector<OM_Entity*>{a, h}));
}

TEST_F(ObjectUpdate, FloatingWavesRockMeshesOnTheWaterEveryFrame) {
  TW_LevelInfoRecord& li = LevelInfo;
  li.WaterHeight = 30;
  for (int w = 0; w < 2; ++w) {
    li.WaveAmplitude[w] = 5;
    li.WaveFrequency[w] = 0.001f;
    li.WavePhase[w] = 0;
  }
  const struct {
    const char* what;
    float x, z, phase;
    float ax, az;
  } cases[] = {
      {"at the origin", 0, 0, 0, 0, 0},
      {"a quarter wave along x", 1570.8f, 0, 0, 5, 0},
      {"a quarter wave along z", 0, 1570.8f, 0, 0, 5},
      {"the phase is added after the frequency", 0, 0, 1.5708f, 5, 5},
  };
  OM_Object* t = AddType("Buoy", Mesh(1));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    li.WavePhase[0] = li.WavePhase[1] = c.phase;
    OM_Entity* e = Add(t, c.x, 500, c.z);
    OM_RotateEntityAbs(e, 0, 40, 0);
    e->PhysicsMode = OM_PHYSICS_FLOAT_WAVE;
    OM_UpdateEntities(e, 1);
    const float* angles = e->Entity->Transform.Angles;
    EXPECT_NEAR(angles[0], c.ax, 1e-3f);
    EXPECT_FLOAT_EQ(angles[1], 40.0f);
    EXPECT_NEAR(angles[2], c.az, 1e-3f);
    EXPECT_FLOAT_EQ(e->Entity->Transform.Position[1], 30.0f) << "on the water, no hover";
    EXPECT_FLOAT_EQ(e->Pos[1], 500.0f) << "the update copies nothing back";
    OM_RemoveEntity(e);
  }
}

TEST_F(ObjectUpdate, ModesBeyondFloatWaveLeaveTheInstanceAlone) {
  MakeTerrain(8, 8, 64);
  OM_Object* t = AddType("Ball", Mesh(1));
  OM_Entity* e = Add(t, 10, 20, 30);
  OM_RotateEntityAbs(e, 1, 2, 3);
  for (uint32_t mode : {uint32_t(OM_PHYSICS_BOUNCE), 99u}) {
    e->PhysicsMode = mode;
    OM_PositionEntity(e, 10, 500, 30);
    OM_UpdateEntities(e, 1);
    EXPECT_FLOAT_EQ(e->Entity->Transform.Position[1], 500.0f) << mode;
    EXPECT_FLOAT_EQ(e->Entity->Transform.Angles[2], 3.0f) << mode;
  }
}

class ObjectPhysics : public ObjectTest {
 protected:
  void SetUp() override {
    ObjectTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(StartWithMode());
    MakeTerrain(8, 8, 100);
  }
};

TEST_F(ObjectPhysics, GroundFollowingAddsTheHoverHeightAndNeedsATerrain) {
  ASSERT_NO_FATAL_FAILURE(FlatGround(20));
  OM_Object* t = AddType("Hover", Mesh(1));
  t->HoverHeight = 5;
  OM_Entity* e = Add(t, 100, 0, 100);
  e->PhysicsMode = OM_PHYSICS_GROUND;
  OM_PositionEntity(e, 100, 1000, 100);
  EXPECT_FLOAT_EQ(e->Pos[1], 25.0f);
  FreeTerrain();
  OM_PositionEntity(e, 100, 1000, 100);
  EXPECT_FLOAT_EQ(e->Pos[1], 1000.0f);
}

TEST_F(ObjectPhysics, MatchingTheSlopeTiltsByTheGroundAndKeepsTheYaw) {
  ASSERT_NO_FATAL_FAILURE(FlatGround(0));
  OM_Object* t = AddType("Cart", Mesh(1));
  OM_Entity* flat = Add(t, 300, 0, 300);
  OM_RotateEntityAbs(flat, 7, 30, 9);
  flat->PhysicsMode = OM_PHYSICS_MATCH_SLOPE;
  OM_ApplyPhysics(flat);
  const float* a = flat->Entity->Transform.Angles;
  EXPECT_FLOAT_EQ(a[0], 0.0f);
  EXPECT_FLOAT_EQ(a[1], 30.0f);
  EXPECT_FLOAT_EQ(a[2], 0.0f);

  // Heights 0, 100, 200 at x = 0, 100, 200: the ground rises 200 towards +x
  // over the samples around x = 100.
  for (int32_t row = 0; row < 8; ++row)
    for (int32_t column = 0; column < 8; ++column)
      KX_PutTerrainByte(terrain_, row, column, terrain_->Sets[0].Heightfield, uint8_t(std::min(row, 2) * 100));
  ASSERT_FLOAT_EQ(KX_GetTerrainHeight(terrain_, 200, 300, terrain_->Sets[0].Heightfield, nullptr), 200.0f);
  OM_Entity* slope = Add(t, 100, 0, 300);
  OM_RotateEntityAbs(slope, 0, 30, 0);
  slope->PhysicsMode = OM_PHYSICS_MATCH_SLOPE;
  OM_ApplyPhysics(slope);
  const float* b = slope->Entity->Transform.Angles;
  EXPECT_NEAR(b[2], 45.0f, 1e-3f) << "rolled towards the rise";
  EXPECT_NEAR(b[0], 0.0f, 1e-3f);
  EXPECT_FLOAT_EQ(b[1], 30.0f);
  EXPECT_FLOAT_EQ(slope->Entity->Transform.Position[1], 100.0f);
}

}  // namespace
