// Octree files: loaded into a model's collision data, then every node, face
// list, vertex and face read back, the whole tree queried and saved again.
#include <cstring>

#include "KXOCT_OctreeInternal.h"
#include "KX_Memory.h"
#include "KX_Object.h"
#include "fuzz_input.h"

namespace {

uint32_t TouchTree(const KXOCT_Node* node) {
  if (!node) return 0;
  uint32_t sum = kxfuzz::Touch(node->Min, sizeof node->Min) + kxfuzz::Touch(node->Max, sizeof node->Max);
  if (node->NumFaces > 0) sum += kxfuzz::Touch(node->Faces, node->NumFaces * sizeof(uint32_t));
  for (const KXOCT_Node* child : node->Children) sum += TouchTree(child);
  return sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kxfuzz::StartEngineOnce();
  const std::string file = kxfuzz::InputFile(data, size, "in.oct");
  KX_Object* object = KX_AllocObject();
  if (KXOCT_LoadOctTree(file.c_str(), object)) {
    const KXOCT_CollisionData& cd = *object->Collision;
    volatile uint32_t sum = kxfuzz::Touch(cd.Vertices, cd.NumVertices * 12ull) +
                            kxfuzz::Touch(cd.Faces, cd.NumFaces * 12ull) +
                            kxfuzz::Touch(cd.Marks, cd.NumFaces) + TouchTree(cd.Root);
    (void)sum;
    QueryOctree(cd.Root->Min, cd.Root->Max, cd.Root);
    KXOCT_SaveOctTree("out.oct", object);
  }
  KX_FreeObject(object);
  return 0;
}
