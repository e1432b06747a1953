// Motion events: the dispatcher fires each event once as the step passes its
// frame, in array order, and places emitters at the layer or on a bone.
#include <cmath>
#include <cstring>

#include "CHR_Particle.h"
#include "KX_Entity.h"
#include "SND_Sound.h"
#include "SND_SoundInternal.h"
#include "chars_fixture.h"
#include "kxp/sound_test.h"
#include "sound_measure.h"
#include "wav_bytes.h"

namespace {

namespace fig = kxchr::figure;

// A particle file of one type and two emitter types (the second sprays).
std::string Particles() {
  // Emitter numbers 0 and 1 therefore exist, and an event that asks for 7 names none.
  return kxchr::ParticleScriptText({{}, {{0, {}}}, {{0, {}}, {0, {"EMITTER_SPRAY 90 0 0 0 1"}}}});
}

class CharsEvents : public CharsTest {
 protected:
  // The base fixture is set up first and torn down last, so the particle and emitter pools exist
  // only while it does. Eight emitters are more than a test here makes.
  void SetUp() override {
    CharsTest::SetUp();
    CHR_AllocParticles(16);
    CHR_AllocEmitters(8);
  }
  void TearDown() override {
    CHR_FreeParticles();
    CHR_FreeEmitters();
    CharsTest::TearDown();
  }

