// The character script: the line rules shared by every character text file
// (keyword, arguments) and the reader that declares a type and its layers.
#include "CHR_Script.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "CHR_Character.h"
#include "CHR_CharacterInternal.h"
#include "KXLIB.h"
#include "KX_Log.h"
#include "KX_Memory.h"

// --- Line rules ---

namespace {

// Fills a character type from a text script, one line at a time. CHR_ReadCharacterScript claims
// the next type slot and passes each line to ReadLine, which compares the upper-cased first word
// with the known keywords and reads the values through CHR_ScriptArgs. ScriptState carries the
// selected layer, box layer and box segment from line to line, so order matters: the layer count
// has to come before any line that writes to a layer, and a selection before the lines it applies
// to. A line that can't be used does not stop the rest from being read.
bool IsBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

}  // namespace

// The keyword buffer must hold CHR_LINE_SIZE characters; a longer word is cut to leave room for
// the zero. A blank line gives an empty keyword, which ReadLine skips.
void CHR_ScriptKeyword(const char* line, char* keyword) {
  while (*line && IsBlank(*line)) ++line;
  int32_t n = 0;
  while (line[n] && !IsBlank(line[n]) && n < CHR_LINE_SIZE - 1) {
    // The cast matters because toupper is undefined for a negative char.
    keyword[n] = char(std::toupper(static_cast<unsigned char>(line[n])));
    ++n;
  }
  keyword[n] = 0;
}

CHR_ScriptArgs::CHR_ScriptArgs(const char* line) : p_(line) {
  // The patterns' first word is the keyword again.
  SkipBlanks();
  // Failure is sticky: once set, every later read returns false and leaves its output alone.
  if (!*p_) failed_ = true;
  while (*p_ && !IsBlank(*p_)) ++p_;
}

void CHR_ScriptArgs::SkipBlanks() {
  while (*p_ && IsBlank(*p_)) ++p_;
}

bool CHR_ScriptArgs::Int(int32_t& out) {
  if (failed_) return false;
  SkipBlanks();
  char* end = nullptr;
  // Base 0 follows the C prefixes, so "0x10" reads as 16 and "010" as 8.
  const long long v = std::strtoll(p_, &end, 0);
  if (end == p_) return !(failed_ = true);
  p_ = end;
  // Beyond 32 bits a number keeps the nearest value it can.
  out = v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : int32_t(v);
  return true;
}

bool CHR_ScriptArgs::Float(float& out) {
  if (failed_) return false;
  SkipBlanks();
  char* end = nullptr;
  const float v = std::strtof(p_, &end);
  // Nothing was converted, so out keeps its value. Only blanks separate numbers: in "1.5,2" the
  // first read gives 1.5, and the second fails at the comma.
  if (end == p_) return !(failed_ = true);
  p_ = end;
  out = v;
  return true;
}

bool CHR_ScriptArgs::Word(char* out, int32_t size) {
  // Cleared on every call, so that LongWord tells about the latest word only.
  long_ = false;
  if (failed_) return false;
  SkipBlanks();
  const char* start = p_;
  while (*p_ && !IsBlank(*p_)) ++p_;
  const int32_t n = int32_t(p_ - start);
  if (n == 0) return !(failed_ = true);
  // A word exactly as long as the field is refused too, as the closing zero needs the last place.
  if (n >= size) {
    // A name past its field is refused whole rather than written past it.
    long_ = true;
    return !(failed_ = true);
  }
  std::memcpy(out, start, size_t(n));
  out[n] = 0;
  return true;
}

// --- The character script ---

namespace {

// What the lines select while the script is read.
struct ScriptState {
  CHR_CharacterType* Type;
  const char* File;
  int32_t Layer = 0;     // MESH_LAYER
  int32_t BoxLayer = 0;  // BBOXLAYER
  int32_t BoxSegment = 0;

