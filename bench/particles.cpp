// Engine particles: 100 emitters keeping about 5,000 particles alive through
// KX_UpdateEmitters and KX_UpdateParticles (the draw procedure counts),
// against a plain loop with the same rules over the same records, run in
// interleaved pairs. The "ratio" counter is our particles per second over
// the plain loop's (at least 0.7 is the aim). Neither side allocates while
// it runs: both keep fixed pools.
#include <benchmark/benchmark.h>
#include <direct.h>

#include <cstring>
#include <vector>

#include "KX_Globals.h"
#include "KX_Math.h"
#include "KX_Particle.h"
#include "ratio_reporter.h"

namespace {

constexpr int kEmitters = 100;
constexpr int kParticles = 5000;
constexpr int kLife = 50;  // frames; 100 spawns a frame keep 5,000 alive

long oursDrawn = 0, peerDrawn = 0;
void OursDraw(KX_Particle*) { ++oursDrawn; }
void PeerDraw(KX_Particle*) { ++peerDrawn; }

void SetUpOurs() {
  KX_InitializeMath();
  KX_AllocParticles(kParticles, 1);
  KX_AllocEmitters(kEmitters, 1);
  KX_InitializeParticleType(0);
  KX_SetParticleMovement(0, 1);
  KX_SetParticleGravity(0, -0.01f);
  KX_SetParticleDrag(0, 0.99f);
  KX_SetParticleAlpha(0, 255, -4);
  KX_SetParticleTimeLimit(0, kLife);
  KX_SetParticleDrawProc(0, OursDraw);
  KX_InitializeEmitterType(0);
  KX_SetEmitterRandomDistance(0, 1);
  KX_SetEmitterRandomVelocity(0, 1);
  KX_SetEmitterParticleType(0, 0);
  for (int i = 0; i < kEmitters; ++i) KX_CreateEmitter(0, float(i), 0, 0, 0, 0, 0);
}

// The plain loop: the same records in arrays, an index stack of free
// particles, every rule written out.
struct Peer {
  std::vector<KX_Particle> particles;
  std::vector<int> freeList;
  std::vector<KX_Emitter> emitters;
  KX_ParticleType type;

  Peer() : particles(kParticles), emitters(kEmitters) {
    type = KX_Globals.ParticleTypes[0];
    type.DrawProcedure = PeerDraw;
    for (int i = kParticles - 1; i >= 0; --i) freeList.push_back(i);
    freeList.reserve(kParticles);
    for (int i = 0; i < kEmitters; ++i) emitters[i] = KX_Globals.EmitterPool[i];
    for (KX_Particle& p : particles) p.Flags = 0;  // Flags 0 marks a free record here
  }

  static float Spread(int32_t d) {
    const int r = rand();
    return d ? float(r % (2 * d) - d) / 127.0f : 0.0f;
  }

  void Frame(float e) {
    for (KX_Emitter& em : emitters) {
      em.SpawnTimer += e;
      while (em.Delay <= em.SpawnTimer) {
        em.SpawnTimer -= em.Delay;
        float pos[3], vel[3];
        for (int c = 0; c < 3; ++c) pos[c] = em.SpawnPosition[c] + Spread(em.RandomDistance);
        for (int c = 0; c < 3; ++c) vel[c] = Spread(em.RandomVelocity);
        if (freeList.empty()) continue;
        KX_Particle& p = particles[freeList.back()];
        freeList.pop_back();
        p = type;
        std::memcpy(p.Position, pos, sizeof pos);
        std::memcpy(p.Velocity, vel, sizeof vel);
        p.Alpha = int16_t(p.StartAlpha);
        p.Scale = p.StartScale;
        p.TimeLeft = float(p.LifeTime);
      }
    }
    for (int i = 0; i < kParticles; ++i) {
      KX_Particle& p = particles[i];
      if (!p.Flags) continue;
      p.Velocity[1] += e * p.Gravity;
      p.Velocity[0] = e * p.Drag * p.Velocity[0];
      p.Velocity[2] = e * p.Drag * p.Velocity[2];
      for (int c = 0; c < 3; ++c) p.Position[c] += e * p.Velocity[c];
      const int alpha = p.Alpha + int(float(p.AlphaChange) * e);
      bool dead = alpha < 1;
      if (!dead) {
        p.Alpha = int16_t(alpha);
        p.DrawProcedure(&p);
        p.TimeLeft -= e;
        dead = p.TimeLeft <= 0.0f;
      }
      if (dead) {
        p.Flags = 0;
        freeList.push_back(i);
      }
    }
  }
};

void BM_Particles(benchmark::State& state) {
  SetUpOurs();
  Peer peer;
  // Both to their steady population first.
  for (int i = 0; i < kLife + 5; ++i) {
    KX_UpdateEmitters(1.0f);
    KX_UpdateParticles(1.0f);
    peer.Frame(1.0f);
  }
  oursDrawn = peerDrawn = 0;
  const double seconds = RunInterleaved(
      state,
      [] {
        KX_UpdateEmitters(1.0f);
        KX_UpdateParticles(1.0f);
      },
      [&] { peer.Frame(1.0f); });
  if (seconds > 0 && peerDrawn > 0) state.counters["ratio"] = seconds * double(oursDrawn) / double(peerDrawn);
  state.SetItemsProcessed(oursDrawn);
  KX_FreeParticles();
  KX_FreeEmitters();
}
BENCHMARK(BM_Particles)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(1.0);

}  // namespace
