/*
 * Tests moves by narrowing them step by step: each function walks the world's entity list, and
 * what one obstacle cuts off a move is already gone when the next is tested. Terrain comes first
 * and can only raise the end point. BSP levels go to the engine's own check, while octree
 * colliders are gathered into the engine's shared collider set, which has to be cleared and given
 * its ellipse before each gathering. MoveBoxWithCollision does its octree part through
 * SweepBoxAgainstOctree; the camera test slides in one go without sub-steps.
 */
#include "CollisionMove.h"

#include <algorithm>
#include <cmath>

#include "BoundingBox.h"
#include "BridgeItem.h"
#include "ItemManager.h"
#include "KXBSP.h"
#include "KXOCT_Octree.h"
#include "KX_Entity.h"
#include "KX_Globals.h"
#include "KX_Object.h"
#include "KX_Terrain.h"
#include "KX_TnL.h"
#include "OM_Types.h"
#include "TW_Engine.h"

namespace {

// A box's own moves are cut into steps of at most 5 units on the largest
// axis; a move so large that this would take more steps than this is made
// in longer ones instead of stalling the frame.
constexpr int kMaxSubSteps = 4096;
constexpr float kBlockTolerance = 0.01f;

// Turns the hardware pipeline off for a test and back to what it was.
class PipelineOff {
 public:
  PipelineOff() : was_(KX_Globals.D3DPipeline) { KX_SetD3DPipeline(0); }
  ~PipelineOff() { KX_SetD3DPipeline(was_); }
  PipelineOff(const PipelineOff&) = delete;
  PipelineOff& operator=(const PipelineOff&) = delete;

 private:
  int32_t was_;
};

bool WorldHasTerrain() { return Terrain_Globals.Terrain && Terrain_Globals.Outdoors; }

bool Finite3(const float* v) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }

KXOCT_CollisionData* OctreeOf(const OM_Entity* e) {
  if (!e->Entity || !e->Entity->Object) return nullptr;
  return e->Entity->Object->Collision;
}

// BSP levels count even when they were not drawn; other entities need the visibility flag.
bool Tested(const OM_Entity* e) { return (e->Flags & OM_WAS_VISIBLE) || e->BSPEntity; }

// Only the box's size matters here, not its place: a box from -10 to 10 on each axis gives three
// radii of 10.
void SetEllipseFromBox(const float* box) {
  KXOCT_SetCollisionEllipse((box[3] - box[0]) * 0.5f, (box[4] - box[1]) * 0.5f, (box[5] - box[2]) * 0.5f);
}

}  // namespace

bool IsAboveTerrain(const float* start, float* end) {
  KX_Terrain* terrain = Terrain_Globals.Terrain;
  if (!terrain) return false;
  const float ground =
      KX_GetTerrainHeight(terrain, start[0], start[2], terrain->Sets[0].Heightfield, terrain->Sets[0].TileMap);
  // Ground level with the end point is no hit; only ground strictly higher lifts it.
  if (!(ground > end[1])) return false;
  end[1] = ground;
  return true;
}

bool CollideCameraWithWorld(const float* start, float* end, const float* box, float stepHeight) {
  if (!Finite3(start) || !Finite3(end)) return false;
  PipelineOff pipeline;
  if (WorldHasTerrain()) IsAboveTerrain(start, end);
  bool moved = false;
  for (OM_Entity* e = Terrain_Globals.Entities; e; e = e->Next) {
    if (!Tested(e) || e->Character) continue;
    if (e->BSPEntity) {
      KXBSP_CollisionCheck(e->BSPEntity, start, end, box, stepHeight);
      continue;
    }
    if (!OctreeOf(e)) continue;
    // Worked out again for each entity, because terrain, a BSP level or an earlier octree may have
    // changed the end point.
    const float move[3] = {end[0] - start[0], end[1] - start[1], end[2] - start[2]};
    KXOCT_ClearColliders();
    SetEllipseFromBox(box);
    KXOCT_AddEntityToColliders(e->Entity, start, move);
    float point[3] = {start[0], start[1], start[2]};
    float horizontal[3] = {move[0], 0.0f, move[2]};
    KXOCT_SlidePosition(point, horizontal);
    float vertical[3] = {0.0f, move[1], 0.0f};
    KXOCT_SlidePosition(point, vertical);
    // The slide can end a rounding error away from the end point, so a difference of up to 0.01 on
    // each axis still counts as a free path.
    if (std::fabs(point[0] - end[0]) > kBlockTolerance || std::fabs(point[1] - end[1]) > kBlockTolerance ||
        std::fabs(point[2] - end[2]) > kBlockTolerance) {
      end[0] = point[0];
      end[1] = point[1];
      end[2] = point[2];
      moved = true;
    }
  }
  return moved;
}

