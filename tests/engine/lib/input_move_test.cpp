// The movement models: one table per model of what one KX_ReadInput does to
// the speeds, the steered camera's angles and roll, and the mouse.
#include <dinput.h>

#include <optional>
#include <string>
#include <vector>

#include "scene_fixture.h"

namespace {

class InputMove : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    // kbdon and mouse are engine globals that outlive a test, so they are saved before being
    // cleared and TearDown puts them back.
    std::memcpy(savedKeys_, kbdon, sizeof kbdon);
    savedMouse_ = mouse;
    std::memset(kbdon, 0, sizeof kbdon);
    KX_InputGlobals = {};
    object_ = BuildObject({SegmentShape{}, SegmentShape{}, SegmentShape{}});
    entity_ = KX_CreateEntity(object_, "steered");
    ASSERT_TRUE(entity_);
    cam_ = KX_AllocCamera();
    ASSERT_TRUE(cam_);
  }
  void TearDown() override {
    KX_FreeCamera(cam_);
    KX_FreeEntity(entity_);
    KX_FreeObject(object_);
    std::memcpy(kbdon, savedKeys_, sizeof kbdon);
    mouse = savedMouse_;
    SceneTest::TearDown();
  }

  // What one read starts from and what it must leave; unset results are not
  // looked at.
  struct Case {
    const char* what;
    // Device 0 reads the keyboard and 1 the mouse.
    int device = 0;
    std::vector<int> keys = {};
    // The mouse is at rest at 160, 100, so a case that names no position asks for no mouse
    // movement.
    int16_t mx = 160, my = 100, buttons = 0;
    float pitch = 0, yaw = 0;                              // camera free angles before
    float pitchSpeed = 0, yawSpeed = 0, rollSpeed = 0;     // speeds before
    float forwardSpeed = 0, rollOffset = 0;
    std::optional<float> wantPitch = {}, wantYaw = {}, wantRoll = {}, wantRollOffset = {};
    std::optional<float> wantPitchSpeed = {}, wantYawSpeed = {}, wantRollSpeed = {};
    std::optional<float> wantForward = {}, wantStrafe = {};
    std::optional<int16_t> wantMouseX = {};
    std::optional<float> wantEntityPitch = {}, wantEntityYaw = {}, wantEntityRoll = {};
  };

  // Each case starts from a cleared record with the model set (after the
  // model `before`, when given).
  void Run(int model, const std::vector<Case>& cases, int before = -1) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      KX_InputGlobals = {};
      if (before >= 0) KX_SetInputModel(before);
      KX_SetInputModel(model);
      KX_SetInputDevice(c.device);
      KX_SetInputCamera(cam_);
      KX_SetInputEntity(entity_, -1);
      // The cases share one entity and a read adds to its angles, so it is turned back to zero;
      // without this the 4 degrees of one case would show up in the next.
      KX_RotateEntityAbs(entity_, 0, 0, 0);
      std::memset(kbdon, 0, sizeof kbdon);
      // DirectInput marks a held key with the high bit of its byte, 0x80.
      for (int k : c.keys) kbdon[k] = 0x80;
      mouse.X = c.mx;
      mouse.Y = c.my;
      mouse.Buttons = c.buttons;
      cam_->FreeAngles[0] = c.pitch;
      cam_->FreeAngles[1] = c.yaw;
      // No case expects -999, so a read that leaves Roll unwritten fails a case that checks it.
      cam_->Roll = -999;
      KX_InputGlobalsRecord& in = KX_InputGlobals;
      // The speeds and the offset are written after the model is chosen, because choosing a model
      // can itself reset RollOffset to 0, as model 1 does.
      in.PitchSpeed = c.pitchSpeed;
      in.YawSpeed = c.yawSpeed;
      in.RollSpeed = c.rollSpeed;
      in.ForwardSpeed = c.forwardSpeed;
      in.RollOffset = c.rollOffset;
      KX_ReadInput();
      auto check = [](const char* name, const std::optional<float>& want, float got) {
        if (want) {
          EXPECT_NEAR(got, *want, 1e-4f) << name;
        }
      };
      check("camera pitch", c.wantPitch, cam_->FreeAngles[0]);
      check("camera yaw", c.wantYaw, cam_->FreeAngles[1]);
      check("camera roll", c.wantRoll, cam_->Roll);
      check("RollOffset", c.wantRollOffset, in.RollOffset);
      check("PitchSpeed", c.wantPitchSpeed, in.PitchSpeed);
      check("YawSpeed", c.wantYawSpeed, in.YawSpeed);
      check("RollSpeed", c.wantRollSpeed, in.RollSpeed);
      check("ForwardSpeed", c.wantForward, in.ForwardSpeed);
      check("StrafeSpeed", c.wantStrafe, in.StrafeSpeed);
      check("entity pitch", c.wantEntityPitch, entity_->Transform.Angles[0]);
      check("entity yaw", c.wantEntityYaw, entity_->Transform.Angles[1]);
      check("entity roll", c.wantEntityRoll, entity_->Transform.Angles[2]);
      if (c.wantMouseX) {
        EXPECT_EQ(mouse.X, *c.wantMouseX);
      }
    }
  }

  KX_Object* object_ = nullptr;
  KX_Entity* entity_ = nullptr;
  KX_Camera* cam_ = nullptr;

 private:
  uint8_t savedKeys_[256];
  KX_MouseState savedMouse_{};
};

