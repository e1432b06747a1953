/*
 * Checks the maths helpers: random numbers and dice, angles, distances, entity position and
 * rotation, the program's folder, the render target's size and rectangle scaling. Random tests fix
 * the seed, then either repeat the sequence or check that many draws stay in range and reach its
 * ends. The geometry tests use small figures that can be worked out by hand. Output arguments are
 * often preset to -1, so that a write, or its absence, can be seen.
 */
#include "GameMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

#include "OM_Types.h"
#include "d3d8.h"
#include "present.h"

namespace {

// Draws once so the generator has taken its own seed, then fixes the seed.
void FixMathSeed(unsigned seed) {
  RandomInt(0, 0);
  std::srand(seed);
}

}  // namespace

TEST(GameMathRandom, SeededOnceThenRepeatable) {
  FixMathSeed(1234);
  std::vector<int> first;
  for (int i = 0; i < 50; ++i) first.push_back(RandomInt(0, 1000));
  // The same numbers after a second srand show that RandomInt does not seed the generator again on
  // later calls.
  std::srand(1234);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(RandomInt(0, 1000), first[i]) << i;
}

TEST(GameMathRandom, DrawsFromTheSharedGenerator) {
  FixMathSeed(5);
  const int r1 = rand(), r2 = rand();
  std::srand(5);
  // The span here is 32768 values, so the draw comes back unreduced as long as rand gives at most
  // 32767.
  EXPECT_EQ(RandomInt(0, 32767), r1);
  EXPECT_EQ(RandomInt(10, 10 + 999), 10 + r2 % 1000);
}

TEST(GameMathRandom, RangesFollowTheFormula) {
  FixMathSeed(99);
  // The span is the distance between a and b plus 1, counted up from a: for 5 and 3 that is 3
  // values, 5 to 7.
  struct Case {
    int a, b, lo, hi;
  } cases[] = {
      {1, 6, 1, 6}, {0, 9, 0, 9}, {5, 3, 5, 7},  // b below a runs upward from a
      {-3, -3, -3, -3}, {-5, 5, -5, 5},
  };
  for (const auto& c : cases) {
    // Each end starts at the opposite bound, so for a range of several values the closing checks
    // need both bounds to be drawn.
    int seenLo = c.hi, seenHi = c.lo;
    for (int i = 0; i < 2000; ++i) {
      const int v = RandomInt(c.a, c.b);
      ASSERT_GE(v, c.lo) << c.a << "," << c.b;
      ASSERT_LE(v, c.hi) << c.a << "," << c.b;
      seenLo = std::min(seenLo, v);
      seenHi = std::max(seenHi, v);
    }
    EXPECT_EQ(seenLo, c.lo);
    EXPECT_EQ(seenHi, c.hi);
  }
  // Extreme ends stay defined: the span is taken in 64 bits.
  for (int i = 0; i < 100; ++i) EXPECT_LE(RandomInt(INT_MIN, INT_MAX), INT_MIN + 32767);
}

TEST(GameMathRandom, RollDiceBoundsAndDistribution) {
  FixMathSeed(7);
  EXPECT_EQ(RollDice(0, 6), 0);
  EXPECT_EQ(RollDice(-2, 6), 0);
  EXPECT_EQ(RollDice(4, 1), 4);
  for (int i = 0; i < 200; ++i) {
    const int v = RollDice(2, 0);  // each die is RandomInt(1, 0): 1 or 2
    ASSERT_GE(v, 2);
    ASSERT_LE(v, 4);
  }
  int counts[7] = {};
  const int n = 60000;
  for (int i = 0; i < n; ++i) {
    const int v = RollDice(1, 6);
    ASSERT_GE(v, 1);
    ASSERT_LE(v, 6);
    ++counts[v];
  }
  // 10000 of each face are expected and 1000 either way allowed, about eleven standard deviations.
  for (int f = 1; f <= 6; ++f) EXPECT_NEAR(counts[f], n / 6, n / 60) << "face " << f;
  long long sum = 0;
  for (int i = 0; i < n; ++i) {
    const int v = RollDice(3, 6);
    ASSERT_GE(v, 3);
    ASSERT_LE(v, 18);
    sum += v;
  }
  EXPECT_NEAR(static_cast<double>(sum) / n, 10.5, 0.1);
}

