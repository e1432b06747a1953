// Inside the engine: the collapse computation over plain arrays and the rule
// that maps a vertex into a level of detail.
#pragma once

#include <cstdint>
#include <vector>

// The collapse costs that mean something beyond a quadric's error.
inline constexpr double kPMeshCostLonely = -0.01;        // no neighbour: removed first
inline constexpr double kPMeshCostStuck = 3.4028235e38;  // no active neighbour
inline constexpr double kPMeshCostForbidden = 1e7;       // crosses ranges or folds a face

// One triangle of the computation, by vertex index.
struct KX_PMeshTriangle {
  int32_t Corner[3];
};

// Computes the collapse target (0 for none) and the rank of each of the
// vertices; range tags keep collapses inside a device material range (null:
// all in one). Triangles with a corner outside the vertices are left out.
void KX_ComputeProgressiveOrder(const std::vector<float>& positions, const int32_t* ranges,
                                const std::vector<KX_PMeshTriangle>& triangles, int32_t* map,
                                int32_t* rank);

// The vertex that vertex i becomes at a level keeping k of n vertices: 0
// when k < 1; otherwise i follows the collapse map while it lies outside
// the level (index >= k when reordered, rank >= k when not), stopping at a
// vertex that maps to itself, at an index outside the map, or after n steps.
int32_t KX_MapVertexIntoLevel(const int32_t* map, const int32_t* rank, int32_t n, int32_t i, int32_t k,
                              int32_t reordered);
