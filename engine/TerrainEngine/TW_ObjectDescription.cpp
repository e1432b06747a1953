// Object descriptions: the ".TW" text members of packages, read line by line
// into object types, and the scratch table their custom fields gather in.
#include <cctype>
#include <cstdio>
#include <cstring>

#include "KXLIB.h"
#include "KX_Globals.h"
#include "KX_Log.h"
#include "KX_Memory.h"
#include "OM_ObjectManager.h"
#include "SND_Sound.h"
#include "TW_Engine.h"
#include "TW_Package.h"

namespace {

// A line holds at most 79 characters; the line reader splits longer ones.
constexpr int32_t kLineSize = 80;

struct Scratch {
  OM_CustomField Fields[TW_MAX_CUSTOM_FIELDS];
  int32_t Count;
  int32_t Size;
};
Scratch CustomScratch;

int32_t FieldBytes(int32_t type) {
  switch (type) {
    case OM_FIELD_INTEGER:
    case OM_FIELD_FLOAT: return 4;
    case OM_FIELD_STRING: return OM_STRING_FIELD_SIZE;
    case OM_FIELD_NODE: return OM_NODE_FIELD_SIZE;
    default: return 0;
  }
}

void UpperCase(char* s) {
  for (; *s; ++s) *s = char(std::toupper(static_cast<unsigned char>(*s)));
}

// The second word of the line into out (size bytes); false when the line has
// none or it does not fit, leaving out unchanged.
bool SecondWord(const char* line, char* out, size_t size, const char* keyword) {
  char word[kLineSize];
  if (std::sscanf(line, "%*s %79s", word) != 1) return false;
  if (std::strlen(word) >= size) {
    if (KX_Settings.LogEnabled) KX_LogMessage("Object description: %s value \"%s\" is too long; ignored", keyword, word);
    return false;
  }
  std::strcpy(out, word);
  return true;
}

void ReadFloats(const char* line, float* values, int count) {
  // Each value that cannot be read leaves its field unchanged.
  float read[3];
  const int got = std::sscanf(line, "%*s %f %f %f", &read[0], &read[1], &read[2]);
  for (int i = 0; i < got && i < count; ++i) values[i] = read[i];
}

struct FlagWord {
  const char* Word;
  uint16_t Flag;
  uint8_t Flag2;
};
constexpr FlagWord kFlagWords[] = {
    {"HIDDEN", OM_HIDDEN, 0},
    {"HARDWARETNL", OM_HARDWARETNL, 0},
    {"ANIMATE", OM_ANIMATE, 0},
    {"SHADOW_NONE", OM_SHADOW_NONE, 0},
    {"SHADOW_DYNAMIC", OM_SHADOW_DYNAMIC, 0},
    {"SHADOW_STATIC", OM_SHADOW_STATIC, 0},
    {"COLLISION_SOLID", OM_COLLISION_SOLID, 0},
    {"NO_COLLISION", OM_NO_COLLISION, 0},
    {"VISIBLE_OUTDOORS", 0, OM_VISIBLE_OUTDOORS},
    {"VISIBLE_INDOORS", 0, OM_VISIBLE_INDOORS},
    {"STENCIL_SHADOW", 0, OM_STENCIL_SHADOW},
    {"NO_SILHOUETTE", 0, OM_NO_SILHOUETTE},
};

void ReadFlags(const char* line, OM_Object* object) {
  // Each word is looked for anywhere in the upper-cased line, so order and
  // separators do not matter.
  char upper[kLineSize];
  std::snprintf(upper, sizeof upper, "%s", line);
  UpperCase(upper);
  for (const FlagWord& f : kFlagWords) {
    if (!std::strstr(upper, f.Word)) continue;
    object->Flags = uint16_t(object->Flags | f.Flag);
    object->Flags2 = uint8_t(object->Flags2 | f.Flag2);
  }
}

struct NamedValue {
  const char* Word;
  uint32_t Value;
};
constexpr NamedValue kLODModes[] = {{"LOD_NONE", OM_LOD_NONE}, {"LOD_DYNAMIC", OM_LOD_DYNAMIC}, {"LOD_FIXED", OM_LOD_FIXED}};
constexpr NamedValue kPhysicsModes[] = {
    {"PHYSICS_NONE", OM_PHYSICS_NONE},   {"PHYSICS_GROUND", OM_PHYSICS_GROUND},
    {"PHYSICS_MATCH_SLOPE", OM_PHYSICS_MATCH_SLOPE}, {"PHYSICS_FLOAT", OM_PHYSICS_FLOAT},
    {"PHYSICS_FLOAT_WAVE", OM_PHYSICS_FLOAT_WAVE},   {"PHYSICS_BOUNCE", OM_PHYSICS_BOUNCE},
};

// The value of the line's second word, upper-cased, in the table; false for
// any other word.
template <size_t N>
bool Lookup(const char* line, const NamedValue (&table)[N], uint32_t* value) {
  char word[kLineSize];
  if (std::sscanf(line, "%*s %79s", word) != 1) return false;
  UpperCase(word);
  for (const NamedValue& v : table)
    if (std::strcmp(word, v.Word) == 0) {
      *value = v.Value;
      return true;
    }
  return false;
}

void AddField(const char* line, int32_t type) {
  char name[kLineSize] = "";
  std::sscanf(line, "%*s %79s", name);
  TW_AddCustomField(name, type);
}

enum class Read { Continue, Skip };

// NAME: makes the next object type current, unless the name is known (the
// description is skipped) or does not fit (fatal).
Read ReadName(const char* line) {
  char name[kLineSize];
  if (std::sscanf(line, "%*s %79s", name) != 1) {
    if (KX_Settings.LogEnabled) KX_LogMessage("Object description: NAME: without a name; line ignored");
    return Read::Continue;
  }
  TW_GlobalsRecord& g = Terrain_Globals;
  if (OM_FindObjectName(name, g.Objects)) return Read::Skip;
  if (std::strlen(name) > 15) {
    KX_FatalError("Object Name is too long! (15 chars max)", name);
    return Read::Skip;  // the host's handler returned: nothing is made of it
  }
  OM_Object* object = OM_AppendObject(&g.Objects);
  if (!object) return Read::Skip;
  g.CurrentObject = object;
  object->Flags = 0;
  object->Flags2 = 0;
  std::strcpy(object->Name, name);
  return Read::Continue;
}

// Interprets one line for the current object type.
Read Interpret(const char* line) {
  char keyword[kLineSize];
  if (std::sscanf(line, "%79s", keyword) != 1) return Read::Continue;
  UpperCase(keyword);
  if (std::strcmp(keyword, "NAME:") == 0) return ReadName(line);

  // Before the first NAME: of an empty world there is no type to write into.
  OM_Object* o = Terrain_Globals.CurrentObject;
  if (!o) return Read::Continue;

  uint32_t value = 0;
  if (std::strncmp(keyword, "LODMESH", 7) == 0 && keyword[7] >= '1' && keyword[7] <= '5' &&
      std::strcmp(keyword + 8, ":") == 0) {
    SecondWord(line, o->LODMeshFiles[keyword[7] - '1'], sizeof o->LODMeshFiles[0], keyword);
  } else if (std::strcmp(keyword, "ICON:") == 0) {
    SecondWord(line, o->IconFile, sizeof o->IconFile, keyword);
  } else if (std::strcmp(keyword, "SHADOW:") == 0) {
    SecondWord(line, o->ShadowFile, sizeof o->ShadowFile, keyword);
  } else if (std::strcmp(keyword, "COLLISION:") == 0) {
    SecondWord(line, o->CollisionName, sizeof o->CollisionName, keyword);
  } else if (std::strcmp(keyword, "COLLISION_RADIUS:") == 0) {
    ReadFloats(line, &o->CollisionRadius, 1);
  } else if (std::strcmp(keyword, "COLLISION_TOPHEIGHT:") == 0) {
    ReadFloats(line, &o->CollisionTop, 1);
  } else if (std::strcmp(keyword, "COLLISION_BOTTOMHEIGHT:") == 0) {
    ReadFloats(line, &o->CollisionBottom, 1);
  } else if (std::strcmp(keyword, "FLAGS:") == 0) {
    ReadFlags(line, o);
  } else if (std::strcmp(keyword, "ANIMATESPEED:") == 0) {
    ReadFloats(line, &o->AnimSpeed, 1);
  } else if (std::strcmp(keyword, "ROTATION:") == 0) {
    ReadFloats(line, o->Rot, 3);
  } else if (std::strcmp(keyword, "SCALE:") == 0) {
    ReadFloats(line, o->Scale, 3);
  } else if (std::strcmp(keyword, "DELTAROTATION:") == 0) {
    ReadFloats(line, o->RotSpeed, 3);
  } else if (std::strcmp(keyword, "LODMODE:") == 0) {
    if (Lookup(line, kLODModes, &value)) o->LODMode = uint8_t(value);
  } else if (std::strcmp(keyword, "LODBIAS:") == 0) {
    ReadFloats(line, &o->LODBias, 1);
  } else if (std::strcmp(keyword, "PHYSICS:") == 0) {
    if (Lookup(line, kPhysicsModes, &value)) o->PhysicsMode = value;
  } else if (std::strcmp(keyword, "HOVERHEIGHT:") == 0) {
    ReadFloats(line, &o->HoverHeight, 1);
  } else if (std::strcmp(keyword, "SOUND:") == 0) {
    char file[kLineSize];
    if (std::sscanf(line, "%*s %79s", file) == 1) SND_LoadWAV(file);
  } else if (std::strcmp(keyword, "INTEGER:") == 0) {
    AddField(line, OM_FIELD_INTEGER);
  } else if (std::strcmp(keyword, "FLOAT:") == 0) {
    AddField(line, OM_FIELD_FLOAT);
  } else if (std::strcmp(keyword, "STRING:") == 0) {
    AddField(line, OM_FIELD_STRING);
  } else if (std::strcmp(keyword, "NODE:") == 0) {
    AddField(line, OM_FIELD_NODE);
  }
  return Read::Continue;
}

// Gives the object type the scratch table, its package and what it names.
void Finish(OM_Object* o, const char* packageName) {
  if (!(o->Flags2 & (OM_VISIBLE_OUTDOORS | OM_VISIBLE_INDOORS)))
    o->Flags2 = uint8_t(o->Flags2 | OM_VISIBLE_OUTDOORS | OM_VISIBLE_INDOORS);

  // A description without a NAME: line finishes the type before it again:
  // what that type owned is replaced, not leaked.
  if (o->CustomFields) KX_free(o->CustomFields);
  o->CustomFields = nullptr;
  o->CustomCount = CustomScratch.Count;
  o->CustomSize = CustomScratch.Size;
  if (CustomScratch.Count >= 1) {
    const size_t bytes = sizeof(OM_CustomField) * size_t(CustomScratch.Count);
    o->CustomFields = static_cast<OM_CustomField*>(KX_malloc(bytes));
    if (o->CustomFields) {
      std::memcpy(o->CustomFields, CustomScratch.Fields, bytes);
    } else {
      o->CustomCount = 0;
      o->CustomSize = 0;
    }
  }

  std::memset(o->PackageName, 0, sizeof o->PackageName);
  std::strncpy(o->PackageName, packageName ? packageName : "", sizeof o->PackageName - 1);

  for (int32_t i = 0; i < 5; ++i) TW_LoadObjectMesh(o, i);
  TW_LoadObjectIcon(o);
  TW_LoadObjectCollision(o);
  o->Loaded = 1;
}

}  // namespace