// A non-zero step is added and the sum held within the limit: 880 + 125 = 1005 becomes 900, and
// 100 - 30 gives 70 with no decay taken off. With a zero step the speed moves towards 0 by the
// decay, 100 to 90, and stops there: 5 with a decay of 10 gives 0, not -5.
TEST_F(InputMove, SmoothMoveAcceleratesToTheLimitAndDecaysToRest) {
  const struct {
    float speed, step, limit, decay, want;
  } cases[] = {
      {880, 125, 900, 10, 900},  {-880, -125, 900, 10, -900}, {100, -30, 900, 10, 70},
      {5, 0, 900, 10, 0},        {-5, 0, 900, 10, 0},         {100, 0, 900, 10, 90},
      {-100, 0, 900, 10, -90},   {0, 0, 900, 10, 0},
  };
  for (const auto& c : cases) {
    float v = c.speed;
    KX_SmoothMove(&v, c.step, c.limit, c.decay);
    EXPECT_FLOAT_EQ(v, c.want) << c.speed << " + " << c.step;
  }
}

TEST_F(InputMove, ModelsSetTheirConstantsAndInspectKeepsThePrevious) {
  KX_InputGlobals.RollOffset = 45;
  EXPECT_EQ(KX_SetInputModel(1), 1);
  EXPECT_FLOAT_EQ(KX_InputGlobals.MoveMax, 1400);
  EXPECT_FLOAT_EQ(KX_InputGlobals.YawDecay, 0.3f);
  EXPECT_FLOAT_EQ(KX_InputGlobals.RollOffset, 0);
  KX_SetInputModel(2);
  EXPECT_FLOAT_EQ(KX_InputGlobals.YawAccel, 0.3f);
  EXPECT_FLOAT_EQ(KX_InputGlobals.MoveDecay, 60);
  // Walking is chosen just before the loop, so the 125 and 10 found after models 3 and 7 are
  // constants it left. The second round still finds them because model 3 did not replace them.
  KX_SetInputModel(0);
  for (int model : {3, 7}) {
    KX_InputGlobals.RollOffset = 45;
    // KeyUp is spoiled on purpose: getting DIK_UP back shows that the key bindings are written
    // again even when the constants and the offset are kept.
    KX_InputGlobals.KeyUp = 0;
    EXPECT_EQ(KX_SetInputModel(model), model);
    EXPECT_EQ(KX_InputGlobals.InputModel, model);
    EXPECT_FLOAT_EQ(KX_InputGlobals.MoveAccel, 125);  // walking's
    EXPECT_FLOAT_EQ(KX_InputGlobals.PitchDecay, 10);
    EXPECT_FLOAT_EQ(KX_InputGlobals.RollOffset, 45);
    EXPECT_EQ(KX_InputGlobals.KeyUp, DIK_UP);
  }
  const int32_t keys[] = {KX_InputGlobals.KeyA,    KX_InputGlobals.KeyZ,    KX_InputGlobals.KeyUp,
                          KX_InputGlobals.KeyDown, KX_InputGlobals.KeyLeft, KX_InputGlobals.KeyRight};
  EXPECT_EQ(std::vector<int32_t>(std::begin(keys), std::end(keys)),
            (std::vector<int32_t>{DIK_A, DIK_Z, DIK_UP, DIK_DOWN, DIK_LEFT, DIK_RIGHT}));
}

