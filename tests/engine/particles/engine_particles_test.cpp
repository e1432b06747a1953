// Engine particles and emitters: the setters, the pools with their in-use
// marks, and the update rules, worked out here from the records.
#include <direct.h>
#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "KX_Globals.h"
#include "KX_Math.h"
#include "KX_Particle.h"

namespace {

class EngineParticles : public ::testing::Test {
 protected:
  void SetUp() override {
    KX_InitializeMath();
    KX_AllocParticles(16, 4);
    KX_AllocEmitters(4, 4);
    for (int i = 0; i < 4; ++i) {
      KX_InitializeParticleType(i);
      KX_InitializeEmitterType(i);
      KX_SetParticleDrawProc(i, CountDraw);
      KX_SetEmitterParticleType(i, i);
    }
    draws = 0;
  }
  void TearDown() override {
    KX_FreeParticles();
    KX_FreeEmitters();
  }

  static int32_t Count(bool particles) {
    int32_t n = 0;
    for (int32_t i = particles ? KX_Globals.ActiveParticleHead : KX_Globals.ActiveEmitterHead; i >= 0; ++n)
      i = particles ? KX_Globals.ParticlePool[i].Next : KX_Globals.EmitterPool[i].Next;
    return n;
  }
  static KX_Particle& Newest() { return KX_Globals.ParticlePool[KX_Globals.ActiveParticleHead]; }
  static KX_Emitter& Emitter(int i) { return KX_Globals.EmitterPool[i]; }

