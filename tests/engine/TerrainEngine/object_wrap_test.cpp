/*
 * Checks that a position half a terrain extent or more from the active camera is shifted by one
 * whole extent to the camera's near side, and that smaller offsets leave it alone. The same rule
 * is driven through an engine entity, a bare point, an object-manager instance and a character.
 * Many cases sit right at the limit, because an entity's offset is rounded and a point's is
 * truncated before the comparison. The outcome also hangs on shared state that some tests switch:
 * the terrain pointer, the no-wrap flag and the active camera. The last test uses the plain object
 * fixture and covers placing and turning instances, which leaves their quad-tree links as they
 * were.
 */
#include <cmath>
#include <limits>

#include "CHR_Character.h"
#include "KX_Entity.h"
#include "object_fixture.h"

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// 256 cells of 64: W = 16384, hW = 8192; the camera at x = z = 500.
class ObjectWrapTest : public ObjectTest {
 protected:
  // With the camera at 500, positions between about -7692 and 8692 on x or z count as near; the
  // cases below straddle those two limits.
  void SetUp() override {
    ObjectTest::SetUp();
    MakeTerrain(256, 256, 64);
    Look({500, 100, 500}, {500, 0, 1000});
  }
};

// The limit is inclusive on both sides: offsets of 8192 and -8192 both shift, 8191 does not. For
// 9000 the offset is 8500, so 16384 is taken off and -7384 remains. x and z are judged separately,
// and y stays at 7.
TEST_F(ObjectWrapTest, AnEntityHalfAWorldAwayMovesToTheNearSide) {
  const struct {
    const char* what;
    float x, z;
    float wantX, wantZ;
    bool shifted;
  } cases[] = {
      {"offset 8500 east", 9000, 500, -7384, 500, true},
      {"offset 8191 stays", 8691, 500, 8691, 500, false},
      {"offset 8191.6 rounds to 8192", 8691.6f, 500, 8691.6f - 16384, 500, true},
      {"offset -8192 west", -7692, 500, 8692, 500, true},
      {"far south", 500, 9000, 500, -7384, true},
      {"both at once", 9000, -7692, -7384, 8692, true},
  };
  OM_Object* t = AddType("T", Mesh(1));
  for (const auto& c : cases) {
    KX_Entity* e = Add(t, 0, 0, 0)->Entity;
    KX_PositionEntity(e, c.x, 7, c.z);
    // Cleared after positioning, so that a stale bit found below can only come from the fix.
    e->Flags = 0;
    OM_EntityCoordinateFix(e);
    EXPECT_FLOAT_EQ(e->Transform.Position[0], c.wantX) << c.what;
    EXPECT_FLOAT_EQ(e->Transform.Position[2], c.wantZ) << c.what;
    EXPECT_EQ(e->Transform.Position[1], 7.0f) << c.what;
    EXPECT_EQ((e->Flags & KX_ENTITY_STALE) != 0, c.shifted) << c.what;
  }
}

// Unlike the entity fix, the point fix drops the fraction of the offset: x = 8691.6 wraps for an
// entity but stays here.
TEST_F(ObjectWrapTest, APointsOffsetIsTruncated) {
  float p[3] = {8691.6f, 3, 500};  // offset 8191.6 truncates to 8191
  OM_PointCoordinateFix(p);
  EXPECT_FLOAT_EQ(p[0], 8691.6f);
  float q[3] = {500, 3, -7692.9f};  // -8192.9 truncates to -8192
  OM_PointCoordinateFix(q);
  EXPECT_FLOAT_EQ(q[2], -7692.9f + 16384);
}

TEST_F(ObjectWrapTest, NothingWrapsWithoutATerrainACameraOrWithTheNoWrapFlag) {
  // At 9000 the offset is 8500 on both axes, so this point would wrap on x and z if the condition
  // under test did not hold it back.
  auto stays = [](const char* what) {
    float p[3] = {9000, 0, 9000};
    OM_PointCoordinateFix(p);
    EXPECT_EQ(p[0], 9000.0f) << what;
    EXPECT_EQ(p[2], 9000.0f) << what;
  };
  LevelInfo.NoWrap = 1;
  stays("no-wrap flag");
  // Each condition is undone before the next is set, so that one alone has to stop the wrap.
  LevelInfo.NoWrap = 0;
  Terrain_Globals.Terrain = nullptr;
  stays("no terrain");
  Terrain_Globals.Terrain = terrain_;
  KX_Globals.ActiveCamera = nullptr;
  stays("no camera");
}

TEST_F(ObjectWrapTest, PositionsThatAreNotFiniteOrFarBeyondIntegersAreSafe) {
  // NaN and infinity have no usable integer offset and must come through unchanged. In the fourth
  // case the NaN is in z, and the check is that x still reads 500.
  const float cases[][2] = {{kNaN, 500}, {kInf, 500}, {-kInf, 500}, {500, kNaN}};
  for (const auto& c : cases) {
    float p[3] = {c[0], 0, c[1]};
    OM_PointCoordinateFix(p);
    EXPECT_TRUE(std::isnan(p[0]) == std::isnan(c[0]) && (std::isnan(c[0]) || p[0] == c[0]));
  }
  // Neighbouring floats near 1e30 are about 7.6e22 apart, so adding or subtracting 16384 rounds
  // back to the same value: the expected results equal the inputs.
  float far[3] = {1e30f, 0, -1e30f};
  OM_PointCoordinateFix(far);
  EXPECT_EQ(far[0], 1e30f - 16384.0f);
  EXPECT_EQ(far[2], -1e30f + 16384.0f);
  // Now the camera is far out and the point is at 0. One call moves it by a single extent, to
  // 16384, and does not repeat until the point is near.
  Look({1e30f, 0, 0}, {1e30f, 0, 10});
  float p[3] = {0, 0, 0};
  OM_PointCoordinateFix(p);
  EXPECT_EQ(p[0], 16384.0f);
}