// The function hands back the segment it was asked for even when it stores another: asking for 3
// returns 3 but leaves InputSegment at -1. Without an entity, segment 1 is stored as -1 too.
TEST_F(InputMove, InputEntityKeepsOnlyASegmentTheObjectHas) {
  const struct {
    KX_Entity* entity;
    int32_t segment, stored;
  } cases[] = {{entity_, 2, 2}, {entity_, 0, 0}, {entity_, 3, -1}, {entity_, -2, -1}, {nullptr, 1, -1}};
  for (const auto& c : cases) {
    EXPECT_EQ(KX_SetInputEntity(c.entity, c.segment), c.segment);
    EXPECT_EQ(KX_InputGlobals.InputEntity, c.entity);
    EXPECT_EQ(KX_InputGlobals.InputSegment, c.stored) << c.segment;
  }
}

TEST_F(InputMove, SegmentsFromOneTurnInsteadOfTheEntity) {
  KX_SetInputModel(0);
  KX_SetInputDevice(1);
  for (int segment : {0, 2}) {
    KX_SetInputEntity(entity_, segment);
    // Set again in each round, because a walking read puts the mouse back to 160. Being 20 off
    // centre turns by 4 degrees.
    mouse.X = 180;
    mouse.Y = 100;
    KX_ReadInput();
  }
  // Still 4 and not 8, because the second read turned segment 2 and left the entity as it was.
  EXPECT_FLOAT_EQ(entity_->Transform.Angles[1], 4);  // segment 0: the whole entity
  EXPECT_FLOAT_EQ(entity_->SegmentBlocks[2].Angles[1], 4);
  EXPECT_FLOAT_EQ(entity_->SegmentBlocks[0].Angles[1], 0);
}

TEST_F(InputMove, Walking) {
  // Twenty pixels right give a yaw speed of 4, so yaw 10 becomes 14 while the entity, starting at
  // 0, ends at 4. Fifty pixels above the centre pitch up by 8, and the pitch is held between -89
  // and 89. Yaw wraps only on the side it moves to: 358 + 4 = 362 becomes 2 and 2 - 4 = -2 becomes
  // 358, but -10 + 4 stays at -6. With the keys released, a pitch speed of 15 loses 10 and a
  // forward speed of 5 stops at 0.
  Run(0, {
             {.what = "mouse 20 right turns 4 degrees and is re-centred", .device = 1, .mx = 180, .yaw = 10,
              .wantYaw = 14, .wantYawSpeed = 4, .wantMouseX = 160, .wantEntityYaw = 4},
             {.what = "mouse above centre pitches up", .device = 1, .my = 50, .wantPitch = 8, .wantPitchSpeed = 8},
             {.what = "pitch stops at 89", .device = 1, .my = 50, .pitch = 88, .wantPitch = 89},
             {.what = "and at -89", .device = 1, .my = 200, .pitch = -80, .wantPitch = -89},
             {.what = "yaw over 360 wraps", .device = 1, .mx = 180, .yaw = 358, .wantYaw = 2},
             {.what = "yaw below 0 wraps", .device = 1, .mx = 140, .yaw = 2, .wantYaw = 358},
             {.what = "only the direction of the change is corrected", .device = 1, .mx = 180, .yaw = -10,
              .wantYaw = -6},
             {.what = "keyboard: A pitches, Up walks, Left strafes", .keys = {DIK_A, DIK_UP, DIK_LEFT},
              .pitchSpeed = 0.6f, .wantPitchSpeed = 1.2f, .wantForward = 125, .wantStrafe = 125},
             {.what = "keyboard: Z and Down and Right", .keys = {DIK_Z, DIK_DOWN, DIK_RIGHT},
              .wantPitchSpeed = -0.6f, .wantForward = -125, .wantStrafe = -125},
             {.what = "keyboard leaves the yaw speed and the mouse alone", .mx = 300, .yawSpeed = 3,
              .wantYaw = 3, .wantYawSpeed = 3, .wantMouseX = 300},
             {.what = "released keys decay", .pitchSpeed = 15, .forwardSpeed = 5, .wantPitchSpeed = 5,
              .wantForward = 0},
         });
}

TEST_F(InputMove, Steer) {
  // A key adds YawAccel, 0.3, to the yaw speed, while 10 pixels of mouse set it to 2. With the
  // mouse, a Buttons value of 2 drives forward but 3, both buttons, does not, so the value is more
  // than a test of one bit. The camera's roll is the sum 3 + 180 = 183.
  Run(2, {
             {.what = "Right turns right, Up drives", .keys = {DIK_RIGHT, DIK_UP}, .wantYawSpeed = 0.3f,
              .wantForward = 150, .wantEntityYaw = 0.3f},
             {.what = "Left turns left", .keys = {DIK_LEFT}, .wantYawSpeed = -0.3f},
             {.what = "mouse: right button drives", .device = 1, .mx = 170, .buttons = 2, .wantYawSpeed = 2,
              .wantForward = 150, .wantMouseX = 160},
             {.what = "both buttons do not", .device = 1, .buttons = 3, .wantForward = 0},
             {.what = "mouse with Down backs", .device = 1, .keys = {DIK_DOWN}, .wantForward = -150},
             {.what = "camera roll is speed plus offset", .rollSpeed = 3, .rollOffset = 180, .wantRoll = 183},
         });
}

