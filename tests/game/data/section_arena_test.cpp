// The memory of a section tree: pieces carved in order from growing blocks,
// and, in the sanitizer build, a run past a piece or a use of a released
// piece reported as for memory of its own.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Section.h"
#include "SectionArena.h"

namespace {

TEST(SectionArena, PiecesKeepTheirBytesAlignmentAndDoNotOverlap) {
  struct Case {
    const char* what;
    std::size_t bytes;
    std::size_t alignment;
  };
  const Case cases[] = {
      {"one byte", 1, 1},
      {"a node", 80, 8},
      {"a double", 8, 8},
      {"sixteen-aligned", 24, 16},
      {"a quarter of a large block: a block of its own", 20000, 8},
      {"larger than a large block", 200000, 16},
  };
  SectionArena arena;
  struct Piece {
    unsigned char* at;
    std::size_t bytes;
    unsigned char fill;
  };
  std::vector<Piece> pieces;
  // Enough pieces to run through the small blocks into the large ones, the
  // large cases among them.
  for (int round = 0; round < 400; ++round) {
    for (const Case& c : cases) {
      if (c.bytes > 1000 && round % 100 != 0) continue;
      auto* at = static_cast<unsigned char*>(arena.Allocate(c.bytes, c.alignment));
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(at) % c.alignment, 0u) << c.what;
      const auto fill = static_cast<unsigned char>(pieces.size());
      std::memset(at, fill, c.bytes);
      pieces.push_back({at, c.bytes, fill});
    }
  }
  // Each piece still holds what was written into it: no later piece overlaps.
  for (const Piece& p : pieces)
    for (std::size_t i = 0; i < p.bytes; ++i) ASSERT_EQ(p.at[i], p.fill) << "piece of " << p.bytes << " bytes";
}

TEST(SectionArena, ATreeKeepsItsValuesThroughRemovalClearingAndRefilling) {
  Section root;
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 2000; ++i) {
      Section* child = root.AddSection("item" + std::to_string(i));
      child->AddString("name", "a name longer than a short string keeps " + std::to_string(i));
      child->AddInt("n", i);
    }
    for (int i = 0; i < 2000; i += 2) root.RemoveKey("item" + std::to_string(i));
    ASSERT_EQ(root.Values().size(), 1000u);
    for (int i = 1; i < 2000; i += 2) {
      const Section* child = root.GetSection("item" + std::to_string(i));
      ASSERT_NE(child, nullptr);
      EXPECT_EQ(child->GetInt("n"), i);
      EXPECT_EQ(child->GetString("name"), "a name longer than a short string keeps " + std::to_string(i));
    }
    root.Clear();
  }
}

// The sanitizer's own question, present when its runtime is linked (the
// library is built with it; this file may not be).
extern "C" int __asan_address_is_poisoned(const volatile void* address) __attribute__((weak));

bool Poisoned(const void* p) { return __asan_address_is_poisoned(p) != 0; }

TEST(SectionArena, TheSanitizerSeesRunsPastAPieceAndReleasedPieces) {
  if (!__asan_address_is_poisoned) GTEST_SKIP() << "not a sanitizer build";
  SectionArena arena;
  auto* first = static_cast<char*>(arena.Allocate(24, 8));
  auto* second = static_cast<char*>(arena.Allocate(24, 8));
  EXPECT_FALSE(Poisoned(first));
  EXPECT_FALSE(Poisoned(first + 23));
  EXPECT_TRUE(Poisoned(first + 24)) << "the byte after a piece";
  EXPECT_FALSE(Poisoned(second));
  SectionArena::Release(first, 24);
  EXPECT_TRUE(Poisoned(first)) << "a released piece";

  // A value removed from a tree, and a section with it.
  Section root;
  root.AddInt("gone", 1);
  Section* child = root.AddSection("child");
  const std::int32_t* value = root.FindValue("gone")->AsInt();
  root.RemoveKey("gone");
  root.RemoveKey("child");
  EXPECT_TRUE(Poisoned(value));
  EXPECT_TRUE(Poisoned(child));
}

}  // namespace
