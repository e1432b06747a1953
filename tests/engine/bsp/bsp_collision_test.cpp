// Collision against a level's brushes: a hand table of moves (floor,
// slide, step, too high a step, in solid, brushes passed through, turned,
// scaled and two entities), the straight trace with its normal, and random
// moves that never end inside a brush grown by the sphere's radius.
#include <random>

#include "BspLevels.h"
#include "KX_Math.h"
#include "bsp_fixture.h"

namespace {

using bspmake::LevelBuilder;
using bspmake::Vec3;

constexpr float kRadius = 16;
constexpr float kStep = 24;
// The sphere's box: radius 16 across, taller than wide (only the width sets
// the radius).
constexpr float kBox[6] = {-kRadius, -kRadius, -32, kRadius, kRadius, 32};

// Level axes, third up. A floor under z = 0; a wall at x 256-320; a step
// 16 high at x -256..-128; a block 64 high at x -512..-448; three brushes a
// body passes through at y 200-232 (surface flags 0x80 and 0x400, and sky).
struct Room {
  enum Texture { kSolid, kPassable, kNonSolid, kSky, kCount };
  LevelBuilder builder{"co"};
  std::vector<Vec3> mins, maxs;  // every solid brush, for the brute force

  Room() {
    builder.Texture("solid");
    builder.Texture("ladder", 0x80);
    builder.Texture("fog", 0x400);
    builder.Texture("sky");
    std::vector<int32_t> brushes;
    auto solid = [&](Vec3 lo, Vec3 hi) {
      brushes.push_back(builder.BoxBrush(lo, hi, kSolid));
      mins.push_back(lo);
      maxs.push_back(hi);
    };
    solid({-1024, -1024, -64}, {1024, 1024, 0});
    solid({256, -1024, 0}, {320, 1024, 256});
    solid({-256, -1024, 0}, {-128, 1024, 16});
    solid({-512, -1024, 0}, {-448, 1024, 64});
    brushes.push_back(builder.BoxBrush({-64, 200, 0}, {64, 232, 256}, kPassable));
    brushes.push_back(builder.BoxBrush({-64, 300, 0}, {64, 332, 256}, kNonSolid));
    brushes.push_back(builder.BoxBrush({-64, 400, 0}, {64, 432, 256}, kSky));
    const int32_t leaf = builder.Leaf(0, {-1024, -1024, -64}, {1024, 1024, 256}, {}, brushes);
    const int32_t empty = builder.Leaf(-1, {0, 0, 0}, {0, 0, 0}, {}, {});
    builder.Node(builder.Plane({0, 0, 1}, 512), -1 - empty, -1 - leaf, {-1024, -1024, -64}, {1024, 1024, 512});
  }
};

class BspCollision : public BspTest {
 protected:
  void SetUp() override {
    BspTest::SetUp();
    KX_InitializeMath();
    level_ = room_.builder.View();
    shaders_.assign(Room::kCount, KXBSP_NO_SHADER);
    // The sky texture's shader: an entry of the module's table with the sky mark.
    KXBSP_StartEngineOnce();
    KXBSP_ShaderRecord* record = KXBSP_NewShaderRecord();
    ASSERT_NE(record, nullptr);
    record->Flags = KXBSP_SHADER_SKY;
    ASSERT_TRUE(KXBSP_SetShaderEntry(0, "sky", "sky.shader", record));
    shaders_[Room::kSky] = 0;
    level_.TextureShaders = shaders_.data();
    entity_ = KXBSP_CreateEntity(&level_);
    ASSERT_NE(entity_, nullptr);
  }

  void TearDown() override {
    KXBSP_FreeEntity(entity_);
    KXBSP_FreeEntity(second_);
    BspTest::TearDown();
  }

