// The hit queries of the player's attacks: which enabled creatures a swing
// from the attacker to an end point reaches.
#include <cmath>
#include <type_traits>

#include "BackendItem.h"
#include "BoundingBox.h"
#include "BridgeItem.h"
#include "GameMath.h"
#include "ItemManager.h"
#include "OM_Types.h"

const std::vector<ItemManager::HitCandidate>& ItemManager::HitCandidates() {
  if (hitCandidatesAt_ != registryChanges_) {
    hitCandidates_.clear();
    for (const auto& [id, item] : items_) hitCandidates_.push_back({item, item->GetFirstNode()});
    hitCandidatesAt_ = registryChanges_;
  }
  return hitCandidates_;
}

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
  // A first look without roots or quotients: what lies plainly farther than
  // the radius from the segment's line (or from its one point) goes at once;
  // the rest takes the full test. The margin keeps every doubtful case for
  // the full test, so the result is the same.
  const double s[3] = {start[0], start[1], start[2]};
  const double u[3] = {double(end[0]) - s[0], double(end[1]) - s[1], double(end[2]) - s[2]};
  const double uu = u[0] * u[0] + u[1] * u[1] + u[2] * u[2];
  const double reach2 = radius * radius * (1.0 + 1e-9);
  const double reach2uu = reach2 * uu;
  const double capSlack = std::fabs(radius) * std::sqrt(uu) * (1.0 + 1e-9);
  const double capLow = -capSlack, capHigh = uu + capSlack;
  const bool point = end[0] == start[0] && end[1] == start[1] && end[2] == start[2];
  // The walk, with the attacker's box and the one-point case decided once
  // for the whole walk: it runs over every object of the level per swing.
  // Nothing the walk calls changes the registry: a plain walk in id order.
  // Where a candidate stands is looked at first, through the node the
  // array holds, so that its object is read only for the few near the
  // attack.
  const auto walk = [&](auto withBox, auto atPoint) {
    for (const HitCandidate& entry : HitCandidates()) {
      const OM_Entity* node = entry.node;
      BridgeItem* candidate = entry.item;
      if (!node || candidate == attacker) continue;
      const double w[3] = {node->Pos[0] - s[0], withBox ? -s[1] : node->Pos[1] - s[1], node->Pos[2] - s[2]};
      if constexpr (atPoint) {
        if (w[0] * w[0] + w[1] * w[1] + w[2] * w[2] > reach2) continue;
      } else {
        // Past either end by more than the radius along the line, or
        // farther from the line than the radius.
        const double along = w[0] * u[0] + w[1] * u[1] + w[2] * u[2];
        if (along < capLow || along > capHigh) continue;
        const double c[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
        if (c[0] * c[0] + c[1] * c[1] + c[2] * c[2] > reach2uu) continue;
      }
      if (!candidate->Item || candidate->Item->ItemClass != gb::ItemClassCreature || !candidate->Item->Enabled) continue;
      if constexpr (withBox) {
        const BoundingBox* other = candidate->BBox;
        if (!other || other->Min[1] > box->Max[1] || box->Min[1] > other->Max[1]) continue;
      }
      const float at[3] = {node->Pos[0], withBox ? 0.0f : node->Pos[1], node->Pos[2]};
      double distance = 0.0;
      float nearest[3] = {0.0f, 0.0f, 0.0f};
      if (PointNearSegment(start, end, at, radius, &distance, nearest)) onHit(candidate, start, distance, nearest);
    }
  };
  using Yes = std::true_type;
  using No = std::false_type;
  if (box)
    point ? walk(Yes{}, Yes{}) : walk(Yes{}, No{});
  else
    point ? walk(No{}, Yes{}) : walk(No{}, No{});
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
