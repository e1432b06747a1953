// The look-up of an archive's members by name: a flat hash table from a
// member name to the member's number in the archive's own directory order.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

class KX_ArchiveNames {
 public:
  // A hash of a name as the archive compares it (already folded).
  static uint64_t Hash(std::string_view name) {
    uint64_t h = kFnvOffset;
    for (const char c : name) h = (h ^ (uint8_t)c) * kFnvPrime;
    return h;
  }

  void Clear() {
    slots_.clear();
    count_ = 0;
  }

  // Adds a member unless one of the same name is there already, so the first
  // of equal names wins. same(number) says whether member number has this
  // name.
  template <typename Same>
  void Add(uint64_t hash, uint32_t number, Same same) {
    if ((count_ + 1) * 2 > slots_.size()) Grow();
    const size_t mask = slots_.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
      Slot& s = slots_[i];
      if (!s.used) {
        s = {hash, number, 1};
        ++count_;
        return;
      }
      if (s.hash == hash && same(s.number)) return;
    }
  }

  // The number of the member with this name; false when there is none.
  template <typename Same>
  bool Find(uint64_t hash, Same same, uint32_t& number) const {
    if (slots_.empty()) return false;
    const size_t mask = slots_.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
      const Slot& s = slots_[i];
      if (!s.used) return false;
      if (s.hash == hash && same(s.number)) {
        number = s.number;
        return true;
      }
    }
  }

 private:
  static constexpr uint64_t kFnvOffset = 14695981039346656037ull;
  static constexpr uint64_t kFnvPrime = 1099511628211ull;
  static constexpr size_t kFirstSize = 16;

  struct Slot {
    uint64_t hash;
    uint32_t number;
    uint32_t used;
  };

  // Names in the table are all different, so they move by their hashes alone.
  void Grow() {
    std::vector<Slot> old;
    old.swap(slots_);
    slots_.assign(old.empty() ? kFirstSize : old.size() * 2, Slot{0, 0, 0});
    const size_t mask = slots_.size() - 1;
    for (const Slot& s : old) {
      if (!s.used) continue;
      size_t i = s.hash & mask;
      while (slots_[i].used) i = (i + 1) & mask;
      slots_[i] = s;
    }
  }

  std::vector<Slot> slots_;
  size_t count_ = 0;
};
