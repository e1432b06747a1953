// Segment and vertex transforms: outcodes, screen positions, the box test,
// the segment hierarchy and its matrix cache, and sprites.
#include <gtest/gtest.h>

#include <cmath>

#include "KX_Bounds.h"
#include "KX_FrameInternal.h"
#include "scene_fixture.h"

namespace {

// A camera whose view matrix is the identity: view space is model space.
class SceneTransform : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    camera_ = KX_AllocCamera();
    KX_InitializeCamera(camera_);
    camera_->Near = 1.0f;
    camera_->Far = 100.0f;
    KX_Globals.ActiveCamera = camera_;
    KX_MatrixIdentity(KX_Globals.ViewMatrix);
    KX_MatrixIdentity(KX_Globals.ProjectionScale);
  }

  static KX_TransformedVertex TransformOne(float x, float y, float z) {
    KX_Vertex v{};
    v.Position[0] = x;
    v.Position[1] = y;
    v.Position[2] = z;
    KX_TransformedVertex tv{};
    tv.ScreenX = -7.0f;  // marks for "left as it was"
    tv.InvZ = -3.0f;
    KX_Matrix identity;
    KX_MatrixIdentity(identity);
    KX_TransformVertexList(&v, &tv, 1, identity);
    return tv;
  }
};

TEST_F(SceneTransform, OutcodesScreenPositionsAndNearVertices) {
  struct Case {
    const char* what;
    float x, y, z;
    int outcode;
  } cases[] = {
      {"centre", 0, 0, 10, 0},
      {"right", 20, 0, 10, 16},
      {"left", -20, 0, 10, 8},
      {"above", 0, 20, 10, 4},
      {"below", 0, -20, 10, 2},
      {"beyond far", 0, 0, 200, 1},
      {"right and above", 20, 20, 10, 20},
      {"on the side plane counts inside", 10, -10, 10, 0},
      {"before near", 0, 0, 0.5f, 32},
      {"behind the eye", 5, 5, -10, 32},
  };
  for (const auto& c : cases) {
    const KX_TransformedVertex tv = TransformOne(c.x, c.y, c.z);
    EXPECT_EQ(tv.Outcode, c.outcode) << c.what;
    EXPECT_EQ(tv.LitMaterial, 0xFBFF) << c.what;
    EXPECT_EQ(tv.ViewZ, c.z) << c.what;
    if (c.outcode == 32) {
      EXPECT_EQ(tv.ScreenX, -7.0f) << c.what;
      EXPECT_EQ(tv.InvZ, -3.0f) << c.what;
    } else {
      EXPECT_FLOAT_EQ(tv.InvZ, 1.0f / c.z) << c.what;
      EXPECT_EQ(tv.Rhw, tv.InvZ) << c.what;
    }
  }
  const KX_TransformedVertex centre = TransformOne(0, 0, 10);
  EXPECT_EQ(centre.ScreenX, 320.0f);
  EXPECT_EQ(centre.ScreenY, 240.0f);
  // x = 320 x 0.5 + 320 and y = 240 - 240 x (-0.25); then within the viewport.
  const KX_TransformedVertex corner = TransformOne(5, -2.5f, 10);
  EXPECT_FLOAT_EQ(corner.ScreenX, 480.0f);
  EXPECT_FLOAT_EQ(corner.ScreenY, 300.0f);
  KX_Globals.Viewport.X2 = 400;
  KX_Globals.Viewport.Y2 = 280;
  const KX_TransformedVertex clamped = TransformOne(5, -2.5f, 10);
  EXPECT_EQ(clamped.ScreenX, 400.0f);
  EXPECT_EQ(clamped.ScreenY, 280.0f);
}

TEST_F(SceneTransform, NegativeDepthCountsOutsideEverySide) {
  // The integer compare of the bit patterns: every side test fails for z < 0.
  struct Case {
    float x, y;
    int outcode;
  } cases[] = {{1, 1, 4 | 16}, {-1, -1, 2 | 8}, {0, 0, 4 | 16}};
  for (const auto& c : cases) {
    KX_TransformedVertex tv{};
    tv.ViewX = c.x;
    tv.ViewY = c.y;
    tv.ViewZ = -5.0f;
    const float far = 100.0f;
    KX_ComputeVertexOutcode(&tv, &far);
    EXPECT_EQ(tv.Outcode, c.outcode) << c.x << "," << c.y;
    EXPECT_FLOAT_EQ(tv.InvZ, -0.2f);
  }
}

