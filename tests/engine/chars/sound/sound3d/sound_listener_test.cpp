/*
 * Drives the sound listener from a camera and from direct settings, then reads back what the
 * DirectSound listener reports and what the rendered output carries. The camera tests point
 * KX_Globals.ActiveCamera at a camera on the stack, so they reset that global at the end. The last
 * test compares left and right loudness before and after SND_Update3DSounds, which is the call
 * that makes pending settings audible.
 */
#include "KX_Camera.h"
#include "sound_fixture.h"
#include "sound_measure.h"

namespace {

using kxtest::ChannelRms;
using SoundListener = SoundTest;

TEST_F(SoundListener, TheListenerFollowsTheActiveCamera) {
  struct Case {
    const char* what;
    float source[3], target[3], up[3], roll;
    float front[3], top[3];
  } cases[] = {
      {"ahead", {0, 0, 0}, {0, 0, 5}, {0, 1, 0}, 0, {0, 0, 1}, {0, 1, 0}},
      {"ahead, rolled 90 degrees", {0, 0, 0}, {0, 0, 5}, {0, 1, 0}, 90, {0, 0, 1}, {1, 0, 0}},
      {"straight down: top from (-D.y, 0, 0)", {0, 10, 0}, {0, 0, 0}, {0, 1, 0}, 0, {0, -1, 0}, {1, 0, 0}},
      {"straight down, rolled", {0, 10, 0}, {0, 0, 0}, {0, 1, 0}, 90, {0, -1, 0}, {0, 0, -1}},
      {"straight up", {0, 0, 0}, {0, 3, 0}, {0, 1, 0}, 0, {0, 1, 0}, {-1, 0, 0}},
  };
  for (const Case& c : cases) {
    KX_Camera camera{};
    std::copy(c.source, c.source + 3, camera.Source);
    std::copy(c.target, c.target + 3, camera.Target);
    std::copy(c.up, c.up + 3, camera.Up);
    camera.Roll = c.roll;
    KX_Globals.ActiveCamera = &camera;
    // Looking straight up or down, the up vector is parallel to the view and gives no top, so a
    // substitute is expected: for D = (0, -1, 0) it is (-D.y, 0, 0) = (1, 0, 0). Roll then turns
    // the top about the view direction.
    SND_ComputeListenerOrientation();
    D3DVECTOR front, top;
    ASSERT_EQ(SND_Sound().Listener->GetOrientation(&front, &top), DS_OK);
    EXPECT_NEAR(front.x, c.front[0], 1e-5) << c.what;
    EXPECT_NEAR(front.y, c.front[1], 1e-5) << c.what;
    EXPECT_NEAR(front.z, c.front[2], 1e-5) << c.what;
    EXPECT_NEAR(top.x, c.top[0], 1e-5) << c.what;
    EXPECT_NEAR(top.y, c.top[1], 1e-5) << c.what;
    EXPECT_NEAR(top.z, c.top[2], 1e-5) << c.what;
  }
  KX_Globals.ActiveCamera = nullptr;
}

TEST_F(SoundListener, ListenerVelocityIsTheCameraMovePerUpdate) {
  KX_Camera camera{};
  camera.Target[2] = 1.0f;
  camera.Up[1] = 1.0f;
  KX_Globals.ActiveCamera = &camera;
  // This first update records the camera at the origin, so the second one measures 3 - 0 = 3. The
  // velocity is the plain difference, not divided by any time.
  SND_Update3DSounds();
  camera.Source[0] = 3.0f;
  // The target moves along with the source, which keeps the view direction at +z.
  camera.Target[0] = 3.0f;
  SND_Update3DSounds();
  D3DVECTOR position, velocity;
  SND_Sound().Listener->GetPosition(&position);
  SND_Sound().Listener->GetVelocity(&velocity);
  EXPECT_EQ(position.x, 3.0f);
  EXPECT_EQ(velocity.x, 3.0f);
  EXPECT_EQ(SND_Sound().ListenerPosition[0], 3.0f);
  KX_Globals.ActiveCamera = nullptr;
}

// Listener settings are deferred: the listener reports them at once, but
// what is heard changes only when the update commits them.
TEST_F(SoundListener, ListenerSettingsWaitForTheUpdate) {
  SND_3DSound* s = SND_Initialize3DSound(LoadTone(), 1);
  ASSERT_NE(s, nullptr);
  SND_Set3DSoundPosition(s, -5.0f, 0.0f, 0.0f);
  SND_Set3DSoundDistance(s, 5.0f, 100.0f);
  SND_Play3DSound(s);
  Render(0.1);
  // Moved past the sound, which is then on the listener's right.
  SND_SetListenerPosition(-10.0f, 0.0f, 0.0f);
  SND_SetListenerDistanceFactor(100.0f);
  SND_SetListenerDopplerFactor(0.0f);
  // DirectSound requires dwSize to be filled in before GetAllParameters.
  DS3DLISTENER l{sizeof(l)};
  SND_Sound().Listener->GetAllParameters(&l);
  EXPECT_EQ(l.vPosition.x, -10.0f);
  EXPECT_EQ(l.flDistanceFactor, 100.0f);
  EXPECT_EQ(l.flDopplerFactor, 0.0f);
  const std::vector<float> before = Render(0.2);
  EXPECT_GT(ChannelRms(before, 0), 2 * ChannelRms(before, 1)) << "heard from the left until the update";
  SND_Update3DSounds();
  // This stretch is discarded so that the measured one lies wholly after the change.
  Render(0.05);
  const std::vector<float> after = Render(0.2);
  EXPECT_GT(ChannelRms(after, 1), 2 * ChannelRms(after, 0)) << "heard from the right after it";
}

}  // namespace
