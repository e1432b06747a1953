// The procedure pointers: the processor test, the choice of set, the
// contracts both sets share and where the packed set may differ.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <string>

#include "KX_Globals.h"
#include "KX_Math.h"
#include "KX_MathInternal.h"
#include "core_fixture.h"

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// --- Processor test ---------------------------------------------------------

// A processor described by its identification leaves.
struct FakeCpu {
  // When false, FakeQuery fails for every leaf, which stands for a processor without the
  // identification instruction.
  bool present = true;
  // Maps a leaf number to its registers in the order EAX, EBX, ECX, EDX.
  std::map<uint32_t, std::array<uint32_t, 4>> leaves;
};
// The query callback has no context argument, so the processor to describe is passed through this
// pointer. It must be set before FakeQuery runs, which dereferences it unchecked.
FakeCpu* fake = nullptr;

bool FakeQuery(uint32_t leaf, uint32_t regs[4]) {
  if (!fake->present) return false;
  // A leaf that is not listed still succeeds and reads as four zeros, so a case needs to list only
  // the leaves that matter to it.
  auto it = fake->leaves.find(leaf);
  const std::array<uint32_t, 4> r = it == fake->leaves.end() ? std::array<uint32_t, 4>{} : it->second;
  std::memcpy(regs, r.data(), 16);
  return true;
}

// Lays out leaf 0 as the processor does, with the vendor text in EBX, EDX, ECX order:
// "GenuineIntel" puts "Genu" in r[1], "ineI" in r[3] and "ntel" in r[2]. The text must have at
// least 12 characters.
std::array<uint32_t, 4> VendorLeaf(uint32_t maxLeaf, const char* vendor) {
  std::array<uint32_t, 4> r{maxLeaf, 0, 0, 0};
  std::memcpy(&r[1], vendor, 4);
  std::memcpy(&r[3], vendor + 4, 4);
  std::memcpy(&r[2], vendor + 8, 4);
  return r;
}

TEST(MathProcsProcessor, FeatureMaskFromIdentificationLeaves) {
  constexpr uint32_t kEdx1 = (1u << 4) | (1u << 23) | (1u << 15) | (1u << 12);  // TSC MMX CMOV MTRR
  struct Case {
    const char* name;
    FakeCpu cpu;
    uint32_t want;
  };
  // The second case fills leaf 1 but reports 0 as the highest leaf, so those bits must not count
  // and the mask stays 0x1. The Cyrix and K7 cases carry the same extended bits; the Cyrix one
  // gives 0x87, while the AMD vendor with signature 0x612 gives 0x387.
  const Case cases[] = {
      {"no identification instruction", FakeCpu{false, {}}, 0},
      {"highest leaf 0", FakeCpu{true, {{0, VendorLeaf(0, "GenuineIntel")}, {1, {0, 0, 0, kEdx1}}}}, 0x1},
      {"standard leaf, no extended leaves",
       FakeCpu{true, {{0, VendorLeaf(1, "GenuineIntel")}, {1, {0, 0, 0, kEdx1}},
                      {0x80000000u, {0x80000000u, 0, 0, 0}}}},
       0x1 | 0x2 | 0x10 | 0x20 | 0x40 | 0x1000},
      {"SSE sets two bits",
       FakeCpu{true, {{0, VendorLeaf(1, "GenuineIntel")}, {1, {0, 0, 0, 1u << 25}}}}, 0x1 | 0x2 | 0x200 | 0x400},
      {"3DNow! counts whatever the vendor",
       FakeCpu{true, {{0, VendorLeaf(1, "CyrixInstead")}, {1, {0, 0, 0, 0}},
                      {0x80000000u, {0x80000001u, 0, 0, 0}},
                      {0x80000001u, {0, 0, 0, (1u << 31) | (1u << 30) | (1u << 22)}}}},
       0x1 | 0x2 | 0x4 | 0x80},
      {"AMD extensions and the K7 signature",
       FakeCpu{true, {{0, VendorLeaf(1, "AuthenticAMD")}, {1, {0x612, 0, 0, 0}},
                      {0x80000000u, {0x80000008u, 0, 0, 0}},
                      {0x80000001u, {0, 0, 0, (1u << 31) | (1u << 30) | (1u << 22)}}}},
       0x1 | 0x2 | 0x4 | 0x80 | 0x100 | 0x200},
      {"AMD K6-2 signature range",
       FakeCpu{true, {{0, VendorLeaf(1, "AuthenticAMD")}, {1, {0x58C, 0, 0, 0}},
                      {0x80000000u, {0x80000001u, 0, 0, 0}}, {0x80000001u, {0, 0, 0, 1u << 31}}}},
       0x1 | 0x2 | 0x4 | 0x80 | 0x800},
  };
  for (const Case& c : cases) {
    // The table is const and the callback's pointer is not, so each case is queried through a
    // local copy.
    FakeCpu cpu = c.cpu;
    fake = &cpu;
    EXPECT_EQ(KX_ProcessorFeatures(FakeQuery), c.want) << c.name;
  }
  // The copy died with its loop pass; clearing the pointer keeps it from dangling.
  fake = nullptr;
}

