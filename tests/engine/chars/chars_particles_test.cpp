// Character particle systems: the particle-file reader, the pools, and the
// update rules of particles and emitters, worked out here from the records.
#include <direct.h>

#include <cmath>
#include <cstring>

#include "CHR_Particle.h"
#include "chars_fixture.h"

namespace {

// Each test builds a particle system in one of two ways: by loading a creature whose particle file
// is made up on the spot, or by filling in a type record by hand. It then creates particles or
// emitters, steps them with a chosen elapsed time and compares the pool records with values worked
// out in the test. The pools and the active system are globals in CHR_Particles, so the fixture
// allocates them after the base set-up and releases them before the base teardown. Nearly all
// checks read records by index, which works because a fresh pool hands out 0, 1, 2 and so on.
class CharsParticlesTest : public CharsTest {
 protected:
  void SetUp() override {
    CharsTest::SetUp();
    // The small sizes are part of the tests: the ninth particle and the fifth emitter must find
    // their pool full. Tests that need another size, or an empty pool, call CHR_AllocParticles
    // again.
    CHR_AllocParticles(8);
    CHR_AllocEmitters(4);
  }
  void TearDown() override {
    CHR_FreeParticles();
    CHR_FreeEmitters();
    // Loading a creature leaves this pointing at its particle system. It is cleared before the
    // base teardown frees the character types, so it does not outlive them.
    CHR_Particles.Active = nullptr;
    CharsTest::TearDown();
  }

  // A creature whose layer reads the given particle file text.
  int32_t LoadWith(const std::string& text, const std::string& name = "PCREATURE") {
    // The name serves both the creature and its archive, so several can be loaded in one test if
    // each has its own. The text replaces the creature's own sparks.prt.
    return Load(With(kxchr::DemoCreature(name, {"IDLE"}), "sparks.prt", text), name);
  }
  static CHR_ParticleSystem* System(int32_t type) { return Type(type).Layers[0].ParticleSystem; }

  // Walks one of the two active lists by following the Next indices from the head until a negative
  // index ends it; an empty list has head -1 and gives 0.
  static int32_t ActiveCount(int32_t head, bool particles) {
    int32_t n = 0;
    for (int32_t i = head; i >= 0; ++n)
      i = particles ? CHR_Particles.Particles[i].Next : CHR_Particles.Emitters[i].Next;
    return n;
  }
  static int32_t Particles() { return ActiveCount(CHR_Particles.ActiveParticleHead, true); }
  static int32_t Emitters() { return ActiveCount(CHR_Particles.ActiveEmitterHead, false); }

