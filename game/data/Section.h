// A node of the game's archive tree: named string, integer, double and
// nested-section values. Every persistent thing of the game loads itself
// from a Section and saves itself into one.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>

class Section {
 public:
  // Type codes of stored values; no other code is ever stored.
  enum : std::uint32_t {
    TypeString = 0,
    TypeInt = 1,
    TypeSection = 2,
    TypeDouble = 3,
  };

  // One typed value. It owns its data: a string, an integer, a Section (with
  // its whole subtree) or a double, according to the type code.
  struct SectionValue {
    explicit SectionValue(const std::string& value);
    explicit SectionValue(std::int32_t value);
    explicit SectionValue(double value);
    explicit SectionValue(Section* child);  // takes ownership
    SectionValue(const SectionValue&) = delete;
    SectionValue& operator=(const SectionValue&) = delete;
    virtual ~SectionValue();

    // The data as the given type, or null when the value is of another type.
    const std::string* AsString() const { return type == TypeString ? static_cast<const std::string*>(data) : nullptr; }
    const std::int32_t* AsInt() const { return type == TypeInt ? static_cast<const std::int32_t*>(data) : nullptr; }
    const double* AsDouble() const { return type == TypeDouble ? static_cast<const double*>(data) : nullptr; }
    Section* AsSection() const { return type == TypeSection ? static_cast<Section*>(data) : nullptr; }

    std::uint32_t type;
    void* data;
  };

  // Keys are ordered by their bytes taken as unsigned characters, a prefix
  // first ("A" < "Level10" < "Level2" < "level1"); std::string compares so.
  using ValueMap = std::map<std::string, std::unique_ptr<SectionValue>>;
  using KeyList = std::list<std::string>;

  Section() = default;
  Section(const Section&) = delete;
  Section& operator=(const Section&) = delete;
  virtual ~Section();

  // The file forms of the archive kinds; a plain section has none.
  virtual void Read() {}
  virtual void Write() {}
  // A new, empty section of this section's own kind.
  virtual Section* CreateSection() { return new Section; }

  bool HasKey(const std::string& key) const;
  bool HasKey(const char* key) const { return HasKey(std::string(key)); }
  SectionValue* FindValue(const std::string& key) const;
  SectionValue* FindValue(const char* key) const { return FindValue(std::string(key)); }

  // Getters never convert between types: an absent key or a value of another
  // type gives null, 0, false, 0.0 or "".
  Section* GetSection(const std::string& key) const;
  Section* GetSection(const char* key) const { return GetSection(std::string(key)); }
  std::int32_t GetInt(const std::string& key) const;
  std::int32_t GetInt(const char* key) const { return GetInt(std::string(key)); }
  bool GetBool(const std::string& key) const { return GetInt(key) != 0; }
  bool GetBool(const char* key) const { return GetBool(std::string(key)); }
  double GetDouble(const std::string& key) const;
  double GetDouble(const char* key) const { return GetDouble(std::string(key)); }
  float GetFloat(const std::string& key) const { return static_cast<float>(GetDouble(key)); }
  float GetFloat(const char* key) const { return GetFloat(std::string(key)); }
  std::string GetString(const std::string& key) const;
  std::string GetString(const char* key) const { return GetString(std::string(key)); }

  // Append keys in key order; the list is not emptied first.
  void GetKeyNames(KeyList& names) const;
  void GetKeyNamesOfType(KeyList& names, std::uint32_t type) const;

  // Adders never replace: a key already present (of any type) throws
  // EKeySectionExist and leaves the section unchanged.
  Section* AddSection(const std::string& key);
  Section* AddSection(const char* key) { return AddSection(std::string(key)); }
  void AddString(const std::string& key, const std::string& value);
  void AddString(const char* key, const std::string& value) { AddString(std::string(key), value); }
  void AddInt(const std::string& key, std::int32_t value);
  void AddInt(const char* key, std::int32_t value) { AddInt(std::string(key), value); }
  void AddDouble(const std::string& key, double value);
  void AddDouble(const char* key, double value) { AddDouble(std::string(key), value); }
  void AddBool(const std::string& key, bool value) { AddInt(key, value ? 1 : 0); }
  void AddBool(const char* key, bool value) { AddBool(std::string(key), value); }
  void AddFloat(const std::string& key, float value) { AddDouble(key, static_cast<double>(value)); }
  void AddFloat(const char* key, float value) { AddFloat(std::string(key), value); }

  // Removing an absent key does nothing.
  void RemoveKey(const std::string& key);
  void RemoveKey(const char* key) { RemoveKey(std::string(key)); }
  void Clear();

  const ValueMap& Values() const { return values_; }

 private:
  // Where a new key goes; throws EKeySectionExist (the key in the format's
  // %s) when the key is already present.
  ValueMap::iterator PlaceForNewKey(const std::string& key, const char* duplicateFormat);

  ValueMap values_;
};