TEST(MathProcsProcessor, InitializeChoosesTheSetByTheHostProcessor) {
  KX_InitializeMath();
  // Queries the real processor, so the expected outcome depends on the machine that runs the test.
  const bool host3DNow = (KX_ProcessorFeatures(KX_HostCpuid) & KX_CPU_3DNOW) != 0;
  EXPECT_EQ(KX_Has3DNow(), host3DNow);
  // Shows which set was really installed. The squared length 1e-6 is below the packed set's limit
  // of 0.0001, so that set leaves 0.001 as it is, while the plain set scales it to 1.
  float v[3] = {0.001f, 0, 0};
  KXVIRT_Normalize(v);
  EXPECT_EQ(v[0], host3DNow ? 0.001f : 1.0f);
}

class MathProcsLog : public CoreTest {};

TEST_F(MathProcsLog, InitializeLogsTheChoiceOnlyWithLoggingOn) {
  // The run without logging comes first, since the missing file can only be checked before the
  // second run creates it.
  KX_Settings.LogEnabled = 0;
  KX_InitializeMath();
  EXPECT_FALSE(Exists("kx.log"));
  KX_Settings.LogEnabled = 1;
  KX_InitializeMath();
  EXPECT_TRUE(LogHas(KX_Has3DNow() ? "AMD 3D Now Processor found" : "AMD 3D Now Processor not found"));
  // Exactly one line: the second call logs its choice once, and the first has left nothing behind.
  EXPECT_EQ(LogLines().size(), 1u);
}

// The call ends the process only while its pointer is unfilled; once a set is selected it would
// return a length, and the exit check would fail.
TEST(MathProcsProcessor, UnfilledPointerEndsTheProcess) {
  const std::string path = testing::TempDir() + "kx_trap_stdout.txt";
  // Drops the file of an earlier run, so the text read below must come from this one.
  std::remove(path.c_str());
  auto callUnfilled = [&] {
    // EXPECT_EXIT looks at stderr only, so the child sends its stdout to a file. Exit code 3 keeps
    // a failed redirection apart from the expected code 1.
    if (!std::freopen(path.c_str(), "w", stdout)) std::exit(3);
    const float v[3] = {1, 2, 3};
    KXVIRT_MagVect(v);
  };
  EXPECT_EXIT(callUnfilled(), ::testing::ExitedWithCode(1), "");
  // Read by the parent after the child has ended, when a normal exit has flushed the buffered
  // stdout to the file.
  EXPECT_EQ(kxtest::FileText(path),
            "KX ERROR: You tried to call a virtual procedure that hasn't been            initialized.\n");
}

// --- Contracts of both sets -------------------------------------------------

class MathProcs : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override { KX_SelectMathProcedures(GetParam()); }
  // Lets a shared test pick its expectation where the two sets are allowed to differ.
  bool Packed() const { return GetParam(); }
};