  static inline int draws = 0;
  static void CountDraw(KX_Particle*) { ++draws; }
};

TEST_F(EngineParticles, SettersAsTabled) {
  KX_SetEmitterRandomDistance(0, 3);
  KX_SetEmitterRandomVelocity(0, -2);
  KX_SetEmitterDelay(0, 0);
  KX_SetEmitterTimeLimit(0, 1);
  KX_SetEmitterCollisionAction(0, 0x10000);
  const KX_EmitterType& e = KX_Globals.EmitterTypes[0];
  EXPECT_EQ(e.RandomDistance, 3 * 128);
  EXPECT_EQ(e.RandomVelocity, -2 * 128);
  EXPECT_EQ(e.Delay, 1.0f);
  EXPECT_EQ(e.Flags, KX_EMITTER_RANDOM_DISTANCE | KX_EMITTER_RANDOM_VELOCITY | KX_EMITTER_ONE_SHOT | 0x10000u);
  KX_SetEmitterTimeLimit(1, 2);
  KX_SetEmitterDelay(1, 5);
  EXPECT_EQ(KX_Globals.EmitterTypes[1].TimeLimit, 2);
  EXPECT_EQ(KX_Globals.EmitterTypes[1].Flags, KX_EMITTER_TIME_LIMIT);
  EXPECT_EQ(KX_Globals.EmitterTypes[1].Delay, 5.0f);

  KX_SetParticleTimeLimit(0, 1);
  KX_SetParticleTimeLimit(1, 2);
  KX_SetParticleColor(1, 8, 1, 2, 3, 4);  // ignored
  KX_SetParticleAnimation(1, 2, 5, 3, 0);
  EXPECT_EQ(KX_Globals.ParticleTypes[0].Flags, KX_PARTICLE_SINGLE);
  EXPECT_EQ(KX_Globals.ParticleTypes[1].Flags, KX_PARTICLE_TIME_LIMIT | KX_PARTICLE_ANIMATION);
  EXPECT_EQ(KX_Globals.ParticleTypes[1].LifeTime, 2);
  EXPECT_EQ(KX_Globals.ParticleTypes[1].FrameInterval, 3.0f);
  EXPECT_EQ(KX_Globals.ParticleTypes[1].StartScale, 1.0f);
}

TEST_F(EngineParticles, PoolsCountEmittersInUseAndIgnoreInactiveRecords) {
  for (int i = 0; i < 4; ++i) KX_CreateEmitter(0, 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(KX_Globals.EmittersInUse, 4);
  EXPECT_EQ(KX_Globals.FreeEmitterHead, -1);
  KX_CreateEmitter(0, 0, 0, 0, 0, 0, 0);  // full: nothing changes
  EXPECT_EQ(KX_Globals.EmittersInUse, KX_Globals.EmitterCapacity);
  EXPECT_EQ(KX_IsEmitterActive(2), 1);
  KX_RemoveEmitter(2);
  KX_RemoveEmitter(2);    // already free
  KX_RemoveEmitter(1);
  KX_RemoveEmitter(2);    // free, no longer the free head
  KX_RemoveEmitter(300);  // past the pool
  EXPECT_EQ(KX_Globals.EmittersInUse, 2);
  EXPECT_EQ(Count(false), 2);
  EXPECT_EQ(KX_IsEmitterActive(2), 0);
  EXPECT_EQ(KX_IsEmitterActive(300), 0);
  // The host takes the free head as the record about to be used.
  EXPECT_EQ(KX_Globals.FreeEmitterHead, 1);
  KX_CreateEmitter(0, 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(KX_Globals.ActiveEmitterHead, 1);
  EXPECT_EQ(KX_IsEmitterActive(1), 1);
}

TEST_F(EngineParticles, EmittersSpawnAndMoveByElapsedTime) {
  KX_SetEmitterMovement(0, 1);
  KX_CreateEmitter(0, 1, 2, 3, 2, 0, 0);
  KX_UpdateEmitters(2.5f);
  EXPECT_EQ(Count(true), 2);
  EXPECT_FLOAT_EQ(Emitter(0).SpawnTimer, 0.5f);
  EXPECT_FLOAT_EQ(Emitter(0).Position[0], 1 + 2.5f * 2);  // scaled by e
  EXPECT_FLOAT_EQ(Emitter(0).PreviousSpawnPosition[0], 1);
  EXPECT_FLOAT_EQ(Newest().Position[0], 6);
  EXPECT_EQ(Newest().Velocity[0], 0.0f);  // no spray in this kind
}

TEST_F(EngineParticles, SpreadsFollowTheRuntimeSequence) {
  KX_SetEmitterRandomDistance(1, 1);
  KX_SetEmitterRandomVelocity(1, 2);
  KX_SetEmitterTimeLimit(1, 0);
  KX_SetEmitterRandomDistance(2, 0);  // adds nothing, and no modulo by 0
  KX_SetEmitterRandomVelocity(2, 0);
  srand(1);
  int r[6];
  for (int& x : r) x = rand();
  srand(1);
  KX_CreateEmitter(1, 10, 20, 30, 0, 0, 0);
  KX_UpdateEmitters(1);
  EXPECT_EQ(Count(false), 0);  // one-shot
  ASSERT_EQ(Count(true), 1);
  const KX_Particle& p = Newest();
  const float at[3] = {10, 20, 30};
  for (int c = 0; c < 3; ++c) {
    EXPECT_FLOAT_EQ(p.Position[c], at[c] + float(r[c] % 256 - 128) / 127) << c;
    EXPECT_FLOAT_EQ(p.Velocity[c], float(r[3 + c] % 512 - 256) / 127) << c;
    EXPECT_LE(std::abs(p.Position[c] - at[c]), 128.0f / 127) << c;
  }
  KX_CreateEmitter(2, 10, 20, 30, 0, 0, 0);
  KX_UpdateEmitters(1);
  EXPECT_EQ(Newest().Position[0], 10.0f);
  EXPECT_EQ(Newest().Velocity[1], 0.0f);
}

// Time limits 0 and 1 make particles drawn once; an update of no time
// retires nothing and damps nothing.
TEST_F(EngineParticles, RetirementAndElapsedZero) {
  KX_SetParticleTimeLimit(0, 0);
  KX_SetParticleTimeLimit(1, 1);
  KX_SetParticleDrag(2, 0.5f);
  KX_CreateParticle(&KX_Globals.ParticleTypes[0], 0, 0, 0, 0, 0, 0);
  KX_CreateParticle(&KX_Globals.ParticleTypes[1], 0, 0, 0, 0, 0, 0);
  KX_CreateParticle(&KX_Globals.ParticleTypes[2], 0, 0, 0, 4, 4, 4);
  KX_UpdateParticles(0);
  EXPECT_EQ(draws, 3);
  EXPECT_EQ(Count(true), 3);
  EXPECT_EQ(Newest().Velocity[0], 4.0f);
  KX_UpdateParticles(1);
  EXPECT_EQ(draws, 6);
  EXPECT_EQ(Count(true), 1);
  EXPECT_EQ(Newest().Velocity[0], 2.0f);
  EXPECT_EQ(Newest().Velocity[1], 4.0f);
  // Without a draw procedure the particle is stepped and not drawn.
  KX_SetParticleDrawProc(3, nullptr);
  KX_SetParticleMovement(3, 1);
  KX_CreateParticle(&KX_Globals.ParticleTypes[3], 0, 0, 0, 1, 0, 0);
  KX_UpdateParticles(2);
  EXPECT_EQ(draws, 7);
  EXPECT_EQ(Newest().Position[0], 2.0f);
}

// Each spawn turns the base rotation by the angular step first and spawns at
// the position plus the distance turned by it: a quarter turn, then a half.
TEST_F(EngineParticles, RotationTurnsTheSpawnPointAtEverySpawn) {
  KX_Matrix base, quarter;
  KX_MatrixIdentity(base);
  KX_MatrixRotate(quarter, 0, 90, 0);
  const float distance[3] = {10, 0, 0};
  KX_SetEmitterRotation(0, base, quarter, distance);
  KX_CreateEmitter(0, 1, 2, 3, 0, 0, 0);
  KX_UpdateEmitters(1);
  const float at[3] = {1, 2, 3};
  // (10, 0, 0) as a row vector through the quarter turn: 10 × its first row.
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(Newest().Position[c], at[c] + 10 * quarter[c], 1e-4f) << c;
  KX_UpdateEmitters(1);
  const float half[3] = {at[0] - 10, at[1], at[2]};
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(Newest().Position[c], half[c], 1e-4f) << c;
}

// Time limit 1 makes an emitter one-shot, 3 gives it a limit as well: it
// lives until its first spawn, not three frames.
TEST_F(EngineParticles, AOneShotEmitterIsNotAgedByItsTimeLimit) {
  KX_SetEmitterTimeLimit(0, 1);
  KX_SetEmitterTimeLimit(0, 3);
  KX_SetEmitterDelay(0, 10);
  KX_CreateEmitter(0, 0, 0, 0, 0, 0, 0);
  KX_UpdateEmitters(5);
  EXPECT_EQ(KX_IsEmitterActive(0), 1);
  EXPECT_EQ(Count(true), 0);
  KX_UpdateEmitters(5);
  EXPECT_EQ(Count(true), 1);
  EXPECT_EQ(KX_IsEmitterActive(0), 0);
}

TEST_F(EngineParticles, FullParticlePoolDropsSpawns) {
  KX_SetEmitterNumParticles(0, 20);
  KX_CreateEmitter(0, 0, 0, 0, 0, 0, 0);
  KX_UpdateEmitters(1);
  EXPECT_EQ(Count(true), 16);
  EXPECT_EQ(KX_Globals.FreeParticleHead, -1);
}

// Particles of every mix of the moving, falling, drag and fading features
// are stepped as particles that also scale (by nothing), which the update
// takes through every step: the same births, draws, values and deaths in the
// same order, with a draw procedure that ends some particles by their flags.
TEST(EngineParticlesPaths, EveryFeatureMixStepsAsTheFullStep) {
  struct Drawn {  // no padding: compared as bytes
    uint32_t index, flags;
    float position[3], velocity[3], timeLeft;
    int32_t alpha;
  };
  static std::vector<Drawn> log;
  static int drawn = 0;
  const auto draw = [](KX_Particle* p) {
    log.push_back({p->PoolIndex, p->Flags & ~uint32_t(KX_PARTICLE_SCALE), {}, {}, p->TimeLeft, p->Alpha});
    std::memcpy(log.back().position, p->Position, sizeof p->Position);
    std::memcpy(log.back().velocity, p->Velocity, sizeof p->Velocity);
    if (++drawn % 7 == 0) p->Flags |= KX_PARTICLE_SINGLE;  // read again after the draw
  };
  const auto run = [&](int mix, bool climbs, bool scales) {
    log.clear();
    drawn = 0;
    srand(7);
    KX_InitializeMath();
    KX_AllocParticles(64, 1);
    KX_AllocEmitters(3, 1);
    KX_InitializeParticleType(0);
    KX_SetParticleMovement(0, mix & 1);
    if (mix & 2) KX_SetParticleGravity(0, -0.05f);
    if (mix & 4) KX_SetParticleAlpha(0, climbs ? 32760 : 250, climbs ? 3 : -9);
    if (mix & 8) KX_SetParticleDrag(0, 0.9f);
    KX_SetParticleTimeLimit(0, 30);
    if (scales) KX_SetParticleScale(0, 1.0f, 0.0f);
    KX_SetParticleDrawProc(0, draw);
    KX_InitializeEmitterType(0);
    KX_SetEmitterNumParticles(0, 3);
    KX_SetEmitterRandomDistance(0, 2);
    KX_SetEmitterRandomVelocity(0, 1);
    KX_SetEmitterParticleType(0, 0);
    for (int i = 0; i < 3; ++i) KX_CreateEmitter(0, float(i), 1, 0, 0, 0, 0);
    std::vector<int32_t> lists;  // the active list after every frame
    const float steps[] = {1.0f, 0.5f, 0.0f, 2.0f, 1.25f};
    for (int frame = 0; frame < 80; ++frame) {
      const float e = steps[frame % 5];
      KX_UpdateEmitters(e);
      KX_UpdateParticles(e);
      for (int32_t i = KX_Globals.ActiveParticleHead; i >= 0; i = KX_Globals.ParticlePool[i].Next) lists.push_back(i);
      lists.push_back(-1);
    }
    KX_FreeParticles();
    KX_FreeEmitters();
    return std::make_pair(log, lists);
  };
  for (int mix = 0; mix < 16; ++mix) {
    for (bool climbs : {false, true}) {
      SCOPED_TRACE(::testing::Message() << "mix " << mix << (climbs ? ", alpha climbing" : ""));
      const auto [shortDraws, shortLists] = run(mix, climbs, false);
      const auto [fullDraws, fullLists] = run(mix, climbs, true);
      ASSERT_GT(shortDraws.size(), 500u);
      ASSERT_EQ(shortDraws.size(), fullDraws.size());
      EXPECT_EQ(std::memcmp(shortDraws.data(), fullDraws.data(), shortDraws.size() * sizeof(Drawn)), 0);
      EXPECT_EQ(shortLists, fullLists);
    }
  }
}

}  // namespace
