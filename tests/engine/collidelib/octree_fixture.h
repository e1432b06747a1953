// Octree and collider tests: the scene model's fixture, with the octree
// record, the collider list and the core's exclusion list restored after
// each case, and meshes to build collision data from.
#pragma once

#include <random>

#include "../lib/scene_fixture.h"
#include "KXOCT_CollideInternal.h"
#include "KXOCT_Octree.h"
#include "KXOCT_OctreeInternal.h"

class OctreeTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    savedOctree_ = new KXOCT_GlobalsRecord(KXOCT_Globals);
  }
  void TearDown() override {
    for (KX_Entity* e : entities_) KX_FreeEntity(e);
    for (KX_Object* o : objects_) KX_FreeObject(o);
    KXOCT_ClearColliders();
    CollisionCore().Excluded.clear();
    KXOCT_Globals = *savedOctree_;
    delete savedOctree_;
    SceneTest::TearDown();
  }

  // An object freed after the case.
  KX_Object* Keep(KX_Object* object) {
    objects_.push_back(object);
    return object;
  }
  KX_Entity* EntityOf(KX_Object* object) {
    KX_Entity* entity = KX_CreateEntity(object, "mesh");
    entities_.push_back(entity);
    return entity;
  }

  // A grid of n x n squares of side `cell` over x and z, two triangles each
  // facing up, with heights from a seeded noise of the given amplitude.
  static SegmentShape Heightfield(int n, float cell, float amplitude, uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> noise(-amplitude, amplitude);
    SegmentShape shape;
    for (int z = 0; z <= n; ++z)
      for (int x = 0; x <= n; ++x) shape.vertices.push_back({x * cell, noise(rng), z * cell});
    for (int z = 0; z < n; ++z)
      for (int x = 0; x < n; ++x) {
        const int a = z * (n + 1) + x, b = a + 1, c = a + n + 1, d = c + 1;
        shape.faces.push_back({a, c, d});
        shape.faces.push_back({a, d, b});
      }
    return shape;
  }

  // A flat square of side 2 * half at height y facing up.
  static SegmentShape FlatSquare(float half, float y) {
    return {{{-half, y, -half}, {half, y, -half}, {-half, y, half}, {half, y, half}}, {{0, 2, 3}, {0, 3, 1}}};
  }

  std::vector<KX_Object*> objects_;
  std::vector<KX_Entity*> entities_;

 private:
  KXOCT_GlobalsRecord* savedOctree_ = nullptr;
};

// The nodes of a tree in pre-order.
inline void PreOrder(KXOCT_Node* node, std::vector<KXOCT_Node*>& out) {
  if (!node) return;
  out.push_back(node);
  for (KXOCT_Node* child : node->Children) PreOrder(child, out);
}