TEST_P(MathProcs, VectorArithmetic) {
  // Small binary fractions whose sums and products are exact in float, so both sets can be held to
  // equality instead of a tolerance.
  const float a[3] = {1.5f, -2, 3}, b[3] = {4, 0.5f, -6};
  float out[3];
  KXVIRT_AddVect(out, a, b);
  EXPECT_EQ(out[0], 5.5f); EXPECT_EQ(out[1], -1.5f); EXPECT_EQ(out[2], -3.0f);
  KXVIRT_SubVect(out, a, b);
  EXPECT_EQ(out[0], -2.5f); EXPECT_EQ(out[1], -2.5f); EXPECT_EQ(out[2], 9.0f);
  KXVIRT_MultVect(out, a, b);
  EXPECT_EQ(out[0], 6.0f); EXPECT_EQ(out[1], -1.0f); EXPECT_EQ(out[2], -18.0f);
  KXVIRT_ScaleVect(out, a, 2);
  EXPECT_EQ(out[0], 3.0f); EXPECT_EQ(out[1], -4.0f); EXPECT_EQ(out[2], 6.0f);
  EXPECT_EQ(KXVIRT_DotVect(a, b), 6.0f - 1.0f - 18.0f);
  KXVIRT_CrossVect(out, a, b);
  EXPECT_EQ(out[0], -2 * -6 - 3 * 0.5f);
  EXPECT_EQ(out[1], 3 * 4 - 1.5f * -6);
  EXPECT_EQ(out[2], 1.5f * 0.5f - -2 * 4);
  // Fixes the handedness: x cross y is +z, and swapping the operands would give -1.
  const float x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
  KXVIRT_CrossVect(out, x, y);
  EXPECT_EQ(out[2], 1.0f);
  float alias[3] = {1, 2, 3};
  KXVIRT_CrossVect(alias, alias, b);  // the result may replace an argument
  EXPECT_EQ(alias[0], 2 * -6 - 3 * 0.5f);
}

TEST_P(MathProcs, LengthsAndDistancesAgreeWithDouble) {
  // The lengths span many magnitudes. For 1e18 the squares add up to 2e36, still below the float
  // limit of about 3.4e38, so the sum must not overflow.
  const float vs[][3] = {{3, 4, 0}, {1e-3f, 2e-3f, -2e-3f}, {123.5f, -77, 9000}, {1e18f, 1e18f, 0}};
  for (const auto& v : vs) {
    const double want = std::sqrt(double(v[0]) * v[0] + double(v[1]) * v[1] + double(v[2]) * v[2]);
    EXPECT_NEAR(KXVIRT_MagVect(v), want, want * 3e-7);
    EXPECT_NEAR(KXVIRT_Distance3D(0, 0, 0, v[0], v[1], v[2]), want, want * 3e-7);
    // The same two points in reverse order; the squared differences cancel the sign, so the
    // distance is unchanged.
    EXPECT_NEAR(KXVIRT_Distance3D(v[0], v[1], v[2], 0, 0, 0), want, want * 3e-7);
  }
  EXPECT_NEAR(KXVIRT_Distance2D(1, 1, 4, 5), 5.0f, 3e-6);
  // Coinciding points must give exactly 0. A root formed as x times 1/sqrt(x) would give NaN here
  // unless zero is handled separately.
  EXPECT_EQ(KXVIRT_Distance2D(2, 2, 2, 2), 0.0f);
}

TEST_P(MathProcs, NormalizeOfSmallAndOrdinaryVectors) {
  // A zero vector has no direction; it must stay zero and not turn into NaN through a division by
  // its length.
  float zero[3] = {0, 0, 0};
  KXVIRT_Normalize(zero);
  EXPECT_EQ(zero[0], 0.0f); EXPECT_EQ(zero[1], 0.0f); EXPECT_EQ(zero[2], 0.0f);

  // Below a squared length of 0.0001 the packed set leaves the vector alone.
  float small[3] = {0.001f, 0, 0};
  KXVIRT_Normalize(small);
  EXPECT_EQ(small[0], Packed() ? 0.001f : 1.0f);
  // Just under the limit: 0.0099 squared is 0.00009801, so the packed set still does nothing.
  float edge[3] = {0.0099f, 0, 0};
  KXVIRT_Normalize(edge);
  EXPECT_NEAR(edge[0], Packed() ? 0.0099f : 1.0f, 1e-6);

  // All of these lie above the limit, the shortest with a squared length of 0.0525, so both sets
  // must give the true unit vector. {3, 4, 12} has length 13.
  const float vs[][3] = {{3, 4, 12}, {-0.2f, 0.05f, 0.1f}, {1e6f, -2e6f, 5e5f}};
  for (const auto& v : vs) {
    float n[3] = {v[0], v[1], v[2]};
    KXVIRT_Normalize(n);
    const double len = std::sqrt(double(v[0]) * v[0] + double(v[1]) * v[1] + double(v[2]) * v[2]);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(n[i], v[i] / len, 3e-7);
  }

  // Only the plain set is held to turning a vector with a NaN into zeros; nothing is asserted
  // about the packed set's result.
  if (!Packed()) {
    float nan[3] = {kNaN, 1, 1};
    KXVIRT_Normalize(nan);
    EXPECT_EQ(nan[0], 0.0f); EXPECT_EQ(nan[1], 0.0f); EXPECT_EQ(nan[2], 0.0f);
  }
}

