#include <cstddef>
#include <cstdint>
#include <cstring>
#include <regex>
#include <vector>

#include "KX_Memory.h"
#include "KX_MemoryInternal.h"
#include "KX_Log.h"
#include "core_fixture.h"

using CoreMemory = CoreTest;

TEST_F(CoreMemory, PlainBlocksAreZeroedAndSizeZeroGivesSixteen) {
  KX_InitMemoryTracking();
  auto* p = static_cast<unsigned char*>(KX_malloc(0));
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(p[i], 0);
  std::memset(p, 0x55, 16);  // all 16 bytes are the caller's (ASan would object otherwise)
  auto* q = static_cast<unsigned char*>(KX_malloc(100));
  for (int i = 0; i < 100; ++i) ASSERT_EQ(q[i], 0);
  KX_free(p);
  KX_free(q);
  // Free then allocate again works.
  void* r = KX_malloc(8);
  EXPECT_NE(r, nullptr);
  KX_free(r);
  KX_EndMemoryTracking();
  EXPECT_FALSE(Exists("kx.log"));  // plain mode writes nothing
}

TEST_F(CoreMemory, TrackedModeNeedsInitialisation) {
  DebugMemory = 1;
  EXPECT_EQ(KX_malloc(10), nullptr);
}

TEST_F(CoreMemory, TrackedBlockHasGuardsAndIsLogged) {
  DebugMemory = 1;
  KX_InitMemoryTracking();
  auto* p = static_cast<unsigned char*>(KX_malloc(0));
  ASSERT_NE(p, nullptr);
  const unsigned char guards[8] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
  EXPECT_EQ(std::memcmp(p - 4, guards, 8), 0);
  auto* q = static_cast<unsigned char*>(KX_malloc(10));
  for (int i = 0; i < 10; ++i) EXPECT_EQ(q[i], 0);
  EXPECT_EQ(std::memcmp(q + 10, guards, 4), 0);
  // Callers store pointers and doubles in these blocks: they keep malloc's alignment.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % alignof(std::max_align_t), 0u);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(q) % alignof(std::max_align_t), 0u);
  KX_free(p);
  KX_free(q);
  KX_EndMemoryTracking();

  auto lines = LogLines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], "Memory Log file initialized.....");
  EXPECT_EQ(lines[1], "-------------------------");
  // Addresses carry every digit of a pointer.
  const std::string hex = "0x[0-9A-F]{" + std::to_string(sizeof(void*) * 2) + "}";
  std::regex alloc(".*core_memory_test\\.cpp \\(L\\d+\\) allocated 10 bytes at " + hex);
  std::regex freed(".*core_memory_test\\.cpp \\(L\\d+\\) called deallocated memory at " + hex);
  bool sawAlloc = false, sawFree = false;
  for (const auto& l : lines) {
    sawAlloc |= std::regex_match(l, alloc);
    sawFree |= std::regex_match(l, freed);
  }
  EXPECT_TRUE(sawAlloc);
  EXPECT_TRUE(sawFree);
  EXPECT_FALSE(LogHas("leak"));
}

// A block its caller fills whole is not cleared, and is otherwise the same:
// guarded and logged when tracked, and freed the way it was made.
TEST_F(CoreMemory, UnclearedBlocksAreGuardedAndFreedLikeOthers) {
  KX_InitMemoryTracking();
  auto* plain = static_cast<unsigned char*>(KX_mallocUncleared(24));
  ASSERT_NE(plain, nullptr);
  std::memset(plain, 0x5A, 24);
  DebugMemory = 1;
  auto* tracked = static_cast<unsigned char*>(KX_mallocUncleared(10));
  ASSERT_NE(tracked, nullptr);
  const unsigned char guards[4] = {0xEE, 0xEE, 0xEE, 0xEE};
  EXPECT_EQ(std::memcmp(tracked - 4, guards, 4), 0);
  EXPECT_EQ(std::memcmp(tracked + 10, guards, 4), 0);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(tracked) % alignof(std::max_align_t), 0u);
  std::memset(tracked, 0x5A, 10);
  KX_free(plain);
  KX_free(tracked);
  KX_EndMemoryTracking();
  EXPECT_TRUE(LogHas("allocated 10 bytes"));
  EXPECT_FALSE(LogHas("Overrun"));
  EXPECT_FALSE(LogHas("leak"));
  EXPECT_FALSE(LogHas("Unable to find"));
}

