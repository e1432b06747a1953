// Shader script files: their lines, the scan that registers the shaders a
// script defines, and the parser that turns one definition into a record.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <d3d8.h>
#include <direct.h>
#include <windows.h>

#include "KXBSP_Internal.h"
#include "KX_Log.h"
#include "KX_LogInternal.h"
#include "KX_Memory.h"

namespace {

// Turns script text into trimmed lines, then works on those lines by counting braces: a scan
// enters named blocks in the shader table of KXBSP_Globals, and a later parse fills the record of
// one table index. The scan therefore has to run before a shader can be parsed. WalkScript tracks
// the nesting and hands stage lines to StageLine, which passes the longer commands on to helpers.
// Registration, the definition index and the walk must count braces alike, or a name found by one
// is missed by another. Scripts are opened by bare file name, so the current folder matters.
constexpr char kScriptsFolder[] = "scripts";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Ignores case. The sizes are compared first because views have no terminating zero to stop the
// comparison.
bool SameText(std::string_view a, std::string_view b) {
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// The words are views into the line, so the line's text must outlive them. No word is ever empty,
// which lets callers read a word's first character.
std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && IsBlank(line[i])) ++i;
    const size_t start = i;
    while (i < line.size() && !IsBlank(line[i])) ++i;
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

// The longest decimal number at the start of the text; 0 when there is none.
double Number(std::string_view text) {
  size_t i = 0;
  // std::from_chars rejects a leading plus, so it is stepped over here. A minus is passed only for
  // the check below: start still points at it, so the sign is read.
  if (i < text.size() && text[i] == '+') ++i;
  const size_t start = i;
  if (i < text.size() && text[i] == '-') ++i;
  // Only decimal forms: no "inf", "nan" or hexadecimal.
  if (i >= text.size() || !(std::isdigit((unsigned char)text[i]) || text[i] == '.')) return 0.0;
  double value = 0.0;
  // Reading stops at the first character that does not fit: "0.5x" gives 0.5 and "0x10" gives 0. A
  // value out of range reports an error and becomes 0.
  const auto result = std::from_chars(text.data() + start, text.data() + text.size(), value, std::chars_format::general);
  return result.ec == std::errc() ? value : 0.0;
}

float Float(std::string_view text) { return (float)Number(text); }

// A number truncated to a whole number, held inside the 32-bit range.
int32_t WholeNumber(std::string_view text) {
  const double v = std::trunc(Number(text));
  // Written as a negated test so that a NaN also lands here and becomes 0. Without the two limits
  // the cast below would be undefined: 3e9 gives INT32_MAX, while -2.9 simply truncates to -2.
  if (!(v > -2147483648.0)) return v != v ? 0 : INT32_MIN;
  if (v > 2147483647.0) return INT32_MAX;
  return (int32_t)v;
}

int32_t BlendCode(std::string_view name) {
  static constexpr std::pair<const char*, int32_t> kCodes[] = {
      {"GL_ZERO", D3DBLEND_ZERO},
      {"GL_ONE", D3DBLEND_ONE},
      {"GL_SRC_COLOR", D3DBLEND_SRCCOLOR},
      {"GL_ONE_MINUS_SRC_COLOR", D3DBLEND_INVSRCCOLOR},
      {"GL_SRC_ALPHA", D3DBLEND_SRCALPHA},
      {"GL_ONE_MINUS_SRC_ALPHA", D3DBLEND_INVSRCALPHA},
      {"GL_DST_ALPHA", D3DBLEND_DESTALPHA},
      {"GL_ONE_MINUS_DST_ALPHA", D3DBLEND_INVDESTALPHA},
      {"GL_DST_COLOR", D3DBLEND_DESTCOLOR},
      {"GL_ONE_MINUS_DST_COLOR", D3DBLEND_INVDESTCOLOR},
  };
  for (const auto& [text, code] : kCodes)
    if (SameText(name, text)) return code;
  // An unknown factor name counts as GL_ONE.
  return D3DBLEND_ONE;
}

// A stage image's name: the word without its extension, cut to fit.
void PutFrameName(char* field, std::string_view word) {
  word = word.substr(0, word.find('.'));
  const size_t length = std::min(word.size(), (size_t)KXBSP_FRAME_NAME_SIZE - 1);
  // Clearing the whole field ends the name with a zero even at full length, and leaves no tail of
  // a longer name from an earlier definition.
  std::memset(field, 0, KXBSP_FRAME_NAME_SIZE);
  std::memcpy(field, word.data(), length);
}

void MarkAdditive(KXBSP_Stage& stage, KXBSP_ShaderRecord& record) {
  // Line order decides here: a depthWrite line after the blendFunc turns depth writing on again,
  // one before it is undone.
  stage.DepthWrite = 0;
  record.Flags += KXBSP_SHADER_ADDITIVE;
}

void BlendFunc(const std::vector<std::string_view>& w, KXBSP_Stage& stage, KXBSP_ShaderRecord& record) {
  if (w.size() >= 3) {
    stage.SourceBlend = BlendCode(w[1]);
    stage.DestBlend = BlendCode(w[2]);
    if (stage.SourceBlend == D3DBLEND_ONE && stage.DestBlend == D3DBLEND_ONE) MarkAdditive(stage, record);
    // Destination colour over one minus destination alpha draws as a
    // multiply by the source colour.
    if (stage.SourceBlend == D3DBLEND_DESTCOLOR && stage.DestBlend == D3DBLEND_INVDESTALPHA) {
      stage.SourceBlend = D3DBLEND_ZERO;
      stage.DestBlend = D3DBLEND_SRCCOLOR;
    }
  } else if (w.size() == 2) {
    if (SameText(w[1], "filter")) {
      // Source times destination colour plus nothing: the stage multiplies what is already drawn.
      stage.SourceBlend = D3DBLEND_DESTCOLOR;
      stage.DestBlend = D3DBLEND_ZERO;
    } else if (SameText(w[1], "blend")) {
      stage.SourceBlend = D3DBLEND_SRCALPHA;
      stage.DestBlend = D3DBLEND_INVSRCALPHA;
      // Only the one-word form sets this flag; the same two factors written as GL names set the
      // blend alone.
      record.Flags += KXBSP_SHADER_BLENDED;
    } else if (SameText(w[1], "add")) {
      stage.SourceBlend = D3DBLEND_ONE;
      stage.DestBlend = D3DBLEND_ONE;
      MarkAdditive(stage, record);
    }
  }
}

void RgbGen(const std::vector<std::string_view>& w, KXBSP_Stage& stage) {
  const std::string_view x = w[1];
  if (SameText(x, "identity")) {
    stage.ColorSource = KXBSP_RGB_IDENTITY;
  } else if (SameText(x, "vertex")) {
    stage.ColorSource = KXBSP_RGB_VERTEX;
  } else if (SameText(x, "lightingDiffuse")) {
    stage.ColorSource = KXBSP_RGB_LIGHTING;
  } else if (SameText(x, "wave")) {
    // Numbers the line leaves out read as 0.
    auto word = [&](size_t i) { return i < w.size() ? w[i] : std::string_view(); };
    // Word 2 is the wave's name, so the numbers start at word 3. "rgbGen wave sin 0.5 0.5 0 1"
    // swings around 0.5 by 0.5 once a second; at time 0 the sine is 0 and WaveGrey gives 0.5 *
    // 255, cut to 127.
    stage.WaveBase = Float(word(3));
    stage.WaveAmplitude = Float(word(4));
    stage.WavePhase = Float(word(5));
    stage.WaveFrequency = Float(word(6));
    static constexpr std::pair<const char*, KXBSP_ColorSource> kWaves[] = {
        {"sin", KXBSP_RGB_SINE},
        {"sawtooth", KXBSP_RGB_SAWTOOTH},
        {"inverseSawtooth", KXBSP_RGB_INVERSE_SAWTOOTH},
        {"square", KXBSP_RGB_SQUARE},
        {"triangle", KXBSP_RGB_TRIANGLE},
    };
    // An unknown wave name keeps the colour source set before, though the numbers above are
    // already stored.
    for (const auto& [name, source] : kWaves)
      if (SameText(word(2), name)) stage.ColorSource = source;
  }
}

// Kinds add up as flags, but the order of the lines is not kept: SetTextureMatrix applies rotate,
// scale, turb, scroll in that fixed order. A second line of the same kind replaces the first one's
// numbers, and a line with too few numbers changes nothing.
void TcMod(const std::vector<std::string_view>& w, KXBSP_Stage& stage) {
  const std::string_view kind = w[1];
  if (kind == "scale" && w.size() >= 4) {  // the one kind compared with its case
    stage.TcModFlags |= KXBSP_TCMOD_SCALE;
    stage.ScaleS = Float(w[2]);
    stage.ScaleT = Float(w[3]);
  } else if (SameText(kind, "scroll") && w.size() >= 4) {
    stage.TcModFlags |= KXBSP_TCMOD_SCROLL;
    // In texture widths per second: 0.5 has moved the picture by 1.0 after 120 ticks of the shader
    // clock, which is 2 seconds.
    stage.ScrollS = Float(w[2]);
    stage.ScrollT = Float(w[3]);
  } else if (SameText(kind, "rotate") && w.size() >= 3) {
    stage.TcModFlags |= KXBSP_TCMOD_ROTATE;
    stage.RotateSpeed = Float(w[2]);
  } else if (SameText(kind, "turb") && w.size() >= 6) {
    stage.TcModFlags |= KXBSP_TCMOD_TURB;
    stage.TurbBase = Float(w[2]);
    stage.TurbAmplitude = Float(w[3]);
    stage.TurbPhase = Float(w[4]);
    stage.TurbFrequency = Float(w[5]);
  }
}

// Needs at least one word and a current below KXBSP_MAX_STAGES; WalkScript sees to both. Unknown
// commands, and the closing brace that also arrives here, match no key and are ignored.
void StageLine(const std::vector<std::string_view>& w, int32_t current, KXBSP_ShaderRecord& record) {
  KXBSP_Stage& stage = record.Stages[current];
  const std::string_view key = w[0];
  // Only picture lines count a stage. With pictures in stages 0 and 2, NumStages becomes 3 and
  // takes in stage 1 as well.
  auto used = [&] { record.NumStages = std::max(record.NumStages, current + 1); };
  if (SameText(key, "depthWrite")) {
    stage.DepthWrite = 1;
  } else if (SameText(key, "depthFunc") && w.size() >= 2) {
    if (SameText(w[1], "equal")) stage.DepthFunc = D3DCMP_EQUAL;
    if (SameText(w[1], "less")) stage.DepthFunc = D3DCMP_LESS;
    if (SameText(w[1], "greater")) stage.DepthFunc = D3DCMP_GREATER;
  } else if (SameText(key, "blendFunc")) {
    BlendFunc(w, stage, record);
  } else if (SameText(key, "alphaFunc") && w.size() >= 2) {
    if (SameText(w[1], "GE128")) stage.AlphaTest = KXBSP_ALPHA_GE128;
    if (SameText(w[1], "GT0")) stage.AlphaTest = KXBSP_ALPHA_GT0;
  } else if (SameText(key, "rgbGen") && w.size() >= 2) {
    RgbGen(w, stage);
  } else if ((SameText(key, "map") || SameText(key, "clampmap")) && w.size() >= 2) {
    // Any name starting with '$' is taken this way, not just $lightmap. Zero frames is the mark by
    // which the stage method knows a lightmap stage.
    if (w[1][0] == '$') {
      stage.NumFrames = 0;  // the face's lightmap
    } else {
      PutFrameName(stage.FrameNames[0], w[1]);
      stage.NumFrames = 1;
    }
    used();
  } else if (SameText(key, "animmap") && w.size() >= 2) {
    // A line without frame names counts no frames: the stage then shows
    // the lightmap, like "map $lightmap".
    stage.Frequency = WholeNumber(w[1]);
    // The size check above keeps this subtraction from wrapping. "animmap 10 a.tga b.tga" has 4
    // words and so 2 frames, taken from words 2 and 3; names beyond KXBSP_MAX_FRAMES are dropped.
    stage.NumFrames = (int32_t)std::min<size_t>(w.size() - 2, KXBSP_MAX_FRAMES);
    for (int32_t f = 0; f < stage.NumFrames; ++f) PutFrameName(stage.FrameNames[f], w[f + 2]);
    used();
  } else if (SameText(key, "tcMod") && w.size() >= 2) {
    TcMod(w, stage);
  }
}

// The parser's walk over the lines from begin, at depth 0 with last as the
// last non-brace line: every definition of name it meets is parsed into the
// record. With once, the walk ends where the first definition it parses
// ends.
void WalkScript(const std::vector<std::string>& lines, size_t begin, std::string_view last, const char* name,
                KXBSP_ShaderRecord* record, bool once) {
  // Depth 0 lies between definitions, 1 inside a shader, 2 inside one of its stages. The stage
  // number is the count of stages already closed in the matched definition.
  int32_t depth = 0;
  bool matched = false;
  int32_t stage = 0;
  for (size_t i = begin; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    // Commands are handled before the braces below change the depth, so each line is judged by the
    // depth at which it stands.
    if (matched) {
      const std::vector<std::string_view> w = Words(line);
      if (depth == 1 && w.size() >= 2 && SameText(w[0], "surfaceparm") && SameText(w[1], "sky"))
        record->Flags |= KXBSP_SHADER_SKY;
      // The record holds eight stages; further stages are left out.
      if (depth == 2 && stage < KXBSP_MAX_STAGES) StageLine(w, stage, *record);
    }
    if (line[0] == '{') {
      // Unlike the keywords, names are compared with their case, and against the entire line.
      if (depth == 0 && last == name) {
        matched = true;
        stage = 0;
      }
      ++depth;
    } else if (line[0] == '}') {
      // A stray closing brace must not push the depth below 0, which would hide all later
      // definitions. The last name survives it, as in the other two brace counts.
      if (depth == 0) continue;
      --depth;
      if (depth == 0) {
        if (matched && once) return;
        matched = false;
        stage = 0;
        // Lines inside the body also went into last. Without clearing it, a nameless block that
        // follows could pass for a definition.
        last = {};
      } else if (matched && depth == 1) {
        ++stage;
      }
    } else {
      last = line;
    }
  }
}

}  // namespace

