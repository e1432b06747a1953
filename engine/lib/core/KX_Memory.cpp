#include "KX_Memory.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>


#include "KX_Log.h"
#include "KX_MemoryInternal.h"

int32_t DebugMemory = 0;

namespace {

constexpr uint32_t kGuard = 0xEEEEEEEEu;
constexpr uint32_t kGuardBytes = 4;
// The front guard sits right before the caller's bytes, but the block starts
// this much earlier so that the caller's pointer keeps malloc's alignment
// (a 4-byte offset would misalign every pointer and double stored in it).
constexpr uint32_t kFrontBytes = 16;
// Addresses are printed with every digit of a pointer.
constexpr int kAddrDigits = int(sizeof(void*) * 2);

struct MemRecord {
  char owner[256];
  uint8_t* address;  // what the caller holds: just after the first guard
  uint32_t size;
  MemRecord* next;
};

struct MemState {
  bool initialised = false;
  MemRecord* head = nullptr;
  MemRecord* tail = nullptr;
  int blocks = 0;
  int bytesInUse = 0;
  int peak = 0;
};

MemState g_mem;

// Plain blocks are remembered too, so that a block is always returned the
// way it was handed out, even when DebugMemory changed in between, and a
// stray pointer never reaches the heap. Built with KX_PLAIN_HEAP (with the
// sanitizers) they are not: a plain block is the heap's own, so a leak or a
// second free of one is the sanitizers' to report, and only a tracked
// block's pointer is looked up.
#ifdef KX_PLAIN_HEAP
constexpr bool kPlainHeap = true;
#else
constexpr bool kPlainHeap = false;
#endif

// The plain blocks handed out, by address: open addressing in one array,
// so remembering a block costs no allocation of its own (a level's thousands
// of shader records each pass through here twice).
class BlockSet {
 public:
  void Insert(void* p) {
    if ((used_ + 1) * 4 > slots_.size() * 3) Grow();
    size_t i = Home(p);
    while (slots_[i] && slots_[i] != p) i = (i + 1) & Mask();
    if (!slots_[i]) ++used_;
    slots_[i] = p;
  }
  size_t Count() const { return used_; }
  // False when p is not in the set.
  bool Erase(void* p) {
    // A null pointer is never held: the probe would take the first empty
    // slot for it and count a block gone that was never there.
    if (!p || !used_) return false;
    size_t i = Home(p);
    while (slots_[i] != p) {
      if (!slots_[i]) return false;
      i = (i + 1) & Mask();
    }
    // Moves back every later entry of the run that may sit at i, so no probe
    // meets a hole before its entry.
    for (size_t j = (i + 1) & Mask(); slots_[j]; j = (j + 1) & Mask()) {
      const size_t home = Home(slots_[j]);
      const bool movable = i <= j ? (home <= i || home > j) : (home <= i && home > j);
      if (movable) {
        slots_[i] = slots_[j];
        i = j;
      }
    }
    slots_[i] = nullptr;
    --used_;
    return true;
  }

