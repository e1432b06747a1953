// The world's two singly linked lists, object types and entity instances:
// appending, look-up by name and position, and deletion by position.
#include <charconv>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>

#include "KX_Memory.h"
#include "OM_ObjectManagerInternal.h"
#include "TW_Engine.h"

namespace {

template <class Record>
Record* Last(Record* head) {
  if (!head) return nullptr;
  while (head->Next) head = head->Next;
  return head;
}

template <class Record>
Record* Append(Record** head) {
  if (!head) return nullptr;
  auto* record = static_cast<Record*>(KX_malloc(sizeof(Record)));
  if (!record) return nullptr;
  std::memset(record, 0, sizeof(Record));
  if (Record* last = Last(*head))
    last->Next = record;
  else
    *head = record;
  return record;
}

template <class Record>
Record* AtIndex(int32_t position, Record* head) {
  for (int32_t i = 0; head && i < position; ++i) head = head->Next;
  return head;
}

// Unlinks the record at the position; null when there is none.
template <class Record>
Record* Unlink(int32_t position, Record** head) {
  if (!head || !*head || position < 0) return nullptr;
  if (position == 0) {
    Record* first = *head;
    *head = first->Next;
    return first;
  }
  Record* before = AtIndex(position - 1, *head);
  if (!before || !before->Next) return nullptr;
  Record* record = before->Next;
  before->Next = record->Next;
  return record;
}

// Whether `name` is the instance's name, its object name (up to its field's
// width) followed by its number as "%i" writes it. Compared in place: a
// level's load finds every saved object's entity by name.
bool SpellsName(const OM_Entity& e, const char* name) {
  const size_t length = strnlen(e.ObjectName, sizeof e.ObjectName);
  // A shorter name differs at its terminator.
  if (std::strncmp(name, e.ObjectName, length) != 0) return false;
  const char* number = name + length;
  char digits[16];
  const size_t count = size_t(std::to_chars(digits, digits + sizeof digits, e.Number).ptr - digits);
  return std::strncmp(number, digits, count) == 0 && number[count] == 0;
}

// The instance's name, as SpellsName reads it.
std::string NameOf(const OM_Entity& e) {
  std::string name(e.ObjectName, strnlen(e.ObjectName, sizeof e.ObjectName));
  char digits[16];
  name.append(digits, size_t(std::to_chars(digits, digits + sizeof digits, e.Number).ptr - digits));
  return name;
}

// The world's instances by name, so that a level's load, which finds every
// saved object's entity by its name, does not walk the whole list for each.
// It holds the first instance of each name as the list stood when it last
// looked, and it is only ever a guess: a hit is checked against the
// instance's name as it is now, and a name it does not hold is looked for in
// the list. Unlinking an instance (whose memory goes) drops it; instances
// appended since it looked are taken in from its last one on. So an instance
// renamed in place is found by its new name and not by its old one, unless
// an instance after it had the new name already and is held for it.
class EntityNames {
 public:
  OM_Entity* Find(const char* name) {
    OM_Entity* head = Terrain_Globals.Entities;
    if (!current_ || head != head_) Rebuild(head);
    else if (last_) TakeAppended();
    const auto it = first_.find(std::string_view(name));
    if (it != first_.end() && SpellsName(*it->second, name)) return it->second;
    // Not held, or renamed since: the list decides, and a name found there
    // that was not held means that the index has gone stale.
    OM_Entity* found = Walk(head, name);
    if (found || it != first_.end()) current_ = false;
    return found;
  }
  void Drop() { current_ = false; }

  static OM_Entity* Walk(OM_Entity* head, const char* name) {
    for (; head; head = head->Next)
      if (SpellsName(*head, name)) return head;
    return nullptr;
  }

 private:
  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
  };

  void Rebuild(OM_Entity* head) {
    first_.clear();
    head_ = head;
    last_ = nullptr;
    current_ = true;
    Take(head);
  }
  void TakeAppended() { Take(last_->Next); }
  void Take(OM_Entity* from) {
    for (OM_Entity* e = from; e; e = e->Next) {
      first_.try_emplace(NameOf(*e), e);  // a later instance of a name is not the first
      last_ = e;
    }
  }

  std::unordered_map<std::string, OM_Entity*, Hash, std::equal_to<>> first_;
  OM_Entity* head_ = nullptr;
  OM_Entity* last_ = nullptr;  // the last instance taken in
  bool current_ = false;
};

EntityNames& Names() {
  static EntityNames* names = new EntityNames;  // never destroyed: lists may go after static destructors
  return *names;
}

}  // namespace

OM_Entity* OM_AppendEntity(OM_Entity** head) { return Append(head); }

OM_Object* OM_AppendObject(OM_Object** head) {
  OM_Object* object = Append(head);
  if (!object) return nullptr;
  for (float& s : object->Scale) s = 1.0f;
  object->IconScale = 1.0f;
  object->AnimSpeed = 1.0f;
  object->Flags = OM_SHADOW_STATIC;
  return object;
}

OM_Object* OM_FindObjectName(const char* name, OM_Object* head) {
  if (!name) return nullptr;
  for (; head; head = head->Next)
    if (std::strncmp(head->Name, name, sizeof head->Name) == 0 && std::strlen(name) < sizeof head->Name)
      return head;
  return nullptr;
}

OM_Entity* OM_FindEntityName(const char* name, OM_Entity* head) {
  if (!name) return nullptr;
  if (head && head == Terrain_Globals.Entities) return Names().Find(name);
  return EntityNames::Walk(head, name);
}

OM_Object* OM_FindObjectIndex(int32_t position, OM_Object* head) { return AtIndex(position, head); }
OM_Entity* OM_FindEntityIndex(int32_t position, OM_Entity* head) { return AtIndex(position, head); }
OM_Entity* OM_FindLastEntity(OM_Entity* head) { return Last(head); }
OM_Object* OM_FindLastObject(OM_Object* head) { return Last(head); }

void OM_DeleteEntity(int32_t position, OM_Entity** head) {
  OM_Entity* unlinked = Unlink(position, head);
  if (unlinked) Names().Drop();
  OM_FreeEntity(unlinked);
}
void OM_DeleteObject(int32_t position, OM_Object** head) { OM_FreeObject(Unlink(position, head)); }

void OM_RemoveEntity(OM_Entity* instance) {
  int32_t position = 0;
  for (OM_Entity* e = Terrain_Globals.Entities; e; e = e->Next, ++position) {
    if (e == instance) {
      OM_DeleteEntity(position, &Terrain_Globals.Entities);
      return;
    }
  }
}
