// What the model readers share: name cleaning, texture-name extensions, the
// links of a load's segment trees, the finishing steps of a loaded object
// and the readers' exit path.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "KXLIB.h"
#include "KX_Bounds.h"
#include "KX_Globals.h"
#include "KX_Memory.h"
#include "KX_ModelFiles.h"
#include "KX_ModelInternal.h"
#include "KX_Object.h"
#include "KX_TnL.h"
#include "KX_Transform.h"

char L3DS_TextureExtension[3];
KX_ModelExitProc KX_ModelExitHook;

namespace {

bool IsTrailingJunk(unsigned char c) { return std::isspace(c) || c == '"' || !std::isprint(c); }

}  // namespace

void KX_CleanModelName(char* name) {
  name[kModelStringMax] = 0;
  size_t start = 0;
  while (name[start] == ' ' || name[start] == '"') ++start;
  size_t length = std::strlen(name + start);
  std::memmove(name, name + start, length + 1);
  while (length > 0 && IsTrailingJunk(static_cast<unsigned char>(name[length - 1]))) name[--length] = 0;
  if (std::isdigit(static_cast<unsigned char>(name[0]))) {
    std::memmove(name + 1, name, length + 1);
    name[0] = 'N';
    ++length;
  }
  for (size_t i = 0; i < length; ++i)
    if (!std::isalnum(static_cast<unsigned char>(name[i]))) name[i] = '_';
}

void KX_ReplaceTextureExtension(const char* name, char* out, size_t size) {
  if (size == 0) return;
  std::strncpy(out, name, size - 1);
  out[size - 1] = 0;
  char* dot = std::strchr(out, '.');
  if (!dot) return;
  // Characters that fit after the dot, the terminating zero kept in the buffer.
  const size_t room = size - 2 - static_cast<size_t>(dot - out);
  size_t i = 0;
  for (; i < sizeof L3DS_TextureExtension && i < room; ++i) dot[1 + i] = L3DS_TextureExtension[i];
  dot[1 + i] = 0;
}

char* KX_CopyModelString(const char* text) {
  const size_t length = std::strlen(text);
  char* copy = static_cast<char*>(KX_malloc(length + 1));
  if (copy) std::memcpy(copy, text, length + 1);
  return copy;
}

bool KX_ReadModelFile(const char* name, std::vector<uint8_t>& bytes) {
  KXLIB_File* file = KXLIB_fopen(name);
  if (!file) return false;
  KXLIB_fseek(file, 0, SEEK_END);
  const int32_t size = KXLIB_ftell(file);
  KXLIB_fseek(file, 0, SEEK_SET);
  bytes.resize(size > 0 ? size_t(size) : 0);
  const int32_t got = size > 0 ? KXLIB_fread(bytes.data(), 1, size, file) : 0;
  bytes.resize(got > 0 ? size_t(got) : 0);
  KXLIB_fclose(file);
  return true;
}

// --- Segment links ---
// A segment can be linked only while it has no parent, so it is the top of
// its tree, and the parent lies below it (or is it) exactly when the parent's
// tree has it on top. Each set's top is the segment whose link upwards was
// not joined: a true top, or a droppable segment or one of its children,
// whose links are followed from the pointers, at most two steps.

int32_t KX_SegmentLinks::NodeOf(KX_Segment* segment) {
  const auto [found, added] = numbers_.try_emplace(segment, int32_t(nodes_.size()));
  if (added) nodes_.push_back({found->second, 1, segment, nullptr, nullptr, false});
  return found->second;
}

int32_t KX_SegmentLinks::Find(int32_t node) {
  while (nodes_[size_t(node)].up != node) {
    nodes_[size_t(node)].up = nodes_[size_t(nodes_[size_t(node)].up)].up;
    node = nodes_[size_t(node)].up;
  }
  return node;
}

