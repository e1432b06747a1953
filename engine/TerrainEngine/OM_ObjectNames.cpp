// Finding object types and instances by name, through an index of each of
// the world's lists that follows appends, frees and renames.
#include <charconv>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "OM_ObjectManagerInternal.h"
#include "TW_Engine.h"

namespace {

// --- Names of the two kinds of record ---

// An instance's name is its object name (up to its field's width) followed
// by its number as "%i" writes it. Its number is given after it is appended
// and the editor renumbers, so a name missing from the index may still be in
// the list.
struct EntityNaming {
  using Record = OM_Entity;
  static constexpr bool kNamesAreFinal = false;
  static Record*& Head() { return Terrain_Globals.Entities; }

  // Compared in place: a level's load finds every saved object's entity by name.
  static bool Spells(const OM_Entity& e, const char* name) {
    const size_t length = strnlen(e.ObjectName, sizeof e.ObjectName);
    // A shorter name differs at its terminator.
    if (std::strncmp(name, e.ObjectName, length) != 0) return false;
    const char* number = name + length;
    char digits[16];
    const size_t count = size_t(std::to_chars(digits, digits + sizeof digits, e.Number).ptr - digits);
    return std::strncmp(number, digits, count) == 0 && number[count] == 0;
  }
  static std::string NameOf(const OM_Entity& e) {
    std::string name(e.ObjectName, strnlen(e.ObjectName, sizeof e.ObjectName));
    char digits[16];
    name.append(digits, size_t(std::to_chars(digits, digits + sizeof digits, e.Number).ptr - digits));
    return name;
  }
};

// An object type's name is written once, right after it is appended (by the
// description reader, or by the host that makes a type itself), so a name
// the index does not hold is in no type: the description reader asks for
// each new name before it makes the type. A name longer than the field
// holds is never found.
struct ObjectNaming {
  using Record = OM_Object;
  static constexpr bool kNamesAreFinal = true;
  static Record*& Head() { return Terrain_Globals.Objects; }

  static bool Spells(const OM_Object& o, const char* name) {
    return std::strncmp(o.Name, name, sizeof o.Name) == 0 && std::strlen(name) < sizeof o.Name;
  }
  static std::string NameOf(const OM_Object& o) { return std::string(o.Name, strnlen(o.Name, sizeof o.Name)); }
};

template <class Naming>
typename Naming::Record* Walk(typename Naming::Record* head, const char* name) {
  for (; head; head = head->Next)
    if (Naming::Spells(*head, name)) return head;
  return nullptr;
}

// The first record of each name in one of the world's lists, as the list
// stood when it last looked. Records appended since are taken in from its
// last one on, at the next look-up (so a record named right after it is
// appended is held by that name); a list whose head changed is read again
// whole; a record freed is forgotten before its memory goes. A hit is
// checked against the record's name as it is now, so a renamed record is
// not found by its old name. Where names are not final, a name it does not
// hold is looked for in the list; otherwise only a type taken in while still
// unnamed is watched until it gets its name.
template <class Naming>
class NameIndex {
 public:
  using Record = typename Naming::Record;

  Record* Find(const char* name) {
    Record* head = Naming::Head();
    Follow(head);
    auto it = first_.find(std::string_view(name));
    if (it != first_.end() && Naming::Spells(*it->second, name)) return it->second;
    if constexpr (Naming::kNamesAreFinal) {
      if (it == first_.end()) return nullptr;
      // Held under a name it no longer has: read the list again.
      Take(head, true);
      it = first_.find(std::string_view(name));
      return it != first_.end() && Naming::Spells(*it->second, name) ? it->second : nullptr;
    } else {
      // Not held, or renamed since: the list decides, and a name found there
      // that was not held means that the index has gone stale.
      Record* found = Walk<Naming>(head, name);
      if (found || it != first_.end()) current_ = false;
      return found;
    }
  }

  // The record's memory goes: nothing of the index may lead to it.
  void Forget(const Record* record) {
    if (!current_ || !record) return;
    const auto held = heldAs_.find(record);
    if (record == head_ || record == last_ || (Naming::kNamesAreFinal && held != heldAs_.end())) {
      // A later record of the same name would have to come forward; types
      // are freed only with the level, and instances are rarely the last.
      current_ = false;
    } else if (held != heldAs_.end()) {
      first_.erase(first_.find(held->second));
      heldAs_.erase(held);
    }
    std::erase(unnamed_, record);
  }

 private:
  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
  };

  // Brings the index up to the list as it is now.
  void Follow(Record* head) {
    if (!current_ || head != head_) {
      Take(head, true);
      return;
    }
    if constexpr (Naming::kNamesAreFinal)
      for (const Record* r : unnamed_)
        if (r->Name[0]) {
          Take(head, true);
          return;
        }
    if (last_) Take(last_->Next, false);
  }

  void Take(Record* from, bool anew) {
    if (anew) {
      first_.clear();
      heldAs_.clear();
      unnamed_.clear();
      head_ = from;
      last_ = nullptr;
      current_ = true;
    }
    for (Record* r = from; r; r = r->Next) {
      // A later record of a name is not the first.
      const auto [it, added] = first_.try_emplace(Naming::NameOf(*r), r);
      if (added) heldAs_.emplace(r, it->first);
      if constexpr (Naming::kNamesAreFinal)
        if (!r->Name[0]) unnamed_.push_back(r);
      last_ = r;
    }
  }

  std::unordered_map<std::string, Record*, Hash, std::equal_to<>> first_;
  // Each held record's key in first_ (the map's nodes keep their keys in place).
  std::unordered_map<const Record*, std::string_view> heldAs_;
  std::vector<const Record*> unnamed_;  // types taken in before they were named
  Record* head_ = nullptr;  // the list's head when it was read whole
  Record* last_ = nullptr;  // the last record taken in
  bool current_ = false;
};

// Never destroyed: lists may go after static destructors.
NameIndex<EntityNaming>& EntityNames() {
  static auto* names = new NameIndex<EntityNaming>;
  return *names;
}
NameIndex<ObjectNaming>& ObjectNames() {
  static auto* names = new NameIndex<ObjectNaming>;
  return *names;
}

}  // namespace

void OM_ForgetEntityName(const OM_Entity* instance) { EntityNames().Forget(instance); }
void OM_ForgetObjectName(const OM_Object* object) { ObjectNames().Forget(object); }

OM_Object* OM_FindObjectName(const char* name, OM_Object* head) {
  if (!name) return nullptr;
  if (head && head == Terrain_Globals.Objects) return ObjectNames().Find(name);
  return Walk<ObjectNaming>(head, name);
}

OM_Entity* OM_FindEntityName(const char* name, OM_Entity* head) {
  if (!name) return nullptr;
  if (head && head == Terrain_Globals.Entities) return EntityNames().Find(name);
  return Walk<EntityNaming>(head, name);
}
