#include "Section.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "Exception.h"

Section::SectionValue::SectionValue(std::string_view value) : type(TypeString) { new (&held_.text) std::string(value); }
Section::SectionValue::SectionValue(std::int32_t value) : type(TypeInt) { held_.integer = value; }
Section::SectionValue::SectionValue(double value) : type(TypeDouble) { held_.real = value; }
Section::SectionValue::SectionValue(Section* child) : type(TypeSection) { held_.section = child; }

Section::SectionValue::~SectionValue() {
  switch (type) {
    case TypeString: held_.text.~basic_string(); break;
    case TypeSection: delete held_.section; break;
    default: break;
  }
}

namespace {

constexpr const char* kSectionExists = "%s section already exist!";

// The arena that the next section made belongs to: set by AddSection around
// its call of CreateSection, taken by the first section made in it.
thread_local SectionArena* g_childArena = nullptr;

// Ahead of every section's memory, whether the arena holds it; its size
// keeps the section at the largest alignment.
struct alignas(16) Placement {
  bool inArena;
};

class ChildArena {
 public:
  explicit ChildArena(SectionArena& arena) { g_childArena = &arena; }
  ~ChildArena() { g_childArena = nullptr; }
  ChildArena(const ChildArena&) = delete;
  ChildArena& operator=(const ChildArena&) = delete;
};

}  // namespace

void* Section::operator new(std::size_t size) {
  Placement* placement;
  if (SectionArena* arena = g_childArena) {
    g_childArena = nullptr;
    placement = static_cast<Placement*>(arena->Allocate(sizeof(Placement) + size, alignof(Placement)));
    placement->inArena = true;
  } else {
    placement = static_cast<Placement*>(::operator new(sizeof(Placement) + size));
    placement->inArena = false;
  }
  return placement + 1;
}

void Section::operator delete(void* p, std::size_t size) {
  if (!p) return;
  Placement* placement = static_cast<Placement*>(p) - 1;
  if (placement->inArena)
    SectionArena::Release(placement, sizeof(Placement) + size);
  else
    ::operator delete(placement);
}

SectionArena& Section::TreeMemory::Arena() {
  if (!arena_) arena_ = std::make_shared<SectionArena>();
  return *arena_;
}

void Section::TreeMemory::ShareWith(TreeMemory& child) {
  if (child.arena_) return;
  Arena();
  child.arena_ = arena_;
}

void Section::TreeMemory::DropArenaIfUnused() {
  if (arena_.use_count() == 1) arena_.reset();
}

Section::~Section() { Clear(); }

void Section::EntryList::PrefetchAhead(std::size_t at) const {
  const auto place = [&](std::size_t steps) -> const Entry* {
    return at + steps < size_ ? order_[at + steps] : nullptr;
  };
  if (const Entry* far = place(kAhead)) {
    __builtin_prefetch(far);
    __builtin_prefetch(reinterpret_cast<const char*>(far) + sizeof(Entry) - 1);
  }
  if (const Entry* mid = place(3)) {
    if (const Section* child = mid->second.AsSection()) {
      __builtin_prefetch(child);
      __builtin_prefetch(reinterpret_cast<const char*>(child) + sizeof(Section) - 1);
    }
  }
  if (const Entry* near = place(1)) {
    if (const Section* child = near->second.AsSection()) {
      if (child->values_.order_) __builtin_prefetch(child->values_.order_);
    }
  }
}

Section::Entry* Section::Find(std::string_view key) const {
  if (values_.index_) {
    const auto it = values_.index_->find(key);
    return it == values_.index_->end() ? nullptr : *it;
  }
  Entry* const* order = values_.order_;
  const std::uint32_t size = values_.size_;
  const auto at = std::lower_bound(order, order + size, key,
                                   [](const Entry* e, std::string_view k) { return std::string_view(e->first) < k; });
  return at != order + size && std::string_view((*at)->first) == key ? *at : nullptr;
}

bool Section::HasKey(std::string_view key) const { return Find(key) != nullptr; }

Section::SectionValue* Section::FindValue(std::string_view key) const {
  Entry* entry = Find(key);
  return entry ? &entry->second : nullptr;
}

Section* Section::GetSection(std::string_view key) const {
  const SectionValue* v = FindValue(key);
  Section* child = v ? v->AsSection() : nullptr;
  // A section is taken to be read: its entries are asked for all at once
  // here rather than one by one as each search among them waits for them.
  if (child && !child->values_.index_)
    for (std::uint32_t i = 0; i < child->values_.size_; ++i) child->values_.Prefetch(i);
  return child;
}

std::int32_t Section::GetInt(std::string_view key) const {
  const SectionValue* v = FindValue(key);
  const std::int32_t* i = v ? v->AsInt() : nullptr;
  return i ? *i : 0;
}

double Section::GetDouble(std::string_view key) const {
  const SectionValue* v = FindValue(key);
  const double* d = v ? v->AsDouble() : nullptr;
  return d ? *d : 0.0;
}

std::string Section::GetString(std::string_view key) const {
  const SectionValue* v = FindValue(key);
  const std::string* s = v ? v->AsString() : nullptr;
  return s ? *s : std::string();
}

void Section::GetKeyNames(KeyList& names) const {
  for (const Entry& e : Values()) names.emplace_back(e.first);
}

void Section::GetKeyNamesOfType(KeyList& names, std::uint32_t type) const {
  for (const Entry& e : Values())
    if (e.second.type == type) names.emplace_back(e.first);
}

