// The second pass over the level project file: each instance's custom
// values, stored in its custom data block at the field its object type names.
#include <cstring>

#include "KX_Memory.h"
#include "KX_LogInternal.h"
#include "OM_Types.h"
#include "TW_Engine.h"
#include "TW_LevelFileInternal.h"
#include "TW_LevelInfo.h"

namespace {

constexpr const char* kPass = "TW_LoadEntityCustoms";
constexpr size_t kFieldNameSize = 32;
constexpr size_t kNumberSize = 4;

OM_Entity*& Current() { return Terrain_Globals.LoaderInstance; }

// Bytes a value takes in the custom data block, by the field's type.
size_t FieldWidth(int32_t type) {
  switch (type) {
    case OM_FIELD_INTEGER:
    case OM_FIELD_FLOAT: return kNumberSize;
    case OM_FIELD_STRING: return OM_STRING_FIELD_SIZE;
    case OM_FIELD_NODE: return OM_NODE_FIELD_SIZE;
    default: return 0;
  }
}

// The current instance's custom field of that name, with room for its value
// in the instance's block; null when there is no such field or room.
uint8_t* FieldValue(const char* name, size_t* width) {
  const OM_Entity* e = Current();
  const OM_Object* object = e ? e->Object : nullptr;
  if (!object || !e->CustomData || !object->CustomFields) return nullptr;
  for (int32_t i = 0; i < object->CustomCount; ++i) {
    const OM_CustomField& field = object->CustomFields[i];
    if (std::strncmp(field.Name, name, kFieldNameSize) != 0) continue;
    const size_t w = FieldWidth(field.Type);
    if (field.Offset < 0 || w == 0 || int64_t(field.Offset) + int64_t(w) > int64_t(object->CustomSize)) {
      KX_LOG("%s: custom field %s lies outside its block", kPass, name);
      return nullptr;
    }
    *width = w;
    return e->CustomData + field.Offset;
  }
  return nullptr;
}

// A text value goes in up to its terminator, cut to the field's width and
// to the value's own bytes, and always terminated.
void StoreText(uint8_t* to, size_t width, const uint8_t* text, size_t bytes) {
  const size_t room = width - 1;
  size_t length = 0;
  while (length < bytes && length < room && text[length]) ++length;
  std::memcpy(to, text, length);
  to[length] = 0;
}

void ReadCustom(uint16_t id, TW_LevelFields f) {
  char name[kFieldNameSize];
  if (!f.Text(name, sizeof name)) return;
  const size_t valueSize = TW_LevelChunkSize(id) - kFieldNameSize;
  const uint8_t* value = f.Raw(valueSize);
  if (!value) return;
  size_t width = 0;
  uint8_t* to = FieldValue(name, &width);
  if (!to) return;
  if (id == TW_CHUNK_CUSTOM_INTEGER || id == TW_CHUNK_CUSTOM_FLOAT)
    std::memcpy(to, value, kNumberSize);  // every field holds at least a word
  else
    StoreText(to, width, value, valueSize);
}

// Makes the next instance current and gives it a fresh custom data block.
void NextInstance(bool& first) {
  OM_Entity*& e = Current();
  if (first)
    e = Terrain_Globals.Entities;
  else if (e && e->Next)
    e = e->Next;
  first = false;
  if (!e || !e->Object || e->Object->CustomSize < 1) return;
  // A block from an earlier pass is replaced, not leaked.
  if (e->CustomData) KX_free(e->CustomData);
  e->CustomData = static_cast<uint8_t*>(KX_malloc(uint32_t(e->Object->CustomSize)));
}

}  // namespace

int32_t TW_LoadEntityCustoms(const char* name) {
  Current() = nullptr;
  TW_LevelFile file;
  if (file.Open(name) != TW_LevelFile::Opened::Yes) return 0;
  bool reachedEnd = false, first = true;
  uint16_t id = 0;
  uint32_t length = 0;
  while (!reachedEnd && !file.Ended() && file.NextChunk(id, length)) {
    switch (id) {
      case TW_CHUNK_END: reachedEnd = true; break;
      case TW_CHUNK_INSTANCE:
        file.Payload(TW_LevelChunkSize(id));
        NextInstance(first);
        break;
      case TW_CHUNK_DISCARDED_2100: file.Payload(TW_LevelChunkSize(id)); break;
      case TW_CHUNK_CUSTOM_INTEGER:
      case TW_CHUNK_CUSTOM_FLOAT:
      case TW_CHUNK_CUSTOM_STRING:
      case TW_CHUNK_CUSTOM_NODE: ReadCustom(id, file.Payload(TW_LevelChunkSize(id))); break;
      default: file.Skip(length); break;
    }
  }
  return file.Finish(kPass, reachedEnd);
}
