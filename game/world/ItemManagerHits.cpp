// The hit queries of the player's attacks: which enabled creatures a swing
// from the attacker to an end point reaches.
#include "BackendItem.h"
#include "BoundingBox.h"
#include "BridgeItem.h"
#include "GameMath.h"
#include "ItemManager.h"

template <class OnHit>
void ItemManager::FindHitsWith(BridgeItem* attacker, float* end, double radius, OnHit onHit) {
  if (!attacker || !end || !attacker->GetFirstNode()) return;
  float start[3];
  GetEntityPosition(attacker->GetFirstNode(), start);
  const BoundingBox* box = attacker->BBox;
  // With a box the attack is judged in the horizontal plane, within the
  // box's height.
  if (box) {
    end[1] = 0.0f;
    start[1] = 0.0f;
  }
  WalkItems([&](std::uint32_t, BridgeItem* candidate) {
    if (candidate == attacker || !candidate->Item || candidate->Item->ItemClass != gb::ItemClassCreature ||
        !candidate->Item->Enabled || !candidate->GetFirstNode())
      return true;
    float at[3];
    GetEntityPosition(candidate->GetFirstNode(), at);
    if (box) {
      const BoundingBox* other = candidate->BBox;
      if (!other || other->Min[1] > box->Max[1] || box->Min[1] > other->Max[1]) return true;
      at[1] = 0.0f;
    }
    double distance = 0.0;
    float nearest[3] = {0.0f, 0.0f, 0.0f};
    if (PointNearSegment(start, end, at, radius, &distance, nearest)) onHit(candidate, start, distance, nearest);
    return true;
  });
}

void ItemManager::FindHits(BridgeItem* attacker, float* end, double radius, std::list<BridgeItem*>& hits) {
  FindHitsWith(attacker, end, radius,
               [&](BridgeItem* candidate, const float*, double, const float*) { hits.push_back(candidate); });
}

BridgeItem* ItemManager::FindNearestHit(BridgeItem* attacker, float* end, double radius, double* outDistance) {
  BridgeItem* kept = nullptr;
  double keptSquared = 0.0;
  double keptDistance = radius;
  FindHitsWith(attacker, end, radius,
               [&](BridgeItem* candidate, const float* start, double distance, const float* nearest) {
                 const double squared = SquaredDistance(start, nearest);
                 if (kept && !(squared < keptSquared)) return;
                 kept = candidate;
                 keptSquared = squared;
                 keptDistance = distance;
               });
  if (outDistance) *outDistance = keptDistance;
  return kept;
}
