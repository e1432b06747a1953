// The catalogue of item prototypes and stat patterns, filled from pattern
// libraries. Prototypes are never handed out: callers get copies.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>

class Section;

namespace gb {

class BackendItem;

struct StatPattern {
  std::string Title;
  std::string Desc;
};

struct PatternLibrary {
  enum : std::int32_t { FormatStats = 1, FormatItems = 2 };

  std::string Header;
  bool Loaded = true;
  bool Keep = false;
  std::int32_t Format = 0;
};

class Patterns {
 public:
  Patterns();
  Patterns(const Patterns&) = delete;
  Patterns& operator=(const Patterns&) = delete;
  virtual ~Patterns();

  // Registers the library held by a pattern file's root section and returns
  // its id. A format other than "STATS_P" or "ITEMS_P" throws
  // EInvalidFileFormat before anything is registered; an item class outside
  // 0 to 6 throws, leaving the patterns read before it registered.
  std::int32_t Load(Section* root);

  const BackendItem* FindItemPattern(const std::string& name) const;
  // A new copy of the prototype, owned by the caller; null for an unknown name.
  BackendItem* CreateItem(const std::string& name) const;
  BackendItem* CreateItem(const char* name) const;
  // The first pattern in name order whose components hold the name; "" when none.
  std::string FindPatternWithComponent(const std::string& component) const;
  std::string FindPatternWithComponent(const char* component) const;
  void GetItemPatternNames(std::list<std::string>& names) const;
  const StatPattern* FindStatPattern(const std::string& name) const;

  // False for an id never issued. Without keep, the library's patterns go;
  // a name that libraries share goes with whichever is unloaded first.
  bool UnloadLibrary(std::int32_t id, bool keep);
  void Clear();

  const std::map<std::int32_t, std::unique_ptr<PatternLibrary>>& Libraries() const { return libraries_; }
  std::int32_t NextLibraryId() const { return nextLibraryId_; }

 private:
  void RemoveLibrary(std::int32_t id);

  std::map<std::string, std::unique_ptr<StatPattern>> statPatterns_;
  std::map<std::string, std::unique_ptr<BackendItem>> itemPatterns_;
  std::int32_t nextLibraryId_ = 0;
  std::map<std::int32_t, std::unique_ptr<PatternLibrary>> libraries_;
  std::multimap<std::int32_t, std::string> contents_;  // library id -> pattern names it brought
  // Component name -> the first item pattern in name order that holds it,
  // made at the first search after the item patterns changed; a level asks
  // once for each of its entities.
  mutable std::map<std::string, std::string> componentOwners_;
  mutable bool componentOwnersMade_ = false;
};

}  // namespace gb