  Room room_;
  KXBSP_Level level_{};
  std::vector<int32_t> shaders_;
  KXBSP_Entity* entity_ = nullptr;
  KXBSP_Entity* second_ = nullptr;
};

// Engine axes (x, up, z) of a level point (x, y, z up).
Vec3 Engine(float x, float y, float up) { return {x, up, y}; }

TEST_F(BspCollision, MovesEndWhereTheBrushesLetThem) {
  const struct {
    const char* what;
    Vec3 start, end;  // engine axes
    Vec3 want;
    float tolerance;
    int32_t result;
  } cases[] = {
      {"free in the air", Engine(0, 0, 100), Engine(50, 30, 120), Engine(50, 30, 120), 0, 1},
      {"onto the floor", Engine(0, 0, 100), Engine(0, 0, 0), Engine(0, 0, 16.3f), 0.01f, 0},
      // x stops 16 + 0.3 short of the wall; the motion along y goes on.
      {"sliding along the wall", Engine(200, 0, 100), Engine(300, 100, 100), Engine(239.7f, 100, 100), 0.05f, 1},
      // Walking down into the step's side climbs onto it (top 16 + 16 + 0.3).
      {"up a step", Engine(-100, 0, 20), Engine(-140, 0, 10), Engine(-140, 0, 32.3f), 0.05f, 0},
      // The block is higher than a step: the body stays beside it on the floor.
      {"too high a step", Engine(-400, 0, 20), Engine(-460, 0, 10), Engine(-431.7f, 0, 16.3f), 0.05f, 0},
      // Inside the wall: back by 0.01 of the motion.
      {"in solid", Engine(288, 0, 100), Engine(300, 0, 100), Engine(287.88f, 0, 100), 1e-3f, 0},
      {"through passable, non-solid and sky brushes", Engine(0, 150, 100), Engine(0, 500, 100),
       Engine(0, 500, 100), 0, 1},
  };
  for (const auto& c : cases) {
    Vec3 end = c.end;
    const int32_t r = KXBSP_CollisionCheck(entity_, c.start.data(), end.data(), kBox, kStep);
    EXPECT_EQ(r, c.result) << c.what;
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(end[k], c.want[k], c.tolerance) << c.what << " " << k;
  }
  // A free move ends exactly at its end.
  Vec3 end = Engine(50.123f, 30.456f, 120.789f);
  KXBSP_CollisionCheck(entity_, Engine(0, 0, 100).data(), end.data(), kBox, kStep);
  EXPECT_EQ(end, Engine(50.123f, 30.456f, 120.789f));
  // With the sky shown its brush is solid.
  KXBSP_Globals.SkySwitch = 1;
  end = Engine(0, 500, 100);
  KXBSP_CollisionCheck(entity_, Engine(0, 350, 100).data(), end.data(), kBox, kStep);
  EXPECT_NEAR(end[2], 400 - kRadius - 0.3f, 0.05f);
}

TEST_F(BspCollision, TurnedScaledAndMovedEntitiesCollideWhereTheyStand) {
  // Turned a quarter about the vertical: level x runs along world -z
  // (row vectors: z' = z cos - x sin), so the wall's face x = 256 lies at
  // world z = -256 and a move along -z stops 16.3 short of it.
  KXBSP_RotateEntityAbs(entity_, 0, 90, 0);
  Vec3 end{0, 100, -300};
  EXPECT_EQ(KXBSP_CollisionCheck(entity_, Vec3{0, 100, -200}.data(), end.data(), kBox, kStep), 1);
  EXPECT_NEAR(end[2], -239.7f, 0.05f);
  EXPECT_NEAR(end[0], 0, 0.05f);
  // Scaled by two and moved up 50: the floor's top is at world y 50 and the
  // wall's face at x 512; the radius is not scaled.
  KXBSP_RotateEntityAbs(entity_, 0, 0, 0);
  KXBSP_ScaleEntityAbs(entity_, 2);
  KXBSP_PositionEntity(entity_, 0, 50, 0);
  end = {0, 0, 0};
  EXPECT_EQ(KXBSP_CollisionCheck(entity_, Vec3{0, 200, 0}.data(), end.data(), kBox, kStep), 0);
  EXPECT_NEAR(end[1], 50 + 16.3f, 0.05f);
  end = {600, 200, 0};
  KXBSP_CollisionCheck(entity_, Vec3{400, 200, 0}.data(), end.data(), kBox, kStep);
  EXPECT_NEAR(end[0], 512 - 16.3f, 0.05f);
  // A second entity of the level 2,000 units along x: its wall stops a
  // move the first entity's does not.
  second_ = KXBSP_CreateEntity(&level_);
  KXBSP_PositionEntity(second_, 2000, 0, 0);
  end = {2300, 100, 0};
  KXBSP_CollisionCheck(second_, Vec3{2200, 100, 0}.data(), end.data(), kBox, kStep);
  EXPECT_NEAR(end[0], 2239.7f, 0.05f);
  end = {2300, 100, 0};
  KXBSP_CollisionCheck(entity_, Vec3{2200, 100, 0}.data(), end.data(), kBox, kStep);
  EXPECT_EQ(end, (Vec3{2300, 100, 0}));
}

TEST_F(BspCollision, TracesStopAtTheFirstSurfaceWithItsNormal) {
  float normal[3] = {};
  Vec3 end = Engine(300, 0, 100);
  EXPECT_EQ(KXBSP_TraceCheck(entity_, Engine(100, 0, 100).data(), end.data(), kBox, normal), 1);
  EXPECT_NEAR(end[0], 240, 1e-3);
  EXPECT_EQ((Vec3{normal[0], normal[1], normal[2]}), (Vec3{-1, 0, 0}));
  // Nothing hit: the end as asked; the normal stays the last one found.
  end = Engine(100, 50, 100);
  EXPECT_EQ(KXBSP_TraceCheck(entity_, Engine(100, 0, 100).data(), end.data(), kBox, normal), 0);
  EXPECT_EQ(end, Engine(100, 50, 100));
  EXPECT_EQ(normal[0], -1);
  // Turned about z by 90 (row vectors: (x, y) -> (-y, x)), the floor's up
  // points along world -x: falling onto it runs along +x.
  KXBSP_RotateEntityAbs(entity_, 0, 0, 90);
  end = {0, 0, 0};
  EXPECT_EQ(KXBSP_TraceCheck(entity_, Vec3{-100, 0, 0}.data(), end.data(), kBox, normal), 1);
  EXPECT_NEAR(end[0], -16, 1e-3);
  EXPECT_NEAR(normal[0], -1, 1e-5);
  EXPECT_NEAR(normal[1], 0, 1e-5);
  // From inside a brush: 4, the end put back at the start.
  KXBSP_RotateEntityAbs(entity_, 0, 0, 0);
  end = Engine(300, 0, 100);
  EXPECT_EQ(KXBSP_TraceCheck(entity_, Engine(288, 0, 100).data(), end.data(), kBox, normal), 4);
  EXPECT_EQ(end, Engine(288, 0, 100));
}

// Inside a solid brush grown by the radius, by more than a rounding margin.
bool InsideGrown(const Room& room, const Vec3& level) {
  constexpr float kMargin = 0.01f;
  for (size_t b = 0; b < room.mins.size(); ++b) {
    bool inside = true;
    for (int k = 0; k < 3; ++k)
      inside = inside && level[k] > room.mins[b][k] - kRadius + kMargin && level[k] < room.maxs[b][k] + kRadius - kMargin;
    if (inside) return true;
  }
  return false;
}

TEST_F(BspCollision, RandomMovesNeverEndInABrushGrownByTheRadius) {
  std::mt19937 random(4912);
  std::uniform_real_distribution<float> across(-900, 900), up(17, 240), step(-120, 120);
  int moves = 0;
  for (int i = 0; i < 3000; ++i) {
    const Vec3 from{across(random), across(random), up(random)};  // level axes
    if (InsideGrown(room_, from)) continue;
    const Vec3 to{from[0] + step(random), from[1] + step(random), from[2] + step(random)};
    Vec3 end = Engine(to[0], to[1], to[2]);
    KXBSP_CollisionCheck(entity_, Engine(from[0], from[1], from[2]).data(), end.data(), kBox, kStep);
    const Vec3 reached{end[0], end[2], end[1]};
    ASSERT_FALSE(InsideGrown(room_, reached)) << i << ": (" << from[0] << ", " << from[1] << ", " << from[2]
                                              << ") to (" << to[0] << ", " << to[1] << ", " << to[2] << ")";
    ++moves;
  }
  EXPECT_GT(moves, 1000);
}

}  // namespace

