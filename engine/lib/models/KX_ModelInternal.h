// Shared by the model readers: name cleaning, texture-name extensions, the
// links of a load's segment trees, the finishing steps every loaded object
// takes, and the readers' exit path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

struct KX_Object;
struct KX_Segment;

// Longest string the readers take from a file (longer ones are cut).
inline constexpr size_t kModelStringMax = 80;
// Room for a cleaned name: the string, the "N" a leading digit adds, the zero.
inline constexpr size_t kModelNameSize = kModelStringMax + 2;

// Cleans a name in place (buffer of kModelNameSize): leading spaces and
// double quotes dropped, trailing white space, quotes and unprintables cut,
// "N" before a leading digit, every other non-alphanumeric made "_".
void KX_CleanModelName(char* name);

// Writes into out (size bytes) the name with the three characters of
// L3DS_TextureExtension after its first "." and nothing beyond; a name
// without "." is copied unchanged.
void KX_ReplaceTextureExtension(const char* name, char* out, size_t size);

// The whole file through the file layer; false when it cannot be opened.
bool KX_ReadModelFile(const char* name, std::vector<uint8_t>& bytes);

// A copy from the engine allocator, or null.
char* KX_CopyModelString(const char* text);

// Links the segments of one load into trees. Every link among them goes
// through one linker, and they start unlinked. The linker remembers the top
// of every tree and the last child of every parent, so a link costs nearly
// nothing however deep the tree or long the chain of children.
class KX_SegmentLinks {
 public:
  // Appends the segment at the end of the parent's chain of children and
  // flags it a child; false (nothing linked) when the segment has a parent
  // already or the parent is the segment itself or below it.
  bool Link(KX_Segment* parent, KX_Segment* segment);
  // Says, before the segment is linked, that it may be dropped.
  void AllowDrop(KX_Segment* segment);
  // Takes the segment out of the trees before its record is reused: it
  // leaves its parent's chain, and its children become tops of their own
  // trees, without parent, siblings or child flag.
  void Drop(KX_Segment* segment);

 private:
  struct Node {
    int32_t up;                // towards the representative of its set
    int32_t size;              // of the set, at the representative
    KX_Segment* top;           // at the representative: where the set's links upwards end
    KX_Segment* lastChild;
    KX_Segment* previous;      // the sibling before it; null when first
    bool droppable;
  };
  int32_t NodeOf(KX_Segment* segment);
  int32_t Find(int32_t node);
  KX_Segment* TopOf(KX_Segment* segment);

  std::unordered_map<const KX_Segment*, int32_t> numbers_;
  // Disjoint sets joined by the links to parents, except the links of a
  // droppable segment and of its children, which a drop cuts.
  std::vector<Node> nodes_;
};

// Points each vertex of the segment at its transformed record.
void KX_LinkSegmentVertices(KX_Segment* segment);

// The steps every reader ends with: coordinates that are no number made 0,
// face flags, face and vertex normals, bounding boxes, and the device
// buffers when the pipeline is on.
void KX_FinishModel(KX_Object* object);

// --- Exit path ---------------------------------------------------------------

// Where a reader's file answer is "end the process": without a hook the
// process ends with the code; a hook (tests, fuzz targets) is called instead
// and, when it returns, the reader ends the load with null.
typedef void (*KX_ModelExitProc)(int32_t code);
extern KX_ModelExitProc KX_ModelExitHook;
void KX_ModelExit(int32_t code);

// Puts the LightWave object reader's texture projection, which lasts from
// one load to the next, back to its state at engine start (all zero).
void KX_ResetLWOProjection(void);