bool SweepBoxAgainstOctree(const float* box, float* position, float* move, bool slide, OM_Entity* entity) {
  const float largest = std::max({std::fabs(move[0]), std::fabs(move[1]), std::fabs(move[2])});
  if (!Finite3(position) || !std::isfinite(largest) || !entity || !entity->Entity) {
    // Nothing was tested, so the move is reported as zero and the position stays as it was.
    move[0] = move[1] = move[2] = 0.0f;
    return false;
  }
  // A largest axis of 12 gives 2.4, rounded up to 3 steps of 4 units; a zero move gives no steps
  // and returns below.
  const float steps = std::ceil(largest * 0.2f);
  const int n = steps > kMaxSubSteps ? kMaxSubSteps : static_cast<int>(steps);
  if (n == 0) {
    move[0] = move[1] = move[2] = 0.0f;
    return false;
  }
  float step[3] = {move[0], move[1], move[2]};
  if (n > 1)
    for (float& c : step) c /= static_cast<float>(n);
  const bool moving[3] = {move[0] != 0.0f, move[1] != 0.0f, move[2] != 0.0f};
  float point[3] = {position[0], position[1], position[2]};
  float probe[3] = {position[0], position[1], position[2]};
  bool hit = false;
  for (int i = 0; i < n; ++i) {
    KXOCT_ClearColliders();
    SetEllipseFromBox(box);
    KXOCT_AddEntityToColliders(entity->Entity, slide ? point : probe, step);
    if (slide) {
      const float wanted[3] = {point[0] + step[0], point[1] + step[1], point[2] + step[2]};
      float horizontal[3] = {step[0], 0.0f, step[2]};
      KXOCT_SlidePosition(point, horizontal);
      if (step[1] != 0.0f) {
        float vertical[3] = {0.0f, step[1], 0.0f};
        KXOCT_SlidePosition(point, vertical);
      }
      bool done = true;
      for (int axis = 0; axis < 3; ++axis) {
        if (std::fabs(point[axis] - wanted[axis]) > kBlockTolerance) {
          // A blocked axis stays stopped for the remaining sub-steps. With steps of (4, 0, 2) and
          // x blocked, the next ones are (0, 0, 2); the loop ends once no axis of the original
          // move has a step left.
          step[axis] = 0.0f;
          hit = true;
        }
        if (moving[axis] && step[axis] != 0.0f) done = false;
      }
      if (done) break;
    } else {
      // A trace only answers whether the move hits: the box stays where it
      // is, but each sub-step is traced from where the previous one ended,
      // so that a wall further away than the first step is still found.
      float at[3] = {probe[0], probe[1], probe[2]};
      float normal[3];
      if (KXOCT_TraceCheck(at, step, normal)) {
        hit = true;
        break;
      }
      for (int axis = 0; axis < 3; ++axis) probe[axis] += step[axis];
    }
  }
  // In trace mode the point was never advanced, so the move comes back as zero whether or not
  // something was hit.
  for (int axis = 0; axis < 3; ++axis) {
    move[axis] = point[axis] - position[axis];
    position[axis] = point[axis];
  }
  return hit;
}

