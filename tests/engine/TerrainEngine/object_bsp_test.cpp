// Instances backed by BSP levels: a BSP-kind instance places an entity of
// its type's level, and a level lent for collision follows any instance.
#include "KXBSP.h"
#include "KX_Entity.h"
#include "engine_blocks.h"
#include "object_fixture.h"

namespace {

class ObjectBSP : public ObjectTest {
 protected:
  // A level record whose root node spans the box given (level axes, z up);
  // it owns nothing else, as KXBSP_Free expects of a bare level.
  static KXBSP_Level* Level(std::array<int32_t, 3> min, std::array<int32_t, 3> max) {
    auto* level = static_cast<KXBSP_Level*>(KX_malloc(sizeof(KXBSP_Level)));
    std::memset(level, 0, sizeof *level);
    level->NumNodes = 1;
    level->Nodes = static_cast<KXBSP_Node*>(KX_malloc(sizeof(KXBSP_Node)));
    std::memset(level->Nodes, 0, sizeof(KXBSP_Node));
    for (int a = 0; a < 3; ++a) level->Nodes[0].Min[a] = min[a], level->Nodes[0].Max[a] = max[a];
    return level;
  }

  // A BSP object type owning a level of that box.
  static OM_Object* BSPType(const char* name, std::array<int32_t, 3> min, std::array<int32_t, 3> max) {
    OM_Object* type = AddType(name);
    type->Flags = OM_BSP;
    type->BSPLevel = Level(min, max);
    return type;
  }
};

TEST_F(ObjectBSP, ABSPInstancePlacesAnUnrotatedEntityOfItsLevel) {
  kxtest::EngineBlocks blocks;
  OM_Object* house = BSPType("House", {-50, -50, 0}, {50, 50, 200});
  house->Rot[1] = 45;
  house->Scale[0] = 2, house->Scale[1] = 3;
  OM_Entity* e = Add(house, 10, 20, 30);
  ASSERT_NE(e->BSPEntity, nullptr);
  EXPECT_EQ(e->BSPEntity->Level, house->BSPLevel);
  EXPECT_EQ(e->BSPEntity->Scale, 2.0f) << "uniform, by the first factor";
  EXPECT_EQ(e->Pos[0], 10.0f);
  EXPECT_EQ(e->Pos[1], 20.0f);
  EXPECT_EQ(e->Pos[2], 30.0f);
  EXPECT_EQ(e->Rot[1], 0.0f) << "the type's rotation is not applied";
  EXPECT_EQ(e->Entity, nullptr);

  // Without a level there is nothing to place; the instance stays listed.
  OM_Object* empty = AddType("Empty");
  empty->Flags = OM_BSP;
  OM_Entity* bare = Add(empty, 1, 2, 3);
  EXPECT_EQ(bare->BSPEntity, nullptr);
  EXPECT_EQ(OM_FindLastEntity(Terrain_Globals.Entities), bare);

  // The entity goes with the instance and the level with its type.
  OM_RemoveEntity(e);
  OM_RemoveEntity(bare);
  while (Terrain_Globals.Objects) OM_DeleteObject(0, &Terrain_Globals.Objects);
  EXPECT_EQ(blocks.Added(), 0);
}

TEST_F(ObjectBSP, ALevelLentForCollisionFollowsTheInstance) {
  OM_Object* house = BSPType("House", {0, 0, 0}, {10, 10, 10});
  OM_Object* crate = AddType("Crate", Mesh(1));
  crate->CollisionBSPLevel = house->BSPLevel;
  crate->Scale[0] = 4;
  OM_Entity* e = Add(crate, 10, 20, 30);
  KXBSP_Entity* follower = e->CollisionBSPEntity;
  ASSERT_NE(follower, nullptr);
  EXPECT_EQ(follower->Level, house->BSPLevel);
  EXPECT_EQ(follower->Scale, 4.0f);
  EXPECT_EQ(follower->Position[2], 30.0f);

  OM_PositionEntity(e, 100, 5, 200);
  EXPECT_EQ(follower->Position[0], 100.0f);
  EXPECT_EQ(follower->Position[2], 200.0f);
  OM_RotateEntityAbs(e, 0, 30, 0);
  OM_RotateEntity(e, 0, 15, 0);
  EXPECT_FLOAT_EQ(follower->Angles[1], 45.0f);
  EXPECT_FLOAT_EQ(e->Rot[1], 45.0f);

  // Freeing the borrower leaves the lender's level; freeing the lender
  // frees it.
  while (Terrain_Globals.Entities) OM_DeleteEntity(0, &Terrain_Globals.Entities);
  OM_DeleteObject(1, &Terrain_Globals.Objects);
  EXPECT_EQ(Terrain_Globals.Objects->BSPLevel->NumNodes, 1u);
}

TEST_F(ObjectBSP, PlacingAndTurningGoThroughTheBSPEntity) {
  OM_Entity* e = Add(BSPType("House", {0, 0, 0}, {10, 10, 10}), 1, 2, 3);
  OM_PositionEntity(e, 7, 8, 9);
  EXPECT_EQ(e->BSPEntity->Position[1], 8.0f);
  EXPECT_EQ(e->Pos[2], 9.0f);
  OM_RotateEntityAbs(e, 10, 20, 30);
  OM_RotateEntity(e, 1, 1, 1);
  EXPECT_FLOAT_EQ(e->BSPEntity->Angles[2], 31.0f);
  EXPECT_FLOAT_EQ(e->Rot[0], 11.0f);
}

TEST_F(ObjectBSP, BSPEntitiesWrapNextToTheCamera) {
  // 256 cells of 64 (W = 16384, hW = 8192), the camera at x = z = 500; a
  // BSP entity's offset is truncated.
  MakeTerrain(256, 256, 64);
  Look({500, 100, 500}, {500, 0, 1000});
  OM_Object* house = BSPType("House", {0, 0, 0}, {10, 10, 10});
  OM_Entity* e = Add(house, 9000, 0, 500);
  EXPECT_EQ(OM_NodeCoordinateFix(e), 1);
  EXPECT_FLOAT_EQ(e->BSPEntity->Position[0], -7384);
  EXPECT_FLOAT_EQ(e->Pos[0], -7384);
  EXPECT_EQ(OM_NodeCoordinateFix(e), 0);

  KXBSP_Entity* near = KXBSP_CreateEntity(house->BSPLevel);
  KXBSP_PositionEntity(near, 8691.9f, 0, 500);  // offset 8191.9 truncates to 8191
  OM_BSPEntityCoordinateFix(near);
  EXPECT_FLOAT_EQ(near->Position[0], 8691.9f);
  KXBSP_FreeEntity(near);

  // The collision entity wraps with its instance.
  OM_Object* crate = AddType("Crate", Mesh(1));
  crate->CollisionBSPLevel = house->BSPLevel;
  OM_Entity* c = Add(crate, 500, 0, 9000);
  OM_NodeCoordinateFix(c);
  EXPECT_FLOAT_EQ(c->CollisionBSPEntity->Position[2], -7384);
}

TEST_F(ObjectBSP, ABSPInstanceReachesAsFarAsItsLevelsLargestSide) {
  // 256 cells of 64: nodes of 33 cells span 2048 units, of 17 cells 1024.
  MakeTerrain(256, 256, 64);
  OM_BuildQuadTree();
  // Largest side 200 (the level's up axis) times scale 2: a reach of 400
  // around x = z = 1000 needs a 33-cell node; a point there fits 17 cells.
  OM_Object* house = BSPType("House", {-10, -20, 0}, {10, 20, 200});
  house->Scale[0] = 2;
  OM_Entity* e = Add(house, 1000, 0, 1000);
  ASSERT_NE(e->VisNode, nullptr);
  EXPECT_EQ(e->VisNode->Size, 33);
  EXPECT_EQ(e->VisNode->FirstColumn, 0);
  EXPECT_EQ(e->CollisionNode, e->VisNode) << "no cylinder stands in for a level";
  house->Scale[0] = 0.05f;
  EXPECT_EQ(Add(house, 1000, 0, 1000)->VisNode->Size, 17);
}

// The scene pass finds the camera indoors when it is inside a BSP level whose
// draw met no sky; the passes' visibility goes by the flag as it stood at
// their start. Without a device the bare level draws nothing and keeps the
// camera and sky flags set here.
TEST_F(ObjectBSP, TheCameraIsIndoorsInsideALevelThatShowsNoSky) {
  OM_Entity* e = Add(BSPType("House", {0, 0, 0}, {10, 10, 10}), 0, 0, 0);
  e->Flags2 = OM_VISIBLE_OUTDOORS | OM_VISIBLE_INDOORS;
  Terrain_Globals.DrawMode = 1;
  const struct {
    int32_t inside, sky, outdoors;
  } cases[] = {{1, 0, 0}, {1, 1, 1}, {0, 0, 1}, {0, 1, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "inside " << c.inside << ", sky " << c.sky);
    Terrain_Globals.Outdoors = 1;
    e->BSPEntity->CameraInside = c.inside;
    e->BSPEntity->SkySeen = c.sky;
    OM_DrawEntities(Terrain_Globals.Entities);
    EXPECT_EQ(Terrain_Globals.Outdoors, c.outdoors);
  }
  // An instance seen only outdoors is passed over while the camera was
  // indoors at the pass's start, and does not change the flag.
  e->Flags2 = OM_VISIBLE_OUTDOORS;
  e->BSPEntity->CameraInside = 1;
  e->BSPEntity->SkySeen = 0;
  Terrain_Globals.Outdoors = 0;
  OM_DrawEntities(Terrain_Globals.Entities);
  EXPECT_EQ(Terrain_Globals.Outdoors, 1);
}

}  // namespace