TEST_F(SceneTransform, ClipOrCollectsTheOutsideVerticesOfTheLastList) {
  KX_Vertex v[3] = {};
  v[0].Position[2] = 10;
  v[1].Position[0] = 20;
  v[1].Position[2] = 10;
  v[2].Position[2] = 0.5f;
  KX_TransformedVertex tv[3];
  KX_Matrix identity;
  KX_MatrixIdentity(identity);
  KX_TransformVertexList(v, tv, 3, identity);
  // The vertex before the near plane needs clipping as much as the one
  // beyond the right side.
  EXPECT_EQ(KX_Globals.ClipOr, 16 | 32);
  KX_TransformVertexList(v, tv, 1, identity);
  EXPECT_EQ(KX_Globals.ClipOr, 0);
}

TEST_F(SceneTransform, SecondProjectionFollowsTheSwitch) {
  KX_Settings.SecondProjection = 1;
  KX_Settings.SecondProjScaleX = 100;
  KX_Settings.SecondProjScaleY = 50;
  KX_Settings.SecondProjCentreX = 10;
  KX_Settings.SecondProjCentreY = 20;
  KX_TransformedVertex tv = TransformOne(2, 4, 10);
  EXPECT_FLOAT_EQ(tv.ProjU, 30.0f);
  EXPECT_FLOAT_EQ(tv.ProjV, 0.0f);
  KX_Settings.SecondProjection = 0;
  tv = TransformOne(2, 4, 10);
  EXPECT_EQ(tv.ProjU, 0.0f);
}

TEST_F(SceneTransform, BoxCornersGetOutcodesWithNearAdded) {
  const float points[6] = {0, 0, 10, 0, 0, 0.5f};
  float out[6];
  int32_t codes[2];
  KX_Matrix identity;
  KX_MatrixIdentity(identity);
  KX_TransformBoundingBox(points, out, codes, 2, identity);
  EXPECT_EQ(codes[0], 0);
  EXPECT_EQ(codes[1], 32);
  EXPECT_EQ(out[5], 0.5f);
}

// One square segment of four vertices in the plane z = depth.
KX_Object* Square(float depth, float half = 1.0f) {
  return SceneTest::BuildObject(
      {{{{-half, -half, depth}, {half, -half, depth}, {half, half, depth}, {-half, half, depth}}, {{0, 1, 2}, {0, 2, 3}}}});
}

TEST_F(SceneTransform, BoxTestCullsAndMarksSegments) {
  struct Case {
    const char* what;
    float depth, half;
    uint32_t extraFlags;
    bool visible, transformed, unclipped;
  } cases[] = {
      {"inside", 10, 1, 0, true, true, true},
      {"wholly beyond far", 200, 1, 0, false, false, false},
      {"beyond far but never culled", 200, 1, KX_SEGMENT_NOCULL, true, true, false},
      {"partly outside", 10, 15, 0, true, true, false},
      {"device buffers and pipeline", 10, 1, KX_SEGMENT_TNL, true, false, false},
  };
  for (const auto& c : cases) {
    KX_Object* object = Square(c.depth, c.half);
    KX_ObjectCalcBoundingBox(object);
    object->Segments[0].Flags |= c.extraFlags | KX_SEGMENT_UNCLIPPED;
    KX_Globals.D3DPipeline = (c.extraFlags & KX_SEGMENT_TNL) ? 1 : 0;
    KX_Entity* entity = KX_CreateEntity(object, nullptr);
    KX_TransformEntity(entity);
    const KX_Segment& seg = object->Segments[0];
    EXPECT_EQ((seg.Flags & KX_SEGMENT_VISIBLE) != 0, c.visible) << c.what;
    EXPECT_EQ(seg.Transformed[3].LitMaterial == 0xFBFF, c.transformed) << c.what;
    if (c.transformed) {
      EXPECT_EQ((seg.Flags & KX_SEGMENT_UNCLIPPED) != 0, c.unclipped) << c.what;
    }
    KX_FreeEntity(entity);
    KX_FreeObject(object);
  }
}