bool MoveBoxWithCollision(BoundingBox* box, float* move, bool slide, std::vector<OM_Entity*>& hits,
                          const std::vector<OM_Entity*>& ignore, bool world) {
  // Cleared before the checks, so that a refused call does not leave the hits of the one before.
  hits.clear();
  if (!box || !Finite3(move)) return false;
  PipelineOff pipeline;
  const float* centre = box->Centre;
  float newCentre[3] = {centre[0] + move[0], centre[1] + move[1], centre[2] + move[2]};
  bool result = false;

  if (WorldHasTerrain() && world) {
    const float base[3] = {centre[0] - box->Offset[0], centre[1] - box->Offset[1], centre[2] - box->Offset[2]};
    float end[3] = {base[0] + move[0], base[1] + move[1], base[2] + move[2]};
    // With the base at height 10, a move of -5 and ground at 8, the end is lifted from 5 to 8 and
    // the move becomes -2. Terrain is no entity, so the result can be true with no hits listed.
    if (IsAboveTerrain(base, end)) {
      for (int axis = 0; axis < 3; ++axis) {
        move[axis] = end[axis] - base[axis];
        newCentre[axis] = centre[axis] + move[axis];
      }
      result = true;
    }
  }

  float minMax[6];
  box->GetMinMax(minMax[0], minMax[1], minMax[2], minMax[3], minMax[4], minMax[5]);
  for (OM_Entity* e = Terrain_Globals.Entities; e; e = e->Next) {
    if (std::find(ignore.begin(), ignore.end(), e) != ignore.end()) continue;
    if (BridgeItem* other = Router.FindItemByObject(e); other && other->BBox) {
      static const float kStill[3] = {0.0f, 0.0f, 0.0f};
      // The test gets a copy, so a hit on another object's box is listed but does not shorten the
      // move. Such an object's octree is not tested as well.
      float probe[3] = {move[0], move[1], move[2]};
      if (box->Intersects(*other->BBox, probe, kStill, slide)) {
        hits.push_back(e);
        result = true;
      }
      continue;
    }
    if (!Tested(e)) continue;
    if (e->BSPEntity) {
      // The BSP test gathers brushes around the start from a box relative to
      // it, in the level's axes (third axis up): the box's world corners
      // would gather around a point as far again from the origin, where a
      // level away from the origin has no brushes at all.
      const float around[6] = {minMax[0] - centre[0], minMax[2] - centre[2], minMax[1] - centre[1],
                               minMax[3] - centre[0], minMax[5] - centre[2], minMax[4] - centre[1]};
      float end[3] = {newCentre[0], newCentre[1], newCentre[2]};
      KXBSP_CollisionCheck(e->BSPEntity, centre, end, around, 1.0f);
      // The end started as an exact copy of the new centre, so any difference means that the check
      // changed it; no tolerance is needed.
      if (end[0] != newCentre[0] || end[1] != newCentre[1] || end[2] != newCentre[2]) {
        for (int axis = 0; axis < 3; ++axis) {
          move[axis] = end[axis] - centre[axis];
          newCentre[axis] = end[axis];
        }
        hits.push_back(e);
        result = true;
      }
    } else if (world && OctreeOf(e)) {
      float point[3] = {centre[0], centre[1], centre[2]};
      float horizontal[3] = {move[0], 0.0f, move[2]};
      // The world corners will do here, since the sweep takes only the box's size from them and
      // its place from the point.
      bool hit = SweepBoxAgainstOctree(minMax, point, horizontal, slide, e);
      if (!hit) {
        // With slide, the vertical part starts where the horizontal one ended.
        float vertical[3] = {0.0f, move[1], 0.0f};
        hit = SweepBoxAgainstOctree(minMax, point, vertical, slide, e);
      }
      if (hit) {
        // Without slide the point is still the centre, so a hit cancels the whole move, including
        // what earlier tests had left of it.
        for (int axis = 0; axis < 3; ++axis) {
          move[axis] = point[axis] - centre[axis];
          newCentre[axis] = point[axis];
        }
        hits.push_back(e);
        result = true;
      }
    }
  }
  return result;
}
