// rand and srand: one generator for the process, with the Windows runtime's results.
#include <direct.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

namespace {

// The Windows C runtime's generator: state = state * 214013 + 2531011 (mod
// 2^32), each result bits 16 to 30 of the new state. From seed 1 its first
// results are 41, 18467, 6334.
TEST(Rand, OneGeneratorWithWindowsResults) {
  uint32_t state = 1;
  auto next = [&state] {
    state = state * 214013u + 2531011u;
    return int((state >> 16) & 0x7FFF);
  };
  srand(1);
  EXPECT_EQ(rand(), next());
  EXPECT_EQ(rand(), next());
  EXPECT_EQ(std::rand(), next());  // the same generator however it is named
  for (int i = 0; i < 10000; ++i) ASSERT_EQ(rand(), next()) << i;
  srand(1);
  EXPECT_EQ(rand(), 41);  // the well-known first result, as a check of the formula above
  EXPECT_EQ(RAND_MAX, 32767);
}

}  // namespace