TEST_F(SceneTransform, ProgressiveSegmentsTransformTheirLevelOfDetail) {
  KX_Object* object = Square(10);
  KX_ObjectCalcBoundingBox(object);
  object->Segments[0].CollapseMap = static_cast<int32_t*>(KX_malloc(4 * sizeof(int32_t)));
  KX_Globals.LODLevel = 0.6f;  // 4 x 0.6 = 2.4, truncated
  KX_Entity* entity = KX_CreateEntity(object, nullptr);
  KX_TransformEntity(entity);
  EXPECT_EQ(KX_ActiveVertexCount, 2);
  EXPECT_EQ(object->Segments[0].Transformed[1].LitMaterial, 0xFBFF);
  EXPECT_EQ(object->Segments[0].Transformed[2].LitMaterial, 0);
  KX_FreeEntity(entity);
  KX_FreeObject(object);
}

TEST_F(SceneTransform, ViewNormalsTurnWithSegmentAndEntityRotation) {
  KX_Object* object = Square(10);
  KX_ObjectCalcBoundingBox(object);
  KX_Segment& seg = object->Segments[0];
  seg.Flags |= KX_SEGMENT_VIEWNORMALS;
  seg.Vertices[0].Normal[0] = 1024;
  seg.Vertices[1].Normal[1] = 1000;
  KX_Entity* entity = KX_CreateEntity(object, nullptr);
  KX_RotateSegmentAbs(entity, 0, 0, 0, 30);  // about z, in the segment
  KX_RotateEntityAbs(entity, 0, 0, 60);      // and 60 more by the entity
  KX_TransformEntity(entity);
  EXPECT_EQ(seg.Vertices[0].ViewNormal[0], 0);
  EXPECT_EQ(seg.Vertices[0].ViewNormal[1], 1024);
  // (0, 1000) turned by 90 degrees: (-1000, 0), rounded.
  EXPECT_EQ(seg.Vertices[1].ViewNormal[0], -1000);
  EXPECT_EQ(seg.Vertices[1].ViewNormal[1], 0);
  KX_FreeEntity(entity);
  KX_FreeObject(object);
}

// A three-level hierarchy: 0 is the root, 1 its child, 2 the sibling of 1,
// 3 the child of 1; each segment carries one light that is on, told apart
// by its strength, so the scene list shows the order of the transforms.
class SceneTransformHierarchy : public SceneTransform {
 protected:
  void SetUp() override {
    SceneTransform::SetUp();
    object_ = BuildObject({{{{0, 0, 10}}, {}}, {{{2, 0, 10}}, {}}, {{{0, 0, 10}}, {}}, {{{0, 0, 10}}, {}}});
    KX_Segment* s = object_->Segments;
    s[0].Child = &s[1];
    s[1].Sibling = &s[2];
    s[1].Child = &s[3];
    for (int i = 1; i < 4; ++i) s[i].Flags |= KX_SEGMENT_CHILD;
    s[1].Parent = s[2].Parent = &s[0];
    s[3].Parent = &s[1];
    for (int i = 0; i < 4; ++i) {
      s[i].Flags |= KX_SEGMENT_NOCULL;
      KX_AllocLights(&s[i].Lights, 1);
      s[i].Lights.NumUsed = 1;
      KX_SetLightOn(&s[i].Lights, 0);
      s[i].Lights.LightArray[0].Strength = float(i);
    }
    s[0].Matrix[12] = 10;  // origins: the blocks start there
    s[1].Matrix[13] = 5;
    s[2].Matrix[14] = 7;
    s[1].Pivot[0] = 1;
    entity_ = KX_CreateEntity(object_, "rig");
    KX_AllocLights(&KX_Globals.SceneLights, 8);
  }
  void TearDown() override {
    KX_FreeLights(&KX_Globals.SceneLights);
    for (int i = 0; i < 4; ++i) KX_FreeLights(&object_->Segments[i].Lights);
    KX_FreeEntity(entity_);
    KX_FreeObject(object_);
    SceneTransform::TearDown();
  }
  // A point of segment i in the world, through its last world matrix.
  std::array<float, 3> World(int i, std::array<float, 3> p) const {
    const float* m = object_->Segments[i].WorldMatrix;
    return {p[0] * m[0] + p[1] * m[4] + p[2] * m[8] + m[12], p[0] * m[1] + p[1] * m[5] + p[2] * m[9] + m[13],
            p[0] * m[2] + p[1] * m[6] + p[2] * m[10] + m[14]};
  }
  KX_Object* object_ = nullptr;
  KX_Entity* entity_ = nullptr;
};