  // Static because DrawProcedure is a plain function pointer with no room for a test object. The
  // count therefore lasts from one test to the next and has to be set to zero before it is read.
  static inline int draws = 0;
  static void CountDraw(CHR_Particle*) { ++draws; }
};

TEST_F(CharsParticlesTest, ReadsMaterialsTypesAndEmitters) {
  kxchr::ParticleScript p;
  p.materials = {{"spark", "spark.tga"}};
  p.particles = {{0, {"PARTICLE_ALPHA 200 -8", "PARTICLE_TIME_LIMIT 30", "PARTICLE_COLOR 1 10 20 30 5.5"}},
                 {0, {"PARTICLE_TIME_LIMIT 1", "PARTICLE_ANIMATION 0 3 2 1"}}};
  // The leading number is the index of the particle type to emit, here the second one, as the
  // ParticleType check below confirms.
  p.emitters = {{1, {"EMITTER_DELAY 0", "EMITTER_SPRAY 0 90 0 4 2", "EMITTER_BOUNCE 0.5 3", "EMITTER_TIME_LIMIT 40"}}};
  const int32_t t = LoadWith(kxchr::ParticleScriptText(p));
  ASSERT_GE(t, 0);
  CHR_ParticleSystem* s = System(t);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(CHR_Particles.Active, s);
  ASSERT_NE(s->Entities[0], nullptr);
  // The system keeps an index into the global material table, so the material is looked up there.
  const KX_Material& m = KX_Globals.MaterialTable[s->Materials[0]];
  EXPECT_STREQ(m.Name, "spark");
  EXPECT_EQ(m.Method, 69);
  EXPECT_EQ(m.Alpha, 255.0f);
  EXPECT_EQ(m.Color[0], 255.0f);
  EXPECT_GE(m.Texture, 0);

  const CHR_ParticleType& a = s->ParticleTypes[0];
  // The colour line fills key 1 but sets no flag of its own: only the alpha and time limit lines
  // show up here.
  EXPECT_EQ(a.Flags, CHR_PARTICLE_ALPHA | CHR_PARTICLE_TIME_LIMIT);
  EXPECT_EQ(a.StartAlpha, 200);
  EXPECT_EQ(a.AlphaChange, -8);
  EXPECT_EQ(a.LifeTime, 30);
  EXPECT_EQ(a.StartScale, 1.0f);
  EXPECT_EQ(a.Entity, s->Entities[0]);
  EXPECT_EQ(a.DrawProcedure, &CHR_DrawParticle);
  EXPECT_EQ(a.KeyGreen[1], 20);
  EXPECT_EQ(a.KeyTime[1], 5.5f);
  const CHR_ParticleType& b = s->ParticleTypes[1];
  // A particle time limit of exactly 1 becomes the single-update flag instead of a time limit,
  // whereas 30 above gave CHR_PARTICLE_TIME_LIMIT. The last number of the animation line, 1, turns
  // on the loop.
  EXPECT_EQ(b.Flags, CHR_PARTICLE_SINGLE | CHR_PARTICLE_ANIMATION | CHR_PARTICLE_LOOP);
  EXPECT_EQ(b.FrameInterval, 2.0f);

  const CHR_EmitterType& e = s->EmitterTypes[0];
  EXPECT_EQ(e.ParticleType, &s->ParticleTypes[1]);
  EXPECT_EQ(e.Delay, 1.0f);  // at least 1
  EXPECT_EQ(e.ParticlesPerSpawn, 1);
  // An emitter limit of 40 is kept as an ordinary time limit; a limit of 1 would make the emitter
  // one-shot, as the spawning tests show.
  EXPECT_EQ(e.Flags, CHR_EMITTER_SPRAY | CHR_EMITTER_BOUNCE | CHR_EMITTER_TIME_LIMIT);
  EXPECT_EQ(e.SprayAngles[1], 90.0f);
  EXPECT_EQ(e.SpraySpeed, 2.0f);
  EXPECT_EQ(e.Bounce[1], 0.5f);
  EXPECT_EQ(e.BounceCount, 3);
  EXPECT_EQ(e.TimeLimit, 40);
}

// Bad lines are ignored (and logged) without losing what was read; broken
// files end in their fatal messages.
TEST_F(CharsParticlesTest, BadInput) {
  // Declares one type of each kind, so 0 is the only valid particle or emitter number in the cases
  // that start with it.
  const std::string head = "MAX_PARTICLE_TYPES 1\nMAX_EMITTER_TYPES 1\n";
  // The order of the cases matters: the checks after the loop find the sixth and seventh by type
  // index 5 and 6. There are seven cases and the type table holds 8, so a longer list needs a
  // larger table.
  struct Case {
    const char* what;
    std::string text;
    const char* fatal;  // null: none
    bool system;
  } cases[] = {
      {"empty (the file layer refuses it)", "", "Read Failed (lib2buf)", false},
      {"blank", "\n", "Particle System file parsed correctly.  Try adding a blank line to the end.", false},
      {"last line", "MAX_PARTICLE_TYPES 1\nMAX_EMITTER_TYPES 1",
       "Particle System file parsed correctly.  Try adding a blank line to the end.", false},
      {"missing texture", head + "PARTICLE_MATERIAL_ENTITY 0\nPARTICLE_MATERIAL_TEXTURE none.tga\n\n",
       "Cannot open particle texture", true},
      {"missing mesh", head + "PARTICLE_MATERIAL_ENTITY 0\nPARTICLE_MATERIAL_MESH none.kxo m\n\n",
       "Cannot load kxo file", true},
      {"numbers out of range",
       "PARTICLE_NUMBER 0\nPARTICLE_ALPHA 1 1\n" + head +
           "PARTICLE_NUMBER 0\nPARTICLE_ALPHA 9 -1\nPARTICLE_MATERIAL 100\nPARTICLE_COLOR 8 1 1 1 1\nPARTICLE_NUMBER 1\nPARTICLE_ALPHA 7 7\n"
           "PARTICLE_NUMBER -1\nPARTICLE_GRAVITY 3\nEMITTER_NUMBER 5\nEMITTER_GRAVITY 2\n"
           "EMITTER_NUMBER 0\nEMITTER_PARTICLE_TYPE 1\nPARTICLE_MATERIAL_ENTITY 100\n"
           "PARTICLE_MATERIAL_TEXTURE spark.tga\nMAX_EMITTER_TYPES 3\nPARTICLE_MATERIAL_NAME abcdefghijklmnopqrstuvwxyz\n"
           "PARTICLE_ALPHA\n\n",
       nullptr, true},
      {"counts out of range", "MAX_PARTICLE_TYPES 101\nMAX_EMITTER_TYPES -1\nMAX_EMITTER_TYPES 100\n\n", nullptr,
       true},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fatals().clear();
    const std::string name = "PBAD" + std::to_string(n++);
    const int32_t t = LoadWith(c.text, name);
    // A broken particle file does not fail the character: its type is still loaded, with or
    // without a particle system.
    ASSERT_GE(t, 0);
    EXPECT_EQ(c.fatal != nullptr, !Fatals().empty());
    if (c.fatal) {
      EXPECT_TRUE(HasFatal(c.fatal)) << (Fatals().empty() ? "" : Fatals()[0].message);
    }
    EXPECT_EQ(System(t) != nullptr, c.system);
  }
  // What the numbers case read stands, and nothing else.
  CHR_ParticleSystem* s = System(5);
  ASSERT_NE(s, nullptr);
  // The later MAX_EMITTER_TYPES 3 changes nothing once a count of 1 has been accepted.
  EXPECT_EQ(s->NumParticleTypes, 1);
  EXPECT_EQ(s->NumEmitterTypes, 1);
  EXPECT_EQ(s->ParticleTypes[0].Flags, CHR_PARTICLE_ALPHA);
  // The alpha lines after the refused numbers are dropped instead of landing on the last valid
  // type: 1 came before any type existed and 7 belonged to type 1, so the 9 given to type 0 stays.
  EXPECT_EQ(s->ParticleTypes[0].StartAlpha, 9);
  EXPECT_EQ(s->ParticleTypes[0].Entity, nullptr);
  EXPECT_EQ(s->EmitterTypes[0].ParticleType, nullptr);
  EXPECT_EQ(s->EmitterTypes[0].Flags, 0u);
  // Entity 100 was refused, so the texture line after it had no entity to fill, and slot 0 stays
  // empty too.
  for (KX_Entity* e : s->Entities) EXPECT_EQ(e, nullptr);
  EXPECT_TRUE(LogHas("particle type out of range"));
  // The counts case: 101 particle types refused, so the system has none.
  EXPECT_EQ(System(6)->NumParticleTypes, 0);
  // A refused count does not use up the setting: -1 is rejected, then 100 is accepted. 100 is
  // taken where 101 is not.
  EXPECT_EQ(System(6)->NumEmitterTypes, 100);
}

TEST_F(CharsParticlesTest, PoolsLinkByIndexAndIgnoreInactiveRecords) {
  CHR_ParticleType type{};
  // The x position equals the creation order, so a record can be matched to the call that filled
  // it.
  for (int i = 0; i < 9; ++i) CHR_CreateParticle(&type, float(i), 0, 0, 0, 0, 0);
  EXPECT_EQ(Particles(), 8);  // the ninth found the pool full
  EXPECT_EQ(CHR_Particles.FreeParticleHead, -1);
  EXPECT_EQ(CHR_Particles.ActiveParticleHead, 7);  // new ones go in front
  EXPECT_EQ(CHR_Particles.Particles[7].Position[0], 7.0f);
  CHR_RemoveParticle(3);
  CHR_RemoveParticle(3);   // already free
  CHR_RemoveParticle(200); // past the pool
  EXPECT_EQ(Particles(), 7);
  EXPECT_EQ(CHR_Particles.FreeParticleHead, 3);
  // Index 3 is the whole free list. Had the second removal linked it again, Next would point to 3
  // itself.
  EXPECT_EQ(CHR_Particles.Particles[3].Next, -1);
  CHR_RemoveParticle(5);
  // Comparing with the free head alone would miss this one, since the head is now 5. Linking 3 in
  // again would make the free list circular.
  CHR_RemoveParticle(3);  // free, but no longer the free head
  EXPECT_EQ(Particles(), 6);
  EXPECT_EQ(CHR_Particles.FreeParticleHead, 5);
  EXPECT_EQ(CHR_Particles.Particles[5].Next, 3);
  CHR_CreateParticle(&type, 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(CHR_Particles.ActiveParticleHead, 5);
}

// One particle of a made-up type stepped once: each rule worked out here.
TEST_F(CharsParticlesTest, UpdateRules) {
  // In the table e is the elapsed time and v the starting velocity. Gravity acts before the move:
  // y velocity 2 - 0.5 x 2 = 1, then y moves 1 x 2 = 2. Drag halves x and z, 4 to 2 and 8 to 4,
  // but leaves y at 4, and the slowed velocity does the moving. Death by alpha or scale comes
  // before the draw, while a single update or a spent time limit still draws once before the
  // particle goes.
  struct Case {
    const char* what;
    uint32_t flags;
    float e;
    float gravity, drag, scaleChange;
    int16_t alphaChange;
    int16_t life;
    float v[3];
    float wantPos[3], wantVel[3];
    int wantDraws;
    bool wantAlive;
  } cases[] = {
      {"gravity and movement", CHR_PARTICLE_GRAVITY | CHR_PARTICLE_MOVEMENT, 2, -0.5f, 0, 0, 0, 0, {1, 2, 3},
       {2, 2, 6}, {1, 1, 3}, 1, true},
      {"drag", CHR_PARTICLE_DRAG | CHR_PARTICLE_MOVEMENT, 2, 0, 0.25f, 0, 0, 0, {4, 4, 8}, {4, 8, 8}, {2, 4, 4}, 1,
       true},
      {"no drag at elapsed 0", CHR_PARTICLE_DRAG, 0, 0, 0.25f, 0, 0, 0, {4, 4, 8}, {0, 0, 0}, {4, 4, 8}, 1, true},
      {"alpha death before the draw", CHR_PARTICLE_ALPHA, 2.2f, 0, 0, 0, -5, 0, {}, {}, {}, 0, false},
      {"alpha lives at 1", CHR_PARTICLE_ALPHA, 1.9f, 0, 0, 0, -5, 0, {}, {}, {}, 1, true},
      {"scale death", CHR_PARTICLE_SCALE, 2, 0, 0, -0.5f, 0, 0, {}, {}, {}, 0, false},
      {"single update", CHR_PARTICLE_SINGLE, 1, 0, 0, 0, 0, 0, {}, {}, {}, 1, false},
      {"single update kept at elapsed 0", CHR_PARTICLE_SINGLE, 0, 0, 0, 0, 0, 0, {}, {}, {}, 1, true},
      {"time limit 3, elapsed 2", CHR_PARTICLE_TIME_LIMIT, 2, 0, 0, 0, 0, 3, {}, {}, {}, 1, true},
      {"time limit 3, elapsed 3", CHR_PARTICLE_TIME_LIMIT, 3, 0, 0, 0, 0, 3, {}, {}, {}, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new pool for each case drops the survivor of the last one and puts the new particle at
    // index 0, where the checks look for it.
    CHR_AllocParticles(2);
    CHR_ParticleType type{};
    type.Flags = c.flags;
    type.Gravity = c.gravity;
    type.Drag = c.drag;
    type.StartScale = 1;
    type.ScaleChange = c.scaleChange;
    type.StartAlpha = 11;  // 11 - trunc(5 x 2.2) = 0 dies; 11 - trunc(5 x 1.9) = 2 lives
    type.AlphaChange = c.alphaChange;
    type.LifeTime = c.life;
    type.DrawProcedure = CountDraw;
    draws = 0;
    CHR_CreateParticle(&type, 0, 0, 0, c.v[0], c.v[1], c.v[2]);
    CHR_UpdateParticles(c.e);
    EXPECT_EQ(draws, c.wantDraws);
    EXPECT_EQ(Particles(), c.wantAlive ? 1 : 0);
    if (c.wantAlive) {
      const CHR_Particle& p = CHR_Particles.Particles[0];
      for (int k = 0; k < 3; ++k) {
        EXPECT_FLOAT_EQ(p.Position[k], c.wantPos[k]) << k;
        EXPECT_FLOAT_EQ(p.Velocity[k], c.wantVel[k]) << k;
      }
    }
  }
  // A type without a draw procedure (no material named) is stepped, not drawn.
  CHR_AllocParticles(2);
  CHR_ParticleType bare{};
  bare.Flags = CHR_PARTICLE_MOVEMENT;
  CHR_CreateParticle(&bare, 0, 0, 0, 1, 0, 0);
  CHR_UpdateParticles(1);
  EXPECT_EQ(CHR_Particles.Particles[0].Position[0], 1.0f);
}

TEST_F(CharsParticlesTest, AnimationAndColourKeys) {
  const int32_t t = LoadWith(kxchr::ParticleScriptText({{{"spark", "spark.tga"}}, {{0, {}}}, {}}));
  CHR_ParticleSystem* s = System(t);
  ASSERT_NE(s, nullptr);
  CHR_ParticleType& type = s->ParticleTypes[0];
  KX_Material& m = KX_Globals.MaterialTable[s->Materials[0]];
  // The loaded type has a material and so the real draw procedure; replacing it keeps the updates
  // from drawing.
  type.DrawProcedure = CountDraw;

  // Interval 0 never steps; interval 2 at elapsed 5 steps twice, then loops.
  type.Flags = CHR_PARTICLE_ANIMATION | CHR_PARTICLE_LOOP;
  type.FirstFrame = 1, type.LastFrame = 2;
  CHR_CreateParticle(&type, 0, 0, 0, 0, 0, 0);
  CHR_UpdateParticles(5);
  EXPECT_EQ(CHR_Particles.Particles[0].CurrentFrame, 1);
  CHR_AllocParticles(2);
  type.FrameInterval = 2;
  CHR_CreateParticle(&type, 0, 0, 0, 0, 0, 0);
  CHR_UpdateParticles(5);
  EXPECT_EQ(CHR_Particles.Particles[0].CurrentFrame, 1);  // 1, 2, back to 1
  // Elapsed 5 pays for two steps of 2, and the remaining 1 is carried over to the next update.
  EXPECT_EQ(CHR_Particles.Particles[0].AnimTimer, 1.0f);
  type.Flags = CHR_PARTICLE_ANIMATION;  // without loop it dies past the last
  CHR_CreateParticle(&type, 0, 0, 0, 0, 0, 0);
  CHR_UpdateParticles(5);
  // The pool still held the looping particle made earlier, so a count of 1 means that one of the
  // two is gone.
  EXPECT_EQ(Particles(), 1);

  // Colour keys by decreasing time, interpolated; white without the cycle.
  const uint8_t red[8] = {200, 100, 0, 10, 20, 30, 40, 50};
  const float times[8] = {40, 20, 10, 8, 6, 4, 3, 2};
  std::memcpy(type.KeyRed, red, 8);
  std::memcpy(type.KeyTime, times, sizeof times);
  // Halfway cases make the interpolation easy to follow: 30 lies midway between the keys at 40 and
  // 20, giving (200 + 100) / 2 = 150. Above the first key its colour holds, so 50 gives 200. A
  // time left of exactly 0 gives 0, not the last key's 50.
  struct Case {
    float timeLeft;
    float want;
  } cases[] = {{50, 200}, {30, 200 * 0.5f + 100 * 0.5f}, {15, 100 * 0.5f}, {2.5f, 40 * 0.5f + 50 * 0.5f},
               {1, 50} /* below every key: the last holds */, {0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.timeLeft);
    CHR_AllocParticles(2);
    type.Flags = CHR_PARTICLE_COLOR_CYCLE;
    type.LifeTime = int16_t(0);
    CHR_CreateParticle(&type, 0, 0, 0, 0, 0, 0);
    // Set by hand after creation, because creation takes its time from the type. Without the time
    // limit flag the update does not age it first: 30 gives exactly 150, where 29 would give 145.
    CHR_Particles.Particles[0].TimeLeft = c.timeLeft;
    CHR_UpdateParticles(1);
    EXPECT_FLOAT_EQ(m.Color[0], c.want);
  }
  CHR_AllocParticles(2);
  // The keys are still in the type and the last case left red at 0, so 255 shows that the update
  // writes white itself when the cycle flag is off.
  type.Flags = 0;
  CHR_CreateParticle(&type, 0, 0, 0, 0, 0, 0);
  CHR_UpdateParticles(1);
  EXPECT_EQ(m.Color[0], 255.0f);
  EXPECT_EQ(m.Color[2], 255.0f);
}

TEST_F(CharsParticlesTest, EmittersSpawn) {
  kxchr::ParticleScript p;
  p.materials = {{"spark", "spark.tga"}};
  p.particles = {{0, {}}};
  p.emitters = {{0, {"EMITTER_MOVEMENT 1"}},
                {0, {"EMITTER_RANDOM_DISTANCE 3", "EMITTER_RANDOM_VELOCITY 2", "EMITTER_NUM_PARTICLES 2",
                     "EMITTER_TIME_LIMIT 1"}},
                {0, {"EMITTER_SPRAY 0 0 0 4 6", "EMITTER_TIME_LIMIT 5"}}};
  const int32_t t = LoadWith(kxchr::ParticleScriptText(p));
  ASSERT_NE(System(t), nullptr);
  CHR_AllocParticles(16);
  const float at[3] = {1, 2, 3}, v[3] = {1, 0, 0};

  // Delay 1, elapsed 2.5: two spawns, 0.5 kept; movement once per update.
  ASSERT_EQ(CHR_CreateEmitter(0, at, v, nullptr), 0);
  CHR_UpdateEmitters(2.5f);
  EXPECT_EQ(Particles(), 2);
  EXPECT_FLOAT_EQ(CHR_Particles.Emitters[0].SpawnTimer, 0.5f);
  EXPECT_FLOAT_EQ(CHR_Particles.Emitters[0].Position[0], 2.0f);
  // The newest particle is at the moved position, x = 2, so the emitter moves before it spawns.
  EXPECT_FLOAT_EQ(CHR_Particles.Particles[CHR_Particles.ActiveParticleHead].Position[0], 2.0f);
  // Frees index 0 and keeps this emitter from spawning into the counts that follow.
  CHR_RemoveEmitter(0);
  EXPECT_EQ(CHR_CreateEmitter(7, at, v, nullptr), -1);  // no such type

  // Spreads after srand(1), a fresh number per axis: distance, then velocity.
  CHR_AllocParticles(16);
  srand(1);
  // Two particles take six numbers each, three for distance and three for velocity. Seeding again
  // with 1 below makes the emitter draw the same twelve, so an extra rand call in between, or
  // another drawing order, breaks the comparison.
  int r[12];
  for (int& x : r) x = rand() % 10000 - 5000;
  srand(1);
  CHR_CreateEmitter(1, at, v, nullptr);
  CHR_UpdateEmitters(1);
  EXPECT_EQ(Emitters(), 0);  // one-shot
  ASSERT_EQ(Particles(), 2);
  for (int n = 0; n < 2; ++n) {
    const CHR_Particle& q = CHR_Particles.Particles[n];  // spawned first: index 0
    for (int c = 0; c < 3; ++c) {
      EXPECT_FLOAT_EQ(q.Position[c], at[c] + float(r[n * 6 + c]) * 3 * 0.0001f);
      // The emitter's own velocity, (1, 0, 0), is not passed on: only the random spread is
      // expected here.
      EXPECT_FLOAT_EQ(q.Velocity[c], float(r[n * 6 + 3 + c]) * 2 * 0.0001f);
    }
  }

  // Spray: (spread spread, speed) turned by the orientation.
  CHR_AllocParticles(16);
  KX_Matrix turn;
  KX_MatrixRotate(turn, 0, 90, 0);
  srand(1);
  // sx must be drawn before sy, in the order the emitter draws them. A spread of 4 gives values
  // from -2 up to just under 2.
  const float sx = float(rand() % 10000 - 5000) * 4 * 0.0001f, sy = float(rand() % 10000 - 5000) * 4 * 0.0001f;
  srand(1);
  CHR_CreateEmitter(2, at, v, turn);
  CHR_UpdateEmitters(1);
  ASSERT_EQ(Particles(), 1);
  // The expected value is the row vector (sx, sy, 6) times the rotation, whose rows start at
  // elements 0, 4 and 8.
  const float* vel = CHR_Particles.Particles[0].Velocity;
  for (int c = 0; c < 3; ++c)
    EXPECT_NEAR(vel[c], sx * turn[c] + sy * turn[4 + c] + 6 * turn[8 + c], 1e-4f) << c;
  // Time limit 5: removed once its life is spent.
  CHR_UpdateEmitters(4);
  // The updates of 1 and 4 add up to the limit of 5.
  EXPECT_EQ(Emitters(), 0);
}

// Each spawn turns the base rotation by the angular step first and spawns at
// the position plus the distance turned by it: a quarter turn, then a half.
TEST_F(CharsParticlesTest, RotationTurnsTheSpawnPointAtEverySpawn) {
  kxchr::ParticleScript p;
  p.particles = {{0, {}}};
  p.emitters = {{0, {"EMITTER_BASE_ROTATION 0 0 0", "EMITTER_ANGULAR_ROTATION 0 90 0",
                     "EMITTER_ROTATION_DISTANCE 10 0 0"}}};
  ASSERT_NE(System(LoadWith(kxchr::ParticleScriptText(p))), nullptr);
  // With no velocity, and no particle update in this test, the records keep the positions they
  // were spawned at.
  const float at[3] = {1, 2, 3}, still[3] = {};
  ASSERT_EQ(CHR_CreateEmitter(0, at, still, nullptr), 0);
  CHR_UpdateEmitters(1);
  KX_Matrix quarter;
  KX_MatrixRotate(quarter, 0, 90, 0);
  // (10, 0, 0) as a row vector through the quarter turn: 10 × its first row.
  for (int c = 0; c < 3; ++c)
    EXPECT_NEAR(CHR_Particles.Particles[0].Position[c], at[c] + 10 * quarter[c], 1e-4f) << c;
  // The step adds up to 180 degrees, which turns (10, 0, 0) into (-10, 0, 0), so x is 1 - 10 = -9.
  // The first particle is not removed, so this one has index 1.
  CHR_UpdateEmitters(1);
  const float half[3] = {at[0] - 10, at[1], at[2]};
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(CHR_Particles.Particles[1].Position[c], half[c], 1e-4f) << c;
}

// Time limit 1 makes an emitter one-shot, 3 gives it a limit as well: it
// lives until its first spawn, not three frames.
TEST_F(CharsParticlesTest, AOneShotEmitterIsNotAgedByItsTimeLimit) {
  kxchr::ParticleScript p;
  p.particles = {{0, {}}};
  p.emitters = {{0, {"EMITTER_TIME_LIMIT 1", "EMITTER_TIME_LIMIT 3", "EMITTER_DELAY 10"}}};
  ASSERT_NE(System(LoadWith(kxchr::ParticleScriptText(p))), nullptr);
  const float at[3] = {};
  ASSERT_EQ(CHR_CreateEmitter(0, at, at, nullptr), 0);
  // Five frames are past the limit of 3 but short of the delay of 10, so the emitter must still be
  // there with nothing spawned. The next five reach the delay, and the spawn ends it.
  CHR_UpdateEmitters(5);
  EXPECT_EQ(Emitters(), 1);
  EXPECT_EQ(Particles(), 0);
  CHR_UpdateEmitters(5);
  EXPECT_EQ(Particles(), 1);
  EXPECT_EQ(Emitters(), 0);
}

TEST_F(CharsParticlesTest, FullEmitterPoolAndDoubleRemoval) {
  const int32_t t = LoadWith(kxchr::ParticleScriptText({{}, {{0, {}}}, {{0, {}}}}));
  ASSERT_NE(System(t), nullptr);
  const float at[3] = {};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(CHR_CreateEmitter(0, at, at, nullptr), i);
  EXPECT_EQ(CHR_CreateEmitter(0, at, at, nullptr), -1);
  CHR_RemoveEmitter(1);
  CHR_RemoveEmitter(1);
  CHR_RemoveEmitter(9);
  EXPECT_EQ(Emitters(), 3);
  EXPECT_EQ(CHR_CreateEmitter(0, at, at, nullptr), 1);
  // Shows that the double removal freed index 1 only once: had it entered the free list twice,
  // this call would get 1 again while it is in use.
  EXPECT_EQ(CHR_CreateEmitter(0, at, at, nullptr), -1);
}

}  // namespace