TEST(GameMathAngles, NormalizeAngle) {
  // Positive multiples of 360 give 360 and not 0, while negative ones give 0. Otherwise whole
  // turns are added or removed: 725.5 - 720 = 5.5 and -725.5 + 1080 = 354.5. The tiny negative
  // input rounds to 360 when a turn is added.
  struct Case {
    double in, want;
  } cases[] = {
      {0, 0},       {360, 360},  {720, 360},     {1080, 360}, {-30, 330},   {-360, 0},
      {-720, 0},    {725.5, 5.5}, {-725.5, 354.5}, {359.5, 359.5}, {360.25, 0.25},
      {3600000.0 + 12.5, 12.5}, {-1e-20, 360},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(NormalizeAngle(c.in), c.want) << c.in;
  // Minus zero equals zero in the table's comparison, so its sign needs a check of its own.
  EXPECT_FALSE(std::signbit(NormalizeAngle(-360)));
  // Inputs the step-by-step form never came back from.
  const double inf = std::numeric_limits<double>::infinity();
  for (double x : {1e300, -1e300, 1e20, inf, -inf, std::numeric_limits<double>::quiet_NaN()}) {
    const double r = NormalizeAngle(x);
    // A NaN result would fail both comparisons, so these inputs must also give an ordinary number.
    EXPECT_GE(r, 0.0) << x;
    EXPECT_LE(r, 360.0) << x;
  }
}

TEST(GameMathAngles, AngleToTargetFacesNegativeZ) {
  const float o[3] = {0, 0, 0};
  // The result is the target's direction less the yaw, wrapped into range: -x lies at 90, and 90 -
  // 270 = -180 becomes 180. Height is ignored, as the case with y = 5 shows.
  struct Case {
    float to[3];
    double yaw, want;
  } cases[] = {
      {{0, 0, -10}, 0, 0},   {{-10, 0, 0}, 0, 90},  {{10, 0, 0}, 0, -90}, {{0, 0, 10}, 0, 180},
      {{0, 0, -10}, 90, -90}, {{-10, 0, 0}, 270, 180}, {{0, 5, -10}, 350, 10},
  };
  for (const auto& c : cases) EXPECT_NEAR(AngleToTarget(o, c.to, c.yaw), c.want, 1e-4) << c.to[0] << "," << c.to[2];
  // Results stay in (-180, 180] for yaws in [0, 360].
  for (double yaw = 0; yaw <= 360; yaw += 7.5) {
    for (int k = 0; k < 16; ++k) {
      const float t[3] = {std::sin(k * 0.4f) * 10, 0, std::cos(k * 0.4f) * 10};
      const double d = AngleToTarget(o, t, yaw);
      EXPECT_GT(d, -180.0);
      EXPECT_LE(d, 180.0);
    }
  }
}

TEST(GameMathGeometry, DistancesAndCosines) {
  const float a[3] = {1, 2, 3}, b[3] = {4, 6, 3}, z[3] = {0, 0, 0};
  EXPECT_DOUBLE_EQ(SquaredDistance(a, b), 25.0);
  EXPECT_EQ(CosAngle(z, a), 0.0);
  EXPECT_EQ(CosAngle(a, z), 0.0);
  EXPECT_NEAR(CosAngle(a, a), 1.0, 1e-12);
  const float x[3] = {1, 0, 0}, y[3] = {0, 2, 0}, mx[3] = {-3, 0, 0};
  EXPECT_NEAR(CosAngle(x, y), 0.0, 1e-12);
  EXPECT_NEAR(CosAngle(x, mx), -1.0, 1e-12);
}

TEST(GameMathGeometry, PointNearSegment) {
  const float a[3] = {0, 0, 0}, b[3] = {10, 0, 0};
  double dist = -1;
  float near[3] = {-1, -1, -1};

  // Foot of the perpendicular on the segment.
  const float p1[3] = {4, 3, 0};
  EXPECT_TRUE(PointNearSegment(a, b, p1, 3.5, &dist, near));
  EXPECT_DOUBLE_EQ(dist, 3.0);
  EXPECT_FLOAT_EQ(near[0], 4);
  EXPECT_FLOAT_EQ(near[1], 0);

  // Too far from the line: distance given, nearest point left alone.
  near[0] = near[1] = near[2] = -1;
  EXPECT_FALSE(PointNearSegment(a, b, p1, 2.0, &dist, near));
  EXPECT_DOUBLE_EQ(dist, 3.0);
  EXPECT_EQ(near[0], -1);

  // Beyond b but within the radius of b: b is the nearest point.
  const float p2[3] = {11, 1, 0};
  // p2 is 1 past b and 1 beside it, so its distance is the root of 2, about 1.41, and within 2.
  EXPECT_TRUE(PointNearSegment(a, b, p2, 2.0, &dist, near));
  EXPECT_DOUBLE_EQ(dist, std::sqrt(2.0));
  EXPECT_FLOAT_EQ(near[0], 10);
  // Beyond a, near a.
  const float p3[3] = {-1, 0, 1};
  EXPECT_TRUE(PointNearSegment(a, b, p3, 1.5, &dist, near));
  EXPECT_FLOAT_EQ(near[0], 0);
  // Beyond b, close to the line but out of reach.
  const float p4[3] = {15, 0.5f, 0};
  // The line passes only 0.5 away, but what counts is the distance to the end b: 5 * 5 + 0.5 * 0.5
  // = 25.25, squared.
  EXPECT_FALSE(PointNearSegment(a, b, p4, 1.0, &dist, near));
  EXPECT_NEAR(dist, std::sqrt(25.25), 1e-6);

  // a = b: a point-in-sphere test that gives b.
  const float p5[3] = {0, 0, 2};
  // A distance equal to the radius still counts as near.
  EXPECT_TRUE(PointNearSegment(a, a, p5, 2.0, &dist, near));
  EXPECT_DOUBLE_EQ(dist, 2.0);
  EXPECT_FALSE(PointNearSegment(a, a, p5, 1.9));

  // The outputs are optional.
  EXPECT_TRUE(PointNearSegment(a, b, p1, 3.5));
}

TEST(GameMathMisc, EntityPosition) {
  OM_Entity e{};
  e.Pos[0] = 1.5f;
  e.Pos[1] = -2;
  e.Pos[2] = 300;
  float out[3];
  GetEntityPosition(&e, out);
  EXPECT_EQ(out[0], 1.5f);
  EXPECT_EQ(out[1], -2.0f);
  EXPECT_EQ(out[2], 300.0f);
  e.Rot[0] = -90;
  e.Rot[1] = 725;
  e.Rot[2] = 360;
  EXPECT_EQ(GetEntityRotX(&e), 270.0);
  EXPECT_EQ(GetEntityRotY(&e), 5.0);
  EXPECT_EQ(GetEntityRotZ(&e), 360.0);
}

TEST(GameMathMisc, ExeDirectory) {
  char full[MAX_PATH];
  ASSERT_GT(GetModuleFileNameA(nullptr, full, sizeof full), 0u);
  char dir[MAX_PATH];
  ASSERT_TRUE(GetExeDirectory(dir, sizeof dir));
  const std::string d = dir;
  ASSERT_FALSE(d.empty());
  EXPECT_NE(d.back(), '\\');
  // rfind from position 0 can match only at the start, so this asks whether the path begins with
  // the folder.
  EXPECT_EQ(std::string(full).rfind(d + "\\", 0), 0u);
  EXPECT_EQ(std::string(full).find('\\', d.size() + 1), std::string::npos);  // the last backslash
  // Too small for the whole path: no folder is made up from a cut path.
  char small[8];
  EXPECT_FALSE(GetExeDirectory(small, sizeof small));
}

TEST(GameMathMisc, RenderTargetSize) {
  IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
  ASSERT_NE(d3d, nullptr);
  D3DPRESENT_PARAMETERS pp = kxtest::WindowedPresent(320, 200, D3DFMT_UNKNOWN);
  IDirect3DDevice8* dev = nullptr;
  ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &dev), D3D_OK);

  IDirect3DSurface8* rt = nullptr;
  ASSERT_EQ(dev->GetRenderTarget(&rt), D3D_OK);
  // AddRef returns the new count, and the Release at once undoes it. Comparing this with the count
  // after the call shows whether GetRenderTargetSize kept a reference.
  const ULONG before = rt->AddRef();
  rt->Release();

  float size[2] = {-1, -1};
  GetRenderTargetSize(dev, size);
  EXPECT_EQ(size[0], 320.0f);
  EXPECT_EQ(size[1], 200.0f);
  const ULONG after = rt->AddRef();  // the surface taken was given back
  rt->Release();
  EXPECT_EQ(after, before);
  rt->Release();

  float untouched[2] = {-1, -1};
  GetRenderTargetSize(nullptr, untouched);
  EXPECT_EQ(untouched[0], -1.0f);
  dev->Release();
  d3d->Release();
}

