/*
 * Keeps item and stat prototypes in two maps keyed by name, with a record of which library brought
 * which name. Load fills all three from a section tree, and the find and create methods read the
 * maps. Unloading goes through the record to know which names to erase. The component search works
 * from a table derived from the item prototypes, so code that changes those must also reset its
 * flag.
 */
#include "Patterns.h"

#include "BackendItem.h"
#include "Exception.h"
#include "Section.h"

namespace gb {

Patterns::Patterns() { Clear(); }

// Defined here because the header only forward-declares BackendItem, and freeing the prototypes
// needs the full type.
Patterns::~Patterns() { Clear(); }

std::int32_t Patterns::Load(Section* root) {
  if (!root) return -1;
  auto library = std::make_unique<PatternLibrary>();
  library->Header = root->GetString("Header");
  const std::string format = root->GetString("Format");
  if (format == "STATS_P")
    library->Format = PatternLibrary::FormatStats;
  else if (format == "ITEMS_P")
    library->Format = PatternLibrary::FormatItems;
  else
    throw EInvalidFileFormat("Invalid file format!");

  // Ids count up from 0, so none equals the -1 returned for a null root.
  const std::int32_t id = nextLibraryId_++;
  // Reset before any pattern is read, so a throw part way through cannot leave the old table in
  // use.
  componentOwnersMade_ = false;
  const std::int32_t libraryFormat = library->Format;
  libraries_[id] = std::move(library);

  if (libraryFormat == PatternLibrary::FormatStats) {
    if (Section* stats = root->GetSection("StatsPatterns")) {
      Section::KeyList names;
      stats->GetKeyNamesOfType(names, Section::TypeSection);
      for (const std::string& name : names) {
        const Section* s = stats->GetSection(name);
        auto pattern = std::make_unique<StatPattern>();
        pattern->Title = s->GetString("Title");
        pattern->Desc = s->GetString("Desc");
        // A name already present gets the new pattern and the old one is freed, so pointers from
        // FindStatPattern end here.
        statPatterns_[name] = std::move(pattern);
        contents_.emplace(id, name);
      }
    }
  } else if (Section* items = root->GetSection("ItemsPatterns")) {
    Section::KeyList names;
    items->GetKeyNamesOfType(names, Section::TypeSection);
    for (const std::string& name : names) {
      Section* s = items->GetSection(name);
      // A missing ItemClass reads as 0 and so selects class 0 rather than failing.
      std::unique_ptr<BackendItem> item(CreateBackendItem(s->GetInt("ItemClass")));
      if (!item) throw Exception("Invalid item class!");
      item->Load(s);
      // The section's key wins over the id the item loaded, keeping the item's id equal to its map
      // key.
      if (item->TypeItemId != name) item->TypeItemId = name;
      itemPatterns_[name] = std::move(item);
      contents_.emplace(id, name);
    }
  }
  return id;
}

const BackendItem* Patterns::FindItemPattern(const std::string& name) const {
  auto it = itemPatterns_.find(name);
  return it == itemPatterns_.end() ? nullptr : it->second.get();
}

BackendItem* Patterns::CreateItem(const std::string& name) const { return CloneBackendItem(FindItemPattern(name)); }

// The null test comes first because a std::string must not be built from a null pointer.
BackendItem* Patterns::CreateItem(const char* name) const { return name ? CreateItem(std::string(name)) : nullptr; }

std::string Patterns::FindPatternWithComponent(const std::string& component) const {
  if (!componentOwnersMade_) {
    componentOwners_.clear();
    // Walked in name order, so the first pattern to name a component keeps it.
    for (const auto& [name, item] : itemPatterns_)
      if (item)
        for (const std::string& held : item->Components) componentOwners_.emplace(held, name);
    // Set only once the table is complete; later searches are then a single map lookup.
    componentOwnersMade_ = true;
  }
  const auto it = componentOwners_.find(component);
  return it == componentOwners_.end() ? "" : it->second;
}

std::string Patterns::FindPatternWithComponent(const char* component) const {
  return component ? FindPatternWithComponent(std::string(component)) : "";
}

void Patterns::GetItemPatternNames(std::list<std::string>& names) const {
  for (const auto& entry : itemPatterns_) names.push_back(entry.first);
}

const StatPattern* Patterns::FindStatPattern(const std::string& name) const {
  auto it = statPatterns_.find(name);
  return it == statPatterns_.end() ? nullptr : it->second.get();
}

bool Patterns::UnloadLibrary(std::int32_t id, bool keep) {
  auto it = libraries_.find(id);
  if (it == libraries_.end()) return false;
  it->second->Loaded = false;
  it->second->Keep = keep;
  // With keep, the record stays listed and its patterns can still be found; a later call without
  // keep removes both.
  if (!keep) RemoveLibrary(id);
  return true;
}

void Patterns::RemoveLibrary(std::int32_t id) {
  auto library = libraries_.find(id);
  if (library == libraries_.end()) return;
  const std::int32_t format = library->second->Format;
  auto [first, last] = contents_.equal_range(id);
  // Erasing by name frees a pattern once: a name another library replaced
  // is gone already when that library was unloaded first.
  for (auto it = first; it != last; ++it) {
    if (format == PatternLibrary::FormatStats)
      statPatterns_.erase(it->second);
    else if (format == PatternLibrary::FormatItems)
      itemPatterns_.erase(it->second);
  }
  // Dropped only after the loop, which reads the names through these iterators.
  contents_.erase(first, last);
  libraries_.erase(library);
  componentOwnersMade_ = false;
}

void Patterns::Clear() {
  // Numbering restarts, so an id held from before may later denote another library.
  nextLibraryId_ = 0;
  contents_.clear();
  libraries_.clear();
  statPatterns_.clear();
  itemPatterns_.clear();
  componentOwners_.clear();
  componentOwnersMade_ = false;
}

}  // namespace gb