namespace {

// A floor in a leaf of its own under z = 0, and above it a ceiling that
// slopes down towards +x (its underside x + z = 500) in the other leaf: a
// body moving along +x high above the floor meets the slope, which turns
// its slide downwards, out of the region of the straight move and towards
// a floor that move never came near.
struct SlopedRoom {
  using Planes = std::vector<std::pair<Vec3, float>>;
  LevelBuilder builder{"sl"};
  std::vector<Planes> brushes;  // every brush, for the brute force

  SlopedRoom() {
    builder.Texture("solid");
    const float r = std::sqrt(0.5f);
    const Planes floor = {{{0, 0, 1}, 0},     {{0, 0, -1}, 64},   {{1, 0, 0}, 1024},
                          {{-1, 0, 0}, 1024}, {{0, 1, 0}, 1024},  {{0, -1, 0}, 1024}};
    const Planes slope = {{{-r, 0, -r}, -500 * r}, {{0, 0, 1}, 600},   {{0, 0, -1}, 0},
                          {{1, 0, 0}, 1024},       {{0, 1, 0}, 1024},  {{0, -1, 0}, 1024}};
    brushes = {floor, slope};
    const int32_t floorBrush = builder.Brush(floor, 0), slopeBrush = builder.Brush(slope, 0);
    const int32_t below = builder.Leaf(0, {-1024, -1024, -64}, {1024, 1024, 0}, {}, {floorBrush});
    const int32_t above = builder.Leaf(0, {-1024, -1024, 0}, {1024, 1024, 600}, {}, {slopeBrush});
    builder.Node(builder.Plane({0, 0, 1}, 0), -1 - above, -1 - below, {-1024, -1024, -64}, {1024, 1024, 600});
  }