TEST_F(InputMove, Flying) {
  // The view turns over as the pitch crosses 90 or 270, and RollOffset shifts by 180 at that
  // point. On the keyboard 89 + 1 + 0.6 = 90.6 crosses. With the mouse 50 pixels are 2 degrees, so
  // 268 ends on 270 and does not cross, while 100 pixels are 4 and 268 ends on 272 and does.
  // Wrapping at 0 or 360 leaves the offset alone. Unlike walking, a mouse below the centre pitches
  // up here.
  Run(1, {
             {.what = "pitching up through 90 turns the view over", .keys = {DIK_UP}, .pitch = 89,
              .pitchSpeed = 1, .wantPitch = 90.6f, .wantRoll = 180, .wantRollOffset = 180},
             {.what = "up past 360 wraps", .device = 1, .my = 150, .pitch = 358, .wantPitch = 0,
              .wantRollOffset = 0},
             {.what = "up to 270 exactly keeps the offset", .device = 1, .my = 150, .pitch = 268, .wantPitch = 270,
              .wantRollOffset = 0},
             {.what = "up from below 270 past it", .device = 1, .my = 200, .pitch = 268, .wantPitch = 272,
              .wantRollOffset = -180},
             {.what = "down below 0 wraps", .device = 1, .my = 0, .pitch = 2, .wantPitch = 358,
              .wantRollOffset = 0},
             {.what = "down from above 270 below it", .device = 1, .my = 0, .pitch = 272, .wantPitch = 268,
              .wantRollOffset = -180},
             {.what = "down from between below 90", .device = 1, .my = 0, .pitch = 92, .wantPitch = 88,
              .wantRollOffset = 180},
             {.what = "Right yaws and banks", .keys = {DIK_RIGHT, DIK_A}, .wantRoll = -2.7f, .wantYawSpeed = 1,
              .wantRollSpeed = -2.7f, .wantForward = 150, .wantEntityYaw = 1, .wantEntityRoll = -2.7f},
             {.what = "Left the other way", .keys = {DIK_LEFT}, .wantYawSpeed = -1, .wantRollSpeed = 2.7f},
             {.what = "mouse rolls, yaws and pitches without re-centring", .device = 1, .mx = 180, .my = 150,
              .wantPitchSpeed = 2, .wantYawSpeed = 0.4f, .wantRollSpeed = 4, .wantMouseX = 180,
              .wantEntityPitch = 2},
             {.what = "mouse with a button held changes nothing", .device = 1, .mx = 180, .buttons = 1,
              .yawSpeed = 0.5f, .wantYawSpeed = 0.5f, .wantRollSpeed = 0},
             {.what = "mouse takes its forward step from Up", .device = 1, .keys = {DIK_UP, DIK_Z},
              .wantForward = 150},
         });
}

// Twenty pixels right and 50 down give speeds of 4 and 10, where flying gave 0.4 and 2. Holding a
// button with the mouse far off centre leaves both at 0. Right still sets a roll speed of -2.7,
// but the camera's roll stays at the offset, 30, and not 27.3. The 1 passed last makes Run choose
// flying before model 3, which supplies the keyboard's yaw step of 1.
TEST_F(InputMove, Inspect) {
  // Inspect keeps the constants of the model before it: flying's here.
  Run(3,
      {
          {.what = "mouse yaws and pitches by a fifth; the roll is the offset alone", .device = 1, .mx = 180,
           .my = 150, .rollOffset = 30, .wantPitch = 10, .wantRoll = 30, .wantPitchSpeed = 10, .wantYawSpeed = 4,
           .wantMouseX = 180},
          {.what = "mouse takes its forward step from A", .device = 1, .keys = {DIK_A, DIK_DOWN}, .wantForward = 150},
          {.what = "a held button keeps the speeds", .device = 1, .mx = 200, .my = 200, .buttons = 4,
           .wantPitchSpeed = 0, .wantYawSpeed = 0},
          {.what = "keyboard as flying", .keys = {DIK_RIGHT}, .rollOffset = 30, .wantRoll = 30, .wantYawSpeed = 1,
           .wantRollSpeed = -2.7f},
      },
      1);
}

}  // namespace