TEST_F(SceneTransformHierarchy, SiblingsGoFirstThenChildrenThenTheSegmentItself) {
  KX_TransformEntity(entity_);
  const KX_LightList& scene = KX_Globals.SceneLights;
  ASSERT_EQ(scene.NumUsed, 4);
  const float order[4] = {2, 3, 1, 0};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(scene.LightArray[i].Strength, order[i]) << i;
}

TEST_F(SceneTransformHierarchy, ChildrenComposeWithTheirParentsAndTurnAboutTheirPivot) {
  KX_PositionEntity(entity_, 100, 0, 0);
  KX_RotateSegmentAbs(entity_, 1, 0, 0, 90);
  KX_TransformEntity(entity_);
  auto expectAt = [](std::array<float, 3> got, std::array<float, 3> want, const char* what) {
    for (int a = 0; a < 3; ++a) EXPECT_NEAR(got[a], want[a], 1e-4) << what << " axis " << a;
  };
  expectAt(World(0, {0, 0, 0}), {110, 0, 0}, "root origin");
  expectAt(World(2, {0, 0, 0}), {110, 0, 7}, "sibling origin");
  // Segment 1 turns 90 degrees about its pivot (1, 0, 0): the pivot stays,
  // (2, 0, 0) goes to (1, 1, 0); then its block (0, 5, 0) and the root's.
  expectAt(World(1, {1, 0, 0}), {111, 5, 0}, "pivot");
  expectAt(World(1, {2, 0, 0}), {111, 6, 0}, "turned point");
  // The grandchild follows segment 1's turn about the same pivot.
  expectAt(World(3, {2, 0, 0}), {111, 6, 0}, "grandchild");

  // A block changed behind the setters' back keeps the cached matrix; a
  // setter marks it stale.
  entity_->SegmentBlocks[2].Position[2] = 50;
  KX_TransformEntity(entity_);
  expectAt(World(2, {0, 0, 0}), {110, 0, 7}, "cached");
  KX_PositionSegment(entity_, 2, 0, 0, 50);
  KX_TransformEntity(entity_);
  expectAt(World(2, {0, 0, 0}), {110, 0, 50}, "rebuilt");

  // A rotation matrix that carries a translation (a bone's pose given to a
  // segment that follows the bone) moves the segment by it as well.
  KX_RotateSegmentAbs(entity_, 2, 0, 0, 0);
  entity_->SegmentBlocks[2].Rotation[13] = 3;
  KX_TransformEntity(entity_);
  expectAt(World(2, {0, 0, 0}), {110, 3, 50}, "carried");
}

TEST_F(SceneTransformHierarchy, UntransformedEntitiesAreLeftAlone) {
  KX_SetEntityFlags(entity_, KX_ENTITY_NOTRANSFORM, 0);
  KX_PositionEntity(entity_, 100, 0, 0);
  KX_TransformEntity(entity_);
  EXPECT_EQ(KX_Globals.SceneLights.NumUsed, 0);
  EXPECT_NE(entity_->Flags & KX_ENTITY_STALE, 0u);
}

// --- Sprites ---

class SceneTransformSprite : public SceneTransform {
 protected:
  // A sprite object of half size 8 x 4 with box radius 16 at depth z.
  KX_Object* SpriteAt(float z) {
    KX_Object* object = BuildObject({{{{0, 0, z}, {-8, -4, 0}, {8, -4, 0}, {8, 4, 0}, {-8, 4, 0}}, {{2, 1, 3}, {3, 1, 4}}}});
    object->Segments[0].Flags = KX_SEGMENT_SPRITE;
    object->Segments[0].Box.Radius = 16;
    return object;
  }
};