  // A rigid creature playing IDLE (frames 0-10) with the events.
  CHR_CharacterEntity* Creature(const std::vector<kxchr::EventScript>& events, const std::string& name = "EV") {
    return CreatureReading(kxchr::MotionScriptText({{"IDLE", 0, 10, -1, events}}), name);
  }
  // Takes the motion script as raw text, so a test can pass one that MotionScriptText would not
  // write. A failed load gives null, which callers must check before using the entity.
  CHR_CharacterEntity* CreatureReading(const std::string& motionScript, const std::string& name) {
    kxchr::Archive a = kxchr::DemoCreature(name, {"IDLE"});
    a = With(a, "rigid.mot", motionScript);
    a = With(a, "sparks.prt", Particles());
    if (Load(a, name) < 0) return nullptr;
    return Create(name.c_str());
  }
  // The skinned figure playing IDLE (its rest pose) with the events.
  CHR_CharacterEntity* Figure(const std::vector<kxchr::EventScript>& events) {
    kxchr::Archive a = kxchr::DemoHero("EVFIG", {"IDLE"});
    a = With(a, "figure.mot", kxchr::MotionScriptText({{"IDLE", 0, 10, -1, events}}));
    a = With(a, "sparks.prt", Particles());
    if (Load(a, "EVFIG") < 0) return nullptr;
    return Create("EVFIG");
  }
  // Walks the active list by index; a negative index ends it, so an empty list counts 0.
  static int32_t Emitters() {
    int32_t n = 0;
    for (int32_t i = CHR_Particles.ActiveEmitterHead; i >= 0; i = CHR_Particles.Emitters[i].Next) ++n;
    return n;
  }
  // New emitters go to the front of the list, so the head is the last one made. With no active
  // emitter the head is negative, so check the count before calling this.
  static const CHR_Emitter& Newest() { return CHR_Particles.Emitters[CHR_Particles.ActiveEmitterHead]; }
  // Multiplies v as a row vector by the upper 3x3 of m and ignores the translation. Since v is
  // read again for each component, out must not be the same array.
  static void Turn(const float* v, const float* m, float* out) {
    for (int c = 0; c < 3; ++c) out[c] = v[0] * m[c] + v[1] * m[4 + c] + v[2] * m[8 + c];
  }
};

// A step fires the events from its starting frame up to, but not including, its end. A step from 0
// to 1 fires frame 0, one from 2.5 to 3 leaves frame 3 alone, and the next, from 3 to 3.5, fires
// it.
TEST_F(CharsEvents, FireOnceInOrderAsTheFramePasses) {
  CHR_CharacterEntity* e = Creature({{0, "SPEED", {"EVENT_SPEED 1 0 0"}},
                                     {0, "SPEED", {"EVENT_SPEED 2 0 0"}},
                                     {0, "TRAIL_COLOR", {"EVENT_COLOR 10 20 30"}},
                                     {3, "SPEED", {"EVENT_SPEED 3 0 0"}}});
  ASSERT_NE(e, nullptr);
  CHR_InitiateMotion(e, 0);
  CHR_AnimateCharacter(e, 0);  // no time: nothing fires
  EXPECT_EQ(e->Speed[0], 0.0f);
  EXPECT_EQ(e->TrailColor, 0u);
  CHR_AnimateCharacter(e, 1);  // frame 0 passes: both, the second last
  EXPECT_EQ(e->Speed[0], 2.0f);
  // The first colour number goes in the lowest byte: 10 is 0x0A, 20 is 0x14 and 30 is 0x1E.
  EXPECT_EQ(e->TrailColor, 0x001E140Au);
  // Cleared so that a second firing of the frame 0 events would show up as a speed of 1 or 2.
  e->Speed[0] = 0;
  CHR_AnimateCharacter(e, 1.5f);  // frames 1 to 2.5
  EXPECT_EQ(e->Speed[0], 0.0f);
  CHR_AnimateCharacter(e, 0.5f);  // 2.5 to 3: 3 not yet passed
  EXPECT_EQ(e->Speed[0], 0.0f);
  CHR_AnimateCharacter(e, 0.5f);
  EXPECT_EQ(e->Speed[0], 3.0f);
  EXPECT_TRUE(Fatals().empty());
}

TEST_F(CharsEvents, AScriptWithoutAMotionCountStillFires) {
  std::string script = kxchr::MotionScriptText({{"IDLE", 0, 10, -1, {{0, "SPEED", {"EVENT_SPEED 5 0 0"}}}}});
  // rfind with position 0 can match only at the start, so this confirms that the line erased next
  // is the count and not a motion.
  ASSERT_EQ(script.rfind("NUM_MOTIONS 1\n", 0), 0u);
  script.erase(0, script.find('\n') + 1);
  CHR_CharacterEntity* e = CreatureReading(script, "NOCOUNT");
  ASSERT_NE(e, nullptr);
  // The count stays 0 although the motion was read, so code that fires events must not use
  // NumMotions as its limit.
  ASSERT_EQ(Type(0).Layers[0].Motions->NumMotions, 0);
  CHR_InitiateMotion(e, 0);
  CHR_AnimateCharacter(e, 1);
  EXPECT_EQ(e->Speed[0], 5.0f);
}

TEST_F(CharsEvents, EmittersArePlacedAtTheLayer) {
  // All three events are passed in the one step from 0 to 2. Only the first can make an emitter,
  // so the newest one is known to be it.
  CHR_CharacterEntity* e = Creature({{1, "EMITTER", {"EMITTER_NUMBER 1", "EMITTER_LOCATION 1 2 3", "EMITTER_VELOCITY 0 0 4"}},
                                     {1, "EMITTER", {"EMITTER_NUMBER 0", "EMITTER_OPPOSITE", "EMITTER_LOCATION 0 0 0"}},
                                     {1, "EMITTER", {"EMITTER_NUMBER 7"}}});
  ASSERT_NE(e, nullptr);
  CHR_ScaleEntityAbs(e, 2, 2, 2);
  CHR_RotateEntityAbs(e, 0, 90, 0);
  CHR_PositionEntity(e, 10, 0, 0);
  CHR_InitiateMotion(e, 0);
  CHR_AnimateCharacter(e, 2);
  // The opposite one and the one of a type the system lacks make none.
  ASSERT_EQ(Emitters(), 1);
  EXPECT_TRUE(LogHas("opposite emitter"));
  const CHR_Emitter& em = Newest();
  KX_Matrix r, spray;
  KX_MatrixRotate(r, 0, 90, 0);
  KX_MatrixRotate(spray, 90, 0, 0);
  // The location 1 2 3 is doubled by the entity's scale, but the velocity 0 0 4 is not. Both are
  // then turned by the body's rotation.
  const float scaled[3] = {2, 4, 6}, v[3] = {0, 0, 4};
  float at[3], vel[3];
  Turn(scaled, r, at);
  Turn(v, r, vel);
  const float* offset = Type(0).Layers[0].MeshOffset;
  for (int c = 0; c < 3; ++c) {
    // The body's position and the layer's mesh offset are added after the turn, so neither is
    // rotated or scaled.
    EXPECT_NEAR(em.Position[c], at[c] + (c == 0 ? 10 : 0) + offset[c], 1e-4f) << c;
    EXPECT_NEAR(em.Velocity[c], vel[c], 1e-4f) << c;
  }
  EXPECT_EQ(em.Bone, -1);
  // The orientation turns by the spray first, then by the body.
  const float z[3] = {0, 0, 1};
  float sprayed[3], want[3], got[3];
  Turn(z, spray, sprayed);
  Turn(sprayed, r, want);
  Turn(z, em.Orientation, got);
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[c], want[c], 1e-5f) << c;
}