TEST_P(MathProcs, CeilFloorAndFabsAreExact) {
  // 8388607.5 is the largest float with a fraction, so larger ones are their own floor and
  // ceiling. 2147483520 is the last float below 2^31; from 2147483648 on, a detour through a
  // 32-bit integer would no longer hold the value.
  const float xs[] = {0.0f, 0.5f, -0.5f, 1.0f, -1.0f, 2.999f, -2.999f, 1e-30f, -1e-30f, 8388607.5f,
                      -8388607.5f, 16777216.0f, 2147483520.0f, -2147483648.0f, 2147483648.0f,
                      -3e9f, 1e20f, -1e20f, kInf, -kInf};
  for (float x : xs) {
    SCOPED_TRACE(x);
    EXPECT_EQ(KXVIRT_KXMATH_floor(x), std::floor(x));
    EXPECT_EQ(KXVIRT_KXMATH_ceil(x), std::ceil(x));
    EXPECT_EQ(KXVIRT_KXMATH_fabs(x), std::fabs(x));
  }
  EXPECT_TRUE(std::isnan(KXVIRT_KXMATH_floor(kNaN)));
  EXPECT_TRUE(std::isnan(KXVIRT_KXMATH_ceil(kNaN)));
  // -0.0f compares equal to 0.0f, so only the sign bit can show that the sign was removed.
  EXPECT_FALSE(std::signbit(KXVIRT_KXMATH_fabs(-0.0f)));
}

TEST_P(MathProcs, RootsAndTrigonometry) {
  // The plain set is exact to float rounding; the packed set's estimates and
  // polynomials stay within a few units in the last place.
  const double tol = Packed() ? 1e-6 : 1e-7;
  for (float x : {0.0f, 1e-6f, 0.25f, 2.0f, 1e4f, 3.4e38f}) {
    // The tolerance is relative, so at 0 it shrinks to nothing and the root must be exactly 0,
    // while near the top of the float range it grows with the root.
    const double want = std::sqrt(double(x));
    EXPECT_NEAR(KXVIRT_KXMATH_sqrt(x), want, want * tol * 3) << x;
  }
  EXPECT_TRUE(std::isnan(KXVIRT_KXMATH_sqrt(-1.0f)));
  EXPECT_EQ(KXVIRT_KXMATH_sqrt(kInf), kInf);

  const float angles[] = {0.0f, 1e-4f, 0.3f, -0.7f, 0.785398f, 1.5707963f, 2.0f, -3.1415926f,
                          4.0f, 6.2831853f, -10.0f, 100.0f, -1000.5f};
  for (float a : angles) {
    SCOPED_TRACE(a);
    const double s = std::sin(double(a)), c = std::cos(double(a));
    EXPECT_NEAR(KXVIRT_KXMATH_sin(a), s, tol * 4);
    EXPECT_NEAR(KXVIRT_KXMATH_cos(a), c, tol * 4);
    float sc[2] = {9, 9};
    // The function returns the array it was given, with the cosine at index 0 and the sine at
    // index 1.
    EXPECT_EQ(KXVIRT_KXMATH_sincos(a, sc), sc);
    EXPECT_NEAR(sc[0], c, tol * 4);
    EXPECT_NEAR(sc[1], s, tol * 4);
    // Leaves out angles next to a pole, such as 1.5707963, where a tiny error in the argument
    // changes the tangent enormously.
    if (std::fabs(c) > 0.01) {
      const double t = std::tan(double(a));
      // 1 + t * t is the derivative of the tangent, so the bound widens with the steepness: at t =
      // 10 it is 101 times the bound at 0.
      EXPECT_NEAR(KXVIRT_KXMATH_tan(a), t, tol * 4 * (1 + t * t));
    }
  }

  // The infinities belong to the domain and must give plus or minus half pi.
  for (float x : {0.0f, 0.1f, -0.26f, 0.27f, 0.9f, 1.0f, -1.5f, 20.0f, -1e6f, kInf, -kInf}) {
    EXPECT_NEAR(KXVIRT_KXMATH_atan(x), std::atan(double(x)), tol * 2) << x;
  }
  for (float x : {0.0f, 0.1f, -0.3f, 0.5f, -0.5f, 0.51f, 0.8f, -0.95f, 0.9999f, 1.0f, -1.0f}) {
    SCOPED_TRACE(x);
    // Near +-1 the functions are steep: allow for the argument's own rounding.
    const double slope = 1 / std::sqrt(std::max(1e-8, 1 - double(x) * x));
    EXPECT_NEAR(KXVIRT_KXMATH_asin(x), std::asin(double(x)), tol * 2 * std::min(slope, 100.0));
    EXPECT_NEAR(KXVIRT_KXMATH_acos(x), std::acos(double(x)), tol * 2 * std::min(slope, 100.0));
  }
  // Arguments beyond 1 in size must yield NaN and not be clamped to the nearest valid angle.
  EXPECT_TRUE(std::isnan(KXVIRT_KXMATH_acos(1.5f)));
  EXPECT_TRUE(std::isnan(KXVIRT_KXMATH_asin(-1.5f)));
}

