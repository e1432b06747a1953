// The world's two singly linked lists, object types and entity instances:
// appending, look-up by position, the last record, and deletion by position.
#include <cstring>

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

// The last record of one of the world's lists as it last looked, so that
// appending (a level's load appends every instance and every type) does not
// walk the whole list each time. It is only a hint, kept with the head it
// was found under: a list whose head changed is walked again, records
// linked after the hint by hand are walked from it, and a record freed
// (OM_FreeEntity, OM_FreeObject) is forgotten. What it cannot see is a last
// record unlinked by hand and not freed, which the lists' callers never
// leave so: the caller that unlinks a record frees it.
template <class Record>
class Tail {
 public:
  Record* Find(Record* head) {
    if (!head) return Keep(nullptr, nullptr);
    Record* from = head == head_ && last_ ? last_ : head;
    return Keep(head, Last(from));
  }
  void Forget(const Record* record) {
    if (record && (record == head_ || record == last_)) Keep(nullptr, nullptr);
  }

 private:
  Record* Keep(Record* head, Record* last) {
    head_ = head;
    last_ = last;
    return last;
  }
  Record* head_ = nullptr;  // the list's head when last_ was found
  Record* last_ = nullptr;
};

Tail<OM_Entity> g_entityTail;
OM_EntityWalk* g_walks = nullptr;  // the innermost walk running, linked to the ones outside it
Tail<OM_Object> g_objectTail;

Tail<OM_Entity>* TailOf(OM_Entity** head) { return head == &Terrain_Globals.Entities ? &g_entityTail : nullptr; }
Tail<OM_Object>* TailOf(OM_Object** head) { return head == &Terrain_Globals.Objects ? &g_objectTail : nullptr; }

template <class Record>
Record* LastOf(Record** head) {
  auto* tail = TailOf(head);
  return tail ? tail->Find(*head) : Last(*head);
}

template <class Record>
Record* Append(Record** head) {
  if (!head) return nullptr;
  auto* record = static_cast<Record*>(KX_malloc(sizeof(Record)));
  if (!record) return nullptr;
  std::memset(record, 0, sizeof(Record));
  if (Record* last = LastOf(head))
    last->Next = record;
  else
    *head = record;
  if (auto* tail = TailOf(head)) tail->Find(*head);  // from the old last: one step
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

}  // namespace

void OM_ForgetEntity(const OM_Entity* instance) {
  g_entityTail.Forget(instance);
  OM_EntityWalk::Forget(instance);
  OM_ForgetEntityName(instance);
}

void OM_ForgetObject(const OM_Object* object) {
  g_objectTail.Forget(object);
  OM_ForgetObjectName(object);
}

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

OM_Object* OM_FindObjectIndex(int32_t position, OM_Object* head) { return AtIndex(position, head); }
OM_Entity* OM_FindEntityIndex(int32_t position, OM_Entity* head) { return AtIndex(position, head); }
OM_Entity* OM_FindLastEntity(OM_Entity* head) {
  return head && head == Terrain_Globals.Entities ? g_entityTail.Find(head) : Last(head);
}
OM_Object* OM_FindLastObject(OM_Object* head) {
  return head && head == Terrain_Globals.Objects ? g_objectTail.Find(head) : Last(head);
}

void OM_DeleteEntity(int32_t position, OM_Entity** head) { OM_FreeEntity(Unlink(position, head)); }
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

// --- Removing while walking ---

OM_EntityWalk::OM_EntityWalk(const OM_Entity* first)
    : inWorld_(first && first == Terrain_Globals.Entities), holds_(inWorld_), outer_(g_walks) {
  g_walks = this;
}

OM_EntityWalk::~OM_EntityWalk() {
  // Walks end in the reverse order they began.
  g_walks = outer_;
}

void OM_EntityWalk::Keep(OM_Entity* instance) {
  kept_ = instance;
  holds_ = inWorld_;
}

void OM_EntityWalk::Remove(OM_Entity* instance) {
  OM_Entity** link = holds_ ? (kept_ ? &kept_->Next : &Terrain_Globals.Entities) : nullptr;
  if (!instance || !link || *link != instance) {
    OM_RemoveEntity(instance);
    return;
  }
  // What OM_DeleteEntity does at the instance's position.
  *link = instance->Next;
  OM_FreeEntity(instance);
}

void OM_EntityWalk::Forget(const OM_Entity* instance) {
  for (OM_EntityWalk* walk = g_walks; walk; walk = walk->outer_)
    if (instance && walk->holds_ && walk->kept_ == instance) walk->holds_ = false;
}
