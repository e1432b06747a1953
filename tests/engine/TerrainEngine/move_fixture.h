// Movement tests: instances with collision cylinders and walls with octree
// collision data, and a record of the touch callbacks they receive.
#pragma once

#include <vector>

#include "KXOCT_Octree.h"
#include "KX_Entity.h"
#include "object_fixture.h"

struct TouchRecord {
  OM_Entity* receiver;
  OM_Entity* other;
  OM_Contact contact;
};

class MoveTest : public ObjectTest {
 protected:
  void SetUp() override {
    ObjectTest::SetUp();
    Touches().clear();
    savedOctree_ = new KXOCT_GlobalsRecord(KXOCT_Globals);
    Look({0, 100, -500}, {0, 0, 0});
  }

  void TearDown() override {
    KXOCT_ClearColliders();
    KXOCT_Globals = *savedOctree_;
    delete savedOctree_;
    ObjectTest::TearDown();
  }

  static std::vector<TouchRecord>& Touches() {
    static std::vector<TouchRecord> touches;
    return touches;
  }

  static void Record(OM_Entity* receiver, OM_Entity* other, OM_Contact* contact) {
    Touches().push_back({receiver, other, *contact});
  }

  static void Listen(OM_Object* type) {
    type->Touch = Record;
    type->CallbackMask |= OM_CALLBACK_TOUCH;
  }

  // An instance of a fresh type with the cylinder (bottom 0) at (x, y, z).
  static OM_Entity* Post(float x, float y, float z, float radius, float top, uint16_t flags) {
    OM_Object* type = AddType("Post", Mesh(1));
    type->CollisionRadius = radius;
    type->CollisionTop = top;
    OM_Entity* e = Add(type, x, y, z);
    e->Flags = uint16_t(e->Flags | flags);
    return e;
  }

  // The mover: a cylinder of radius 1, 10 high, at (0, 0, 0).
  static OM_Entity* Mover(uint16_t flags, bool listens) {
    OM_Object* type = AddType("Mover", Mesh(1));
    type->CollisionRadius = 1;
    type->CollisionTop = 10;
    if (listens) Listen(type);
    OM_Entity* e = Add(type, 0, 0, 0);
    e->Flags = uint16_t(e->Flags | flags);
    return e;
  }

  // An instance of a square wall in the plane x = wallX facing -x, 40 wide
  // and high, with octree collision data, its world matrix built.
  OM_Entity* Wall(float wallX) {
    KX_Object* wall = SceneTest::BuildObject(
        {{{{wallX, -20, -20}, {wallX, -20, 20}, {wallX, 20, -20}, {wallX, 20, 20}}, {{0, 1, 3}, {0, 3, 2}}}});
    KX_ObjectCalcBoundingBox(wall);
    KXOCT_CreateCollisionData(wall, 4, 0.25f);
    OM_Entity* e = Add(AddType("Wall", wall), 0, 0, 0);
    KX_TransformEntity(e->Entity);
    return e;
  }

  // A floor square of side 80 at height y facing up, with octree data.
  OM_Entity* Floor(float y) {
    KX_Object* floor = SceneTest::BuildObject(
        {{{{-40, y, -40}, {40, y, -40}, {-40, y, 40}, {40, y, 40}}, {{0, 2, 3}, {0, 3, 1}}}});
    KX_ObjectCalcBoundingBox(floor);
    KXOCT_CreateCollisionData(floor, 4, 0.25f);
    OM_Entity* e = Add(AddType("Floor", floor), 0, 0, 0);
    KX_TransformEntity(e->Entity);
    return e;
  }

 private:
  KXOCT_GlobalsRecord* savedOctree_ = nullptr;
};
