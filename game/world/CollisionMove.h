// Collision moves the game makes outside the engine's entity physics: the
// camera's test against the world, the octree sweep of one moving box and
// the move of a game object's box against the terrain, the other objects'
// boxes, BSP levels and octree colliders. Every test runs with the hardware
// pipeline off and puts it back.
#pragma once

#include <vector>

class BoundingBox;
struct OM_Entity;

// The terrain height under start's x and z; when it lies above end's y, end
// is lifted to it and the result is true.
bool IsAboveTerrain(const float* start, float* end);

// Pulls `end` back in front of whatever lies between `start` and it (the
// terrain, BSP levels, octree colliders of entities drawn last frame; never
// creatures). `box` is minimum then maximum. True when an octree test moved
// the end point.
bool CollideCameraWithWorld(const float* start, float* end, const float* box, float stepHeight);

// Sweeps the box (minimum then maximum) from `position` by `move` through
// the entity's octree in sub-steps of at most 5 units. With `slide` the
// blocked axes stop and the others go on; without it a trace only tells
// whether the move hits. On return `move` is what was really moved and
// `position` the point reached. True when anything blocked.
bool SweepBoxAgainstOctree(const float* box, float* position, float* move, bool slide, OM_Entity* entity);

// Shortens `move` where the box would run into something, fills `hits`
// with the entities hit (in the world's list order) and skips those in
// `ignore`. The terrain and octree colliders count only with `world`.
bool MoveBoxWithCollision(BoundingBox* box, float* move, bool slide, std::vector<OM_Entity*>& hits,
                          const std::vector<OM_Entity*>& ignore, bool world);
