// Seeds for the octree file target: collision data built by the engine from
// small meshes (a slope, a cube, a noisy heightfield) and saved with its own
// writer.
#include <cstring>
#include <vector>

#include "KXOCT_Octree.h"
#include "KX_Memory.h"
#include "KX_Object.h"
#include "fuzz_input.h"

namespace {

// A one-segment object of the engine's allocator.
KX_Object* MakeObject(const std::vector<float>& xyz, const std::vector<int>& corners) {
  KX_Object* object = KX_AllocObject();
  object->NumSegments = 1;
  object->Segments = (KX_Segment*)KX_malloc(sizeof(KX_Segment));
  KX_Segment& s = object->Segments[0];
  // Three floats make a vertex and three indices a face: 12 floats give 4 vertices.
  s.NumVertices = (int32_t)(xyz.size() / 3);
  s.NumFaces = (int32_t)(corners.size() / 3);
  s.Vertices = (KX_Vertex*)KX_malloc(sizeof(KX_Vertex) * s.NumVertices);
  s.Faces = (KX_Face*)KX_malloc(sizeof(KX_Face) * s.NumFaces);
  for (int32_t v = 0; v < s.NumVertices; ++v) std::memcpy(s.Vertices[v].Position, &xyz[v * 3], 12);
  for (int32_t f = 0; f < s.NumFaces; ++f)
    for (int k = 0; k < 3; ++k) {
      s.Faces[f].CornerIndex[k] = corners[f * 3 + k];
      // Corners point into the vertex array, so that array is allocated first and must not move
      // afterwards.
      s.Faces[f].Corners[k] = &s.Vertices[corners[f * 3 + k]];
    }
  return object;
}

// Takes ownership: the object is freed here, so callers can pass a fresh one inline and must not
// use it afterwards.
void Save(const char* name, KX_Object* object, int32_t maxFaces, float minSize) {
  KXOCT_CreateCollisionData(object, maxFaces, minSize);
  KXOCT_SaveOctTree(name, object);
  KX_FreeObject(object);
}

}  // namespace

void KxFuzzMakeSeeds() {
  kxfuzz::StartEngineOnce();
  Save("slope.oct", MakeObject({0, 0, 0, 4, 1, 0, 0, 1, 4, 4, 2, 4}, {0, 2, 3, 0, 3, 1}), 1, 0.5f);
  std::vector<float> cube;
  // The bits of i are x, y and z, so corner 5 is (1, 0, 1).
  for (int i = 0; i < 8; ++i) cube.insert(cube.end(), {float(i & 1), float((i >> 1) & 1), float((i >> 2) & 1)});
  Save("cube.oct",
       MakeObject(cube, {0, 2, 3, 0, 3, 1, 4, 5, 7, 4, 7, 6, 0, 1, 5, 0, 5, 4,
                         2, 6, 7, 2, 7, 3, 0, 4, 6, 0, 6, 2, 1, 3, 7, 1, 7, 5}),
       6, 0.5f);
  std::vector<float> field;
  std::vector<int> faces;
  const int n = 6;
  uint32_t noise = 1;
  for (int z = 0; z <= n; ++z)
    for (int x = 0; x <= n; ++x) {
      // Unsigned arithmetic wraps, so the fixed start value gives the same heights on every run.
      noise = noise * 1664525u + 1013904223u;
      // The top four bits divided by 4 give heights from 0 to 3.75; the first is 3 / 4 = 0.75.
      field.insert(field.end(), {float(x), float(noise >> 28) / 4, float(z)});
    }
  for (int z = 0; z < n; ++z)
    for (int x = 0; x < n; ++x) {
      // Rows are n + 1 = 7 vertices apart: the cell at x 2, z 1 has corners 9, 10, 16 and 17.
      const int a = z * (n + 1) + x, b = a + 1, c = a + n + 1, d = c + 1;
      faces.insert(faces.end(), {a, c, d, a, d, b});
    }
  Save("field.oct", MakeObject(field, faces), 12, 1);
}