TEST(MathProcsSets, AgreeOverSweepsOfArguments) {
  KX_SelectMathProcedures(false);
  // The array copies the pointers' current values, so it must be filled before the next selection
  // redirects them. After that both sets can be called side by side.
  const KX_ScalarProc plain[] = {KXVIRT_KXMATH_sqrt, KXVIRT_KXMATH_sin, KXVIRT_KXMATH_cos,
                                 KXVIRT_KXMATH_atan, KXVIRT_KXMATH_acos, KXVIRT_KXMATH_asin};
  KX_SelectMathProcedures(true);
  const KX_ScalarProc packed[] = {KXVIRT_KXMATH_sqrt, KXVIRT_KXMATH_sin, KXVIRT_KXMATH_cos,
                                  KXVIRT_KXMATH_atan, KXVIRT_KXMATH_acos, KXVIRT_KXMATH_asin};
  const char* names[] = {"sqrt", "sin", "cos", "atan", "acos", "asin"};
  for (int f = 0; f < 6; ++f) {
    double worst = 0;
    for (int i = 0; i <= 2000; ++i) {
      // The default sweep from -1 to 1 serves the arccosine and arcsine. The lines below replace
      // it: 0 to 740 for the root, -10 to 10 for sine and cosine, -50 to 50 for the arctangent.
      float x = -1.0f + i / 1000.0f;  // -1 .. 1
      if (f == 0) x = i * 0.37f;
      if (f == 1 || f == 2) x = (i - 1000) * 0.01f;
      if (f == 3) x = (i - 1000) * 0.05f;
      // The inverse functions are too steep near the ends of their domain for one fixed bound.
      if ((f == 4 || f == 5) && std::fabs(x) > 0.999f) continue;
      const double p = plain[f](x), q = packed[f](x);
      // Roots grow to about 27, so their error is taken relative to the value; the 1e-30 keeps the
      // first sample, x = 0, from dividing 0 by 0. The other functions use the absolute
      // difference.
      const double err = f == 0 ? std::fabs(p - q) / std::max(1e-30, p) : std::fabs(p - q);
      worst = std::max(worst, err);
    }
    EXPECT_LT(worst, 1e-6) << names[f];
  }
}

// --- Scalars and paths ------------------------------------------------------