 private:
  size_t Mask() const { return slots_.size() - 1; }
  size_t Home(const void* p) const {
    return size_t((uint64_t(reinterpret_cast<uintptr_t>(p)) >> 4) * 0x9E3779B97F4A7C15ull >> 20) & Mask();
  }
  void Grow() {
    std::vector<void*> old = std::move(slots_);
    slots_.assign(old.empty() ? 1024 : old.size() * 2, nullptr);
    used_ = 0;
    for (void* p : old)
      if (p) Insert(p);
  }
  std::vector<void*> slots_;  // a power of two long; null: empty
  size_t used_ = 0;
};

BlockSet& PlainBlocks() {
  static auto* set = new BlockSet;
  return *set;
}

uintptr_t Addr(const void* p) { return reinterpret_cast<uintptr_t>(p); }

MemRecord* FindRecord(const void* p, MemRecord** prevOut) {
  MemRecord* prev = nullptr;
  for (MemRecord* r = g_mem.head; r; prev = r, r = r->next) {
    if (r->address == p) {
      if (prevOut) *prevOut = prev;
      return r;
    }
  }
  return nullptr;
}

void Unlink(MemRecord* r, MemRecord* prev) {
  if (prev)
    prev->next = r->next;
  else
    g_mem.head = r->next;
  if (g_mem.tail == r) g_mem.tail = prev;
}

void* PlainMalloc(uint32_t size, bool clear = true) {
  size_t n = size ? size : 16;
  if (kPlainHeap) return std::calloc(1, n);
  // Two calls, not malloc and a memset under a condition: the compiler may
  // merge those into a calloc that clears the uncleared blocks too.
  void* p = clear ? std::calloc(1, n) : std::malloc(n);
  if (!p) return nullptr;
  PlainBlocks().Insert(p);
  return p;
}

void* TrackedMalloc(uint32_t size, const char* file, int32_t line, bool clear = true) {
  if (!g_mem.initialised) return nullptr;
  size_t total = size_t(size) + 2 * kGuardBytes;
  auto* block = static_cast<uint8_t*>(std::malloc(size_t(size) + kFrontBytes + kGuardBytes));
  uint8_t* user = block ? block + kFrontBytes : nullptr;
  KX_LogMessage("%s (L%d) allocated %d bytes at 0x%0*" PRIXPTR, file, line, int(size), kAddrDigits,
                Addr(user));
  if (!block) {
    KX_LogMessage("%s (L%d) failed to allocate RAM for %d bytes", file, line, int(size));
    return nullptr;
  }
  std::memset(block, 0, clear ? size_t(size) + kFrontBytes + kGuardBytes : size_t(kFrontBytes));
  auto* rec = static_cast<MemRecord*>(std::malloc(sizeof(MemRecord)));
  if (!rec) {
    KX_LogMessage("Unable to add member to mem list");
    std::exit(1);
  }
  std::snprintf(rec->owner, sizeof(rec->owner), "%s (L%d)", file, line);
  rec->address = user;
  rec->size = size;
  rec->next = nullptr;
  if (g_mem.tail)
    g_mem.tail->next = rec;
  else
    g_mem.head = rec;
  g_mem.tail = rec;
  g_mem.blocks++;
  g_mem.bytesInUse += int(total);
  if (g_mem.bytesInUse > g_mem.peak) g_mem.peak = g_mem.bytesInUse;
  std::memcpy(user - kGuardBytes, &kGuard, kGuardBytes);
  std::memcpy(user + size, &kGuard, kGuardBytes);
  return user;
}

bool GuardIntact(const uint8_t* p) {
  for (uint32_t i = 0; i < kGuardBytes; ++i)
    if (p[i] != 0xEE) return false;
  return true;
}

void TrackedFree(MemRecord* rec, MemRecord* prev) {
  uint8_t* block = rec->address - kFrontBytes;
  uint8_t* guarded = rec->address - kGuardBytes;  // the first guard: what the reports name
  if (!GuardIntact(guarded)) {
    KX_LogMessage("Memory Overrun (< 0) at address 0x%0*" PRIXPTR ", Owner is %s", kAddrDigits,
                  Addr(guarded), rec->owner);
  } else if (!GuardIntact(rec->address + rec->size)) {
    KX_LogMessage("Memory Overrun (> Size) at address 0x%0*" PRIXPTR ", Owner is %s", kAddrDigits,
                  Addr(guarded), rec->owner);
  }
  std::free(block);
  g_mem.bytesInUse -= int(rec->size + 2 * kGuardBytes);
  g_mem.blocks--;
  Unlink(rec, prev);
  std::free(rec);
}

}  // namespace

void* _KX_malloc(uint32_t size, const char* file, int32_t line) {
  if (!DebugMemory) return PlainMalloc(size);
  return TrackedMalloc(size, file, line);
}

void* _KX_mallocUncleared(uint32_t size, const char* file, int32_t line) {
  if (!DebugMemory) return PlainMalloc(size, false);
  return TrackedMalloc(size, file, line, false);
}