  // Inside a brush grown by the radius (each side moved out by it), by
  // more than a rounding margin: where the collision never lets a body be.
  bool InsideGrown(const Vec3& p) const {
    constexpr float kMargin = 0.01f;
    for (const Planes& brush : brushes) {
      bool inside = true;
      for (const auto& [n, d] : brush) inside = inside && n[0] * p[0] + n[1] * p[1] + n[2] * p[2] - d < kRadius - kMargin;
      if (inside) return true;
    }
    return false;
  }
};

class BspCollisionSlope : public BspTest {
 protected:
  void SetUp() override {
    BspTest::SetUp();
    KX_InitializeMath();
    level_ = room_.builder.View();
    entity_ = KXBSP_CreateEntity(&level_);
    ASSERT_NE(entity_, nullptr);
  }

  void TearDown() override {
    KXBSP_FreeEntity(entity_);
    BspTest::TearDown();
  }

  SlopedRoom room_;
  KXBSP_Level level_{};
  KXBSP_Entity* entity_ = nullptr;
};

TEST_F(BspCollisionSlope, ASlideTurnedDownwardsStopsOnTheFloor) {
  // From (0, 0, 100) along +x by 1,000: the slope is met near x 423 with
  // 577 units to go, which it turns into (288, 0, -288): far below the floor.
  Vec3 end = Engine(1000, 0, 100);
  KXBSP_CollisionCheck(entity_, Engine(0, 0, 100).data(), end.data(), kBox, kStep);
  const Vec3 reached{end[0], end[2], end[1]};
  EXPECT_GE(reached[2], kRadius);
  EXPECT_FALSE(room_.InsideGrown(reached));
}

TEST_F(BspCollisionSlope, RandomLongMovesNeverEndInABrushGrownByTheRadius) {
  std::mt19937 random(5077);
  std::uniform_real_distribution<float> across(-900, 900), up(17, 580), step(-700, 700);
  int moves = 0;
  for (int i = 0; i < 3000; ++i) {
    const Vec3 from{across(random), across(random), up(random)};  // level axes
    if (room_.InsideGrown(from)) continue;
    const Vec3 to{from[0] + step(random), from[1] + step(random), from[2] + step(random) / 4};
    Vec3 end = Engine(to[0], to[1], to[2]);
    KXBSP_CollisionCheck(entity_, Engine(from[0], from[1], from[2]).data(), end.data(), kBox, kStep);
    const Vec3 reached{end[0], end[2], end[1]};
    ASSERT_FALSE(room_.InsideGrown(reached)) << i << ": (" << from[0] << ", " << from[1] << ", " << from[2]
                                             << ") to (" << to[0] << ", " << to[1] << ", " << to[2] << ")";
    ++moves;
  }
  EXPECT_GT(moves, 1000);
}

}  // namespace
