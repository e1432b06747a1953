// Engine particles: 100 emitters keeping about 5,000 particles alive through
// KX_UpdateEmitters and KX_UpdateParticles (the draw procedure counts),
// against a plain loop with the same rules over the same records, in
// alternating rounds of 200 frames a side (paired_rounds.h). The ratio is our
// time per frame against the plain loop's, stated as frames a second ours
// over the peer's; both keep the same population, whose particles drawn a
// frame are printed beside it (at least 0.7 is the aim). Neither side
// allocates while it runs: both keep fixed pools.
#include <benchmark/benchmark.h>
#include <direct.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "KX_Globals.h"
#include "KX_Math.h"
#include "KX_Particle.h"
#include "paired_rounds.h"
#include "short_round.h"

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
  constexpr int kFramesARound = 200;
  long oursFrames = 0, peerFrames = 0;
  paired::RunRounds(
      state, "100 emitters, about 5,000 particles, frames a second", paired::Direction::PeerOverOurs,
      [&] {
        for (int f = 0; f < kFramesARound; ++f) {
          KX_UpdateEmitters(1.0f);
          KX_UpdateParticles(1.0f);
        }
        oursFrames += kFramesARound;
      },
      [&] {
        for (int f = 0; f < kFramesARound; ++f) peer.Frame(1.0f);
        peerFrames += kFramesARound;
      });
  state.counters["ours drawn a frame"] = double(oursDrawn) / double(std::max(oursFrames, 1L));
  state.counters["peer drawn a frame"] = double(peerDrawn) / double(std::max(peerFrames, 1L));
  KX_FreeParticles();
  KX_FreeEmitters();
}
BENCHMARK(BM_Particles)->Unit(benchmark::kMillisecond)->Iterations(kxbench::Rounds(31));

}  // namespace

int main(int argc, char** argv) { return paired::Main(argc, argv); }