// CR, LF and CRLF all end a line; the empty line between CR and LF is dropped with the other empty
// ones, so positions in the result are not line numbers of the file.
std::vector<std::string> KXBSP_ScriptLines(const uint8_t* data, size_t size) {
  std::vector<std::string> lines;
  size_t i = 0;
  while (i < size) {
    size_t end = i;
    while (end < size && data[end] != '\r' && data[end] != '\n') ++end;
    std::string_view line((const char*)data + i, end - i);
    i = end + 1;
    line = line.substr(0, line.find('\0'));
    // Comments go before the trimming, so that the spaces in front of them are trimmed too.
    line = line.substr(0, line.find("//"));
    while (!line.empty() && IsBlank(line.front())) line.remove_prefix(1);
    while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
    // Every kept line starts with a character that is not blank. The brace counts read line[0]
    // unchecked and StageLine reads its first word on the strength of this.
    if (!line.empty()) lines.emplace_back(line);
  }
  return lines;
}

// Enters names only, with no record yet. False means the table is full and tells the scan to leave
// the remaining files.
bool KXBSP_RegisterScript(const std::vector<std::string>& lines, const char* fileName) {
  KXBSP_GlobalsRecord& b = KXBSP_Globals;
  int32_t depth = 0;
  std::string last;
  for (const std::string& line : lines) {
    if (line[0] == '{') {
      if (depth == 0 && !last.empty()) {
        if (last.size() > KXBSP_SHADER_NAME_MAX) {
          KX_LOG("Shader name in %s longer than %i characters skipped", fileName, KXBSP_SHADER_NAME_MAX);
        } else if (b.NumShaders < KXBSP_MAX_SHADERS) {
          KXBSP_SetShaderEntry(b.NumShaders, last, fileName, nullptr);
        }
        if (b.NumShaders >= KXBSP_MAX_SHADERS) {
          KX_FatalError("Maximum number of shaders reached!", " ");
          return false;
        }
      }
      ++depth;
    } else if (line[0] == '}') {
      // A brace closing nothing is ignored.
      if (depth > 0 && --depth == 0) last.clear();
    } else {
      last = line;
    }
  }
  return true;
}

