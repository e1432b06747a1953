// Inside the characters code: the script line reader and its argument
// scanner, the motion-data helpers animation and freeing share, and the
// posing and skinning steps of a skeleton layer.
#pragma once

#include <cstdint>
#include <cstdio>

#include "CHR_Character.h"
#include "CHR_MotionData.h"
#include "CHR_Script.h"
#include "KXLIB.h"
#include "KX_LogInternal.h"

struct KX_Entity;
struct KX_Object;

// Characters in a script line buffer, the end included.
inline constexpr int32_t CHR_LINE_SIZE = 80;
// Limits our readers set where the scripts' own are open: a layer array, a
// motion's event array.
inline constexpr int32_t CHR_MAX_LAYERS = 256;
inline constexpr int32_t CHR_MAX_EVENTS = 1024;

// --- Script lines ---

// Calls line(text) for each line of the file as the scripts read them: an
// 80-character buffer (longer lines go on as further lines), and the line
// whose reading reaches the end of the file (or of size) read but never
// handed on.
template <class Handler>
void CHR_ForEachScriptLine(KXLIB_File* file, int32_t size, Handler line) {
  char text[CHR_LINE_SIZE];
  const int32_t end = size < file->Size ? size : file->Size;
  while (KXLIB_ftell(file) < end) {
    KXLIB_fgets(text, CHR_LINE_SIZE, file);
    if (KXLIB_ftell(file) >= end) break;
    line(text);
  }
}

// The line's first blank-separated word, upper-cased (empty for none).
void CHR_ScriptKeyword(const char* line, char* keyword);

// The arguments after a line's keyword, read in order as "%i", "%f" and "%s"
// read them: blanks skipped, an integer in decimal, 0x hexadecimal or 0
// octal. A read that finds nothing fitting fails, leaves its target as it
// was, and every read after it fails too.
class CHR_ScriptArgs {
 public:
  explicit CHR_ScriptArgs(const char* line);
  bool Int(int32_t& out);
  bool Float(float& out);
  // A word of at most size - 1 characters; a longer one fails and is skipped.
  bool Word(char* out, int32_t size);
  bool LongWord() const { return long_; }  // the last Word failed for its length

 private:
  void SkipBlanks();
  const char* p_;
  bool failed_ = false;
  bool long_ = false;
};

// An ignored script line, logged with the file it came from and why.
#define CHR_LOG_LINE(file, line, why) KX_LOG("Character script %s: line \"%s\" ignored: %s", (file), (line), (why))

// --- Motion data ---

// Frees takes with their tracks and keys; nothing for null.
void CHR_FreeMotionData(CHR_MotionData* data);
// Frees the morph tracks, their keys and device buffers, after giving the
// mesh's segments their own vertex buffers back; nothing for null.
void CHR_FreeMorphTracks(CHR_MorphTrack* tracks, int32_t count, KX_Object* mesh);
void CHR_FreeWeights(CHR_WeightData* weights);
// The first buffer record of segment's first material batch, or null.
struct KX_TnLBuffer* CHR_FirstSegmentRecord(KX_Object* mesh, int32_t segment);
// Checks the layer's takes against a model of segments segments; frees them
// (logged) when a take has more tracks than that.
void CHR_CheckTakes(CHR_CharacterLayer& layer, int32_t segments, const char* model);

// --- Animation ---

// The take of the layer named like the motion, upper-casing the motion's own
// name in place; -1 when none.
int32_t CHR_FindTake(CHR_Motion& motion, CHR_CharacterType& type, int32_t layer);
// Lends the take's keys to the layer's mesh (ANM) or copies them into its
// bones model (ANB), unless the layer holds that take already.
void CHR_LendTakeKeys(CHR_CharacterType& type, int32_t layer, int32_t take);
void CHR_CopyTakeKeys(CHR_CharacterType& type, int32_t layer, int32_t take);
// The key where the segment holding the frame starts: the last key with a
// smaller frame, at most count - 2, 0 before the first.
int32_t CHR_FindKey(int32_t frame, const CHR_MorphTrack& track);
// (frame - frame of key k) / (frame of key k + 1 - frame of key k); 0 when key
// k + 1 is missing or both keys share a frame.
float CHR_KeyFraction(int32_t k, int32_t frame, const CHR_MorphTrack& track);
// World matrices of every bone from its posed block, root bones under the
// identity; with user matrices on each bone's own matrix applies first.
void CHR_PoseBones(KX_Entity* bones, const KX_Matrix* user, uint8_t userOn);
// Skins the mesh's weight segments from the posed bones, recomputes normals
// unless omitted and refreshes the device buffers once.
void CHR_DeformMesh(KX_Object* mesh, KX_Entity* bones, const CHR_WeightData* weights, bool omitNormals);

// The frame as an integer key frame: truncated, limited to the 32-bit range
// (a frame that is no number is 0).
int32_t CHR_FrameNumber(float frame);

// --- Events and trails ---

// Fires the events of the layer's copy of the current motion whose frame
// the step from the entity's frame over elapsed passes.
void CHR_FireMotionEvents(CHR_CharacterEntity* entity, int32_t layer, float elapsed);
// Adds a quad to the entity's trail (while its trail is on).
void CHR_UpdateTrail(CHR_CharacterEntity* entity);