// A bone emitter sits at the bone's origin carried by its world matrix, the
// body's rotation and its position; a missing bone places it as boneless.
TEST_F(CharsEvents, BoneEmittersFollowTheirBone) {
  // The location 9 9 9 must have no effect: an emitter on a found bone sits at the bone's origin.
  // The second event's location does count, as its bone is not found.
  CHR_CharacterEntity* e = Figure({{1, "EMITTER", {"EMITTER_NUMBER 0", "EMITTER_BONE Hand", "EMITTER_LOCATION 9 9 9"}},
                                   {1, "EMITTER", {"EMITTER_NUMBER 0", "EMITTER_BONE Tail", "EMITTER_LOCATION 1 0 0"}}});
  ASSERT_NE(e, nullptr);
  CHR_RotateEntityAbs(e, 0, 0, 90);
  CHR_PositionEntity(e, 5, 0, 0);
  CHR_InitiateMotion(e, 0);
  CHR_AnimateCharacter(e, 2);
  ASSERT_EQ(Emitters(), 2);
  // The events fire in array order and each emitter goes to the front, so the head is the second
  // event's and its Next is the first's.
  const CHR_Emitter& missing = Newest();
  const CHR_Emitter& hand = CHR_Particles.Emitters[missing.Next];
  KX_Matrix r;
  KX_MatrixRotate(r, 0, 0, 90);
  // In the rest pose the hand lies one arm's length along x from the shoulder. That point is
  // turned by the body's 90 degrees, then shifted by its x of 5.
  const float joint[3] = {fig::kShoulder[0] + fig::kArm, fig::kShoulder[1], fig::kShoulder[2]}, x[3] = {1, 0, 0};
  float at[3], boneless[3];
  Turn(joint, r, at);
  Turn(x, r, boneless);
  EXPECT_EQ(hand.Bone, fig::kBones - 1);
  EXPECT_EQ(hand.Character, e);
  for (int c = 0; c < 3; ++c) {
    EXPECT_NEAR(hand.Position[c], at[c] + (c == 0 ? 5 : 0), 1e-3f) << c;
    // The spawn position starts out equal to the position.
    EXPECT_NEAR(hand.SpawnPosition[c], hand.Position[c], 1e-6f) << c;
    EXPECT_NEAR(missing.Position[c], boneless[c] + (c == 0 ? 5 : 0), 1e-3f) << c;
  }
  EXPECT_EQ(missing.Bone, -1);
  EXPECT_TRUE(LogHas("not found; placed without it"));
}

// A moving emitter bound to a bone goes where the bone goes: made on the
// hand at rest, it is on the hand turned 45 degrees at the swing's frame 10.
TEST_F(CharsEvents, ABoneEmitterMovesWithItsBone) {
  kxchr::Archive a = kxchr::DemoHero("MOVER", {"IDLE", "SWING"});
  a = With(a, "figure.mot",
           kxchr::MotionScriptText({{"IDLE", 0, 10, -1, {}},
                                    {"SWING", 0, fig::kSwingFrames, -1,
                                     {{0, "EMITTER", {"EMITTER_NUMBER 0", "EMITTER_BONE Hand"}}}}}));
  a = With(a, "sparks.prt",
           kxchr::ParticleScriptText({{}, {{0, {}}}, {{0, {"EMITTER_MOVEMENT 1", "EMITTER_DELAY 100"}}}}));
  ASSERT_GE(Load(a, "MOVER"), 0);
  CHR_CharacterEntity* e = Create("MOVER");
  ASSERT_NE(e, nullptr);
  CHR_PositionEntity(e, 5, 0, 0);
  // Motion 1 is SWING, the second in the script.
  CHR_InitiateMotion(e, 1);
  CHR_AnimateCharacter(e, 1);  // frame 0 passes: made on the hand at rest
  ASSERT_EQ(Emitters(), 1);
  const CHR_Emitter& em = Newest();
  const float rest[3] = {5 + fig::kShoulder[0] + fig::kArm, fig::kShoulder[1], fig::kShoulder[2]};
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(em.Position[c], rest[c], 1e-3f) << c;
  // A step poses the character at the frame it starts from, so after 1 and 9 the frame is 10 but
  // the pose is older. The step of 0 poses it there without advancing, and must come before the
  // emitters are updated.
  CHR_AnimateCharacter(e, 9);
  CHR_AnimateCharacter(e, 0);  // posed at frame 10
  CHR_UpdateEmitters(1);
  const double quarter = 3.14159265358979 / 4;
  // The arm swings about the shoulder in the xy plane: x gains arm times cos 45 and y gains arm
  // times sin 45, while z stays. The body is not rotated, so only its x of 5 is added.
  const float turned[3] = {5 + fig::kShoulder[0] + fig::kArm * float(std::cos(quarter)),
                           fig::kShoulder[1] + fig::kArm * float(std::sin(quarter)), fig::kShoulder[2]};
  for (int c = 0; c < 3; ++c) {
    EXPECT_NEAR(em.Position[c], turned[c], 1e-3f) << c;
    EXPECT_NEAR(em.SpawnPosition[c], turned[c], 1e-3f) << c;
    // The update keeps the place from before the move, so the previous spawn position is still the
    // hand at rest.
    EXPECT_NEAR(em.PreviousSpawnPosition[c], rest[c], 1e-3f) << c;
  }
}