// Gives, for each name, the positions of its opening braces in rising order. The lines a, {, {,
// map x, }, }, b, {, } give a at 1 and b at 7. The positions fit only the lines they were made
// from.
KXBSP_Definitions KXBSP_FindDefinitions(const std::vector<std::string>& lines) {
  KXBSP_Definitions definitions;
  int32_t depth = 0;
  std::string_view last;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line[0] == '{') {
      if (depth == 0) definitions[std::string(last)].push_back(i);
      ++depth;
    } else if (line[0] == '}') {
      if (depth > 0 && --depth == 0) last = {};
    } else {
      last = line;
    }
  }
  return definitions;
}

// All definitions of the name go into one record, each starting again at stage 0: a later one
// overwrites what it sets and leaves the rest of the earlier one standing.
void KXBSP_ParseScript(const std::vector<std::string>& lines, const char* name, KXBSP_ShaderRecord* record) {
  WalkScript(lines, 0, {}, name, record, false);
}

// Reaches the result of KXBSP_ParseScript without walking the entire file. The starts must come
// from KXBSP_FindDefinitions on these same lines.
void KXBSP_ParseDefinitions(const std::vector<std::string>& lines, const std::vector<size_t>& starts, const char* name,
                            KXBSP_ShaderRecord* record) {
  // At each start the whole walk stands at depth 0 under name, and between
  // two definitions it changes nothing in the record.
  for (size_t start : starts) WalkScript(lines, start, name, name, record, true);
}

