// The heap count the level tests hold the game's heap to: each form of
// allocation counts the size asked for until it is freed, and blocks freed
// on another thread, whose cache keeps them, leave the count at once.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "heap_count.h"

namespace {

// Other threads of the program (a driver's, a sound device's) may hold a
// few blocks of their own for a moment while a case counts.
constexpr int64_t kOthersBlocks = 8;
constexpr int64_t kOthersBytes = 1024;

// The count from `from` to now, within what other threads may add.
void ExpectHeld(const kxtest::HeapCount& from, int64_t blocks, int64_t bytes, const char* what) {
  const kxtest::HeapCount now = kxtest::LiveHeap();
  EXPECT_GE(now.blocks - from.blocks, blocks - kOthersBlocks) << what;
  EXPECT_LE(now.blocks - from.blocks, blocks + kOthersBlocks) << what;
  EXPECT_GE(now.bytes - from.bytes, bytes - kOthersBytes) << what;
  EXPECT_LE(now.bytes - from.bytes, bytes + kOthersBytes) << what;
}

struct HeapForm {
  const char* name;
  size_t size;                      // what the caller asks for
  std::function<void*()> make;      // a block of that size
  std::function<void(void*)> drop;  // frees it
};

TEST(HeapCountTest, EachFormCountsTheSizeAskedForUntilFreed) {
  constexpr size_t kSize = 100000;  // far above what other threads hold
  const auto grown = [] {
    void* p = std::malloc(40);
    std::memset(p, 7, 40);
    void* q = std::realloc(p, kSize);
    EXPECT_EQ(static_cast<unsigned char*>(q)[39], 7);
    return q;
  };
  const auto alignedGrown = [] {
    void* p = std::aligned_alloc(4096, 4096);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 4096, 0u);
    std::memset(p, 7, 40);
    void* q = std::realloc(p, kSize);
    EXPECT_EQ(static_cast<unsigned char*>(q)[39], 7);
    return q;
  };
  const auto memaligned = []() -> void* {
    void* p = nullptr;
    EXPECT_EQ(posix_memalign(&p, 64, kSize), 0);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 64, 0u);
    return p;
  };
  const auto freed = [](void* p) { std::free(p); };
  const std::vector<HeapForm> forms = {
      {"malloc", kSize, [] { return std::malloc(kSize); }, freed},
      {"calloc", kSize, [] { return std::calloc(kSize / 8, 8); }, freed},
      {"realloc grown", kSize, grown, freed},
      {"realloc shrunk", 40, [] { return std::realloc(std::malloc(kSize), 40); }, freed},
      {"aligned_alloc, then realloc", kSize, alignedGrown, freed},
      {"posix_memalign", kSize, memaligned, freed},
      {"new[]", kSize, [] { return static_cast<void*>(new char[kSize]); },
       [](void* p) { delete[] static_cast<char*>(p); }},
      {"aligned new", kSize, [] { return ::operator new(kSize, std::align_val_t(256)); },
       [](void* p) { ::operator delete(p, std::align_val_t(256)); }},
  };
  for (const HeapForm& form : forms) {
    const kxtest::HeapCount before = kxtest::LiveHeap();
    void* p = form.make();
    ASSERT_NE(p, nullptr) << form.name;
    ExpectHeld(before, 1, int64_t(form.size), form.name);
    form.drop(p);
    ExpectHeld(before, 0, 0, form.name);
  }
  // realloc to 0 frees.
  const kxtest::HeapCount before = kxtest::LiveHeap();
  EXPECT_EQ(std::realloc(std::malloc(kSize), 0), nullptr);
  ExpectHeld(before, 0, 0, "realloc to 0");
}

TEST(HeapCountTest, BlocksFreedOnAnotherThreadLeaveTheCountWhileItKeepsThemCached) {
  // Eight blocks of each of 64 sizes: more than a thread's cache keeps of
  // each size, so its cache is full when the count is read.
  std::vector<void*> blocks;
  blocks.reserve(64 * 8);
  const kxtest::HeapCount before = kxtest::LiveHeap();
  int64_t bytes = 0;
  for (size_t size = 24; size < 24 + 64 * 16; size += 16) {
    for (int i = 0; i < 8; ++i) blocks.push_back(std::malloc(size));
    bytes += int64_t(size) * 8;
  }
  ExpectHeld(before, int64_t(blocks.size()), bytes, "made");

  std::mutex m;
  std::condition_variable cv;
  bool freed = false, counted = false;
  std::thread other([&] {
    for (void* p : blocks) std::free(p);
    std::unique_lock<std::mutex> lock(m);
    freed = true;
    cv.notify_all();
    // Alive, its cache full, until the count is read.
    cv.wait(lock, [&] { return counted; });
  });
  {
    std::unique_lock<std::mutex> lock(m);
    cv.wait(lock, [&] { return freed; });
    ExpectHeld(before, 0, 0, "freed on the other thread");
    counted = true;
    cv.notify_all();
  }
  other.join();
}

}  // namespace