KX_Segment* KX_SegmentLinks::TopOf(KX_Segment* segment) {
  KX_Segment* top = nodes_[size_t(Find(NodeOf(segment)))].top;
  while (top->Parent) top = nodes_[size_t(Find(NodeOf(top->Parent)))].top;
  return top;
}

void KX_SegmentLinks::AllowDrop(KX_Segment* segment) { nodes_[size_t(NodeOf(segment))].droppable = true; }

bool KX_SegmentLinks::Link(KX_Segment* parent, KX_Segment* segment) {
  if (segment->Parent) return false;
  if (TopOf(parent) == segment) return false;
  const int32_t p = NodeOf(parent), s = NodeOf(segment);
  // Every link goes through here and a drop mends lastChild, so it is the
  // chain's end exactly, and null exactly when the parent has no child.
  KX_Segment* last = nodes_[size_t(p)].lastChild;
  (last ? last->Sibling : parent->Child) = segment;
  nodes_[size_t(s)].previous = last;
  nodes_[size_t(p)].lastChild = segment;
  segment->Parent = parent;
  segment->Flags |= KX_SEGMENT_CHILD;
  // A drop cuts the links of a droppable segment and of its children, so
  // those stay out of the sets.
  if (nodes_[size_t(p)].droppable || nodes_[size_t(s)].droppable) return true;
  int32_t a = Find(p), b = Find(s);
  KX_Segment* top = nodes_[size_t(a)].top;
  if (nodes_[size_t(a)].size < nodes_[size_t(b)].size) std::swap(a, b);
  nodes_[size_t(b)].up = a;
  nodes_[size_t(a)].size += nodes_[size_t(b)].size;
  nodes_[size_t(a)].top = top;
  return true;
}

void KX_SegmentLinks::Drop(KX_Segment* segment) {
  const int32_t s = NodeOf(segment);
  if (KX_Segment* parent = segment->Parent) {
    KX_Segment* previous = nodes_[size_t(s)].previous;
    KX_Segment* next = segment->Sibling;
    if (previous) previous->Sibling = next;
    else parent->Child = next;
    if (next) nodes_[size_t(NodeOf(next))].previous = previous;
    Node& p = nodes_[size_t(NodeOf(parent))];
    if (p.lastChild == segment) p.lastChild = previous;
  }
  for (KX_Segment* child = segment->Child; child;) {
    KX_Segment* next = child->Sibling;
    child->Parent = nullptr;
    child->Sibling = nullptr;
    child->Flags &= ~uint32_t(KX_SEGMENT_CHILD);
    nodes_[size_t(NodeOf(child))].previous = nullptr;
    child = next;
  }
  segment->Parent = segment->Child = segment->Sibling = nullptr;
  segment->Flags &= ~uint32_t(KX_SEGMENT_CHILD);
  nodes_[size_t(s)].lastChild = nullptr;
  nodes_[size_t(s)].previous = nullptr;
}

void KX_LinkSegmentVertices(KX_Segment* segment) {
  for (int32_t v = 0; v < segment->NumVertices; ++v)
    segment->Vertices[v].Transformed = &segment->Transformed[v];
}

void KX_FinishModel(KX_Object* object) {
  // A coordinate that is no number (damage, or a file's matrix that is) would
  // make every normal and box built from it undefined: it becomes 0.
  for (int32_t s = 0; s < object->NumSegments; ++s) {
    KX_Segment& seg = object->Segments[s];
    for (int32_t v = 0; v < seg.NumVertices; ++v)
      for (float& p : seg.Vertices[v].Position)
        if (!std::isfinite(p)) p = 0.0f;
  }
  KX_SetObjectFaceFlags(object, 2, 0);
  KX_InitializeFaceNormals(object);
  KX_InitializeVertexNormals(object);
  KX_ObjectCalcBoundingBox(object);
  if (KX_Globals.D3DPipeline) KX_ConvertObjectToTnL(object);
}

void KX_ModelExit(int32_t code) {
  if (KX_ModelExitHook) {
    KX_ModelExitHook(code);
    return;
  }
  std::exit(code);
}
