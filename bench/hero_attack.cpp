// Question: what does the hero's swing cost over the geometry it needs? A
// hero with a hand weapon of reach 400 and range 30 turns a degree between
// swings among 500 creatures scattered over a 1,000-unit square; each swing
// is one CCharacter::PerformAttack (the aim from the body's angles through
// the yaw-pitch-roll matrix, the router's nearest-hit query over its game
// objects, the damage message to the creature hit). The fair peer does the
// same aim with sines and cosines and the same point-to-segment test written
// plainly over the same positions held in one array, keeping the nearest
// hit. Both run in the same run, in alternating rounds (paired_rounds.h),
// 200 swings a round. Printed: ours / peer in time a swing; the aim is at
// most 1.5.
#include <benchmark/benchmark.h>

#include <kxp/clock_test.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "BridgeItem.h"
#include "CCharacter.h"
#include "ControlMgr.h"
#include "Creature.h"
#include "Hero.h"
#include "ItemManager.h"
#include "KX_Math.h"
#include "OM_ObjectManager.h"
#include "TW_Engine.h"
#include "Weapon.h"
#include "paired_rounds.h"
#include "short_round.h"

namespace {

constexpr int kCreatures = 500;
constexpr float kField = 1000.0f;
constexpr double kReach = 400.0;
constexpr double kRange = 30.0;
constexpr int kSwingsARound = 200;
constexpr int kRounds = 40;
constexpr double kDegrees = 0.0174532924;

OM_Object* Type(const char* name) {
  OM_Object* type = OM_AppendObject(&Terrain_Globals.Objects);
  std::strcpy(type->Name, name);
  return type;
}

struct Arena {
  ItemManager router{""};
  BridgeItem* hero = nullptr;
  CCharacter* control = nullptr;
  std::vector<float> positions;  // the peer's: x, y, z of every creature
  float yaw = 0.0f;
  volatile std::uint32_t sink = 0;

  Arena() {
    kxp::UseTestClock();
    KX_InitializeMath();
    OM_Object* wolfType = Type("Wolf");
    std::mt19937 rng(55);
    std::uniform_real_distribution<float> where(-kField / 2, kField / 2);
    for (int i = 0; i < kCreatures; ++i) {
      const float at[3] = {where(rng), 0.0f, where(rng)};
      auto* wolf = new gb::Creature;
      wolf->TypeItemId = "Wolf";
      wolf->BaseWeapon.reset();
      auto* object = new BridgeItem(&router);
      object->Init(wolf, {OM_AddInstance(wolfType, at)});
      positions.insert(positions.end(), at, at + 3);
    }
    auto* gbHero = new gb::Hero;
    gbHero->TypeItemId = "Prince";
    gbHero->UseBaseAttack = true;
    gb::Weapon& weapon = *gbHero->BaseWeapon;
    weapon.WeaponAction = 0;
    weapon.WeaponDistance = kReach;
    weapon.WeaponDamageRange = kRange;
    weapon.WeaponDicesNum = 1;
    weapon.WeaponFacesNum = 1;
    const float origin[3] = {0, 0, 0};
    hero = new BridgeItem(&router);
    hero->Init(gbHero, {OM_AddInstance(Type("Prince"), origin)});
    control = hero->Control->GetPlayerController();
    control->StartSpinRotX = 0.0f;  // level: no camera
  }
  ~Arena() { kxp::UseSystemClock(); }

  void Ours() {
    OM_Entity* node = hero->GetFirstNode();
    for (int s = 0; s < kSwingsARound; ++s) {
      yaw += 1.0f;
      node->Rot[1] = yaw;
      control->PerformAttack();
    }
  }

  // The nearest creature near the segment from the hero to the end of its
  // reach, or -1.
  int PlainNearest(const float* start, const float* end) const {
    const double u[3] = {end[0] - start[0], end[1] - start[1], end[2] - start[2]};
    const double uu = u[0] * u[0] + u[1] * u[1] + u[2] * u[2];
    int kept = -1;
    double keptSquared = 0.0;
    for (int i = 0; i < kCreatures; ++i) {
      const float* p = &positions[static_cast<size_t>(i) * 3];
      const double w[3] = {p[0] - start[0], p[1] - start[1], p[2] - start[2]};
      double t = uu > 0.0 ? (w[0] * u[0] + w[1] * u[1] + w[2] * u[2]) / uu : 0.0;
      t = t < 0.0 ? 0.0 : t > 1.0 ? 1.0 : t;
      const double d[3] = {w[0] - u[0] * t, w[1] - u[1] * t, w[2] - u[2] * t};
      if (d[0] * d[0] + d[1] * d[1] + d[2] * d[2] > kRange * kRange) continue;
      const double along = t * t * uu;
      if (kept >= 0 && !(along < keptSquared)) continue;
      kept = i;
      keptSquared = along;
    }
    return kept;
  }

  void Peer() {
    float peerYaw = yaw;
    const float start[3] = {0, 0, 0};
    for (int s = 0; s < kSwingsARound; ++s) {
      peerYaw += 1.0f;
      const double a = peerYaw * kDegrees;
      const float end[3] = {static_cast<float>(std::sin(a) * kReach), 0.0f, static_cast<float>(std::cos(a) * kReach)};
      sink = sink + static_cast<std::uint32_t>(PlainNearest(start, end) + 1);
    }
  }
};

void BM_HeroAttack(benchmark::State& state) {
  Arena arena;
  paired::RunRounds(
      state, "a hand-weapon swing among 500 creatures, time a swing", paired::Direction::OursOverPeer,
      [&] { arena.Ours(); }, [&] { arena.Peer(); });
  state.SetItemsProcessed(state.iterations() * kSwingsARound);
}
BENCHMARK(BM_HeroAttack)->Iterations(kxbench::Rounds(kRounds))->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return paired::Main(argc, argv); }
