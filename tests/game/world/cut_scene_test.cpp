/*
 * Checks camera paths on their own, then whole scenes played through the router. Path tests load a
 * list of keys into a track through a section, step it by frame times and compare the points with
 * a Catmull-Rom value worked out separately; a FrameLen or StopTime of 1 lasts 60 time units.
 * Scene tests write files, load them into router.CutScenes, start a scene with Play or a message
 * and call Update until it stops running. They share the global EngineCamera, which the fixture
 * saves and restores, and messages held during a scene need a router.Update afterwards to arrive.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "CutScene.h"
#include "CutSceneMgr.h"
#include "StoryWriter.h"
#include "GameMath.h"
#include "IOArchive.h"
#include "collision_world.h"

namespace {

using demodata::SceneDesc;
using demodata::SceneKeyDesc;

// The Catmull-Rom point of four keys at u, worked from the basis functions.
Vec CatmullRom(const SceneKeyDesc& p0, const SceneKeyDesc& p1, const SceneKeyDesc& p2, const SceneKeyDesc& p3,
               double u) {
  // h00 and h01 weigh the segment's two end keys, h10 and h11 the tangents there. At u = 0 only
  // h00 is 1, giving p1; at u = 1 only h01 is, giving p2.
  const double h00 = 2 * u * u * u - 3 * u * u + 1;
  const double h10 = u * u * u - 2 * u * u + u;
  const double h01 = -2 * u * u * u + 3 * u * u;
  const double h11 = u * u * u - u * u;
  // Each tangent is half the difference between the neighbouring keys. For the first segment of
  // kSquare at u = 0.5, x is 0.125 * 10 / 2 + 0.5 * 10 - 0.125 * 10 / 2 = 5. The sums stay in
  // double until the end so that rounding here does not blur the comparison.
  auto axis = [&](double SceneKeyDesc::*c) {
    return static_cast<float>(h00 * (p1.*c) + h10 * ((p2.*c) - (p0.*c)) / 2 + h01 * (p2.*c) +
                              h11 * ((p3.*c) - (p1.*c)) / 2);
  };
  return {axis(&SceneKeyDesc::x), axis(&SceneKeyDesc::y), axis(&SceneKeyDesc::z)};
}

// A track of the keys as a scene file would give it.
void LoadTrack(CameraTrack& track, const std::vector<SceneKeyDesc>& keys, const std::vector<std::string>& names = {}) {
  Section section;
  demodata::FillSceneTrack(section, keys, names);
  // A failed ASSERT leaves only this helper, not the calling test. An empty key list also has to
  // load; the track is then merely inactive.
  ASSERT_TRUE(track.Load(&section));
}

// Steps until the track finishes; the number of steps, or -1 past the limit.
int StepsToFinish(CameraTrack& track, float t, int limit) {
  for (int i = 1; i <= limit; ++i) {
    track.Step(t, nullptr);
    if (track.IsFinished()) return i;
  }
  return -1;
}

// The fourth number is FrameLen, the fifth StopTime. A last key with FrameLen 0 makes the track
// open, with three segments of 60 units; giving it a length adds a closing segment back to the
// first key.
const std::vector<SceneKeyDesc> kSquare = {{0, 0, 0, 1, 0}, {10, 0, 0, 1, 0}, {10, 10, 0, 1, 0}, {0, 10, 0, 0, 0}};

TEST(CutSceneTrack, OpenTrackFollowsTheSplineAndEndsAtTheLastKey) {
  CameraTrack track;
  LoadTrack(track, kSquare);
  EXPECT_FALSE(track.IsClosed());
  EXPECT_EQ(track.GetTotalLength(), 180.0f);
  ExpectNear(track.GetPosition(), {0, 10, 0}, 0, "reset stands at the last key");
  const auto& k = kSquare;
  // The steps add up on one track: 30, 75, 135, then 235, which is cut to the total of 180. Time
  // 75 lies 15 units into the second segment, so u = 15 / 60 = 0.25.
  struct Case {
    float step;  // frame time of this step
    Vec want;
  } cases[] = {
      {30, CatmullRom(k[0], k[0], k[1], k[2], 0.5)},   // first segment: the previous key clamps to the first
      {45, CatmullRom(k[0], k[1], k[2], k[3], 0.25)},  // time 75
      {60, CatmullRom(k[1], k[2], k[3], k[3], 0.25)},  // time 135: the one after next clamps to the last
      {100, {0, 10, 0}},                               // past the end: the last key
  };
  for (const Case& c : cases) {
    float at[3];
    EXPECT_TRUE(track.Step(c.step, at));
    ExpectNear(at, c.want, 1e-4f, "open track");
  }
  EXPECT_EQ(track.GetTime(), 180.0f);
  EXPECT_FALSE(track.IsFinished());
  // Step returns true as long as the point changes, so the step that arrives at the last key still
  // counts as a move. The track is finished only by the next one, which leaves the point where it
  // is.
  EXPECT_FALSE(track.Step(1, nullptr)) << "the point stays: finished";
  EXPECT_TRUE(track.IsFinished());
}

TEST(CutSceneTrack, ClosedTrackWrapsItsIndicesAndReturnsToTheFirstKey) {
  std::vector<SceneKeyDesc> keys = kSquare;
  keys[3].frameLen = 1;
  CameraTrack track;
  LoadTrack(track, keys);
  EXPECT_TRUE(track.IsClosed());
  EXPECT_EQ(track.GetTotalLength(), 240.0f);
  const auto& k = keys;
  float at[3];
  track.Step(30, at);
  ExpectNear(at, CatmullRom(k[3], k[0], k[1], k[2], 0.5), 1e-4f, "the previous key wraps to the last");
  track.Step(180, at);  // time 210: the closing segment
  // Both indices past the end give the first key: k[0] is the segment's end and also the key after
  // it, where a full wrap would take k[1]. Time 210 is halfway through 180..240.
  ExpectNear(at, CatmullRom(k[2], k[3], k[0], k[0], 0.5), 1e-4f, "past the last key wraps to the first");
  track.Step(60, at);
  ExpectNear(at, {0, 0, 0}, 0, "the end of the closing segment is the first key");
  EXPECT_FALSE(track.Step(1, at));
  EXPECT_TRUE(track.IsFinished());
}

TEST(CutSceneTrack, KeysPlayInByteOrderOfTheirNames) {
  CameraTrack track;
  // Written in the order 1, 2, 10: read back as 1, 10, 2.
  LoadTrack(track, {{1, 0, 0, 1, 0}, {2, 0, 0, 1, 0}, {10, 0, 0, 0, 0}}, {"1", "2", "10"});
  // "10" sorts before "2" because the first bytes decide. The count is asserted first, as the
  // lines below index into the keys.
  ASSERT_EQ(track.GetKeys().size(), 3u);
  EXPECT_EQ(track.GetKeys()[0].X, 1);
  EXPECT_EQ(track.GetKeys()[1].X, 10);
  EXPECT_EQ(track.GetKeys()[2].X, 2);
}

TEST(CutSceneTrack, AStopTimeHoldsTheClockAtItsKey) {
  CameraTrack track;
  LoadTrack(track, {{0, 0, 0, 1, 2}, {60, 0, 0, 0, 0}});
  float at[3];
  // A StopTime of 2 lasts 2 * 60 = 120 units. Step has to return true during the hold, or the
  // unmoving point would end the track; the hold is not added to GetTime.
  for (int i = 0; i < 120; ++i) {
    ASSERT_TRUE(track.Step(1, at)) << "a hold counts as a move, step " << i;
    ExpectNear(at, {0, 0, 0}, 0, "held");
    ASSERT_EQ(track.GetTime(), 0.0f);
  }
  track.Step(30, at);
  EXPECT_GT(at[0], 0.0f) << "the path goes on after 120 units";
  EXPECT_EQ(track.GetTime(), 30.0f);
}

TEST(CutSceneTrack, EachStepFindsTheSegmentItsTimeFallsIn) {
  // Keys without a length are passed over; the names keep file order.
  const double lengths[] = {1, 0, 0.5, 2, 0, 0, 1, 0.25, 1, 0, 1.5, 0};
  std::vector<SceneKeyDesc> keys;
  std::vector<std::string> names;
  for (int i = 0; i < 12; ++i) {
    keys.push_back({i * 10.0, (i % 3) * 5.0, 0, lengths[i], 0});
    // Single letters keep their order when sorted by bytes; numbers would put 10 and 11 between 1
    // and 2.
    names.push_back(std::string(1, static_cast<char>('a' + i)));
  }
  CameraTrack track;
  LoadTrack(track, keys, names);
  const double ticks = 60;
  auto clamp = [](int i) { return std::max(0, std::min(11, i)); };
  auto expected = [&](double time) -> Vec {
    double start = 0;
    for (int i = 0; i < 12; ++i) {
      const double length = ticks * lengths[i];
      // The strict comparison gives a boundary time to the next segment and passes over keys of
      // length 0, which also avoids dividing by zero. At time 65, key 0 ends at 60, key 1 adds
      // nothing and key 2 runs to 90, so u = 5 / 30.
      if (start + length > time)
        return CatmullRom(keys[clamp(i - 1)], keys[i], keys[clamp(i + 1)], keys[clamp(i + 2)],
                          (time - start) / length);
      start += length;
    }
    return {110, 10, 0};  // an open track ends at its last key
  };
  for (int round = 0; round < 2; ++round) {
    double time = 0;
    for (int step = 0; step < 36; ++step) {
      // The lengths sum to 7.25, and 7.25 * 60 = 435. The 36 steps of 13 would reach 468, so the
      // last ones also check that the track stays at its end.
      time = std::min(time + 13, 435.0);
      float at[3];
      track.Step(13, at);
      ExpectNear(at, expected(time), 1e-3f, ("at time " + std::to_string(time)).c_str());
    }
    // Back to the start, the search begins at the first key again.
    track.Reset();
  }
}

TEST(CutSceneTrack, OddKeysNeverCrashOrRunForEver) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  std::vector<SceneKeyDesc> many;
  // Each key lasts 0.01 * 60 = 0.6 units, so a step of 1 can cross more than one segment. The
  // whole track takes 6000 units, hence the limit of 6002 steps.
  for (int i = 0; i < 10000; ++i) many.push_back({double(i % 7), double(i % 3), double(i), 0.01, 0});
  // The limits follow from the usable lengths, with a little room for the step that finds the
  // point unchanged. Equal keys finish at the first step although their track lasts 120 units,
  // because the point does not move. In the overflow row the difference of two keys is 6e38, more
  // than a float can hold.
  struct Case {
    const char* what;
    std::vector<SceneKeyDesc> keys;
    int maxSteps;  // it finishes within these steps of 1 unit
  } cases[] = {
      {"one key", {{5, 5, 5, 0, 0}}, 1},
      {"one key, closed", {{5, 5, 5, 1, 0}}, 1},
      {"FrameLen 0 everywhere", {{0, 0, 0, 0, 0}, {9, 9, 9, 0, 0}}, 2},
      {"negative FrameLen counts as 0", {{0, 0, 0, -5, 0}, {9, 9, 9, 0, 0}}, 2},
      {"infinite FrameLen counts as 0", {{0, 0, 0, inf, 0}, {9, 9, 9, 0, 0}}, 2},
      {"NaN FrameLen and StopTime count as 0", {{0, 0, 0, nan, nan}, {9, 9, 9, 1, nan}}, 70},
      {"NaN coordinates count as 0", {{nan, 0, 0, 1, 0}, {0, nan, inf, 0, 0}}, 70},
      {"coordinates whose spline overflows", {{-3e38, 0, 0, 1, 0}, {3e38, 0, 0, 1, 0}, {-3e38, 0, 0, 0, 0}}, 200},
      {"two equal keys in a row", {{1, 1, 1, 1, 0}, {1, 1, 1, 1, 0}, {1, 1, 1, 0, 0}}, 1},
      {"10,000 keys", many, 10000 * 60 / 100 + 2},
  };
  for (const Case& c : cases) {
    CameraTrack track;
    LoadTrack(track, c.keys);
    const int steps = StepsToFinish(track, 1, c.maxSteps);
    EXPECT_NE(steps, -1) << c.what;
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(std::isfinite(track.GetPosition()[i])) << c.what;
  }
  CameraTrack empty;
  LoadTrack(empty, {});
  EXPECT_FALSE(empty.IsActive());
  EXPECT_FALSE(empty.Step(1, nullptr));
}

// Scenes played in a small world: the router is the fixture's own, with a
// scene camera of its own; the world camera and active camera come back.
class CutScenes : public CollisionWorld {
 protected:
  void SetUp() override {
    CollisionWorld::SetUp();
    // CollisionWorld does not save this global, so it is done here. EngineCamera then becomes
    // scene_, distinct from the router's camera, so that the tests can tell which of the two is in
    // use.
    engineCamera_ = EngineCamera;
    EngineCamera = scene_;
    sceneCamera_ = KX_AllocCamera();
    KX_InitializeCamera(sceneCamera_);
    KX_SetCameraMode(sceneCamera_, KX_CAMERA_TARGET);
    router.CutScenes.Init(sceneCamera_, &router);
  }
  void TearDown() override {
    // A test may leave a scene running, so it is stopped before the scenes are cleared.
    // EngineCamera is put back after both, overwriting whatever they left in it.
    router.CutScenes.Stop();
    router.CutScenes.Clear();
    EngineCamera = engineCamera_;
    CollisionWorld::TearDown();
  }
  // A scene file written by the demo's writer, loaded into the router's player.
  bool Load(const std::vector<SceneDesc>& scenes) {
    std::vector<std::string> files;
    for (const SceneDesc& s : scenes) {
      files.push_back((dir_ / (s.name + ".csf")).string());
      EXPECT_TRUE(demodata::WriteScene(files.back(), s));
    }
    return router.CutScenes.LoadScenes(files, false);
  }
  static SceneDesc Pan(const std::string& name) {
    SceneDesc s;
    s.name = name;
    // The camera travels 50 along x in 0.5 * 60 = 30 units, while the single target key keeps the
    // view on the origin.
    s.camera = {{0, 100, -100, 0.5, 0}, {50, 100, -100, 0, 0}};
    s.target = {{0, 0, 0, 0, 0}};
    return s;
  }

  KX_Camera* sceneCamera_ = nullptr;  // the router's
  KX_Camera* engineCamera_ = nullptr;
};

TEST_F(CutScenes, LoadingFindsScenesInAnyCaseAndCountsFailedFiles) {
  EXPECT_TRUE(Load({Pan("Intro"), Pan("Outro")}));
  EXPECT_NE(router.CutScenes.FindScene("INTRO"), nullptr);
  EXPECT_NE(router.CutScenes.FindScene("outro"), nullptr);

  std::ofstream(dir_ / "broken.csf") << "SECTION{";
  const std::vector<std::string> files = {(dir_ / "missing.csf").string(), (dir_ / "broken.csf").string(),
                                          (dir_ / "Intro.csf").string()};
  // One bad file makes the result false but does not keep the others out: Intro is still loaded.
  EXPECT_FALSE(router.CutScenes.LoadScenes(files, false));
  EXPECT_EQ(router.CutScenes.GetSceneCount(), 2u) << "the failed files under their empty name, once";
  EXPECT_EQ(router.CutScenes.FindScene("outro"), nullptr) << "loading clears first";
  EXPECT_FALSE(router.CutScenes.Play("", true)) << "an unreadable scene has no keys";

  EXPECT_FALSE(router.CutScenes.AddScene(nullptr));
  auto* twin = new CutScene;
  twin->Name = "INTRO";
  EXPECT_FALSE(router.CutScenes.AddScene(twin)) << "a name in another case is the same name";
}

TEST_F(CutScenes, PlayRefusesWhatCannotPlay) {
  SceneDesc noCamera = Pan("NoCamera");
  noCamera.camera.clear();
  SceneDesc nobody = Pan("Nobody");
  nobody.target.clear();
  nobody.entityName = "Ghost1";
  ASSERT_TRUE(Load({noCamera, nobody}));
  // The refusal must come before anything is switched, so no scene runs and the world camera stays
  // in place.
  for (const char* name : {"Unknown", "NoCamera", "Nobody"}) {
    EXPECT_FALSE(router.CutScenes.Play(name, true)) << name;
    EXPECT_FALSE(router.CutScenes.IsRunning()) << name;
    EXPECT_EQ(EngineCamera, scene_) << name;
  }
}

TEST_F(CutScenes, AScenePlaysToItsEndAndGivesTheCameraBack) {
  ASSERT_TRUE(Load({Pan("Intro")}));
  for (bool restore : {true, false}) {
    // The pass without restore leaves the scene's camera in EngineCamera, so each pass sets its
    // own start. The scene is loaded once and played twice, so Play must also rewind it.
    EngineCamera = scene_;
    ASSERT_TRUE(router.CutScenes.Play("intro", restore));
    EXPECT_EQ(EngineCamera, sceneCamera_);
    EXPECT_EQ(KX_GetActiveCamera(), sceneCamera_);
    EXPECT_EQ(router.CutScenes.GetSavedCamera(), scene_);
    // Play itself places the camera at the first keys, before any Update, although a reset track
    // stands at its last key.
    ExpectNear(sceneCamera_->Source, {0, 100, -100}, 0, "the first camera key");
    ExpectNear(sceneCamera_->Target, {0, 0, 0}, 0, "the first target key");
    int frames = 0;
    while (router.CutScenes.IsRunning() && frames < 100) {
      router.CutScenes.Update(1);
      ++frames;
    }
    EXPECT_EQ(frames, 31) << "30 frames along, then one finding the point unchanged";
    ExpectNear(sceneCamera_->Source, {50, 100, -100}, 0, "the last camera key");
    EXPECT_EQ(EngineCamera, restore ? scene_ : sceneCamera_) << restore;
  }
}

TEST_F(CutScenes, ASecondSceneKeepsTheFirstSavedWorldCamera) {
  ASSERT_TRUE(Load({Pan("One"), Pan("Two")}));
  ASSERT_TRUE(router.CutScenes.Play("One", false));
  ASSERT_TRUE(router.CutScenes.Play("Two", false));
  // When Two starts, EngineCamera is already the scene camera. Saving it again would lose scene_,
  // and RestoreCamera could not bring the world view back.
  EXPECT_EQ(router.CutScenes.GetSavedCamera(), scene_);
  router.CutScenes.RestoreCamera();
  EXPECT_EQ(EngineCamera, scene_);
}

TEST_F(CutScenes, AWalkedObjectFollowsTheTargetPathAndEndsAtItsLastKey) {
  RecordingItem* wolf = Add(gb::ItemClassCreature, "Wolf", {Solid("Wolf", 0, 0, 0)});
  SceneDesc walk = Pan("Walk");
  walk.entityName = "Wolf1";
  walk.animName = "Walk";
  walk.camera = {{0, 100, -100, 1, 0}, {0, 100, -50, 0, 0}};
  walk.target = {{0, 0, 0, 1, 0}, {0, 0, 100, 0, 0}};
  ASSERT_TRUE(Load({walk}));
  ASSERT_TRUE(router.CutScenes.Play("Walk", true));
  // Half of the 60 units: with clamped neighbours the spline gives z = 50 here, but the test only
  // asks that the wolf is on its way.
  router.CutScenes.Update(30);
  const float* at = wolf->GetFirstNode()->Pos;
  EXPECT_GT(at[2], 0.0f);
  EXPECT_LT(at[2], 100.0f);
  const float origin[3] = {0, 0, 0};
  const float ahead[3] = {0, 0, 1};
  EXPECT_NEAR(wolf->GetFirstNode()->Rot[1], AngleToTarget(origin, ahead, 0), 1e-3f) << "facing its way along +z";
  while (router.CutScenes.IsRunning()) router.CutScenes.Update(30);
  router.Update(1);
  EXPECT_EQ(wolf->Codes().back(), MSG_TELEPORT) << "held while the scene ran, delivered after";
  ExpectNear(wolf->GetFirstNode()->Pos, {0, 0, 100}, 1e-3f, "the last target key");
}

TEST_F(CutScenes, AMessageStartedSceneEndsAndTheHeldMessagesArriveInOrder) {
  RecordingItem* crate = Add(gb::ItemClassPowerUp, "Crate");
  ASSERT_TRUE(Load({Pan("Intro")}));
  auto* start = new AnimationMsgData;
  start->AnimationName = "Intro";
  Post(MSG_START_ANIMATION, "MANAGER", 0, start);
  ASSERT_TRUE(router.CutScenes.IsRunning());
  // Posted while the scene runs, so the crate must not get these yet. The stop message for the
  // manager lies between them and must neither reach the crate nor upset the order of the rest.
  Post(MSG_TIMEOUT, "", crate->GetId());
  Post(MSG_KILLED, "", crate->GetId());
  Post(MSG_STOP_ANIMATION, "MANAGER");
  Post(MSG_COLLIDED, "", crate->GetId());
  // The game frame's step while no dialog runs.
  int frames = 0;
  for (; router.CutScenes.IsRunning() && frames < 100; ++frames) {
    router.CutScenes.Update(1);
    router.Update(1);
  }
  EXPECT_LT(frames, 100);
  // The scene may end within the last pass of the loop, so one more router step delivers what is
  // still held.
  router.Update(1);
  EXPECT_EQ(crate->Codes(), (std::vector<std::int32_t>{MSG_TIMEOUT, MSG_KILLED, MSG_COLLIDED}));
  EXPECT_FALSE(router.PlayerFrozen);
}

}  // namespace
