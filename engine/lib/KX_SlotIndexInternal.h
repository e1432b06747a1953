// Inside the material and texture tables: an index beside a table of named
// slots, giving the lowest slot that holds a name and the lowest free slot
// without a walk over the table, and the table's arrays it describes.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "KX_Memory.h"

// The slots of one table: keys are names as the table's comparison sees them
// (upper-cased); a used slot may hold the empty key.
class KX_SlotIndex {
 public:
  // Describes count slots, all free.
  void Reset(int32_t count);
  // Adds count free slots at the end.
  void Extend(int32_t count);
  int32_t Count() const { return int32_t(keys_.size()); }

  void SetUsed(int32_t slot, const std::string& key);
  void SetFree(int32_t slot);

  // The lowest used slot holding key; -1 when none.
  int32_t FindLowest(const std::string& key) const;
  // The lowest free slot; -1 when none.
  int32_t FindFree() const;

 private:
  bool IsFree(int32_t slot) const;
  void DropKey(int32_t slot);

  std::vector<std::string> keys_;  // per slot: its key while it is used
  std::vector<uint64_t> free_;     // one bit per slot, set while it is free
  std::vector<uint64_t> words_;    // one bit per word of free_, set while it has a free slot
  // The words_ entries before this one are all clear; moved back by SetFree.
  mutable size_t firstWord_ = 0;
  std::unordered_map<std::string, std::set<int32_t>> holders_;  // used slots by key
};

// The index of one engine table (an array of Record that KX_Globals points
// to) and what it knows of the arrays it has seen. It learns only what its
// table's file tells it: that file reports every record it writes (Note) and
// allocates, grows and frees the table's arrays through it, and the index is
// built afresh from the array whenever the table is another array or has
// another size.
//
// Only an array the table's file allocated and has not freed is indexed. A
// caller's own array may be freed and another put at the same address with
// other names, which the index could not tell from the one it describes, so
// the file walks such an array as it is (Describe is false).
template <class Record>
class KX_TableIndex {
 public:
  // The key a record is found by; false for a free record.
  using KeyOf = bool (*)(const Record& record, std::string& key);
  explicit KX_TableIndex(KeyOf keyOf) : keyOf_(keyOf) {}

  const KX_SlotIndex& Slots() const { return slots_; }

  // A new array of count free records (the allocator clears it), the one
  // grown in place from now on; null when its size does not fit the
  // allocator's 32-bit count or memory runs out. The index is built at the
  // next look-up, so records the caller fills directly before it are seen.
  Record* Allocate(int32_t count) {
    Record* table = AllocArray(count);
    if (table) Adopt(table, count);
    return table;
  }
  // The table (count records at table) with added free records at the end,
  // cleared as a new array's are: in place when the array last allocated has
  // room, else in a new array with room for as many records again as the
  // table held (as far as the allocator goes), so a table grown a little at a
  // time is copied only now and then; the old array is freed. Null, the table
  // left as it was, when memory runs out.
  Record* Grow(Record* table, int32_t count, int32_t added) {
    // An index true to the table before stays true: the new records are free.
    const bool keep = Describes(table, count);
    const int64_t wanted = int64_t(count) + added;
    Record* grown = table;
    if (HasRoom(table, wanted)) {
      memset(grown + count, 0, size_t(added) * sizeof(Record));
    } else {
      const int64_t most = std::max<int64_t>(UINT32_MAX / sizeof(Record), wanted);
      int64_t room = std::min<int64_t>(std::max<int64_t>(wanted, 2 * int64_t(count)), most);
      grown = AllocArray(room);
      if (!grown && room != wanted) grown = AllocArray(room = wanted);
      if (!grown) return nullptr;
      if (table) {
        if (count) memcpy(grown, table, size_t(count) * sizeof(Record));
        Free(table);
      }
      Adopt(grown, int32_t(room));
    }
    if (keep)
      Grown(grown, added);
    else
      table_ = nullptr;  // it may describe this array at its new size, with what the records held before
    return grown;
  }
  // Frees an array (one of the table's, or a caller's the table held).
  void Free(Record* table) {
    owned_.erase(table);
    if (live_ == table) live_ = nullptr;
    if (table_ == table) table_ = nullptr;
    KX_free(table);
  }

  // True when the index describes table (count records), built afresh when
  // it described something else; false for an array not allocated here.
  bool Describe(const Record* table, int32_t count) {
    const auto owned = owned_.find(table);
    if (!table || count <= 0 || owned == owned_.end() || count > owned->second) return false;
    if (!Describes(table, count)) Rebuild(table, count);
    return true;
  }
  void Rebuild(const Record* table, int32_t count) {
    table_ = table;
    slots_.Reset(count);
    std::string key;
    for (int32_t i = 0; i < count; ++i)
      if (keyOf_(table[i], key)) slots_.SetUsed(i, key);
  }

  // The lowest free record of table (count records), -1 when none; an index
  // that names a record written behind its back is built again.
  int32_t FirstFree(const Record* table, int32_t count) {
    std::string key;
    if (!Describe(table, count)) {
      for (int32_t i = 0; i < count; ++i)
        if (!keyOf_(table[i], key)) return i;
      return -1;
    }
    int32_t slot = slots_.FindFree();
    if (slot >= 0 && keyOf_(table[slot], key)) {
      Rebuild(table, count);
      slot = slots_.FindFree();
    }
    return slot;
  }

  // The record was just written: the index follows it when it is one of the
  // array described.
  void Note(const Record* record) {
    if (!table_) return;
    const uintptr_t at = uintptr_t(record), base = uintptr_t(table_);
    if (at < base || at - base >= uintptr_t(slots_.Count()) * sizeof(Record)) return;
    if ((at - base) % sizeof(Record)) {
      table_ = nullptr;  // a write across records: built afresh at the next look-up
      return;
    }
    const int32_t slot = int32_t((at - base) / sizeof(Record));
    std::string key;
    if (keyOf_(*record, key))
      slots_.SetUsed(slot, key);
    else
      slots_.SetFree(slot);
  }

 private:
  static Record* AllocArray(int64_t count) {
    const uint64_t bytes = uint64_t(count) * sizeof(Record);
    if (count < 0 || bytes > UINT32_MAX) return nullptr;
    return static_cast<Record*>(KX_malloc(bytes));
  }
  void Adopt(const Record* table, int32_t room) {
    owned_[table] = room;
    live_ = table;
    table_ = nullptr;
  }
  // True when table is the array last allocated and has room for count records.
  bool HasRoom(const Record* table, int64_t count) const {
    const auto owned = owned_.find(table);
    return table && table == live_ && owned != owned_.end() && owned->second >= count;
  }
  // True when the index describes table as it is, count records.
  bool Describes(const Record* table, int32_t count) const {
    return table && table_ == table && slots_.Count() == count;
  }
  // The index described a table that grew by added free records at the end
  // and now lies at table (moved or not).
  void Grown(const Record* table, int32_t added) {
    table_ = table;
    slots_.Extend(added);
  }

  KeyOf keyOf_;
  KX_SlotIndex slots_;
  const Record* table_ = nullptr;  // the array slots_ describes; null: none yet
  // Arrays allocated and not freed by the table's file, with the records each has room for.
  std::unordered_map<const Record*, int32_t> owned_;
  const Record* live_ = nullptr;  // the array last allocated, the one grown in place
};