void TW_AddCustomField(const char* name, int32_t type) {
  if (!name || !*name || std::strlen(name) > 31) {
    KX_FatalError("Token name is too long!", name ? name : "");
    return;
  }
  if (CustomScratch.Count >= TW_MAX_CUSTOM_FIELDS) {
    if (KX_Settings.LogEnabled) KX_LogMessage("Object description: more than 512 custom fields; \"%s\" refused", name);
    return;
  }
  OM_CustomField& f = CustomScratch.Fields[CustomScratch.Count++];
  std::memset(&f, 0, sizeof f);
  f.Type = type;
  f.Offset = CustomScratch.Size;
  std::strcpy(f.Name, name);
  CustomScratch.Size += FieldBytes(type);
}

void TW_LoadObjectDescription(const char* memberName, const char* packageName) {
  CustomScratch.Count = 0;
  CustomScratch.Size = 0;
  if (!memberName) return;
  KXLIB_File* file = KXLIB_fopen(memberName);
  if (!file) return;
  // The size of what was read, a member or (with no package open) a plain file.
  const int32_t size = file->Size;

  // A line is interpreted only when the read position is still before the
  // end after reading it: the last line of the text never is.
  char line[kLineSize];
  KXLIB_fgets(line, kLineSize, file);
  while (KXLIB_ftell(file) < size) {
    if (Interpret(line) == Read::Skip) {
      KXLIB_fclose(file);
      return;
    }
    KXLIB_fgets(line, kLineSize, file);
  }
  KXLIB_fclose(file);

  if (OM_Object* o = Terrain_Globals.CurrentObject) Finish(o, packageName);
}
