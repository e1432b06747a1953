// Octree files: the triangle set and the node block written field by field
// in the file's own layout (68-byte node records with 32-bit offsets), and
// read back only after the whole file has been checked.
#include <kxp/byte_order.h>
#include <kxp/paths.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include <direct.h>

#include "KXLIB.h"
#include "KXOCT_OctreeInternal.h"
#include "KX_Globals.h"
#include "KX_Image.h"
#include "KX_Log.h"
#include "KX_LogInternal.h"
#include "KX_Memory.h"
#include "KX_Object.h"

using kxp::LE32;
using kxp::PutLE32;

namespace {

constexpr uint32_t kHeaderSize = 8;         // vertex count, face count
constexpr uint32_t kTripleSize = 12;        // one vertex or one face
constexpr uint32_t kNodeChildOffsets = 24;  // field offsets inside a node record
constexpr uint32_t kNodeFaceCount = 60;
constexpr uint32_t kNodeOwnOffset = 64;

void Put(std::vector<uint8_t>& out, uint32_t v) {
  out.resize(out.size() + 4);
  PutLE32(&out[out.size() - 4], v);
}

void PutFloat(std::vector<uint8_t>& out, float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  Put(out, bits);
}

float ReadFloat(const uint8_t* p) {
  const uint32_t bits = LE32(p);
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

// A node and its subtree in pre-order. The face-list field is written as 0:
// it meant a memory address, which a reader cannot use.
void PutNode(std::vector<uint8_t>& out, const KXOCT_Node* node) {
  for (float v : node->Min) PutFloat(out, v);
  for (float v : node->Max) PutFloat(out, v);
  for (const KXOCT_Node* child : node->Children) Put(out, child ? child->Offset : kOctNoChild);
  Put(out, 0);
  Put(out, (uint32_t)node->NumFaces);
  Put(out, node->Offset);
  for (int32_t f = 0; f < node->NumFaces; ++f) Put(out, node->Faces[f]);
  for (const KXOCT_Node* child : node->Children)
    if (child) PutNode(out, child);
}

// Checks one node record at the block's cursor and everything below it,
// appending them to the flat pre-order list. A child must start exactly
// where the pre-order walk has arrived, which rules out offsets past the
// block, off a node start, or pointing back (a cycle).
class BlockReader {
 public:
  BlockReader(const uint8_t* block, uint32_t size, uint32_t numFaces)
      : block_(block), size_(size), numFaces_(numFaces) {}

  const char* ReadNode(int depth) {
    if (depth > kOctMaxDepth) return "tree too deep";
    if ((uint64_t)cursor_ + kOctNodeFileSize > size_) return "node record past the block";
    const uint8_t* p = block_ + cursor_;
    if (LE32(p + kNodeOwnOffset) != cursor_) return "wrong own offset";
    const int32_t count = (int32_t)LE32(p + kNodeFaceCount);
    if (count < 0 ||
        (uint64_t)cursor_ + kOctNodeFileSize + (uint64_t)count * kOctFaceIndexSize > size_)
      return "face count past the block";

    OctFlatNode node = {};
    for (int a = 0; a < 3; ++a) {
      node.Min[a] = ReadFloat(p + a * 4);
      node.Max[a] = ReadFloat(p + 12 + a * 4);
    }
    node.FirstFace = (uint32_t)faces_.size();
    node.NumFaces = count;
    for (int32_t f = 0; f < count; ++f) {
      const uint32_t face = LE32(p + kOctNodeFileSize + f * kOctFaceIndexSize);
      if (face >= numFaces_) return "face index out of range";
      faces_.push_back(face);
    }
    const size_t index = nodes_.size();
    nodes_.push_back(node);
    cursor_ += kOctNodeFileSize + (uint32_t)count * kOctFaceIndexSize;

    for (int c = 0; c < 8; ++c) {
      const uint32_t offset = LE32(p + kNodeChildOffsets + c * 4);
      nodes_[index].Children[c] = -1;
      if (offset == kOctNoChild) continue;
      if (offset != cursor_) return "child offset off the walked tree";
      nodes_[index].Children[c] = (int32_t)nodes_.size();
      if (const char* error = ReadNode(depth + 1)) return error;
    }
    return nullptr;
  }

  uint32_t cursor_ = 0;
  std::vector<OctFlatNode> nodes_;
  std::vector<uint32_t> faces_;

 private:
  const uint8_t* block_;
  uint32_t size_;
  uint32_t numFaces_;
};

// The whole file checked and turned into new collision data; null with the
// reason when it is not a consistent octree file.
KXOCT_CollisionData* ParseOctreeFile(const uint8_t* data, uint32_t size, const char** error) {
  *error = "shorter than its header";
  if (size < kHeaderSize) return nullptr;
  const uint32_t numVertices = LE32(data), numFaces = LE32(data + 4);
  const uint64_t blockStart = kHeaderSize + (uint64_t)kTripleSize * numVertices +
                              (uint64_t)kTripleSize * numFaces + 4;
  *error = "vertex or face count past the end";
  if (blockStart > size) return nullptr;
  const uint8_t* faces = data + kHeaderSize + (size_t)kTripleSize * numVertices;
  for (uint64_t i = 0; i < (uint64_t)numFaces * 3; ++i) {
    *error = "vertex index out of range";
    if (LE32(faces + i * 4) >= numVertices) return nullptr;
  }
  const uint32_t blockSize = LE32(data + blockStart - 4);
  *error = "node block past the end";
  if (blockSize > size - blockStart) return nullptr;

  BlockReader reader(data + blockStart, blockSize, numFaces);
  if ((*error = reader.ReadNode(0))) return nullptr;
  *error = "block size differs from the tree";
  if (reader.cursor_ != blockSize) return nullptr;

  *error = "out of memory";
  auto* cd = (KXOCT_CollisionData*)KX_malloc(sizeof(KXOCT_CollisionData));
  if (!cd) return nullptr;
  cd->NumVertices = numVertices;
  cd->NumFaces = numFaces;
  cd->Vertices = (float*)KX_malloc((size_t)numVertices * 3 * sizeof(float));
  cd->Faces = (uint32_t*)KX_malloc((size_t)numFaces * 3 * sizeof(uint32_t));
  cd->Marks = (uint8_t*)KX_malloc(numFaces);
  cd->Root = CreateNodeBlock(reader.nodes_, reader.faces_);
  if (!cd->Vertices || !cd->Faces || !cd->Marks || !cd->Root) {
    FreeCollisionRecord(cd);
    return nullptr;
  }
  for (uint64_t i = 0; i < (uint64_t)numVertices * 3; ++i)
    cd->Vertices[i] = ReadFloat(data + kHeaderSize + i * 4);
  for (uint64_t i = 0; i < (uint64_t)numFaces * 3; ++i) cd->Faces[i] = LE32(faces + i * 4);
  *error = nullptr;
  return cd;
}

}  // namespace

int32_t KXOCT_SaveOctTree(const char* name, KX_Object* object) {
  if (!name || !object || !object->Collision) return 0;
  const KXOCT_CollisionData& cd = *object->Collision;
  if (!cd.Root) {
    KX_LOG("Octree file %s not written: the collision data has no octree", name);
    return 0;
  }
  int32_t blockSize = 0, nodes = 0;
  KXOCT_GetStats(cd.Root, &blockSize, &nodes);
  std::vector<uint8_t> out;
  out.reserve(kHeaderSize + (size_t)kTripleSize * (cd.NumVertices + cd.NumFaces) + 4 + blockSize);
  Put(out, cd.NumVertices);
  Put(out, cd.NumFaces);
  for (uint64_t i = 0; i < (uint64_t)cd.NumVertices * 3; ++i) PutFloat(out, cd.Vertices[i]);
  for (uint64_t i = 0; i < (uint64_t)cd.NumFaces * 3; ++i) Put(out, cd.Faces[i]);
  Put(out, (uint32_t)blockSize);
  PutNode(out, cd.Root);

  FILE* f = kxp::fopen(name, "wb");
  if (!f) return 0;
  const bool written = fwrite(out.data(), 1, out.size(), f) == out.size();
  return fclose(f) == 0 && written ? 1 : 0;
}

int32_t KXOCT_LoadOctTree(const char* name, KX_Object* object) {
  if (!name || !object) return 0;
  KXLIB_File* file = KXLIB_fopen(name);
  if (!file) return 0;
  const char* error = nullptr;
  KXOCT_CollisionData* cd = ParseOctreeFile(file->Buffer, (uint32_t)file->Size, &error);
  KXLIB_fclose(file);
  if (!cd) {
    KX_LOG("Octree file %s not loaded: %s", name, error);
    return 0;
  }
  KXOCT_FreeCollisionData(object);
  object->Collision = cd;
  return 1;
}
