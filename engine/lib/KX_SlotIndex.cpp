// The slots of a table index: names to their lowest slot, and a two-level
// bit map of the free slots.
#include "KX_SlotIndexInternal.h"

#include <bit>

namespace {

// Keeps a key per slot and, per key, an ordered set of its slots, whose first entry answers
// FindLowest. SetUsed and SetFree change the free bits, the summary bits and firstWord_ together,
// and FindFree relies on their agreement.
constexpr int32_t kBits = 64;

void SetBit(std::vector<uint64_t>& bits, size_t i) { bits[i / kBits] |= uint64_t(1) << (i % kBits); }
void ClearBit(std::vector<uint64_t>& bits, size_t i) { bits[i / kBits] &= ~(uint64_t(1) << (i % kBits)); }

}  // namespace

void KX_SlotIndex::Reset(int32_t count) {
  keys_.clear();
  free_.clear();
  words_.clear();
  holders_.clear();
  firstWord_ = 0;
  Extend(count);
}

void KX_SlotIndex::Extend(int32_t count) {
  if (count <= 0) return;
  const size_t first = keys_.size();
  keys_.resize(first + size_t(count));
  free_.resize((keys_.size() + kBits - 1) / kBits);
  words_.resize((free_.size() + kBits - 1) / kBits);
  for (size_t i = first; i < keys_.size(); ++i) SetBit(free_, i);
  // Starts at the word holding the first new slot, since that word may have been full: growing
  // from 70 slots sets the bit of word 1 again.
  for (size_t w = first / kBits; w < free_.size(); ++w) SetBit(words_, w);
  if (first / kBits / kBits < firstWord_) firstWord_ = first / kBits / kBits;
}

bool KX_SlotIndex::IsFree(int32_t slot) const {
  return (free_[size_t(slot) / kBits] >> (size_t(slot) % kBits)) & 1;
}

void KX_SlotIndex::DropKey(int32_t slot) {
  if (IsFree(slot)) return;
  auto it = holders_.find(keys_[size_t(slot)]);
  it->second.erase(slot);
  if (it->second.empty()) holders_.erase(it);
  keys_[size_t(slot)].clear();
}

void KX_SlotIndex::SetUsed(int32_t slot, const std::string& key) {
  DropKey(slot);
  keys_[size_t(slot)] = key;
  holders_[key].insert(slot);
  ClearBit(free_, size_t(slot));
  // Cleared with the word's last free slot; otherwise FindFree would pick a word without any.
  if (free_[size_t(slot) / kBits] == 0) ClearBit(words_, size_t(slot) / kBits);
}

void KX_SlotIndex::SetFree(int32_t slot) {
  // After DropKey, which returns early for a slot already marked free and would leave the key
  // behind.
  DropKey(slot);
  SetBit(free_, size_t(slot));
  SetBit(words_, size_t(slot) / kBits);
  if (size_t(slot) / kBits / kBits < firstWord_) firstWord_ = size_t(slot) / kBits / kBits;
}

int32_t KX_SlotIndex::FindLowest(const std::string& key) const {
  auto it = holders_.find(key);
  return it == holders_.end() ? -1 : *it->second.begin();
}

int32_t KX_SlotIndex::FindFree() const {
  while (firstWord_ < words_.size() && words_[firstWord_] == 0) ++firstWord_;
  if (firstWord_ == words_.size()) return -1;
  const size_t word = firstWord_ * kBits + size_t(std::countr_zero(words_[firstWord_]));
  // Word 1 with bit 6 lowest gives 1 x 64 + 6 = slot 70.
  return int32_t(word * kBits + size_t(std::countr_zero(free_[word])));
}
