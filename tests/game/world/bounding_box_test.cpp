#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "BoundingBox.h"
#include "CHR_Character.h"
#include "KX_Entity.h"
#include "OM_Types.h"
#include "IOArchive.h"
#include "Section.h"
#include "temp_folder.h"

namespace {

BoundingBox At(float x0, float y0, float z0, float x1, float y1, float z1) {
  return BoundingBox(x0, y0, z0, x1, y1, z1);
}

void ExpectInvariant(const BoundingBox& b) {
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(b.Min[i], b.Centre[i] - b.Extents[i]);
    EXPECT_EQ(b.Max[i], b.Centre[i] + b.Extents[i]);
  }
  EXPECT_EQ(b.Corners[0][0], b.Min[0]);
  EXPECT_EQ(b.Corners[7][2], b.Max[2]);
  EXPECT_EQ(b.Corners[5][0], b.Max[0]);  // (max x, min y, max z)
  EXPECT_EQ(b.Corners[5][1], b.Min[1]);
  EXPECT_EQ(b.Corners[5][2], b.Max[2]);
}

TEST(BoundingBox, SetDerivesEverythingAndKeepsTheOffset) {
  BoundingBox b;
  ExpectInvariant(b);
  b.Offset[0] = 1, b.Offset[1] = 2, b.Offset[2] = 3;
  b.Set(-1, 0, 2, 3, 10, 4);
  ExpectInvariant(b);
  EXPECT_EQ(b.Centre[0], 1.0f);
  EXPECT_EQ(b.Centre[1], 5.0f);
  EXPECT_EQ(b.Extents[2], 1.0f);
  EXPECT_EQ(b.MaxExtent, 5.0f);
  EXPECT_EQ(b.Offset[1], 2.0f);
  EXPECT_EQ(b.Normals[2][0], -1.0f);
  EXPECT_EQ(b.Normals[4][1], 1.0f);
  // Halves that round: min and max still agree with centre and extents.
  b.Set(0.1f, 0.3f, 1e7f, 0.7f, 0.9f, 1e7f + 3);
  ExpectInvariant(b);
  b.Centre[0] = 100;
  b.UpdateFromCentre();
  ExpectInvariant(b);
  float v[6];
  b.GetMinMax(v[0], v[1], v[2], v[3], v[4], v[5]);
  EXPECT_EQ(v[0], b.Min[0]);
  EXPECT_EQ(v[5], b.Max[2]);
}