TEST_F(SceneTransformSprite, SpritesAreCulledByCentreDepthAndRadius) {
  struct Case {
    const char* what;
    float z;
    bool visible;
  } cases[] = {
      {"centre at near - radius", 1 - 16, false},
      {"just nearer than that", 1 - 15.5f, true},
      {"centre at far + radius - 0.5", 100 + 16 - 0.5f, true},
      {"centre at far + radius", 100 + 16, false},
  };
  for (const auto& c : cases) {
    KX_Object* object = SpriteAt(c.z);
    KX_Entity* entity = KX_CreateEntity(object, nullptr);
    KX_TransformEntity(entity);
    EXPECT_EQ((object->Segments[0].Flags & KX_SEGMENT_VISIBLE) != 0, c.visible) << c.what;
    EXPECT_EQ(object->Segments[0].Box.ViewCentre[2], c.z) << c.what;
    KX_FreeEntity(entity);
    KX_FreeObject(object);
  }
}

TEST_F(SceneTransformSprite, CornersTurnWithRollLessMovementRollAndScale) {
  KX_Object* object = SpriteAt(80);
  KX_Entity* entity = KX_CreateEntity(object, nullptr);
  camera_->Roll = 50;
  KX_InputGlobals.RollSpeed = 10;
  KX_InputGlobals.RollOffset = 99;  // not the current roll
  KX_RotateSegmentAbs(entity, 0, 0, 0, -10);
  KX_ScaleSegmentAbs(entity, 0, 2, 3, 1);
  KX_Globals.ProjectionScale[0] = 1.5f;
  KX_Globals.ProjectionScale[5] = 2.5f;
  KX_TransformEntity(entity);
  const double a = (50 - 10 - 10) * M_PI / 180, c = std::cos(a), s = std::sin(a);
  const KX_Segment& seg = object->Segments[0];
  const float cx = seg.Transformed[0].ViewX, cy = seg.Transformed[0].ViewY;
  for (int v = 1; v <= 4; ++v) {
    const double vx = seg.Vertices[v].Position[0], vy = seg.Vertices[v].Position[1];
    // m = roll(a) x scale(2, 3) x projection scale(1.5, 2.5).
    const double x = cx + (c * 2 * 1.5) * vx + (-s * 2 * 1.5) * vy;
    const double y = cy + (s * 3 * 2.5) * vx + (c * 3 * 2.5) * vy;
    EXPECT_NEAR(seg.Transformed[v].ViewX, x, 1e-3) << v;
    EXPECT_NEAR(seg.Transformed[v].ViewY, y, 1e-3) << v;
    EXPECT_EQ(seg.Transformed[v].ViewZ, 80.0f);
    EXPECT_EQ(seg.Transformed[v].Outcode, 0);
    EXPECT_EQ(seg.Transformed[v].LitMaterial, 0xFBFF);
  }
  KX_FreeEntity(entity);
  KX_FreeObject(object);
}

// World = block rotation (whole, with a translation it carries, as a bone's
// pose does), then the block position, then the parent.
TEST_F(SceneTransformSprite, ATranslationTheBlockRotationCarriesMovesTheSprite) {
  KX_Object* object = SpriteAt(80);
  KX_Entity* entity = KX_CreateEntity(object, nullptr);
  KX_PositionSegment(entity, 0, 1, 0, 0);
  entity->SegmentBlocks[0].Rotation[13] = 3;
  KX_TransformEntity(entity);
  const KX_Segment& seg = object->Segments[0];
  EXPECT_EQ(seg.WorldMatrix[12], 1.0f);
  EXPECT_EQ(seg.WorldMatrix[13], 3.0f);
  EXPECT_EQ(seg.WorldMatrix[14], 0.0f);
  EXPECT_EQ(seg.Box.ViewCentre[0], 1.0f);
  EXPECT_EQ(seg.Box.ViewCentre[1], 3.0f);
  EXPECT_EQ(seg.Box.ViewCentre[2], 80.0f);
  KX_FreeEntity(entity);
  KX_FreeObject(object);
}

}  // namespace
