#include "Section.h"

#include "Exception.h"

Section::SectionValue::SectionValue(const std::string& value) : type(TypeString), data(new std::string(value)) {}
Section::SectionValue::SectionValue(std::int32_t value) : type(TypeInt), data(new std::int32_t(value)) {}
Section::SectionValue::SectionValue(double value) : type(TypeDouble), data(new double(value)) {}
Section::SectionValue::SectionValue(Section* child) : type(TypeSection), data(child) {}

Section::SectionValue::~SectionValue() {
  switch (type) {
    case TypeString: delete static_cast<std::string*>(data); break;
    case TypeInt: delete static_cast<std::int32_t*>(data); break;
    case TypeSection: delete static_cast<Section*>(data); break;
    case TypeDouble: delete static_cast<double*>(data); break;
    default: break;
  }
}

Section::~Section() { Clear(); }

bool Section::HasKey(const std::string& key) const { return values_.count(key) != 0; }

Section::SectionValue* Section::FindValue(const std::string& key) const {
  auto it = values_.find(key);
  return it == values_.end() ? nullptr : it->second.get();
}

Section* Section::GetSection(const std::string& key) const {
  const SectionValue* v = FindValue(key);
  return v ? v->AsSection() : nullptr;
}

std::int32_t Section::GetInt(const std::string& key) const {
  const SectionValue* v = FindValue(key);
  const std::int32_t* i = v ? v->AsInt() : nullptr;
  return i ? *i : 0;
}

double Section::GetDouble(const std::string& key) const {
  const SectionValue* v = FindValue(key);
  const double* d = v ? v->AsDouble() : nullptr;
  return d ? *d : 0.0;
}

std::string Section::GetString(const std::string& key) const {
  const SectionValue* v = FindValue(key);
  const std::string* s = v ? v->AsString() : nullptr;
  return s ? *s : std::string();
}

void Section::GetKeyNames(KeyList& names) const {
  for (const auto& [key, value] : values_) names.push_back(key);
}

void Section::GetKeyNamesOfType(KeyList& names, std::uint32_t type) const {
  for (const auto& [key, value] : values_)
    if (value && value->type == type) names.push_back(key);
}

// Each adder looks the key up once: the place found for a new key is the
// hint its insertion takes, so the map is not searched a second time.
Section::ValueMap::iterator Section::PlaceForNewKey(const std::string& key, const char* duplicateFormat) {
  const auto at = values_.lower_bound(key);
  if (at != values_.end() && at->first == key) throw EKeySectionExist(FillMessage(duplicateFormat, key));
  return at;
}

Section* Section::AddSection(const std::string& key) {
  const auto at = PlaceForNewKey(key, "%s section already exist!");
  std::unique_ptr<Section> child(CreateSection());
  if (!child) throw EInvalidSectionValue("New section pointer is null!");
  auto value = std::make_unique<SectionValue>(child.get());
  Section* result = child.release();  // the value owns it now
  values_.emplace_hint(at, key, std::move(value));
  return result;
}

void Section::AddString(const std::string& key, const std::string& value) {
  const auto at = PlaceForNewKey(key, "%s key already exist!");
  values_.emplace_hint(at, key, std::make_unique<SectionValue>(value));
}

void Section::AddInt(const std::string& key, std::int32_t value) {
  const auto at = PlaceForNewKey(key, "%s key already exist!");
  values_.emplace_hint(at, key, std::make_unique<SectionValue>(value));
}

void Section::AddDouble(const std::string& key, double value) {
  const auto at = PlaceForNewKey(key, "%s key already exist!");
  values_.emplace_hint(at, key, std::make_unique<SectionValue>(value));
}

void Section::RemoveKey(const std::string& key) { values_.erase(key); }

void Section::Clear() { values_.clear(); }
