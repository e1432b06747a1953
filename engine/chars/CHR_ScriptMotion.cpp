// The motion script of a layer: its motions, their frames and block frames,
// and their events (sounds loaded as they are named).
#include <cctype>
#include <cstring>

#include "CHR_Character.h"
#include "CHR_CharacterInternal.h"
#include "CHR_Script.h"
#include "KXLIB.h"
#include "KX_Log.h"
#include "KX_Memory.h"
#include "SND_Sound.h"

namespace {

constexpr float kDefaultMinDistance = 50.0f;
constexpr float kDefaultMaxDistance = 5000.0f;
// Counts 12 letters of the keyword plus the separator, so the name is found by position: exactly
// one separator may stand before it, and a second space would become part of the name.
constexpr size_t kEmitterBoneAt = 13;  // after "EMITTER_BONE" and one separator

// What one script line leaves for the next. MOTION and EVENT_NUMBER only select; the lines after
// them write to the selected entry. Both start at 0, so lines before the first MOTION go to motion
// 0.
struct MotionState {
  CHR_MotionTable* Table;
  const char* File;
  int32_t Motion = 0;  // MOTION
  int32_t Event = 0;   // EVENT_NUMBER

  // The selected motion, or null (logged) when its number is out of range.
  CHR_Motion* Selected(const char* line) const {
    // The limit is the table's capacity, not NumMotions, so motions may be filled before
    // NUM_MOTIONS is read.
    if (Motion >= 0 && Motion < CHR_MAX_MOTIONS) return &Table->Motions[Motion];
    CHR_LOG_LINE(File, line, "no such motion");
    return nullptr;
  }
  // The selected event of the selected motion, or null (logged).
  CHR_MotionEvent* SelectedEvent(const char* line) const {
    CHR_Motion* m = Selected(line);
    if (!m) return nullptr;
    // Checked again on every use: Event can be -1 after a refused EVENT_NUMBER, and a later MOTION
    // or NUM_EVENTS can leave the number beyond the selected motion's count.
    if (m->Events && Event >= 0 && Event < m->NumEvents) return &m->Events[Event];
    CHR_LOG_LINE(File, line, "no such event");
    return nullptr;
  }
};

// A word of at most size - 1 characters into out; false (logged when too
// long) when the line gives none.
bool ReadName(const MotionState& s, const char* line, char* out, int32_t size) {
  CHR_ScriptArgs args(line);
  if (args.Word(out, size)) return true;
  if (args.LongWord()) CHR_LOG_LINE(s.File, line, "name longer than its field");
  return false;
}

// Stops at the first value that does not read. The values before it are already stored, so a short
// line changes part of the array.
void ReadFloats(const char* line, float* out, int32_t n) {
  CHR_ScriptArgs args(line);
  for (int32_t i = 0; i < n && args.Float(out[i]); ++i) {
  }
}

void SetEventCount(MotionState& s, const char* line) {
  CHR_Motion* m = s.Selected(line);
  int32_t count = 0;
  if (!m || !CHR_ScriptArgs(line).Int(count)) return;
  // A refused count returns before the free below, so the motion keeps the events it had.
  if (count < 0 || count > CHR_MAX_EVENTS) {
    CHR_LOG_LINE(s.File, line, "event count out of range");
    return;
  }
  // A second count for the motion starts its events again.
  if (m->Events) KX_free(m->Events);
  // Cleared before the allocation, so a count of 0 or a failed KX_malloc leaves a motion with no
  // events. NumEvents goes above 0 only together with a valid Events pointer.
  m->Events = nullptr;
  m->NumEvents = 0;
  if (count == 0) return;
  m->Events = static_cast<CHR_MotionEvent*>(KX_malloc(sizeof(CHR_MotionEvent) * size_t(count)));
  if (m->Events)
    m->NumEvents = count;
  else
    CHR_LOG_LINE(s.File, line, "no memory for the events");
}

// NUM_EVENTS has to come first, because the number is tested against the motion's current count:
// after NUM_EVENTS 4 the numbers 0 to 3 are taken, and 4 goes to KX_FatalError.
void SelectEvent(MotionState& s, const char* line) {
  CHR_Motion* m = s.Selected(line);
  int32_t number = 0;
  if (!m || !CHR_ScriptArgs(line).Int(number)) return;
  if (number < 0) {
    CHR_LOG_LINE(s.File, line, "negative event number");
    // -1 fails the range test in SelectedEvent, so the lines that follow are logged and dropped
    // instead of changing the event selected before.
    s.Event = -1;
    return;
  }
  // The limit is the selected motion's own count.
  if (number >= m->NumEvents) {
    KX_FatalError("Too many events in character", m->Name);
    s.Event = -1;  // the handler returned: the event's lines go nowhere
    return;
  }
  s.Event = number;
}

void SetEventType(CHR_MotionEvent& e, const char* line) {
  char word[CHR_LINE_SIZE];
  if (!CHR_ScriptArgs(line).Word(word, CHR_LINE_SIZE)) return;
  // Whole words are compared, with case, so TRAIL does not match TRAIL_COLOR. An unknown word
  // leaves the type as it was.
  static const struct {
    const char* Word;
    int32_t Type;
  } kTypes[] = {{"SOUND", CHR_EVENT_SOUND},     {"EMITTER", CHR_EVENT_EMITTER},
                {"COLLISION", CHR_EVENT_COLLISION}, {"SPEED", CHR_EVENT_SPEED},
                {"TRAIL_COLOR", CHR_EVENT_TRAIL_COLOR}, {"TRAIL", CHR_EVENT_TRAIL}};
  for (const auto& t : kTypes)
    if (std::strcmp(word, t.Word) == 0) {
      e.Type = t.Type;
      // EVENT_HITDISTANCE must therefore come after EVENT_TYPE, or its value is lost here. The
      // field also overlays part of the sound name in the union.
      if (t.Type == CHR_EVENT_COLLISION) e.Collision.HitDistance = 0.0f;
    }
}

// A word other than these three leaves the height unchanged.
void SetEventHeight(CHR_MotionEvent& e, const char* line) {
  char word[CHR_LINE_SIZE];
  if (!CHR_ScriptArgs(line).Word(word, CHR_LINE_SIZE)) return;
  if (std::strcmp(word, "LOW") == 0) e.Collision.Height = CHR_HEIGHT_LOW;
  if (std::strcmp(word, "MED") == 0) e.Collision.Height = CHR_HEIGHT_MED;
  if (std::strcmp(word, "HIGH") == 0) e.Collision.Height = CHR_HEIGHT_HIGH;
}

void SetEventColor(CHR_MotionEvent& e, const char* line) {
  CHR_ScriptArgs args(line);
  int32_t r = 0, g = 0, b = 0;
  if (!args.Int(r) || !args.Int(g) || !args.Int(b)) return;
  // Red lands in the low byte: 255 128 0 gives 255 + 32768 + 0 = 0x000080FF. Each part must be 0
  // to 255 for the channels to stay apart.
  e.TrailColor = uint32_t(r) + uint32_t(g) * 256u + uint32_t(b) * 65536u;
}

void SetEventTrail(CHR_MotionEvent& e, const char* line) {
  CHR_ScriptArgs args(line);
  // The switch is stored before the points are read, so "EVENT_TRAIL 0" is complete without them.
  if (!args.Int(e.Trail.On)) return;
  for (int32_t& point : e.Trail.Points)
    if (!args.Int(point)) return;
}

void SetSoundName(const MotionState& s, CHR_MotionEvent& e, const char* line) {
  char name[CHR_SHORT_NAME_SIZE];
  // Read into a local buffer first, so a missing or overlong name leaves the event untouched.
  if (!ReadName(s, line, name, CHR_SHORT_NAME_SIZE)) return;
  // The cast matters: toupper is undefined for a negative char other than EOF, which characters
  // above 127 can be.
  for (char* c = name; *c; ++c) *c = char(std::toupper(static_cast<unsigned char>(*c)));
  // All 20 bytes are written, which in the shared storage cover the emitter's type, location and
  // velocity x.
  std::memcpy(e.Sound.Name, name, sizeof name);
  SND_LoadWAV(name);  // it lower-cases its own copy of the name
}

void SetEmitterBone(const MotionState& s, CHR_MotionEvent& e, const char* line) {
  // Takes the rest of the line, so a bone name may contain spaces: "EMITTER_BONE Left Hand" gives
  // "Left Hand". A bare keyword gives an empty name.
  const char* name = std::strlen(line) > kEmitterBoneAt ? line + kEmitterBoneAt : "";
  const size_t n = std::strlen(name);
  if (n >= size_t(CHR_SHORT_NAME_SIZE)) {
    CHR_LOG_LINE(s.File, line, "bone name longer than its field");
    return;
  }
  std::memcpy(e.Emitter.BoneName, name, n + 1);
}

// The event keywords: false when the keyword is none of them.
bool ReadEventLine(MotionState& s, const char* keyword, const char* line) {
  const auto is = [&](const char* k) { return std::strcmp(keyword, k) == 0; };
  // A keyword added here also needs its own branch below, or it falls into the last one and is
  // read as a bone name.
  static const char* const kEventKeywords[] = {
      "EVENT_FRAME",  "EVENT_TYPE",     "EVENT_HEIGHT",  "EVENT_DAMAGE",     "EVENT_HITDISTANCE",
      "EVENT_SPEED",  "EVENT_COLOR",    "EVENT_TRAIL",   "SOUND_NAME",       "SOUND_DISTANCE",
      "EMITTER_NUMBER", "EMITTER_OPPOSITE", "EMITTER_LOCATION", "EMITTER_VELOCITY", "EMITTER_BONE"};
  bool known = false;
  for (const char* k : kEventKeywords) known = known || is(k);
  // Decided before any event is looked up, so a motion keyword is passed back to ReadLine without
  // a false "no such event" in the log.
  if (!known) return false;
  CHR_MotionEvent* e = s.SelectedEvent(line);
  // True although nothing was stored: the keyword was recognised and SelectedEvent has logged the
  // reason.
  if (!e) return true;
  if (is("EVENT_FRAME")) {
    CHR_ScriptArgs(line).Int(e->Frame);
  } else if (is("EVENT_TYPE")) {
    SetEventType(*e, line);
  } else if (is("EVENT_HEIGHT")) {
    SetEventHeight(*e, line);
  } else if (is("EVENT_DAMAGE")) {
    CHR_ScriptArgs(line).Float(e->Collision.Damage);
  } else if (is("EVENT_HITDISTANCE")) {
    CHR_ScriptArgs(line).Float(e->Collision.HitDistance);
  } else if (is("EVENT_SPEED")) {
    ReadFloats(line, e->Speed, 3);
  } else if (is("EVENT_COLOR")) {
    SetEventColor(*e, line);
  } else if (is("EVENT_TRAIL")) {
    SetEventTrail(*e, line);
  } else if (is("SOUND_NAME")) {
    SetSoundName(s, *e, line);
  } else if (is("SOUND_DISTANCE")) {
    CHR_ScriptArgs args(line);
    if (args.Float(e->Sound.MinDistance)) args.Float(e->Sound.MaxDistance);
  } else if (is("EMITTER_NUMBER")) {
    CHR_ScriptArgs(line).Int(e->Emitter.Type);
    // Sets the default, so EMITTER_OPPOSITE has an effect only after EMITTER_NUMBER.
    e->Emitter.Opposite = 0;
  } else if (is("EMITTER_OPPOSITE")) {
    e->Emitter.Opposite = 1;
  } else if (is("EMITTER_LOCATION")) {
    ReadFloats(line, e->Emitter.Location, 3);
  } else if (is("EMITTER_VELOCITY")) {
    ReadFloats(line, e->Emitter.Velocity, 3);
  } else {  // EMITTER_BONE
    SetEmitterBone(s, *e, line);
  }
  return true;
}

void ReadLine(MotionState& s, const char* line) {
  char keyword[CHR_LINE_SIZE];
  CHR_ScriptKeyword(line, keyword);
  if (!keyword[0]) return;
  const auto is = [&](const char* k) { return std::strcmp(keyword, k) == 0; };
  if (is("NUM_MOTIONS")) {
    int32_t count = 0;
    if (!CHR_ScriptArgs(line).Int(count)) return;
    if (count < 0 || count > CHR_MAX_MOTIONS)
      CHR_LOG_LINE(s.File, line, "motion count out of range");
    else
      s.Table->NumMotions = count;
    return;
  }
  if (is("MOTION")) {
    // Stored unchecked; Selected tests it at each use, so the lines under a bad number are logged
    // and dropped. The event selection is not reset.
    CHR_ScriptArgs(line).Int(s.Motion);
    return;
  }
  if (is("NUM_EVENTS")) return SetEventCount(s, line);
  if (is("EVENT_NUMBER")) return SelectEvent(s, line);
  if (ReadEventLine(s, keyword, line)) return;
  static const char* const kMotionKeywords[] = {"MOTION_NAME", "MOTION_FRAMES", "REACT_NAME", "MOTION_INPUT",
                                                "MIN_DISTANCE", "MAX_DISTANCE", "MOTION_STRENGTH", "BLOCK_FRAME"};
  bool known = false;
  for (const char* k : kMotionKeywords) known = known || is(k);
  // Unknown keywords are skipped without a log line.
  if (!known) return;
  CHR_Motion* m = s.Selected(line);
  if (!m) return;
  if (is("MOTION_NAME")) {
    // A bare line keeps the name but still resets the block flag and the
    // distances; only a name too long for its field voids the line.
    CHR_ScriptArgs args(line);
    if (!args.Word(m->Name, CHR_MOTION_NAME_SIZE) && args.LongWord()) {
      CHR_LOG_LINE(s.File, line, "name longer than its field");
      return;
    }
    // These defaults make MOTION_NAME the line that has to come before BLOCK_FRAME, MIN_DISTANCE
    // and MAX_DISTANCE; values given earlier are overwritten.
    m->Block = 0;
    m->MinDistance = kDefaultMinDistance;
    m->MaxDistance = kDefaultMaxDistance;
  } else if (is("MOTION_FRAMES")) {
    CHR_ScriptArgs args(line);
    if (args.Int(m->FirstFrame)) args.Int(m->LastFrame);
  } else if (is("REACT_NAME")) {
    ReadName(s, line, m->ReactName, CHR_SHORT_NAME_SIZE);
  } else if (is("MOTION_INPUT")) {
    m->Input = 0;
  } else if (is("MIN_DISTANCE")) {
    CHR_ScriptArgs(line).Float(m->MinDistance);
  } else if (is("MAX_DISTANCE")) {
    CHR_ScriptArgs(line).Float(m->MaxDistance);
  } else if (is("MOTION_STRENGTH")) {
    CHR_ScriptArgs(line).Float(m->Strength);
  } else {  // BLOCK_FRAME
    // Set before the number is read, so a bare BLOCK_FRAME still marks the motion as having one.
    m->Block = 1;
    CHR_ScriptArgs(line).Int(m->BlockFrame);
  }
}

}  // namespace

// All checks come before the open, so no early return leaves a file to close. The table is not
// cleared first: entries the script does not mention keep their contents.
void CHR_ReadMotionScript(const char* fileName, int32_t type, int32_t layer) {
  if (!fileName || !CharacterTypes || type < 0 || type >= NumCharacterTypes) return;
  CHR_CharacterType& t = CharacterTypes[type];
  if (!t.Layers || layer < 0 || layer >= t.NumLayers || !t.Layers[layer].Motions) return;
  KXLIB_File* file = KXLIB_fopen(fileName);
  if (!file) return;
  MotionState state{t.Layers[layer].Motions, fileName};
  CHR_ForEachScriptLine(file, file->Size, [&](const char* line) { ReadLine(state, line); });
  KXLIB_fclose(file);
}