  // The selected layer, or null (logged) when it does not exist.
  CHR_CharacterLayer* LayerAt(int32_t index, const char* line) const {
    if (Type->Layers && index >= 0 && index < Type->NumLayers) return &Type->Layers[index];
    CHR_LOG_LINE(File, line, "no such layer");
    return nullptr;
  }
  CHR_SegmentBox* Box(const char* line) const {
    // Boxes have their own layer selection, separate from the one the mesh and file lines use.
    CHR_CharacterLayer* layer = LayerAt(BoxLayer, line);
    if (!layer) return nullptr;
    if (BoxSegment < 0 || BoxSegment >= CHR_MAX_SEGMENT_BOXES) {
      CHR_LOG_LINE(File, line, "no such box segment");
      return nullptr;
    }
    return &layer->Boxes[BoxSegment];
  }
};

void FreeLayers(CHR_CharacterType& type) {
  if (type.Layers) KX_free(type.Layers);
  type.Layers = nullptr;
  type.NumLayers = 0;
}

void SetLayerCount(ScriptState& s, const char* line) {
  int32_t count = 0;
  // An unreadable count leaves the present layers as they are.
  if (!CHR_ScriptArgs(line).Int(count)) return;
  if (count < 0 || count > CHR_MAX_LAYERS) {
    CHR_LOG_LINE(s.File, line, "layer count out of range");
    return;
  }
  CHR_CharacterType& type = *s.Type;
  FreeLayers(type);  // a second count starts the layers again
  if (count == 0) return;
  type.Layers = static_cast<CHR_CharacterLayer*>(KX_malloc(sizeof(CHR_CharacterLayer) * size_t(count)));
  if (!type.Layers) {
    CHR_LOG_LINE(s.File, line, "no memory for the layers");
    return;
  }
  // Set only once the array exists, so LayerAt can't accept an index without layers behind it.
  type.NumLayers = count;
  for (int32_t i = 0; i < count; ++i) type.Layers[i].LoadedTake = -1;
}

// A file name word into a layer field.
void SetFileName(ScriptState& s, const char* line, char (CHR_CharacterLayer::*field)[CHR_FILE_NAME_SIZE]) {
  CHR_CharacterLayer* layer = s.LayerAt(s.Layer, line);
  if (!layer) return;
  char word[CHR_LINE_SIZE];
  CHR_ScriptArgs args(line);
  // Limited by the field's size, not the buffer's, so the copy below fits with its zero. A missing
  // word leaves the field as it was, without a log line.
  if (args.Word(word, CHR_FILE_NAME_SIZE)) {
    std::memcpy(layer->*field, word, std::strlen(word) + 1);
  } else if (args.LongWord()) {
    CHR_LOG_LINE(s.File, line, "file name longer than its field");
  }
}

void SetAnimationType(ScriptState& s, const char* line) {
  CHR_CharacterLayer* layer = s.LayerAt(s.Layer, line);
  char word[CHR_LINE_SIZE];
  if (!layer || !CHR_ScriptArgs(line).Word(word, CHR_LINE_SIZE)) return;
  static const struct {
    const char* Word;
    int32_t Type;
  } kTypes[] = {{"ANM", CHR_ANIM_ANM},
                {"ANB", CHR_ANIM_ANB},
                {"ANS", CHR_ANIM_ANS},
                {"MRP", CHR_ANIM_MRP},
                {"ATTACHED", CHR_ANIM_ATTACHED}};
  // Only keywords are upper-cased, so the word has to match exactly: "anm" finds nothing, and the
  // layer keeps its type.
  for (const auto& t : kTypes)
    if (std::strcmp(word, t.Word) == 0) layer->AnimationType = t.Type;
}

// The bone name is the rest of the line after the keyword and one separator.
void SetAttachBone(ScriptState& s, const char* line) {
  // The 11 letters of ATTACH_BONE plus one separator, counted from the start of the line, so the
  // line must not be indented. Blanks inside the name are kept: "ATTACH_BONE Left Hand" gives
  // "Left Hand".
  constexpr size_t kNameAt = 12;
  CHR_CharacterLayer* layer = s.LayerAt(s.Layer, line);
  if (!layer) return;
  const size_t length = std::strlen(line);
  const char* name = length > kNameAt ? line + kNameAt : "";
  size_t n = std::strlen(name);
  while (n > 0 && (name[n - 1] == '\r' || name[n - 1] == '\n')) --n;
  if (n >= size_t(CHR_BONE_NAME_SIZE)) {
    CHR_LOG_LINE(s.File, line, "bone name longer than its field");
    return;
  }
  std::memcpy(layer->AttachBone, name, n);
  layer->AttachBone[n] = 0;
}

void ReadFloats(const char* line, float* out, int32_t n) {
  CHR_ScriptArgs args(line);
  // Stops at the first value it can't read and keeps those before it: "SCALE 2" sets x to 2 and
  // leaves y and z at 1.
  for (int32_t i = 0; i < n && args.Float(out[i]); ++i) {
  }
}

void ReadLine(ScriptState& s, const char* line) {
  char keyword[CHR_LINE_SIZE];
  CHR_ScriptKeyword(line, keyword);
  if (!keyword[0]) return;
  CHR_CharacterType& type = *s.Type;
  const auto is = [&](const char* k) { return std::strcmp(keyword, k) == 0; };
  if (is("MAX_HEALTH")) {
    CHR_ScriptArgs(line).Float(type.MaxHealth);
  } else if (is("OMIT_NORMALS")) {
    type.Flags |= CHR_OMIT_NORMALS;
  } else if (is("SCALE")) {
    ReadFloats(line, type.Scale, 3);
  } else if (is("ROTATION")) {
    ReadFloats(line, type.Rotation, 3);
  } else if (is("NUM_LAYERS")) {
    SetLayerCount(s, line);
  } else if (is("BBOXLAYER")) {
    // Stored unchecked; Box tests the layer and segment when a box line uses them.
    CHR_ScriptArgs(line).Int(s.BoxLayer);
  } else if (is("BBOXSEG")) {
    CHR_ScriptArgs(line).Int(s.BoxSegment);
    // Selecting a segment is enough to mark its box as overridden, even if no minimum or maximum
    // follows.
    if (CHR_SegmentBox* box = s.Box(line)) box->Override = 1;
  } else if (is("BBOXMIN") || is("BBOXMAX")) {
    if (CHR_SegmentBox* box = s.Box(line)) {
      float* axes[3] = {is("BBOXMIN") ? &box->MinX : &box->MaxX, is("BBOXMIN") ? &box->MinY : &box->MaxY,
                        is("BBOXMIN") ? &box->MinZ : &box->MaxZ};
      CHR_ScriptArgs args(line);
      for (float* a : axes)
        if (!args.Float(*a)) break;
    }
  } else if (is("MESH_LAYER")) {
    CHR_ScriptArgs(line).Int(s.Layer);
  } else if (is("LAYER_ACTIVE")) {
    if (CHR_CharacterLayer* layer = s.LayerAt(s.Layer, line)) CHR_ScriptArgs(line).Int(layer->Active);
  } else if (is("ANIMATION_TYPE")) {
    SetAnimationType(s, line);
  } else if (is("MESH_LOCATION_OFFSET")) {
    if (CHR_CharacterLayer* layer = s.LayerAt(s.Layer, line)) ReadFloats(line, layer->MeshOffset, 3);
  } else if (is("MESH_FILE")) {
    SetFileName(s, line, &CHR_CharacterLayer::MeshFile);
  } else if (is("BONES_FILE")) {
    SetFileName(s, line, &CHR_CharacterLayer::BonesFile);
  } else if (is("ANIM_FILE")) {
    SetFileName(s, line, &CHR_CharacterLayer::AnimFile);
  } else if (is("WEIGHT_FILE")) {
    SetFileName(s, line, &CHR_CharacterLayer::WeightFile);
  } else if (is("PART_FILE")) {
    SetFileName(s, line, &CHR_CharacterLayer::PartFile);
  } else if (is("MOT_FILE")) {
    SetFileName(s, line, &CHR_CharacterLayer::MotFile);
  } else if (is("ATTACH_BONE")) {
    SetAttachBone(s, line);
  }
}

}  // namespace