TEST(BoundingBox, OverlapIsStrictPerAxis) {
  const BoundingBox a = At(0, 0, 0, 2, 2, 2);
  struct Case {
    BoundingBox other;
    int axis;
    bool overlaps;
  } cases[] = {
      {At(1, 0, 0, 3, 2, 2), 0, true},
      {At(2, 0, 0, 4, 2, 2), 0, false},     // faces touch
      {At(-2, 5, 0, 0, 6, 2), 1, false},
      {At(-2, 5, 0, 0, 6, 2), 2, true},
      {At(0.5, 0.5, 0.5, 1, 1, 1), 1, true},  // inside
      {At(0, 0, 0, 2, 2, 2), 3, false},     // no such axis
      {At(0, 0, 0, 2, 2, 2), -1, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(a.OverlapAxis(c.other, c.axis), c.overlaps) << "axis " << c.axis << " other min x " << c.other.Min[0];
    if (c.axis >= 0 && c.axis < 3) {
      EXPECT_EQ(c.other.OverlapAxis(a, c.axis), c.overlaps);
    }
  }
}

// The slab sweep: the time the moving box first touches the other (every
// axis overlapping), or a negative number when it does not within the move.
float SlabEntry(const BoundingBox& a, const float* v, const BoundingBox& b) {
  float enter = -std::numeric_limits<float>::infinity();
  float leave = std::numeric_limits<float>::infinity();
  for (int i = 0; i < 3; ++i) {
    if (v[i] == 0) {
      if (!(a.Max[i] > b.Min[i] && b.Max[i] > a.Min[i])) return -1;
      continue;
    }
    float t0 = (v[i] > 0 ? b.Min[i] - a.Max[i] : b.Max[i] - a.Min[i]) / v[i];
    float t1 = (v[i] > 0 ? b.Max[i] - a.Min[i] : b.Min[i] - a.Max[i]) / v[i];
    enter = std::max(enter, t0);
    leave = std::min(leave, t1);
  }
  if (enter < 0 || enter > 1 || !(enter < leave)) return -1;
  return enter;
}

// Moves that no axis alone can slide along (no moving axis overlaps on both
// others): the sweep stops the box short of the contact, never in it.
TEST(BoundingBox, ASweepWithoutSlideHitsWhenTheSlabSweepDoesAndStopsOutside) {
  const BoundingBox a = At(0, 0, 0, 1, 1, 1);
  struct Case {
    BoundingBox other;
    float move[3];
  } cases[] = {
      {At(3, 3, 0, 4, 4, 1), {4, 4, 0}},      // corner to corner, equal times
      {At(3, 2, 0, 4, 3, 1), {4, 4, 0}},      // y meets first
      {At(3, 3, 3, 4, 4, 4), {4, 4, 4}},      // through the corner in space
      {At(3, 3, 0, 4, 4, 1), {1, 1, 0}},      // stops short
      {At(3, 3, 0, 4, 4, 1), {4, -4, 0}},     // passes by
      {At(-4, -4, 0, -3, -3, 1), {-5, -5, 0}},  // backwards
      {At(-4, 3, 0, -3, 4, 1), {-6, 5, 0}},
      {At(3, 3, 0, 4, 4, 1), {-4, -4, 0}},    // moving away
      {At(2, 5, 0, 3, 6, 1), {2, 8, 0}},
  };
  for (const Case& c : cases) {
    float m[3] = {c.move[0], c.move[1], c.move[2]};
    const float still[3] = {0, 0, 0};
    const float entry = SlabEntry(a, c.move, c.other);
    const bool hit = a.Intersects(c.other, m, still, false);
    const std::string at = "move " + std::to_string(c.move[0]) + "," + std::to_string(c.move[1]) + " at " +
                           std::to_string(c.other.Min[0]) + "," + std::to_string(c.other.Min[1]);
    ASSERT_EQ(hit, entry >= 0) << at;
    if (!hit) {
      for (int i = 0; i < 3; ++i) EXPECT_EQ(m[i], c.move[i]) << at;
      continue;
    }
    // The move is the whole move scaled by one time, no later than the contact.
    const int k = c.move[0] != 0 ? 0 : 1;
    const float t = m[k] / c.move[k];
    EXPECT_GE(t, 0) << at;
    EXPECT_LE(t, entry + 1e-6f) << at;
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(m[i], t * c.move[i]) << at;
    BoundingBox moved = a;
    for (int i = 0; i < 3; ++i) moved.Centre[i] += m[i] * 0.999f;
    moved.UpdateFromCentre();
    EXPECT_FALSE(moved.OverlapAxis(c.other, 0) && moved.OverlapAxis(c.other, 1) && moved.OverlapAxis(c.other, 2))
        << at;
  }
  // Equal times: the whole move up to the contact; y first: up to y's contact.
  float m[3] = {4, 4, 0};
  const float still[3] = {0, 0, 0};
  ASSERT_TRUE(a.Intersects(At(3, 3, 0, 4, 4, 1), m, still, false));
  EXPECT_FLOAT_EQ(m[0], 2);
  EXPECT_FLOAT_EQ(m[1], 2);
  float n[3] = {4, 4, 0};
  ASSERT_TRUE(a.Intersects(At(3, 2, 0, 4, 3, 1), n, still, false));
  EXPECT_FLOAT_EQ(n[0], 1);
  EXPECT_FLOAT_EQ(n[1], 1);
  // With slide each axis stops on its own, 0.01 short.
  float s[3] = {4, 4, 0};
  ASSERT_TRUE(a.Intersects(At(3, 2, 0, 4, 3, 1), s, still, true));
  EXPECT_FLOAT_EQ(s[0], 1.99f);
  EXPECT_FLOAT_EQ(s[1], 0.99f);
}

TEST(BoundingBox, SlidingAxesStopAtAContactWithinTheMove) {
  const BoundingBox a = At(0, 0, 0, 2, 2, 2);
  const BoundingBox wall = At(5, 0, 0, 6, 2, 2);  // overlaps a on y and z
  const float still[3] = {0, 0, 0};
  float m[3] = {4, 0, 0};
  EXPECT_TRUE(a.Intersects(wall, m, still, false));
  EXPECT_EQ(m[0], 0);
  float shortMove[3] = {2, 0, 0};  // contact at t0 = 1.5
  EXPECT_FALSE(a.Intersects(wall, shortMove, still, false));
  EXPECT_EQ(shortMove[0], 2);
  // The blocked axis stops, the free one keeps its part.
  float along[3] = {4, 0, 1};
  EXPECT_TRUE(a.Intersects(At(5, 0, -10, 6, 2, 10), along, still, true));
  EXPECT_EQ(along[0], 0);
  EXPECT_EQ(along[2], 1);
  // The other box's own move counts: both closing in.
  float closing[3] = {2, 0, 0};
  const float towards[3] = {-2, 0, 0};
  EXPECT_TRUE(a.Intersects(wall, closing, towards, false));
  // Touching and not moving on the axis apart: no hit.
  float none[3] = {0, 0, 0};
  EXPECT_FALSE(a.Intersects(At(2, 0, 0, 4, 2, 2), none, still, false));
  float apart[3] = {0, 1, 0};
  EXPECT_FALSE(a.Intersects(At(2, 0, 0, 4, 2, 2), apart, still, false));
  EXPECT_EQ(apart[1], 1);
}

TEST(BoundingBox, RotatingTurnsTheBoxAboutItsBasePoint) {
  BoundingBox b(-1, 0, -3, 1, 4, 3);
  std::unique_ptr<BoundingBox> same(BoundingBox::MakeRotated(b, 0, 0));
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(same->Centre[i], b.Centre[i], 1e-5);
    EXPECT_NEAR(same->Extents[i], b.Extents[i], 1e-5);
  }
  std::unique_ptr<BoundingBox> quarter(BoundingBox::MakeRotated(b, 90, 0));
  EXPECT_NEAR(quarter->Extents[0], 3, 1e-4);
  EXPECT_NEAR(quarter->Extents[1], 2, 1e-4);
  EXPECT_NEAR(quarter->Extents[2], 1, 1e-4);
  ExpectInvariant(*quarter);

  // A box 10 along x from its object's position (the base point): a turn
  // of yaw 90 swings it round the base; x goes to -z.
  BoundingBox off(9, 0, -1, 11, 2, 1);
  off.Offset[0] = 10;
  off.Offset[1] = 1;
  std::unique_ptr<BoundingBox> swung(BoundingBox::MakeRotated(off, 90, 0));
  EXPECT_NEAR(swung->Offset[0], 0, 1e-4);
  EXPECT_NEAR(swung->Offset[1], 1, 1e-4);
  EXPECT_NEAR(swung->Offset[2], -10, 1e-4);
  EXPECT_NEAR(swung->Centre[0], 0, 1e-4);
  EXPECT_NEAR(swung->Centre[1], 1, 1e-4);
  EXPECT_NEAR(swung->Centre[2], -10, 1e-4);
  // Pitch 90 stands the box up: y and z swap.
  std::unique_ptr<BoundingBox> pitched(BoundingBox::MakeRotated(b, 0, 90));
  EXPECT_NEAR(pitched->Extents[1], 3, 1e-4);
  EXPECT_NEAR(pitched->Extents[2], 2, 1e-4);
}