TEST_F(CoreMemory, OverrunsAreReportedAndTheBlockStillFreed) {
  DebugMemory = 1;
  KX_InitMemoryTracking();
  auto* after = static_cast<unsigned char*>(KX_malloc(10));
  auto* before = static_cast<unsigned char*>(KX_malloc(10));
  after[10] = 1;   // one byte past the end: into the guard
  before[-1] = 1;  // one byte before the start
  KX_free(after);
  KX_free(before);
  KX_EndMemoryTracking();
  int over = 0, under = 0;
  for (const auto& l : LogLines()) {
    if (l.find("Memory Overrun (> Size) at address 0x") == 0 && l.find("Owner is ") != std::string::npos &&
        l.find("core_memory_test.cpp (L") != std::string::npos)
      over++;
    if (l.find("Memory Overrun (< 0) at address 0x") == 0) under++;
  }
  EXPECT_EQ(over, 1);
  EXPECT_EQ(under, 1);
  EXPECT_FALSE(LogHas("leak"));  // both blocks went back
}

TEST_F(CoreMemory, DoubleFreeIsLoggedAndLeavesTheHeapAlone) {
  DebugMemory = 1;
  KX_InitMemoryTracking();
  void* p = KX_malloc(32);
  KX_free(p);
  KX_free(p);
  int notFound = 0;
  for (const auto& l : LogLines())
    if (l.find("Unable to find free address in mem list at 0x") != std::string::npos) notFound++;
  EXPECT_EQ(notFound, 1);
  // The list stays whole: a block made afterwards is the one leak reported.
  _KX_malloc(7, "after.cpp", 3);
  KX_EndMemoryTracking();
  EXPECT_TRUE(LogHas("1 memory leak(s) detected using 15 bytes"));
  EXPECT_TRUE(LogHas("Size:7 Owner:after.cpp (L3)"));
}

TEST_F(CoreMemory, LeaksAreReportedAtTheEndWithTheirOwners) {
  DebugMemory = 1;
  KX_InitMemoryTracking();
  _KX_malloc(24, "leaky.cpp", 42);
  _KX_malloc(0, "other.cpp", 7);
  KX_EndMemoryTracking();
  EXPECT_TRUE(LogHas("2 memory leak(s) detected using 40 bytes"));
  const std::string hex = "0x[0-9A-F]{" + std::to_string(sizeof(void*) * 2) + "}";
  bool first = false, second = false;
  for (const auto& l : LogLines()) {
    first |= std::regex_match(l, std::regex("Memory leak At:" + hex + " Size:24 Owner:leaky\\.cpp \\(L42\\)"));
    second |= std::regex_match(l, std::regex("Memory leak At:" + hex + " Size:0 Owner:other\\.cpp \\(L7\\)"));
  }
  EXPECT_TRUE(first);
  EXPECT_TRUE(second);
  // Ending again reports nothing more.
  size_t n = LogLines().size();
  KX_EndMemoryTracking();
  EXPECT_EQ(LogLines().size(), n);
}

TEST_F(CoreMemory, SecondInitialisationReportsTheOldLeaks) {
  DebugMemory = 1;
  KX_InitMemoryTracking();
  _KX_malloc(5, "first.cpp", 1);
  KX_InitMemoryTracking();
  EXPECT_TRUE(LogHas("1 memory leak(s) detected using 13 bytes"));
  KX_EndMemoryTracking();
}

TEST_F(CoreMemory, DumpListsBlocksInOrderWithTotals) {
  DebugMemory = 1;
  KX_InitMemoryTracking();
  void* a = _KX_malloc(10, "a.cpp", 1);
  void* b = _KX_malloc(20, "b.cpp", 2);
  void* c = _KX_malloc(30, "c.cpp", 3);
  _KX_free(b, "x.cpp", 9);
  KX_DumpMemoryLog();
  std::string dump = ReadFile("mem.log");
  EXPECT_EQ(dump.find("\n\nMemory Dump Follows:-\n"), 0u);
  size_t pa = dump.find("     Owner:  a.cpp (L1)\n");
  size_t pc = dump.find("     Owner:  c.cpp (L3)\n");
  ASSERT_NE(pa, std::string::npos);
  ASSERT_NE(pc, std::string::npos);
  EXPECT_LT(pa, pc);
  EXPECT_EQ(dump.find("b.cpp"), std::string::npos);
  EXPECT_NE(dump.find("    Length:  30\n"), std::string::npos);
  EXPECT_NE(dump.find("     Total memory in use:  56\n"), std::string::npos);
  EXPECT_NE(dump.find("Total pointers allocated:  2\n"), std::string::npos);
  EXPECT_EQ(dump.find("OUT OF SYNC"), std::string::npos);
  // The peak is the whole program's, so it counts at least all three blocks
  // at once: 18 + 28 + 38 (more when an earlier test of the run used more).
  const std::string peakLabel = "Most memory used by this program:  ";
  const size_t peak = dump.find(peakLabel);
  ASSERT_NE(peak, std::string::npos);
  EXPECT_GE(std::stoi(dump.substr(peak + peakLabel.size())), 84);
  _KX_free(a, "x.cpp", 10);
  _KX_free(c, "x.cpp", 11);
  KX_EndMemoryTracking();
}