// Takes over the file: once it is not null, it is closed on every path. Returns the new type's
// index, or -1 when there is no file or no free slot.
int32_t CHR_ReadCharacterScript(KXLIB_File* file, const char* name, int32_t size) {
  if (!file) return -1;
  if (!CharacterTypes || NumCharacterTypes >= MaxCharacterTypes) {
    KX_FatalError("Too many character types", name ? name : " ");
    KXLIB_fclose(file);
    return -1;
  }
  // The slot is taken before any line is read, so even an empty script leaves a type behind.
  const int32_t index = NumCharacterTypes++;
  CHR_CharacterType& type = CharacterTypes[index];
  std::snprintf(type.Name, sizeof type.Name, "%.*s", CHR_TYPE_NAME_SIZE - 1, name ? name : "");
  type.Index = index;
  // Defaults come before the lines, so a script that leaves out rotation or scale gets no turn and
  // full size.
  type.Rotation[0] = type.Rotation[1] = type.Rotation[2] = 0.0f;
  type.Scale[0] = type.Scale[1] = type.Scale[2] = 1.0f;
  type.Flags = 0;
  type.LoadedTake = -1;
  // The selections start at 0, so lines before any MESH_LAYER go to the first layer. Log lines
  // name the type as their file.
  ScriptState state{&type, type.Name};
  CHR_ForEachScriptLine(file, size, [&](const char* line) { ReadLine(state, line); });
  KXLIB_fclose(file);
  return index;
}