TEST_P(MathProcs, FixedDiv) {
  // Operands and quotient are 16.16 fixed point, so want is a * 65536 / b. For {1, 100} the
  // divisor is raised to 4096 and 65536 / 4096 gives 16; a zero divisor counts as small and
  // positive. For {7, -3 << 16} the quotient -2.33 is cut to -2.
  struct Case { int32_t a, b, want; };
  const Case cases[] = {
      {1, 100, 16},             // small divisors become 4096
      {65536, 65536, 65536},
      {3 << 16, 2 << 16, 98304},
      {-65536, 100, -1048576},
      {65536, -100, -1048576},  // small negative divisors become -4096
      {65536, 0, 1048576},
      {7, -3 << 16, -2},        // truncation toward zero
      {-7, 3 << 16, -2},
      {INT32_MAX, 4096, INT32_MAX},  // quotients beyond 32 bits are clamped
      {INT32_MIN, 4096, INT32_MIN},
      {INT32_MIN, -4096, INT32_MAX},
  };
  for (const Case& c : cases) EXPECT_EQ(KX_FixedDiv(c.a, c.b), c.want) << c.a << " / " << c.b;
}

TEST_P(MathProcs, GetAngle) {
  // The arguments are x1, y1, x2, y2 and the result is in degrees.
  EXPECT_NEAR(KX_GetAngle(0, 0, 1, 1), 45.0f, 1e-4);
  // Both differences are -2, so their quotient is 1, the same as for the opposite direction.
  // Results therefore stay within -90 to 90.
  EXPECT_NEAR(KX_GetAngle(2, 3, 0, 1), 45.0f, 1e-4);  // the quotient folds opposite directions
  EXPECT_NEAR(KX_GetAngle(0, 0, 2, -2 * std::sqrt(3.0f)), -60.0f, 1e-3);
  // The quotient would divide by zero here, so the sign of the y difference decides between 90 and
  // -90.
  EXPECT_NEAR(KX_GetAngle(5, 0, 5, 3), 90.0f, 1e-3);   // equal x: +-90
  EXPECT_NEAR(KX_GetAngle(5, 0, 5, -3), -90.0f, 1e-3);
  EXPECT_EQ(KX_GetAngle(4, 4, 4, 4), 0.0f);             // equal points: 0
  EXPECT_EQ(KX_GetAngle(0, 7, 9, 7), 0.0f);
}

TEST_P(MathProcs, BezierPathWeighsFourPoints) {
  float p1[3] = {0, 0, 0};
  const float p2[3] = {1, 2, 0}, p3[3] = {3, 2, 1}, p4[3] = {4, 0, -1};
  // The weight of a point at parameter distance u: 1 at u = 0, 0.5625 at 1 and 0 at 2. Beyond 2 it
  // rises again.
  auto f = [](double u) { return (u * u / 4 - 1) * (u * u / 4 - 1); };
  for (float t : {0.0f, 0.25f, 0.5f, 1.0f, 1.5f}) {
    float out[3];
    // The return value is the first control point, not the output array.
    EXPECT_EQ(KX_BezierPath(out, p1, p2, p3, p4, t), p1);
    // At t = 0 the weights are 0.5625, 1, 0.5625 and 0, with sum 2.125, which puts x at 2.6875 /
    // 2.125, about 1.26. The curve therefore does not pass through p2. At t = 1.5 the first weight
    // is back at about 0.32.
    const double w[4] = {f(t + 1), f(t), f(t - 1), f(t - 2)};
    const double sum = w[0] + w[1] + w[2] + w[3];
    for (int i = 0; i < 3; ++i)
      EXPECT_NEAR(out[i], (w[0] * p1[i] + w[1] * p2[i] + w[2] * p3[i] + w[3] * p4[i]) / sum, 1e-5);
  }
  // Four equal points give that point.
  float q[3] = {7, -8, 9};
  float out[3];
  // Holds for any t because the weights are divided by their sum; unnormalised weights would scale
  // the point.
  KX_BezierPath(out, q, q, q, q, 0.3f);
  EXPECT_NEAR(out[0], 7, 1e-5); EXPECT_NEAR(out[1], -8, 1e-5); EXPECT_NEAR(out[2], 9, 1e-5);
}

// Runs the MathProcs cases with both sets; the tests declared with plain TEST or TEST_F stand
// outside this and run once.
INSTANTIATE_TEST_SUITE_P(BothSets, MathProcs, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Packed" : "Plain"; });

}  // namespace
