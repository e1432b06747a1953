// A node of the game's archive tree: named string, integer, double and
// nested-section values. Every persistent thing of the game loads itself
// from a Section and saves itself into one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <memory_resource>
#include <new>
#include <string>
#include <string_view>

#include "SectionArena.h"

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
  // its whole subtree) or a double, according to the type code. A string, an
  // integer or a double is held in the value itself.
  struct SectionValue {
    explicit SectionValue(std::string_view value);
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

   private:
    union Held {
      Held() {}
      ~Held() {}
      std::int32_t integer;
      double real;
      std::string text;
    } held_;
  };

  // Values live in their tree's arena: destroying one gives its memory back
  // there.
  struct ValueDelete {
    void operator()(SectionValue* value) const;
  };
  using ValuePtr = std::unique_ptr<SectionValue, ValueDelete>;

  // Keys are ordered by their bytes taken as unsigned characters, a prefix
  // first ("A" < "Level10" < "Level2" < "level1"); string_view compares so.
  // Any text that converts to a string_view finds a key without a copy.
  struct KeyOrder {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const { return a < b; }
  };
  using Key = std::pmr::string;
  using ValueMap = std::pmr::map<Key, ValuePtr, KeyOrder>;
  using KeyList = std::list<std::string>;

  Section() = default;
  Section(const Section&) = delete;
  Section& operator=(const Section&) = delete;
  virtual ~Section();

  // The file forms of the archive kinds; a plain section has none.
  virtual void Read() {}
  virtual void Write() {}
  // A new, empty section of this section's own kind. It makes no other
  // section: the one AddSection asks for is placed in the tree's arena.
  virtual Section* CreateSection() { return new Section; }

  // A section made inside AddSection's call of CreateSection lives in the
  // parent's arena; any other comes from the heap.
  static void* operator new(std::size_t size);
  static void operator delete(void* p, std::size_t size);

  bool HasKey(std::string_view key) const;
  SectionValue* FindValue(std::string_view key) const;

  // Getters never convert between types: an absent key or a value of another
  // type gives null, 0, false, 0.0 or "".
  Section* GetSection(std::string_view key) const;
  std::int32_t GetInt(std::string_view key) const;
  bool GetBool(std::string_view key) const { return GetInt(key) != 0; }
  double GetDouble(std::string_view key) const;
  float GetFloat(std::string_view key) const { return static_cast<float>(GetDouble(key)); }
  std::string GetString(std::string_view key) const;

  // Append keys in key order; the list is not emptied first.
  void GetKeyNames(KeyList& names) const;
  void GetKeyNamesOfType(KeyList& names, std::uint32_t type) const;

  // Adders never replace: a key already present (of any type) throws
  // EKeySectionExist and leaves the section unchanged.
  Section* AddSection(std::string_view key);
  void AddString(std::string_view key, std::string_view value);
  void AddInt(std::string_view key, std::int32_t value);
  void AddDouble(std::string_view key, double value);
  void AddBool(std::string_view key, bool value) { AddInt(key, value ? 1 : 0); }
  void AddFloat(std::string_view key, float value) { AddDouble(key, static_cast<double>(value)); }

  // Removing an absent key does nothing.
  void RemoveKey(std::string_view key);
  void Clear();

  const ValueMap& Values() const { return values_; }

 private:
  // The memory of this section's map and values: the arena of the tree,
  // made at the first request of any of its sections and shared with every
  // child added since, so one tree is carved from one arena in the order it
  // is built or read.
  class TreeMemory : public std::pmr::memory_resource {
   public:
    SectionArena& Arena();
    // The tree's arena for a new, still empty child, unless the child has
    // begun one of its own.
    void ShareWith(TreeMemory& child);
    // Lets the arena go when nothing of the tree is left in it.
    void DropArenaIfUnused();

   private:
    void* do_allocate(std::size_t bytes, std::size_t alignment) override { return Arena().Allocate(bytes, alignment); }
    void do_deallocate(void* p, std::size_t bytes, std::size_t) override { SectionArena::Release(p, bytes); }
    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }

    std::shared_ptr<SectionArena> arena_;
  };

  // Where a new key goes; throws EKeySectionExist (the key in the format's
  // %s) when the key is already present.
  ValueMap::iterator PlaceForNewKey(std::string_view key, const char* duplicateFormat);
  // A new value in this tree's arena.
  template <class T>
  ValuePtr MakeValue(T data);

  TreeMemory memory_;  // before values_: the map goes first
  ValueMap values_{&memory_};
};