TEST_F(CoreMemory, EmptyDumpInPlainMode) {
  KX_InitMemoryTracking();
  KX_DumpMemoryLog();
  std::string dump = ReadFile("mem.log");
  EXPECT_EQ(dump.find("----------------------------------\n     Owner"), std::string::npos);
  EXPECT_NE(dump.find("     Total memory in use:  0\nTotal pointers allocated:  0\n"), std::string::npos);
  KX_EndMemoryTracking();
}

TEST_F(CoreMemory, BlocksAreFreedTheWayTheyWereMade) {
  KX_InitMemoryTracking();
  void* plain = KX_malloc(12);
  DebugMemory = 1;
  void* tracked = KX_malloc(12);
#ifdef KX_PLAIN_HEAP
  // Built for the sanitizers, plain blocks are the heap's alone: one freed
  // while tracking would be taken for a stray pointer (logged and kept).
  DebugMemory = 0;
  KX_free(plain);
#else
  KX_free(plain);  // plain block while tracking: back to the heap as it is
  DebugMemory = 0;
#endif
  KX_free(tracked);  // tracked block while plain: from its first guard
  KX_EndMemoryTracking();
  EXPECT_FALSE(LogHas("leak"));
  EXPECT_FALSE(LogHas("Unable to find"));
}

#ifdef KX_PLAIN_HEAP
// Built for the sanitizers, a plain block freed twice reaches the heap twice,
// where AddressSanitizer sees it, instead of being quietly ignored.
TEST_F(CoreMemory, PlainDoubleFreeIsTheSanitizersToSee) {
  EXPECT_DEATH(
      {
        KX_InitMemoryTracking();
        void* p = KX_malloc(8);
        KX_free(p);
        KX_free(p);
      },
      "double-free");
}
#endif

// Freeing null changes nothing: thousands of plain blocks stay live across
// as many null frees while more are handed out. (The record of plain blocks
// once took each null free for a block gone, filled up without growing and
// never returned from the next allocation.)
TEST_F(CoreMemory, NullFreesLeavePlainBlocksAsTheyWere) {
  KX_InitMemoryTracking();
  std::vector<void*> live;
  for (int round = 0; round < 8; ++round) {
    for (int i = 0; i < 1000; ++i) live.push_back(KX_malloc(8));
    for (int i = 0; i < 1000; ++i) KX_free(nullptr);
  }
  for (void* p : live) {
    ASSERT_NE(p, nullptr);
    KX_free(p);
  }
  KX_EndMemoryTracking();
}

TEST_F(CoreMemory, FreeOutsideTheTrackingWindowIsIgnored) {
  KX_InitMemoryTracking();
  const int32_t before = KX_GetLiveBlockCount();
  if (before < 0) GTEST_SKIP() << "plain blocks are the heap's own in this build";
  void* p = KX_malloc(4);
  EXPECT_EQ(KX_GetLiveBlockCount(), before + 1);
  KX_EndMemoryTracking();
  EXPECT_FALSE(KX_IsTrackingMemory());
  KX_free(p);  // ignored: the block stays the caller's
  EXPECT_EQ(KX_GetLiveBlockCount(), before + 1);
  KX_InitMemoryTracking();
  KX_free(p);  // now returned
  EXPECT_EQ(KX_GetLiveBlockCount(), before);
  KX_EndMemoryTracking();
}

TEST_F(CoreMemory, DebugMemoryAccessor) {
  EXPECT_EQ(KX_GetDebugMemory(), &DebugMemory);
  EXPECT_EQ(DebugMemory, 0);
}