// The box sits at the entity that shows its object, moved by its offset.
TEST(BoundingBox, PlacingFollowsTheCharacterElseTheEngineEntity) {
  KX_Entity mesh{}, layer{};
  mesh.Transform.Position[0] = 10;
  layer.Transform.Position[1] = 20;
  KX_Entity* layers[1] = {&layer};
  CHR_CharacterEntity character{};
  character.LayerEntities = layers;
  OM_Entity node{};
  BoundingBox b(-1, -1, -1, 1, 1, 1);
  b.Offset[2] = 3;
  PlaceBoxAtEntity(&node, &b);
  EXPECT_EQ(b.Centre[0], 0) << "no entity: the box stays";
  node.Entity = &mesh;
  PlaceBoxAtEntity(&node, &b);
  EXPECT_EQ(b.Centre[0], 10);
  EXPECT_EQ(b.Centre[2], 3);
  EXPECT_EQ(b.Min[0], 9);
  node.Character = &character;
  PlaceBoxAtEntity(&node, &b);
  EXPECT_EQ(b.Centre[0], 0);
  EXPECT_EQ(b.Centre[1], 20);
  EXPECT_EQ(b.Max[1], 21);
  PlaceBoxAtEntity(nullptr, &b);
}

class BoundingBoxFile : public kxtest::TempFolderTest {
 protected:
  BoundingBoxFile() : TempFolderTest("kx_box_") {}
};

TEST_F(BoundingBoxFile, SaveAndLoadRoundTripThroughATextArchive) {
  BoundingBox b(-1.5f, 0.25f, -3, 1, 4.75f, 3);
  b.Offset[0] = 0.5f, b.Offset[1] = -2, b.Offset[2] = 7;
  const std::string path = (dir_ / "box.txt").string();
  {
    std::unique_ptr<TextFileIOArchive> out(CreateTextFileIOArchive(path));
    EXPECT_TRUE(b.Save(out->root->AddSection("BoundingBox")));
    out->Write();
  }
  std::unique_ptr<TextFileIOArchive> in(CreateTextFileIOArchive(path));
  in->Read();
  BoundingBox back;
  ASSERT_TRUE(back.Load(in->root->GetSection("BoundingBox")));
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(back.Min[i], b.Min[i]);
    EXPECT_EQ(back.Max[i], b.Max[i]);
    EXPECT_EQ(back.Offset[i], b.Offset[i]);
  }
  EXPECT_FALSE(back.Load(nullptr));
  EXPECT_FALSE(back.Save(nullptr));

  // No offset keys: a zero offset. Values that are not numbers load as they are.
  Section s;
  s.AddDouble("MaxX", 2.0);
  s.AddDouble("MinY", std::nan(""));
  s.AddDouble("MaxZ", std::numeric_limits<double>::infinity());
  ASSERT_TRUE(back.Load(&s));
  EXPECT_EQ(back.Offset[0], 0);
  EXPECT_EQ(back.Max[0], 2);
  EXPECT_TRUE(std::isnan(back.Centre[1]));
  float m[3] = {1, 1, 1};
  const float still[3] = {0, 0, 0};
  back.Intersects(b, m, still, false);
  std::unique_ptr<BoundingBox> turned(BoundingBox::MakeRotated(back, 30, 10));
  EXPECT_TRUE(std::isnan(turned->Centre[1]));
}

}  // namespace
