// The C library's heap counted at its calls (heap_count.h). Without a
// sanitizer, this file's malloc family takes the place of the C library's
// for the whole process (the program's own symbols come before the shared
// libraries'), counts, and hands every call on to the C library's own
// functions. Under a sanitizer, whose runtime already owns malloc, the
// sanitizer's hooks count instead. Link it only into programs that ask.
#include "heap_count.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Zero before any code of the process runs: the dynamic loader and the
// C library's own start-up allocate before any constructor.
constinit std::atomic<int64_t> g_blocks{0};
constinit std::atomic<int64_t> g_bytes{0};

void Count(int64_t blocks, int64_t bytes) {
  g_blocks.fetch_add(blocks, std::memory_order_relaxed);
  g_bytes.fetch_add(bytes, std::memory_order_relaxed);
}

}  // namespace

kxtest::HeapCount kxtest::LiveHeap() {
  return HeapCount{g_blocks.load(std::memory_order_relaxed), g_bytes.load(std::memory_order_relaxed)};
}

#if defined(KX_HEAP_COUNT_CALLS)

// glibc's own figures (mallinfo2) count the blocks each thread's cache
// keeps after a free as in use, and a block's usable size varies with the
// free space it was carved from: both move with the heap's layout, not with
// what the program holds. Each block here carries the size its caller asked
// for in a header before its bytes, so the count is what was handed out and
// not given back, whichever thread frees it. The blocks come from glibc's
// allocator under the names it exports beside the replaceable ones. glibc
// itself calls only malloc, calloc, realloc and free; the aligned forms and
// malloc_usable_size are replaced too, since any library may hand their
// blocks to free or ask their size.
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* ptr, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* ptr);
}

namespace {

// Right before the caller's bytes: keeps malloc's 16-byte alignment.
struct Header {
  size_t size;    // as asked for
  size_t offset;  // from the heap's block to the caller's bytes
};
constexpr size_t kHeaderBytes = sizeof(Header);
static_assert(kHeaderBytes == 16);

Header* HeaderOf(void* p) { return static_cast<Header*>(p) - 1; }

void* Block(void* p) { return static_cast<char*>(p) - HeaderOf(p)->offset; }

// size + extra, or false (errno ENOMEM) when that overflows.
bool Total(size_t size, size_t extra, size_t* total) {
  if (!__builtin_add_overflow(size, extra, total)) return true;
  errno = ENOMEM;
  return false;
}

// The caller's bytes of a block of the heap, counted; null for null.
void* Handed(void* block, size_t offset, size_t size) {
  if (!block) return nullptr;
  void* p = static_cast<char*>(block) + offset;
  *HeaderOf(p) = Header{size, offset};
  Count(1, int64_t(size));
  return p;
}

}  // namespace

extern "C" {

void* malloc(size_t size) noexcept {
  size_t total;
  if (!Total(size, kHeaderBytes, &total)) return nullptr;
  return Handed(__libc_malloc(total), kHeaderBytes, size);
}

void* calloc(size_t count, size_t size) noexcept {
  size_t bytes, total;
  if (__builtin_mul_overflow(count, size, &bytes)) {
    errno = ENOMEM;
    return nullptr;
  }
  if (!Total(bytes, kHeaderBytes, &total)) return nullptr;
  return Handed(__libc_calloc(1, total), kHeaderBytes, bytes);
}

void free(void* ptr) noexcept {
  if (!ptr) return;
  Count(-1, -int64_t(HeaderOf(ptr)->size));
  __libc_free(Block(ptr));
}

void* realloc(void* ptr, size_t size) noexcept {
  if (!ptr) return malloc(size);
  if (size == 0) {  // as glibc: the block is freed, null comes back
    free(ptr);
    return nullptr;
  }
  const Header old = *HeaderOf(ptr);
  if (old.offset != kHeaderBytes) {
    // An aligned block's header sits further in: it moves to a plain one.
    void* moved = malloc(size);
    if (!moved) return nullptr;
    std::memcpy(moved, ptr, std::min(size, old.size));
    free(ptr);
    return moved;
  }
  size_t total;
  if (!Total(size, kHeaderBytes, &total)) return nullptr;
  void* block = __libc_realloc(Block(ptr), total);
  if (!block) return nullptr;  // the old block stands
  Count(-1, -int64_t(old.size));
  return Handed(block, kHeaderBytes, size);
}

void* memalign(size_t alignment, size_t size) noexcept {
  if (alignment <= kHeaderBytes) return malloc(size);
  if (alignment > SIZE_MAX / 2 + 1) {  // no power of two above it
    errno = EINVAL;
    return nullptr;
  }
  alignment = std::bit_ceil(alignment);  // as glibc: the next power of two
  // The caller's bytes start one alignment into the block, the header just
  // before them.
  size_t total;
  if (!Total(size, alignment, &total)) return nullptr;
  return Handed(__libc_memalign(alignment, total), alignment, size);
}

void* aligned_alloc(size_t alignment, size_t size) noexcept { return memalign(alignment, size); }

int posix_memalign(void** out, size_t alignment, size_t size) noexcept {
  if (alignment == 0 || alignment % sizeof(void*) != 0 || !std::has_single_bit(alignment)) return EINVAL;
  void* p = memalign(alignment, size);
  if (!p) return ENOMEM;
  *out = p;
  return 0;
}

void* valloc(size_t size) noexcept { return memalign(size_t(getpagesize()), size); }

void* pvalloc(size_t size) noexcept {
  const size_t page = size_t(getpagesize());
  size_t total;
  if (!Total(size, page - 1, &total)) return nullptr;
  return memalign(page, std::max(page, total / page * page));
}

// What the caller asked for: all of the block it may use.
size_t malloc_usable_size(void* ptr) noexcept { return ptr ? HeaderOf(ptr)->size : 0; }

}  // extern "C"

#else  // a sanitizer's runtime owns malloc

// The sanitizers' allocator interface: hooks run on every allocation and
// before every free, whichever thread makes it.
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*on_malloc)(const volatile void*, size_t),
                                              void (*on_free)(const volatile void*)) __attribute__((weak));
size_t __sanitizer_get_allocated_size(const volatile void* ptr) __attribute__((weak));
int __sanitizer_get_ownership(const volatile void* ptr) __attribute__((weak));
}

namespace {

void OnMalloc(const volatile void*, size_t size) { Count(1, int64_t(size)); }

// A pointer the sanitizer does not own (freed twice, never its own) is left
// for the sanitizer's own report.
void OnFree(const volatile void* ptr) {
  if (ptr && __sanitizer_get_ownership(ptr)) Count(-1, -int64_t(__sanitizer_get_allocated_size(ptr)));
}

// A program built this way without a sanitizer's runtime linked has no
// count: it stops here rather than report a flat heap it never saw.
[[maybe_unused]] const bool g_hooked = [] {
  if (!__sanitizer_install_malloc_and_free_hooks || !__sanitizer_get_allocated_size ||
      !__sanitizer_get_ownership || !__sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree)) {
    std::fputs("heap_count: built to count through a sanitizer, but no sanitizer's runtime is linked\n", stderr);
    std::abort();
  }
  return true;
}();

}  // namespace

#endif