void _KX_free(void* ptr, const char* file, int32_t line) {
  if (!g_mem.initialised) return;
  MemRecord* prev = nullptr;
  MemRecord* rec = nullptr;
  if (kPlainHeap) {
    rec = g_mem.head ? FindRecord(ptr, &prev) : nullptr;
    if (!rec && !DebugMemory) {
      std::free(ptr);
      return;
    }
  } else {
    if (PlainBlocks().Erase(ptr)) {
      std::free(ptr);
      return;
    }
    rec = FindRecord(ptr, &prev);
  }
  if (DebugMemory || rec)
    KX_LogMessage("%s (L%d) called deallocated memory at 0x%0*" PRIXPTR, file, line, kAddrDigits,
                  Addr(ptr));
  if (!rec) {
    // Never allocated here, or freed already: the heap is left alone.
    if (DebugMemory)
      KX_LogMessage("%s (L%d) Unable to find free address in mem list at 0x%0*" PRIXPTR, file, line,
                    kAddrDigits, Addr(ptr));
    return;
  }
  TrackedFree(rec, prev);
}

void KX_InitMemoryTracking(void) {
  if (g_mem.initialised) KX_EndMemoryTracking();
  g_mem.initialised = true;
  g_mem.head = g_mem.tail = nullptr;
  g_mem.blocks = 0;
  g_mem.bytesInUse = 0;
  if (DebugMemory) {
    KX_LogMessage("Memory Log file initialized.....");
    KX_LogMessage("-------------------------");
  }
}

void KX_EndMemoryTracking(void) {
  if (!g_mem.initialised) return;
  // Tracked blocks only exist because tracking was on when they were made,
  // so they are reported whatever DebugMemory says now.
  if (g_mem.blocks > 0 && g_mem.head) {
    KX_LogMessage("\n\n%d memory leak(s) detected using %d bytes", g_mem.blocks, g_mem.bytesInUse);
    for (MemRecord* r = g_mem.head; r;) {
      MemRecord* next = r->next;
      KX_LogMessage("Memory leak At:0x%0*" PRIXPTR " Size:%d Owner:%s", kAddrDigits, Addr(r->address),
                    int(r->size), r->owner);
      std::free(r->address - kFrontBytes);
      std::free(r);
      r = next;
    }
  }
  g_mem.head = g_mem.tail = nullptr;
  g_mem.initialised = false;
  g_mem.bytesInUse = 0;
  g_mem.blocks = 0;
}

void KX_DumpMemoryLog(void) {
  FILE* f = std::fopen("mem.log", "a");
  if (!f) return;
  std::fprintf(f, "\n\nMemory Dump Follows:-\n");
  int count = 0;
  int sum = 0;
  for (MemRecord* r = g_mem.head; r; r = r->next) {
    std::fprintf(f, "----------------------------------\n");
    std::fprintf(f, "     Owner:  %s\n", r->owner);
    std::fprintf(f, "   Address:  0x%0*" PRIXPTR "\n", kAddrDigits, Addr(r->address));
    std::fprintf(f, "    Length:  %d\n", int(r->size));
    count++;
    sum += int(r->size + 2 * kGuardBytes);
  }
  std::fprintf(f, "--------------------------------------------------------\n");
  std::fprintf(f, "     Total memory in use:  %d\n", sum);
  std::fprintf(f, "Total pointers allocated:  %d\n", count);
  if (count != g_mem.blocks) std::fprintf(f, "COUNTS ARE OUT OF SYNC!\n (%d & %d)", count, g_mem.blocks);
  if (sum != g_mem.bytesInUse) std::fprintf(f, "USES ARE OUT OF SYNC! (%d & %d)\n", sum, g_mem.bytesInUse);
  std::fprintf(f, "Most memory used by this program:  %d\n\n", g_mem.peak);
  std::fclose(f);
}

int32_t* KX_GetDebugMemory(void) { return &DebugMemory; }

bool KX_IsTrackingMemory(void) { return g_mem.initialised; }

int32_t KX_GetLiveBlockCount(void) {
  if (kPlainHeap) return -1;
  return int32_t(PlainBlocks().Count()) + g_mem.blocks;
}
