// A node of the game's archive tree: named string, integer, double and
// nested-section values. Every persistent thing of the game loads itself
// from a Section and saves itself into one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <iterator>
#include <memory>
#include <memory_resource>
#include <new>
#include <set>
#include <utility>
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

  // One typed value, held in the entry of its key: a string, an integer, a
  // double, or a Section that it owns with its whole subtree.
  class SectionValue {
   public:
    explicit SectionValue(std::string_view value);
    explicit SectionValue(std::int32_t value);
    explicit SectionValue(double value);
    explicit SectionValue(Section* child);  // takes ownership
    SectionValue(const SectionValue&) = delete;
    SectionValue& operator=(const SectionValue&) = delete;
    ~SectionValue();

    // The data as the given type, or null when the value is of another type.
    const std::string* AsString() const { return type == TypeString ? &held_.text : nullptr; }
    const std::int32_t* AsInt() const { return type == TypeInt ? &held_.integer : nullptr; }
    const double* AsDouble() const { return type == TypeDouble ? &held_.real : nullptr; }
    Section* AsSection() const { return type == TypeSection ? held_.section : nullptr; }

    const std::uint32_t type;

   private:
    union Held {
      Held() {}
      ~Held() {}
      std::int32_t integer;
      double real;
      Section* section;
      std::string text;
    } held_;
  };

  // A key and its value, as Values() lists them.
  struct Entry {
    template <class T>
    Entry(std::string_view key, T value, std::pmr::memory_resource* memory) : first(key, memory), second(value) {}
    const std::pmr::string first;
    SectionValue second;
  };

  // The entries of a section in key order: keys by their bytes taken as
  // unsigned characters, a prefix first ("A" < "Level10" < "Level2" <
  // "level1"), as string_view compares them.
  class EntryList {
   public:
    class Iterator {
     public:
      using iterator_category = std::forward_iterator_tag;
      using value_type = Entry;
      using difference_type = std::ptrdiff_t;
      using pointer = const Entry*;
      using reference = const Entry&;
      Iterator() = default;
      explicit Iterator(Entry* const* at) : at_(at) {}
      const Entry& operator*() const { return **at_; }
      const Entry* operator->() const { return *at_; }
      Iterator& operator++() {
        ++at_;
        return *this;
      }
      Iterator operator++(int) {
        Iterator was = *this;
        ++at_;
        return was;
      }
      bool operator==(const Iterator& other) const { return at_ == other.at_; }
      bool operator!=(const Iterator& other) const { return at_ != other.at_; }

     private:
      Entry* const* at_ = nullptr;
    };
    Iterator begin() const { return Iterator(order_); }
    Iterator end() const { return Iterator(order_ + size_); }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    // Asks for the entry at the place in key order to be brought into the
    // cache, so that a walk over the entries does not wait for each in turn.
    void Prefetch(std::size_t at) const {
      if (at < size_) {
        __builtin_prefetch(order_[at]);
        __builtin_prefetch(reinterpret_cast<const char*>(order_[at]) + sizeof(Entry) - 1);
      }
    }

    // A walk over the entries in order asks for the first kAhead of them
    // before it starts (PrefetchFirst), then, while the entry at a place is
    // worked on, for what it needs next (PrefetchAhead): the entry kAhead
    // places on, the section held by the one three on (its object), and the
    // entry list of the section held by the next one, whose object was asked
    // for two places earlier. Each step is what the one before it made
    // readable without waiting, so a section entered is found with its list
    // at hand, whatever order its entries were made in.
    static constexpr std::size_t kAhead = 6;
    void PrefetchFirst() const {
      for (std::size_t at = 0; at < kAhead; ++at) Prefetch(at);
    }
    void PrefetchAhead(std::size_t at) const;

   private:
    friend class Section;
    // Orders entries and finds keys among them by key.
    struct ByKey {
      using is_transparent = void;
      static std::string_view Key(const Entry* e) { return e->first; }
      static std::string_view Key(std::string_view k) { return k; }
      template <class A, class B>
      bool operator()(const A& a, const B& b) const {
        return Key(a) < Key(b);
      }
    };
    using Index = std::pmr::set<Entry*, ByKey>;

    Entry** order_ = nullptr;    // the entries in key order (unless stale_)
    std::uint32_t size_ = 0;
    std::uint32_t capacity_ = 0; // room in order_, never less than size_
    // A large section also keeps its entries in a tree, so that adding a
    // key out of order costs no move of all the keys after it; order_ is
    // then remade from the tree when the entries are next listed.
    Index* index_ = nullptr;
    mutable bool stale_ = false;
  };
  using ValueMap = EntryList;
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

  const ValueMap& Values() const {
    if (values_.stale_) RemakeOrder();
    return values_;
  }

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

  // A section with more keys than this that is given one out of order keeps
  // the tree of its entries from then on.
  static constexpr std::uint32_t kIndexFrom = 8192;

  // The entry of the key, or null.
  Entry* Find(std::string_view key) const;
  // True when the key sorts after every key present, so it is surely new.
  bool GoesLast(std::string_view key) const;
  // Throws EKeySectionExist (the key in the format's %s) when the key is
  // already present; otherwise adds the entry.
  template <class T>
  void Insert(std::string_view key, T value, const char* duplicateFormat);
  void Erase(Entry* entry);
  void RemakeOrder() const;

  TreeMemory memory_;  // before values_: the entries go first
  EntryList values_;
};