// Must be called from the folder that holds the scripts folder, and returns there.
void KXBSP_ScanShaderScripts(void) {
  KXBSP_StartEngineOnce();
  KXBSP_GlobalsRecord& b = KXBSP_Globals;
  // Makes KXBSP_FindShader load the stage textures again at the next use of each shader.
  for (KXBSP_Shader& s : b.Shaders) s.Loaded = 0;
  if (_chdir(kScriptsFolder) != 0) {
    KX_LOG("No folder %s: no shader scripts", kScriptsFolder);
    return;
  }
  std::vector<std::string> files;
  WIN32_FIND_DATAA found;
  HANDLE find = FindFirstFileA("*.shader", &found);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) files.emplace_back(found.cFileName);
    } while (FindNextFileA(find, &found));
    FindClose(find);
  }
  std::vector<uint8_t> text;
  for (const std::string& file : files) {
    if (!KXBSP_ReadScript(file.c_str(), text)) continue;
    // Leaves the loop rather than the function, so that the folder is still restored below.
    if (!KXBSP_RegisterScript(KXBSP_ScriptLines(text.data(), text.size()), file.c_str())) break;
  }
  _chdir("..");
}

// The caller must already stand in the scripts folder. If the script cannot be read or no record
// is had, the shader keeps its old record and Loaded mark.
void KXBSP_ParseShader(int32_t index) {
  KXBSP_StartEngineOnce();
  KXBSP_GlobalsRecord& b = KXBSP_Globals;
  if (index < 0 || index >= b.NumShaders || index >= KXBSP_MAX_SHADERS) return;
  KXBSP_Shader& s = b.Shaders[index];
  if (!s.Name) return;
  // During a conversion the script is read once for all its shaders.
  const KXBSP_Script* kept = s.ScriptFile ? KXBSP_KeptScript(s.ScriptFile) : nullptr;
  std::vector<uint8_t> text;
  // A kept script remembers a failed read too, so a missing file is not tried again for each of
  // its shaders.
  if (kept ? !kept->Read : !KXBSP_ReadScript(s.ScriptFile, text)) {
    KX_LOG("Shader script %s of %s cannot be opened", s.ScriptFile ? s.ScriptFile : "(none)", s.Name);
    return;
  }
  KXBSP_ShaderRecord* record = KXBSP_NewShaderRecord();
  if (!record) return;
  // The old record is freed only once the new one exists.
  if (s.Record) KX_free(s.Record);
  s.Record = record;
  // Set before any texture is loaded, so KXBSP_FindShader will not load them later: the caller has
  // to follow with KXBSP_LoadStageTextures, as KXBSP_FindShaderForConversion does.
  s.Loaded = 1;
  if (!kept) {
    KXBSP_ParseScript(KXBSP_ScriptLines(text.data(), text.size()), s.Name, record);
    return;
  }
  const auto found = kept->Definitions.find(s.Name);
  // When the script no longer defines the name, the new record stays as KXBSP_NewShaderRecord made
  // it.
  if (found != kept->Definitions.end()) KXBSP_ParseDefinitions(kept->Lines, found->second, s.Name, record);
}
