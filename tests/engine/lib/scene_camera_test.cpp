// Cameras: defaults, the list, the view matrix for target, free, rolled and
// vertical cameras, the projection, movement and key-frame animation.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "core_fixture.h"
#include "scene_fixture.h"

namespace {

using SceneCamera = SceneTest;

using V3 = std::array<double, 3>;

// Multiplies a point as a row vector, so the translation sits in elements 12 to 14. The fourth
// column is not used.
V3 ToView(const float* m, V3 p) {
  return {p[0] * m[0] + p[1] * m[4] + p[2] * m[8] + m[12], p[0] * m[1] + p[1] * m[5] + p[2] * m[9] + m[13],
          p[0] * m[2] + p[1] * m[6] + p[2] * m[10] + m[14]};
}

TEST_F(SceneCamera, DefaultCameraLooksFrom256AtTheOrigin) {
  KX_Camera* c = KX_AllocCamera();
  KX_InitializeCamera(c);
  // Set before activation, because activating the camera is what builds the view matrix read
  // below.
  c->Mode = KX_CAMERA_TARGET;
  EXPECT_EQ(c->Source[2], 256.0f);
  EXPECT_EQ(c->Distance, 500.0f);
  EXPECT_EQ(c->Up[1], 1.0f);
  EXPECT_FLOAT_EQ(c->Aspect, 1.6f);
  // The field of view is stored in radians; this is 60 degrees.
  EXPECT_FLOAT_EQ(c->FOV, 1.0471976f);
  EXPECT_EQ(c->Near, 10.0f);
  EXPECT_EQ(c->Far, 65535.0f);
  KX_SetActiveCamera(c);
  EXPECT_EQ(KX_GetActiveCamera(), c);
  const V3 o = ToView(KX_Globals.ViewMatrix, {0, 0, 0});
  EXPECT_NEAR(o[0], 0, 1e-4);
  EXPECT_NEAR(o[1], 0, 1e-4);
  // View z is the plain distance along the view direction and carries no projection scale.
  EXPECT_NEAR(o[2], 256, 1e-3);
  // The direction runs from the target to the source.
  EXPECT_FLOAT_EQ(c->Direction[2], 1.0f);
  KX_FreeCamera(c);
  EXPECT_EQ(KX_GetActiveCamera(), nullptr);
}

// Tracked blocks still held when tracking ends are logged as leaks.
using SceneCameraMemory = CoreTest;

// A camera of the list owns its keys; one outside it leaves them to its caller.
TEST_F(SceneCameraMemory, DeletingFreesTheKeysFreeingLeavesThemToTheCaller) {
  DebugMemory = 1;
  // Tracking has to start before the first allocation and end after the last release, or the leak
  // check would miss blocks.
  KX_InitMemoryTracking();
  KX_Camera* listed = KX_AllocCamera();
  KX_SetCameraName(listed, "Keyed");
  listed->NumKeys = 2;
  listed->Keys = static_cast<KX_CameraKey*>(KX_malloc(sizeof(KX_CameraKey) * 2));
  KX_AddCamera(listed);
  // The keys are not released here by the test, so if the deletion left them behind they would be
  // logged as a leak.
  KX_DeleteCamera(listed);
  KX_Camera* loose = KX_AllocCamera();
  KX_SetCameraName(loose, "Loose");
  KX_CameraKey* keys = static_cast<KX_CameraKey*>(KX_malloc(sizeof(KX_CameraKey)));
  loose->Keys = keys;
  KX_FreeCamera(loose);
  // Writing to the block checks that KX_FreeCamera has not released it; the test then frees it
  // itself.
  keys[0] = KX_CameraKey{};  // still the caller's
  KX_free(keys);
  KX_EndMemoryTracking();
  EXPECT_FALSE(LogHas("leak"));
}

// Camera axes worked out from source, target and up: forward, right (up x
// forward, left-handed) and the true up; then the roll turns x and y.
struct Expected {
  // Only the first element of each holds a value; the other two are zero.
  V3 x, y, z;  // view x, y, z of the test point
};

// Works from the geometry alone, without engine calls, so a mistake in the engine's matrix can't
// repeat itself here. The up vector must not be parallel to the view direction: the cross product
// would be zero and norm would divide by zero. That is why the vertical cases pass another up.
Expected Independent(V3 source, V3 target, V3 up, double rollDeg, V3 p) {
  V3 f = {target[0] - source[0], target[1] - source[1], target[2] - source[2]};
  auto norm = [](V3 v) {
    const double l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    return V3{v[0] / l, v[1] / l, v[2] / l};
  };
  auto cross = [](V3 a, V3 b) {
    return V3{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
  };
  auto dot = [](V3 a, V3 b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
  f = norm(f);
  const V3 r = norm(cross(up, f));
  // Needs no normalising, as forward and right are already unit vectors at right angles.
  const V3 u = cross(f, r);  // true up
  const V3 d = {p[0] - source[0], p[1] - source[1], p[2] - source[2]};
  const double x = dot(d, r), y = dot(d, u), z = dot(d, f);
  const double a = rollDeg * M_PI / 180;
  // With a roll of 30 degrees a point at x 1, y 0 moves to about 0.866, 0.5.
  return {{x * std::cos(a) - y * std::sin(a), 0, 0}, {x * std::sin(a) + y * std::cos(a), 0, 0}, {z, 0, 0}};
}

TEST_F(SceneCamera, ViewMatrixOfTargetRolledAndVerticalCameras) {
  struct Case {
    const char* what;
    V3 source, target;
    float roll;
    V3 up;  // the up the matrix is built with (the fallback for vertical views)
  } cases[] = {
      {"along -z", {0, 0, 256}, {0, 0, 0}, 0, {0, 1, 0}},
      {"oblique", {100, 50, -80}, {-20, 10, 30}, 0, {0, 1, 0}},
      {"rolled 30", {100, 50, -80}, {-20, 10, 30}, 30, {0, 1, 0}},
      {"straight down", {5, 300, 5}, {5, 0, 5}, 0, {1, 0, 0}},
      {"straight up", {0, -50, 0}, {0, 100, 0}, 0, {-1, 0, 0}},
  };
  const V3 points[] = {{0, 0, 0}, {10, -20, 30}, {-7, 3, 1}};
  for (const auto& c : cases) {
    // The camera gets only source and target. The up of the case goes to Independent alone, so the
    // engine has to find the fallback for vertical views itself.
    KX_Camera* cam = ActivateCamera({float(c.source[0]), float(c.source[1]), float(c.source[2])},
                                    {float(c.target[0]), float(c.target[1]), float(c.target[2])});
    cam->Roll = c.roll;
    // Activated again because the roll was changed after ActivateCamera, and the matrices have to
    // be rebuilt with it.
    KX_SetActiveCamera(cam);
    // The cotangent of half the field of view. ViewMatrix has it multiplied into x, and together
    // with the aspect into y, while CameraRotation has neither; z is the same in both.
    const double k = 1 / std::tan(cam->FOV / 2);
    for (const V3& p : points) {
      const Expected e = Independent(c.source, c.target, c.up, c.roll, p);
      const V3 rot = ToView(KX_Globals.CameraRotation, p);
      const V3 view = ToView(KX_Globals.ViewMatrix, p);
      EXPECT_NEAR(rot[0], e.x[0], 1e-3) << c.what;
      EXPECT_NEAR(rot[1], e.y[0], 1e-3) << c.what;
      EXPECT_NEAR(rot[2], e.z[0], 1e-3) << c.what;
      EXPECT_NEAR(view[0], e.x[0] * k, 1e-3) << c.what;
      EXPECT_NEAR(view[1], e.y[0] * k * cam->Aspect, 1e-3) << c.what;
      EXPECT_NEAR(view[2], e.z[0], 1e-3) << c.what;
    }
    FreeCamera();
  }
}

TEST_F(SceneCamera, FrozenCamerasOnlyFollowTheirSource) {
  KX_Camera* cam = ActivateCamera({0, 0, 256}, {0, 0, 0});
  KX_Matrix before;
  std::memcpy(before, KX_Globals.ViewMatrix, sizeof before);
  cam->Mode |= KX_CAMERA_FROZEN;
  KX_PositionCameraTarget(cam, 500, 0, 0);  // ignored while frozen
  KX_MoveCameraSource(cam, 0, 0, 100);
  KX_MakeViewMatrix(cam);
  // The first twelve elements hold the axes, which must stay as they were; the translation in the
  // last row is what follows the source.
  for (int i = 0; i < 12; ++i) EXPECT_EQ(KX_Globals.ViewMatrix[i], before[i]) << i;
  // The move is relative: 256 + 100 = 356.
  EXPECT_NEAR(ToView(KX_Globals.ViewMatrix, {0, 0, 0})[2], 356, 1e-3);
  EXPECT_NEAR(ToView(KX_Globals.CameraRotation, {0, 0, 0})[2], 356, 1e-3);
}

TEST_F(SceneCamera, ProjectionFromFieldOfViewAndItsDegenerateCases) {
  KX_Camera* cam = ActivateCamera({0, 0, 256}, {0, 0, 0}, 10, 1010);
  // The setter takes degrees and stores radians.
  KX_SetCameraFOV(cam, 90);
  EXPECT_FLOAT_EQ(cam->FOV, float(M_PI / 2));
  KX_SetCameraAspectRatio(cam, 1.25f);
  KX_SetActiveCamera(cam);
  const float* p = KX_Globals.D3DProjection;
  EXPECT_NEAR(p[0], 1.0f, 1e-6);
  EXPECT_NEAR(p[5], 1.25f, 1e-6);
  // far / (far - near) = 1010 / 1000, and element 14 is that times -near, which gives -10.1.
  EXPECT_FLOAT_EQ(p[10], 1.01f);
  // Copies view z into w, so the perspective divide is by distance in front of the camera.
  EXPECT_EQ(p[11], 1.0f);
  EXPECT_FLOAT_EQ(p[14], -10.1f);
  EXPECT_EQ(p[15], 0.0f);
  EXPECT_NEAR(KX_Globals.ProjectionScale[0], 1.0f, 1e-6);
  EXPECT_NEAR(KX_Globals.ProjectionScale[5], 1.25f, 1e-6);

  struct Case {
    const char* what;
    float fov, nearDistance, farDistance;
  } degenerate[] = {{"near equals far", 1.0f, 10, 10.005f}, {"no field of view", 0.01f, 1, 100}};
  for (const auto& c : degenerate) {
    float m[16];
    // A marker that shows the matrix is left unwritten. A caller that passes such values keeps
    // whatever the matrix held before.
    for (float& v : m) v = 42.0f;
    KX_MakeProjection(m, c.fov, 1, c.nearDistance, c.farDistance);
    for (float v : m) EXPECT_EQ(v, 42.0f) << c.what;
  }
}

TEST_F(SceneCamera, FreeCamerasAimByAnglesAndDistance) {
  KX_Camera* cam = ActivateCamera({10, 0, 0}, {0, 0, 0});
  // Without KX_CAMERA_TARGET the target is worked out from the angles and Distance: 10 - 100 = -90
  // on x.
  cam->Mode = 0;
  cam->Distance = 100;
  cam->FreeAngles[1] = 90;
  KX_CameraDirection(cam);
  // (0, 0, -1) turned 90 degrees about y is (-1, 0, 0).
  EXPECT_NEAR(cam->Target[0], -90, 1e-3);
  EXPECT_NEAR(cam->Target[2], 0, 1e-3);
  EXPECT_NEAR(cam->Direction[0], 1, 1e-6);
  // A dolly moves a free camera's target along.
  KX_DollyCamera(cam, 10);
  // The camera looks along -x, so 10 forward takes the source from 10 to 0 and the target from -90
  // to -100.
  EXPECT_NEAR(cam->Source[0], 0, 1e-4);
  EXPECT_NEAR(cam->Target[0], -100, 1e-3);
  float v[3] = {0, 0, 1};
  // The angle is about x, which turns (0, 0, 1) to (0, -1, 0).
  KX_FindDirectionVector(v, 90, 0, 0);
  EXPECT_NEAR(v[1], -1, 1e-6);
  // The source turns about the origin, then scales: (1, 2, 3) turned 90
  // degrees about z is (-2, 1, 3), and twice that (-4, 2, 6).
  KX_PositionCameraSource(cam, 1, 2, 3);
  KX_TransformCamera(cam, 0, 0, 90, 2);
  EXPECT_NEAR(cam->Source[0], -4, 1e-4);
  EXPECT_NEAR(cam->Source[1], 2, 1e-4);
  EXPECT_NEAR(cam->Source[2], 6, 1e-4);
}

TEST_F(SceneCamera, DollyMovesATargetCameraTowardsItsTarget) {
  KX_Camera* cam = ActivateCamera({0, 0, 256}, {0, 0, 0});
  KX_DollyCamera(cam, 10);
  // Only the source moves, 256 - 10 = 246; the target stays fixed, unlike with a free camera.
  EXPECT_FLOAT_EQ(cam->Source[2], 246);
  EXPECT_EQ(cam->Target[2], 0);
  KX_SetConstantZ(4);
  // The reciprocal is stored, 1 / 4.
  EXPECT_EQ(KX_Globals.ConstantInvZ, 0.25f);
}

class SceneCameraList : public SceneTest {
 protected:
  // The list owns the returned camera, so tests release it with KX_DeleteCamera or leave it to
  // TearDown.
  KX_Camera* Add(const char* name, float x) {
    KX_Camera* c = KX_AllocCamera();
    KX_InitializeCamera(c);
    KX_SetCameraName(c, name);
    c->Source[0] = x;
    KX_AddCamera(c);
    return c;
  }
  // Empties the list before the base class shuts down. The loop ends because each deletion also
  // unlinks the first camera.
  void TearDown() override {
    while (KX_Camera* c = KX_GetFirstCamera()) KX_DeleteCamera(c);
    SceneTest::TearDown();
  }
};

TEST_F(SceneCameraList, NamesListAndClosestCamera) {
  KX_Camera* a = Add("Gate", 10);
  KX_Camera* unnamed = Add("", 0);
  KX_Camera* b = Add("tower", -10);
  KX_Camera* longName = Add("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", 50);
  EXPECT_EQ(KX_GetFirstCamera(), a);
  // An empty name is stored as a null pointer, so looking up "" later does not find this camera.
  EXPECT_EQ(unnamed->Name, nullptr);
  EXPECT_STREQ(a->Name, "gate");
  // Names are lowered in case and cut to 31 characters: the 26 letters and five digits.
  EXPECT_STREQ(longName->Name, "abcdefghijklmnopqrstuvwxyz01234");
  KX_SetCameraName(a, a->Name);  // its own name, freed only after the copy
  EXPECT_STREQ(a->Name, "gate");
  EXPECT_EQ(KX_GetCamera("GATE"), a);
  EXPECT_EQ(KX_GetCamera("Tower"), b);
  // The whole name has to match, apart from case; a prefix is not enough.
  EXPECT_EQ(KX_GetCamera("tow"), nullptr);
  EXPECT_EQ(KX_GetCamera(""), nullptr);
  // 10 and -10 are equally far from the origin: the earlier camera wins...
  EXPECT_EQ(KX_FindClosestCamera(0, 0, 0), unnamed);
  // With the camera at 0 gone, only the tie between 10 and -10 is left to decide.
  KX_DeleteCamera(unnamed);
  EXPECT_EQ(KX_FindClosestCamera(0, 0, 0), a);
  // From -6 the camera at -10 is 4 away and the one at 10 is 16 away.
  EXPECT_EQ(KX_FindClosestCamera(-6, 0, 0), b);
  KX_DeleteCamera(b);
  // Deleting from the middle joins the neighbours.
  EXPECT_EQ(a->Next, longName);
}

TEST_F(SceneCameraList, RemovingTheActiveCameraLeavesNoneActive) {
  // A deleted or freed active camera must not stay behind in ActiveCamera,
  // where the window's resize would write its aspect into freed memory.
  KX_Camera* listed = Add("listed", 0);
  KX_SetActiveCamera(listed);
  KX_Camera outside{};
  KX_DeleteCamera(&outside);  // not in the list: nothing happens
  EXPECT_EQ(KX_GetActiveCamera(), listed);
  KX_DeleteCamera(listed);
  EXPECT_EQ(KX_GetActiveCamera(), nullptr);

  KX_Camera* own = KX_AllocCamera();
  KX_InitializeCamera(own);
  KX_Camera* other = Add("other", 0);
  KX_SetActiveCamera(own);
  // Deleting a camera that is not the active one must not clear the active pointer. The active one
  // here was never put in the list, so it is released with KX_FreeCamera.
  KX_DeleteCamera(other);
  EXPECT_EQ(KX_GetActiveCamera(), own);
  KX_FreeCamera(own);
  EXPECT_EQ(KX_GetActiveCamera(), nullptr);
}

// --- Animation ---

KX_CameraKey CKey(int frame, float sx, float tz, float fov, float roll, uint16_t flags = KX_KEY_LINEAR) {
  KX_CameraKey k{};
  k.Frame = frame;
  k.Flags = flags;
  k.Source[0] = sx;
  k.Target[2] = tz;
  k.FOV = fov;
  k.Roll = roll;
  return k;
}

class SceneCameraKeys : public SceneTest {
 protected:
  // The keys are copied into a KX_malloc block and the camera joins the list, because
  // KX_DeleteCamera then frees both. A test that calls this again has to delete the earlier camera
  // first, as only the last one is remembered.
  void SetKeys(std::vector<KX_CameraKey> keys, uint8_t mode) {
    cam_ = KX_AllocCamera();
    KX_InitializeCamera(cam_);
    cam_->Mode = mode;
    cam_->NumKeys = int32_t(keys.size());
    cam_->Keys = static_cast<KX_CameraKey*>(KX_malloc(sizeof(KX_CameraKey) * keys.size()));
    std::memcpy(cam_->Keys, keys.data(), sizeof(KX_CameraKey) * keys.size());
    KX_AddCamera(cam_);
  }
  void TearDown() override {
    // Also reached with a null cam_, after a test that has deleted its cameras itself.
    KX_DeleteCamera(cam_);
    SceneTest::TearDown();
  }
  KX_Camera* cam_ = nullptr;
};

TEST_F(SceneCameraKeys, FramesWrapOrHoldLikeEntities) {
  // Looping takes the frame modulo the last key's frame, 150 % 100 = 50. With every key at frame 0
  // that would divide by zero, so such cameras must take their last key instead, which is why 9 is
  // expected and not 7.
  struct Case {
    const char* what;
    std::vector<KX_CameraKey> keys;
    uint8_t mode;
    int frame;
    float sx;
  } cases[] = {
      {"looping 150 poses as 50", {CKey(0, 0, 0, 1, 0), CKey(100, 100, 0, 1, 0)}, KX_CAMERA_LOOP, 150, 50},
      {"held at the last key", {CKey(0, 0, 0, 1, 0), CKey(100, 100, 0, 1, 0)}, 0, 150, 100},
      // A keyless camera from a model file: one key at frame 0, looping.
      {"looping with its only key at 0", {CKey(0, 7, 0, 1, 0)}, KX_CAMERA_LOOP, 5, 7},
      {"looping with every key at 0", {CKey(0, 7, 0, 1, 0), CKey(0, 9, 0, 1, 0)}, KX_CAMERA_LOOP, 5, 9},
  };
  for (const auto& c : cases) {
    SetKeys(c.keys, c.mode);
    KX_AnimateCamera(cam_, c.frame);
    EXPECT_FLOAT_EQ(cam_->Source[0], c.sx) << c.what;
    KX_DeleteCamera(cam_);
    cam_ = nullptr;
  }
}

TEST_F(SceneCameraKeys, AllFourValuesFollowTheKeys) {
  // Only the second key has the linear flag. Frame 5 is halfway between 0 and 10, so each value is
  // the mean of its two keys.
  SetKeys({CKey(0, 0, 10, 1.0f, 0, 0), CKey(10, 20, 30, 2.0f, 40)}, 0);
  KX_AnimateCamera(cam_, 5);
  EXPECT_FLOAT_EQ(cam_->Source[0], 10);
  EXPECT_FLOAT_EQ(cam_->Target[2], 20);
  EXPECT_FLOAT_EQ(cam_->FOV, 1.5f);
  EXPECT_FLOAT_EQ(cam_->Roll, 20);
}

TEST_F(SceneCameraKeys, EntityTargetNeedsAnEntity) {
  // The scene reader sets modes 1 and 4 on cameras without an entity: they
  // keep the keys' target.
  SetKeys({CKey(0, 0, 10, 1, 0), CKey(10, 0, 30, 1, 0)}, KX_CAMERA_TARGET | KX_CAMERA_ENTITYTARGET);
  KX_AnimateCamera(cam_, 5);
  EXPECT_FLOAT_EQ(cam_->Target[2], 20);

  // Two empty segments, so that segment 1 exists to be aimed at.
  KX_Object* object = BuildObject({{}, {}});
  KX_Entity* entity = KX_CreateEntity(object, nullptr);
  KX_PositionSegment(entity, 1, 3, 4, 5);
  KX_AttachCameraEntity(cam_, entity);
  cam_->TargetSegment = 1;
  KX_AnimateCamera(cam_, 5);
  // The entity is attached now, so the segment's position replaces the target from the keys, which
  // would have given 20 on z again.
  EXPECT_EQ(cam_->Target[0], 3);
  EXPECT_EQ(cam_->Target[2], 5);
  // The entity goes first because it was created from the object and refers to it.
  KX_FreeEntity(entity);
  KX_FreeObject(object);
}

}  // namespace
