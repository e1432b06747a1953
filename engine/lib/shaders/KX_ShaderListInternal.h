// The record handling the vertex and pixel shader lists share: append a
// zeroed record, find by name without regard to case, unlink one that is in
// the list, and an index for a caller that looks up and appends many records
// in one go.
#pragma once

#include <strings.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>

// Counts every append and unlink on the list of that record type and every
// emptying of it, so an index kept beside the list can tell that the list
// changed since it last looked.
template <class Record>
inline uint64_t KX_ShaderListChanges = 0;

// Appends a zeroed record after tail, the list's last record (null for an
// empty list); null when memory is exhausted.
template <class Record>
Record* KX_AppendShaderRecordAfter(Record*& head, Record* tail) {
  auto* r = static_cast<Record*>(std::calloc(1, sizeof(Record)));
  if (!r) return nullptr;
  (tail ? tail->Next : head) = r;
  ++KX_ShaderListChanges<Record>;
  return r;
}

template <class Record>
Record* KX_AppendShaderRecord(Record*& head) {
  Record* tail = head;
  while (tail && tail->Next) tail = tail->Next;
  return KX_AppendShaderRecordAfter(head, tail);
}

template <class Record>
Record* KX_FindShaderRecord(Record* head, const char* name) {
  if (!name) return nullptr;
  for (Record* r = head; r; r = r->Next)
    if (strcasecmp(r->Name, name) == 0) return r;
  return nullptr;
}

template <class Record>
bool KX_UnlinkShaderRecord(Record*& head, Record* r) {
  Record** link = &head;
  while (*link && *link != r) link = &(*link)->Next;
  if (!r || !*link) return false;
  *link = r->Next;
  ++KX_ShaderListChanges<Record>;
  return true;
}

// The first record of each name and the last record of one list, for a
// caller that looks up and appends many records in one go (a model file's
// shader chunks, or the writer's look-up per material): each costs the same
// however long the list is. It answers as KX_FindShaderRecord would, so it
// is meant for a stretch in which only its holder touches the list: it is
// built again whenever the list changed by any other hand since it last
// looked (an append, an unlink, an emptying or another head).
template <class Record>
class KX_ShaderListIndex {
 public:
  explicit KX_ShaderListIndex(Record*& head) : head_(head) {}

  // The first record of that name without regard to case, or null.
  Record* Find(const char* name) {
    if (!name) return nullptr;
    Sync();
    const std::string key = KeyOf(name, SIZE_MAX);
    Record* r = Lookup(key);
    if (r && strcasecmp(r->Name, name) != 0) {
      Build();  // renamed since the index read it
      r = Lookup(key);
    }
    return r;
  }

  // A new zeroed record appended to the list, named name (cut to what its
  // field holds); null when memory is exhausted.
  Record* Append(const char* name) {
    Sync();
    Record* r = KX_AppendShaderRecordAfter(head_, tail_);
    if (!r) return nullptr;
    std::strncpy(r->Name, name, sizeof r->Name - 1);
    tail_ = r;
    seenHead_ = head_;
    seenChanges_ = KX_ShaderListChanges<Record>;
    first_.emplace(KeyOf(r->Name, sizeof r->Name), r);  // an earlier record of the name stays first
    return r;
  }

 private:
  // A name as strcasecmp compares it, read up to its end or limit characters.
  static std::string KeyOf(const char* name, size_t limit) {
    std::string key;
    for (size_t i = 0; i < limit && name[i]; ++i) key += char(tolower(static_cast<unsigned char>(name[i])));
    return key;
  }

  Record* Lookup(const std::string& key) const {
    const auto it = first_.find(key);
    return it == first_.end() ? nullptr : it->second;
  }

  void Sync() {
    const bool same = built_ && seenChanges_ == KX_ShaderListChanges<Record> && seenHead_ == head_ &&
                      (tail_ ? tail_->Next == nullptr : head_ == nullptr);
    if (!same) Build();
  }

  void Build() {
    first_.clear();
    tail_ = nullptr;
    for (Record* r = head_; r; r = r->Next) {
      first_.emplace(KeyOf(r->Name, sizeof r->Name), r);
      tail_ = r;
    }
    seenHead_ = head_;
    seenChanges_ = KX_ShaderListChanges<Record>;
    built_ = true;
  }

  Record*& head_;
  bool built_ = false;
  Record* seenHead_ = nullptr;
  Record* tail_ = nullptr;
  uint64_t seenChanges_ = 0;
  std::unordered_map<std::string, Record*> first_;  // by KeyOf: the first record of the name
};