TEST_F(ObjectWrapTest, TheNodeFixCopiesThePositionBackAndSaysWhetherItMoved) {
  OM_Entity* e = Add(AddType("T", Mesh(1)), 9000, 0, 600);
  EXPECT_EQ(OM_NodeCoordinateFix(e), 1);
  EXPECT_FLOAT_EQ(e->Pos[0], -7384);
  // A second call finds -7384, which is 7884 from the camera and so inside the limit: it reports
  // no move.
  EXPECT_EQ(OM_NodeCoordinateFix(e), 0);
  OM_Entity* bare = Add(AddType("Bare"), 9000, 0, 600);
  EXPECT_EQ(OM_NodeCoordinateFix(bare), 0) << "nothing backs it";
  EXPECT_EQ(bare->Pos[0], 9000.0f);
}

// A character whose first layer shows its mesh 5 units along z from the
// character's place. Without a terrain or with the no-wrap flag the fix
// leaves it alone, and so does a move with collision by nothing; on a
// wrapping terrain it stays put within half an extent of the camera and
// shifts by a whole extent beyond it, never by its mesh offset.
TEST_F(ObjectWrapTest, ACharacterWithAMeshOffsetMovesOnlyByWholeExtents) {
  KX_Object* mesh = Mesh(1);
  CHR_CharacterLayer layer{};
  layer.Mesh = mesh;
  layer.MeshOffset[2] = 5;
  CHR_CharacterType type{};
  type.NumLayers = 1;
  type.Layers = &layer;
  KX_Entity* entity = KX_CreateEntity(mesh, "Hero");
  // The character's layer table points at the same entity that is checked below, so a shift made
  // through the character shows up in its position.
  KX_Entity* layers[1] = {entity};
  CHR_CharacterEntity character{};
  character.Type = &type;
  character.LayerEntities = layers;
  OM_Entity* hero = Add(AddType("Hero"), 0, 0, 0);
  hero->Character = &character;
  const struct {
    const char* what;
    bool terrain, noWrap;
    float x, wantX;
  } cases[] = {{"no terrain", false, false, 700, 700},
               {"no terrain, far", false, false, 9000, 9000},
               {"no-wrap flag", true, true, 9000, 9000},
               {"near the camera", true, false, 700, 700},
               {"half a world away", true, false, 9000, -7384}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Terrain_Globals.Terrain = c.terrain ? terrain_ : nullptr;
    LevelInfo.NoWrap = c.noWrap ? 1 : 0;
    // z = 605 is 105 from the camera and must not wrap. A mesh offset of 5 added or taken off by
    // mistake would show as 610 or 600.
    KX_PositionEntity(entity, c.x, 3, 605);
    OM_CharacterCoordinateFix(&character);
    EXPECT_FLOAT_EQ(entity->Transform.Position[0], c.wantX);
    EXPECT_EQ(entity->Transform.Position[1], 3.0f);
    EXPECT_EQ(entity->Transform.Position[2], 605.0f);
    OM_MoveEntity(hero, 0, 0, 0, 1);
    EXPECT_FLOAT_EQ(entity->Transform.Position[0], c.wantX);
    EXPECT_EQ(entity->Transform.Position[2], 605.0f);
  }
  Terrain_Globals.Terrain = terrain_;
  LevelInfo.NoWrap = 0;
  // The character, its type and its layer table are locals of this body, while the instance
  // outlives it, so the link is cut before they go.
  hero->Character = nullptr;
  KX_FreeEntity(entity);
  KX_FreeObject(mesh);
}

using ObjectPlace = ObjectTest;

TEST_F(ObjectPlace, PlacingAndTurningGoThroughTheEntityAndNeverRelink) {
  MakeTerrain(64, 64, 100);
  OM_BuildQuadTree();
  OM_Entity* e = Add(AddType("T", Mesh(1)), 100, 0, 100);
  OM_QuadNode* node = e->VisNode;
  OM_QuadNode* collision = e->CollisionNode;
  // A long move across the 6400-unit terrain still keeps both node pointers: code that moves an
  // instance this way has to relink it separately if the tree must follow.
  OM_PositionEntity(e, 5000, 3, 5000);
  EXPECT_EQ(e->Entity->Transform.Position[0], 5000.0f);
  EXPECT_EQ(e->Pos[1], 3.0f);
  EXPECT_EQ(e->VisNode, node);
  EXPECT_EQ(e->CollisionNode, collision);
  OM_RotateEntityAbs(e, 10, 20, 30);
  EXPECT_EQ(e->Rot[1], 20.0f);
  // The absolute call sets the angle and this one adds to it: 20 + 5 = 25.
  OM_RotateEntity(e, 0, 5, 0);
  EXPECT_FLOAT_EQ(e->Rot[1], 25.0f);
  EXPECT_TRUE(e->Entity->Flags & KX_ENTITY_STALE);
  EXPECT_EQ(e->VisNode, node);

  // A type without a mesh gives an instance with no engine entity, and then placing and turning
  // leave its own position and rotation untouched as well.
  OM_Entity* bare = Add(AddType("Bare"), 1, 2, 3);
  OM_PositionEntity(bare, 9, 9, 9);
  OM_RotateEntityAbs(bare, 9, 9, 9);
  EXPECT_EQ(bare->Pos[0], 1.0f);
  EXPECT_EQ(bare->Rot[0], 0.0f);
}

}  // namespace