TEST_F(CharsEvents, ALayerWithoutParticleSystemIsFatal) {
  // Load and Create both succeed without the particle file; the fatal is looked for after motion 0
  // has taken a step.
  kxchr::Archive a = Without(kxchr::DemoCreature("NOPART", {"IDLE"}), "sparks.prt");
  ASSERT_GE(Load(a, "NOPART"), 0);
  CHR_CharacterEntity* e = Create("NOPART");
  ASSERT_NE(e, nullptr);
  CHR_InitiateMotion(e, 0);
  CHR_AnimateCharacter(e, 1);
  EXPECT_TRUE(HasFatal("Particle System not initialized in CHR_SetActiveParticleSystem"));
}


// Sound events on the loopback device: a positional sound at the body with
// the event's distances, or, with 3D sound off, played flat.
class CharsEventSounds : public CharsEvents {
 protected:
  // Call it through ASSERT_NO_FATAL_FAILURE: a failed ASSERT in here returns only from Open, and
  // the test would otherwise carry on without sound.
  void Open(int32_t use3D) {
    window_ = KX_Globals.GameWindow;
    // The fixture's own address serves as a non-null handle and is no real window.
    KX_Globals.GameWindow = reinterpret_cast<HWND>(this);
    Use3DSound = use3D;
    ASSERT_EQ(SND_InitializeSound(), 1);
    // Set only once the device has opened, so TearDown does not free lists or close a device that
    // never came up.
    open_ = true;
    SND_AllocateWAVList(4);
    SND_Allocate3DSoundList(4);
    kxtest::WavFormat format{1, 1, 44100, 16};
    kxtest::WriteBytes("tone.wav", kxtest::WavBytes(format, kxtest::SineSamples(format, 441, 44100)));
    char name[] = "tone.wav";
    ASSERT_GE(SND_LoadWAV(name), 0);
  }
  // Undoes Open in reverse: the sound lists go before the device is closed, then the sound state
  // is reset to its defaults for the next test. Use3DSound goes back to 1 in either case.
  void TearDown() override {
    if (open_) {
      SND_Free3DSoundList();
      SND_FreeWAVList();
      SND_CloseSound();
      SND_Sound() = SND_SoundState{};
      KX_Globals.GameWindow = window_;
    }
    Use3DSound = 1;
    CharsEvents::TearDown();
  }
  HWND window_ = nullptr;
  bool open_ = false;
};

TEST_F(CharsEventSounds, FlatWithout3DSound) {
  ASSERT_NO_FATAL_FAILURE(Open(0));
  CHR_CharacterEntity* e = Creature({{1, "SOUND", {"SOUND_NAME tone.wav", "SOUND_DISTANCE 10 200"}},
                                     {1, "SOUND", {"SOUND_NAME missing.wav"}}});
  ASSERT_NE(e, nullptr);
  // At 1000 the body is far beyond the event's outer distance of 200, so a tone that is still
  // heard, and equally in both channels, shows that position plays no part.
  CHR_PositionEntity(e, 1000, 0, 0);
  CHR_InitiateMotion(e, 0);
  CHR_AnimateCharacter(e, 2);
  const SND_3DSound& s = SND_3DSoundList[0];
  ASSERT_EQ(s.InUse, 1);
  EXPECT_EQ(s.Playing, 1);
  EXPECT_EQ(s.Loop, 0);
  EXPECT_EQ(s.Entity, nullptr);
  EXPECT_EQ(SND_3DSoundList[1].InUse, 0);  // the missing one plays nothing
  const std::vector<float> heard = kxp::soundtest::Render(size_t(0.2 * kxp::soundtest::kRate));
  const double left = kxtest::ChannelRms(heard, 0, 4096), right = kxtest::ChannelRms(heard, 1, 4096);
  EXPECT_GT(left, 0.1);
  EXPECT_NEAR(left, right, 0.01);
}

TEST_F(CharsEventSounds, AttachedToTheBodyWith3DSound) {
  ASSERT_NO_FATAL_FAILURE(Open(1));
  CHR_CharacterEntity* e = Creature({{1, "SOUND", {"SOUND_NAME tone.wav", "SOUND_DISTANCE 10 200"}}});
  ASSERT_NE(e, nullptr);
  CHR_InitiateMotion(e, 0);
  CHR_AnimateCharacter(e, 2);
  const SND_3DSound& s = SND_3DSoundList[0];
  ASSERT_EQ(s.InUse, 1);
  EXPECT_EQ(s.Playing, 1);
  // With 3D sound on, the sound holds the body's first layer entity, where the flat case holds
  // null.
  EXPECT_EQ(s.Entity, e->LayerEntities[0]);
  // The distance is stored squared: 200 in the script becomes 40000.
  EXPECT_EQ(s.MaxDistanceSquared, 200.0f * 200.0f);
}

}  // namespace
