#include "Section.h"

#include "Exception.h"

// `data` points into `held_` once the member it names has a value.
Section::SectionValue::SectionValue(std::string_view value) : type(TypeString) {
  data = new (&held_.text) std::string(value);
}
Section::SectionValue::SectionValue(std::int32_t value) : type(TypeInt) {
  held_.integer = value;
  data = &held_.integer;
}
Section::SectionValue::SectionValue(double value) : type(TypeDouble) {
  held_.real = value;
  data = &held_.real;
}
Section::SectionValue::SectionValue(Section* child) : type(TypeSection), data(child) {}

Section::SectionValue::~SectionValue() {
  switch (type) {
    case TypeString: held_.text.~basic_string(); break;
    case TypeSection: delete static_cast<Section*>(data); break;
    default: break;
  }
}

namespace {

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

void Section::ValueDelete::operator()(SectionValue* value) const {
  value->~SectionValue();
  SectionArena::Release(value, sizeof(SectionValue));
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

bool Section::HasKey(std::string_view key) const { return values_.find(key) != values_.end(); }

Section::SectionValue* Section::FindValue(std::string_view key) const {
  auto it = values_.find(key);
  return it == values_.end() ? nullptr : it->second.get();
}

Section* Section::GetSection(std::string_view key) const {
  const SectionValue* v = FindValue(key);
  return v ? v->AsSection() : nullptr;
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
  for (const auto& [key, value] : values_) names.emplace_back(key);
}

void Section::GetKeyNamesOfType(KeyList& names, std::uint32_t type) const {
  for (const auto& [key, value] : values_)
    if (value && value->type == type) names.emplace_back(key);
}

// Each adder looks the key up once: the place found for a new key is the
// hint its insertion takes, so the map is not searched a second time.
Section::ValueMap::iterator Section::PlaceForNewKey(std::string_view key, const char* duplicateFormat) {
  const auto at = values_.lower_bound(key);
  if (at != values_.end() && at->first == key) throw EKeySectionExist(FillMessage(duplicateFormat, std::string(key)));
  return at;
}

template <class T>
Section::ValuePtr Section::MakeValue(T data) {
  void* memory = memory_.Arena().Allocate(sizeof(SectionValue), alignof(SectionValue));
  return ValuePtr(new (memory) SectionValue(data));
}

Section* Section::AddSection(std::string_view key) {
  const auto at = PlaceForNewKey(key, "%s section already exist!");
  std::unique_ptr<Section> child;
  {
    ChildArena placed(memory_.Arena());
    child.reset(CreateSection());
  }
  if (!child) throw EInvalidSectionValue("New section pointer is null!");
  memory_.ShareWith(child->memory_);
  ValuePtr value = MakeValue(child.get());
  Section* result = child.release();  // the value owns it now
  values_.emplace_hint(at, key, std::move(value));
  return result;
}

void Section::AddString(std::string_view key, std::string_view value) {
  const auto at = PlaceForNewKey(key, "%s key already exist!");
  values_.emplace_hint(at, key, MakeValue(value));
}

void Section::AddInt(std::string_view key, std::int32_t value) {
  const auto at = PlaceForNewKey(key, "%s key already exist!");
  values_.emplace_hint(at, key, MakeValue(value));
}

void Section::AddDouble(std::string_view key, double value) {
  const auto at = PlaceForNewKey(key, "%s key already exist!");
  values_.emplace_hint(at, key, MakeValue(value));
}

void Section::RemoveKey(std::string_view key) {
  const auto it = values_.find(key);
  if (it != values_.end()) values_.erase(it);
}

void Section::Clear() {
  values_.clear();
  memory_.DropArenaIfUnused();
}