void Section::RemakeOrder() const {
  std::uint32_t at = 0;
  for (Entry* e : *values_.index_) values_.order_[at++] = e;
  values_.stale_ = false;
}

// Saves and files mostly add keys in key order: a key after the last one is
// new and goes at the end, with no search.
bool Section::GoesLast(std::string_view key) const {
  const EntryList& list = values_;
  return list.size_ == 0 || (!list.stale_ && std::string_view(list.order_[list.size_ - 1]->first) < key);
}

template <class T>
void Section::Insert(std::string_view key, T value, const char* duplicateFormat) {
  EntryList& list = values_;
  const bool last = GoesLast(key);
  std::uint32_t at = list.size_;
  if (!last) {
    if (list.index_) {
      if (list.index_->find(key) != list.index_->end())
        throw EKeySectionExist(FillMessage(duplicateFormat, std::string(key)));
    } else {
      Entry** const order = list.order_;
      const auto place = std::lower_bound(
          order, order + list.size_, key, [](const Entry* e, std::string_view k) { return std::string_view(e->first) < k; });
      if (place != order + list.size_ && std::string_view((*place)->first) == key)
        throw EKeySectionExist(FillMessage(duplicateFormat, std::string(key)));
      at = static_cast<std::uint32_t>(place - order);
    }
  }
  SectionArena& arena = memory_.Arena();
  if (list.size_ == list.capacity_) {
    const std::uint32_t capacity = list.capacity_ ? list.capacity_ * 2 : 4;
    auto** order = static_cast<Entry**>(arena.Allocate(sizeof(Entry*) * capacity, alignof(Entry*)));
    if (list.size_) std::memcpy(order, list.order_, sizeof(Entry*) * list.size_);
    if (list.order_) SectionArena::Release(list.order_, sizeof(Entry*) * list.capacity_);
    list.order_ = order;
    list.capacity_ = capacity;
  }
  if (!list.index_ && !last && list.size_ >= kIndexFrom) {
    void* memory = arena.Allocate(sizeof(EntryList::Index), alignof(EntryList::Index));
    list.index_ = new (memory) EntryList::Index(&memory_);
    for (std::uint32_t i = 0; i < list.size_; ++i) list.index_->insert(list.index_->end(), list.order_[i]);
  }
  void* memory = arena.Allocate(sizeof(Entry), alignof(Entry));
  Entry* entry = new (memory) Entry(key, value, &memory_);
  if (list.index_) {
    // Out of memory here leaves the entry unused in the arena; its value
    // stays the caller's (AddSection frees its child).
    list.index_->insert(entry);
    // Out of order, the list is remade from the tree when next listed.
    if (!last) list.stale_ = true;
    else list.order_[list.size_] = entry;
  } else {
    Entry** const order = list.order_;
    std::memmove(order + at + 1, order + at, sizeof(Entry*) * (list.size_ - at));
    order[at] = entry;
  }
  ++list.size_;
}

void Section::Erase(Entry* entry) {
  EntryList& list = values_;
  if (list.index_) {
    list.index_->erase(entry);
    list.stale_ = true;
  } else {
    Entry** const order = list.order_;
    Entry** const at = std::find(order, order + list.size_, entry);
    std::memmove(at, at + 1, sizeof(Entry*) * static_cast<std::size_t>(order + list.size_ - at - 1));
  }
  --list.size_;
  entry->~Entry();
  SectionArena::Release(entry, sizeof(Entry));
}

Section* Section::AddSection(std::string_view key) {
  // A key already present is refused before any child is made for it.
  if (!GoesLast(key) && Find(key)) throw EKeySectionExist(FillMessage(kSectionExists, std::string(key)));
  std::unique_ptr<Section> child;
  {
    ChildArena placed(memory_.Arena());
    child.reset(CreateSection());
  }
  if (!child) throw EInvalidSectionValue("New section pointer is null!");
  memory_.ShareWith(child->memory_);
  Insert(key, child.get(), kSectionExists);
  return child.release();  // the entry owns it now
}

void Section::AddString(std::string_view key, std::string_view value) { Insert(key, value, "%s key already exist!"); }

void Section::AddInt(std::string_view key, std::int32_t value) { Insert(key, value, "%s key already exist!"); }

void Section::AddDouble(std::string_view key, double value) { Insert(key, value, "%s key already exist!"); }

void Section::RemoveKey(std::string_view key) {
  if (Entry* entry = Find(key)) Erase(entry);
}

void Section::Clear() {
  EntryList& list = values_;
  if (list.stale_) RemakeOrder();
  if (list.index_) {
    std::destroy_at(list.index_);
    SectionArena::Release(list.index_, sizeof(EntryList::Index));
    list.index_ = nullptr;
  }
  // Freed in the order the entries lie in memory: a tree read from a file
  // has them there in key order already, but one that code built has them
  // in the order its code added the keys, and a walk in key order would jump
  // about it.
  Entry** const order = list.order_;
  const auto byPlace = std::less<const Entry*>();
  if (!std::is_sorted(order, order + list.size_, byPlace)) std::sort(order, order + list.size_, byPlace);
  list.PrefetchFirst();
  for (std::uint32_t at = 0; at < list.size_; ++at) {
    list.PrefetchAhead(at);
    Entry* entry = order[at];
    entry->~Entry();
    SectionArena::Release(entry, sizeof(Entry));
  }
  list.size_ = 0;
  if (list.order_) SectionArena::Release(list.order_, sizeof(Entry*) * list.capacity_);
  list.order_ = nullptr;
  list.capacity_ = 0;
  memory_.DropArenaIfUnused();
}
