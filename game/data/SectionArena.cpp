#include "SectionArena.h"

#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>

// GCC names an AddressSanitizer build by a macro, clang by a feature.
#if defined(__SANITIZE_ADDRESS__)
#define KX_ARENA_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KX_ARENA_SANITIZED 1
#endif
#endif

#if defined(KX_ARENA_SANITIZED)
#include <sanitizer/asan_interface.h>
#define KX_ARENA_POISON(p, n) __asan_poison_memory_region((p), (n))
#define KX_ARENA_UNPOISON(p, n) __asan_unpoison_memory_region((p), (n))
// A poisoned gap after every piece, so that running off its end is reported
// as it would be for a piece of its own.
constexpr std::size_t kRedZone = 16;
#else
#define KX_ARENA_POISON(p, n) ((void)(p), (void)(n))
#define KX_ARENA_UNPOISON(p, n) ((void)(p), (void)(n))
constexpr std::size_t kRedZone = 0;
#endif

namespace {

// A small tree (a message's data, one slot entry) takes one small block; a
// large one grows the blocks to the largest size, which stays below the size
// the C library would map a block of its own for.
constexpr std::size_t kFirstBlock = 512;
constexpr std::size_t kLargestBlock = 64 * 1024;
constexpr std::size_t kHeader = 16;  // the block header, rounded to the largest alignment

// Blocks of the largest size that a tree gave back, kept for the next tree
// up to this many bytes. Given back to the C library, the blocks of a large
// tree merge at the top of the heap, which is then returned to the system,
// and the next tree of that size faults every page in again.
constexpr std::size_t kKeptBytes = 32u << 20;

struct KeptBlock {
  KeptBlock* next;
};

struct KeptBlocks {
  std::mutex lock;
  KeptBlock* first = nullptr;
  std::size_t bytes = 0;
};

KeptBlocks& Kept() {
  static KeptBlocks* kept = new KeptBlocks;  // never destroyed: arenas may go after static destructors
  return *kept;
}

// A kept block, or null when none is kept.
void* TakeKeptBlock() {
  KeptBlocks& kept = Kept();
  std::lock_guard<std::mutex> hold(kept.lock);
  KeptBlock* block = kept.first;
  if (!block) return nullptr;
  kept.first = block->next;
  kept.bytes -= kLargestBlock;
  return block;
}

// False when enough blocks are kept already.
bool KeepBlock(void* memory) {
  KeptBlocks& kept = Kept();
  std::lock_guard<std::mutex> hold(kept.lock);
  if (kept.bytes >= kKeptBytes) return false;
  auto* block = static_cast<KeptBlock*>(memory);
  block->next = kept.first;
  kept.first = block;
  kept.bytes += kLargestBlock;
  return true;
}

char* AlignUp(char* p, std::size_t alignment) {
  const auto at = reinterpret_cast<std::uintptr_t>(p);
  return reinterpret_cast<char*>((at + alignment - 1) & ~(std::uintptr_t(alignment) - 1));
}

}  // namespace

SectionArena::~SectionArena() {
  while (blocks_) {
    Block* block = blocks_;
    blocks_ = block->next;
    char* start = reinterpret_cast<char*>(block) + kHeader;
    const std::size_t size = block->size;
    if (size == kLargestBlock && KeepBlock(block)) {
      KX_ARENA_POISON(start, size);
      continue;
    }
    KX_ARENA_UNPOISON(start, size);
    std::free(block);
  }
}

void* SectionArena::Allocate(std::size_t bytes, std::size_t alignment) {
  char* at = AlignUp(next_, alignment);
  if (next_ && bytes + kRedZone <= static_cast<std::size_t>(end_ - at)) {
    next_ = at + bytes + kRedZone;
    KX_ARENA_UNPOISON(at, bytes);
    return at;
  }
  return AllocateInNewBlock(bytes, alignment);
}

void* SectionArena::AllocateInNewBlock(std::size_t bytes, std::size_t alignment) {
  const std::size_t need = bytes + alignment + kRedZone;
  if (need < bytes) throw std::bad_alloc();
  // A piece larger than a quarter of a regular block gets a block of its own,
  // so the rest of the current block is not wasted.
  const bool ownBlock = need > kLargestBlock / 4;
  std::size_t size = need;
  if (!ownBlock) {
    blockSize_ = blockSize_ == 0 ? kFirstBlock : (blockSize_ < kLargestBlock ? blockSize_ * 2 : kLargestBlock);
    while (blockSize_ < need) blockSize_ *= 2;
    size = blockSize_;
  }
  void* memory = size == kLargestBlock ? TakeKeptBlock() : nullptr;
  if (!memory) memory = std::malloc(kHeader + size);
  if (!memory) throw std::bad_alloc();
  auto* block = static_cast<Block*>(memory);
  block->size = size;
  char* start = reinterpret_cast<char*>(block) + kHeader;
  KX_ARENA_POISON(start, size);
  char* at = AlignUp(start, alignment);
  if (ownBlock && blocks_) {
    // Behind the newest block, which keeps its free bytes.
    block->next = blocks_->next;
    blocks_->next = block;
  } else {
    block->next = blocks_;
    blocks_ = block;
    next_ = at + bytes + kRedZone;
    end_ = start + size;
  }
  KX_ARENA_UNPOISON(at, bytes);
  return at;
}

void SectionArena::Release(void* p, std::size_t bytes) { KX_ARENA_POISON(p, bytes); }