TEST(GameMathMisc, ScaleRect) {
  // Edges are cut to whole numbers, not rounded: 388 * 1.28 = 496.64 gives 496.
  struct Case {
    RECT in;
    float sx, sy;
    RECT want;
  } cases[] = {
      {{1, 1, 3, 3}, 0.5f, 0.5f, {0, 0, 1, 1}},
      {{205, 504, 388, 568}, 1024.0f / 800, 768.0f / 600, {262, 645, 496, 727}},
      {{308, 512, 491, 576}, 640.0f / 800, 480.0f / 600, {246, 409, 392, 460}},
      {{0, 0, 800, 600}, 1280.0f / 800, 1024.0f / 600, {0, 0, 1280, 1024}},
      {{-3, -3, 3, 3}, 0.5f, 0.5f, {-1, -1, 1, 1}},  // toward zero
  };
  for (const auto& c : cases) {
    RECT out{};
    ScaleRectXY(&out, &c.in, c.sx, c.sy);
    EXPECT_EQ(out.left, c.want.left);
    EXPECT_EQ(out.top, c.want.top);
    EXPECT_EQ(out.right, c.want.right);
    EXPECT_EQ(out.bottom, c.want.bottom);
    RECT out2{};
    const float s[2] = {c.sx, c.sy};
    ScaleRect(&out2, &c.in, s);
    EXPECT_EQ(std::memcmp(&out, &out2, sizeof out), 0);
  }
}
