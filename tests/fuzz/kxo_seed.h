// Objects for the KXO targets' seeds, built as the model readers build them
// (every array from the engine allocator), for the engine's own writer.
#pragma once

#include <cstring>

#include "KX_Globals.h"
#include "KX_Material.h"
#include "KX_Memory.h"
#include "KX_Object.h"
#include "KX_Texture.h"

namespace kxfuzz {

inline char* CopyName(const char* text) {
  char* s = static_cast<char*>(KX_malloc(std::strlen(text) + 1));
  std::strcpy(s, text);
  return s;
}

// A segment of a grid of w x h cells, two triangles a cell, with a gentle
// bump in the middle; faces alternate between materials 0 and 1.
inline void MakeGrid(KX_Segment& seg, const char* name, int32_t w, int32_t h) {
  seg.Name = CopyName(name);
  seg.NumVertices = (w + 1) * (h + 1);
  seg.NumFaces = 2 * w * h;
  seg.Vertices = static_cast<KX_Vertex*>(KX_malloc(sizeof(KX_Vertex) * size_t(seg.NumVertices)));
  seg.Transformed =
      static_cast<KX_TransformedVertex*>(KX_malloc(sizeof(KX_TransformedVertex) * size_t(seg.NumVertices)));
  seg.Faces = static_cast<KX_Face*>(KX_malloc(sizeof(KX_Face) * size_t(seg.NumFaces)));
  for (int32_t y = 0; y <= h; ++y)
    for (int32_t x = 0; x <= w; ++x) {
      KX_Vertex& v = seg.Vertices[y * (w + 1) + x];
      const float dx = float(x - w / 2), dy = float(y - h / 2);
      v.Position[0] = float(x) * 4;
      v.Position[1] = 20.0f / (1.0f + dx * dx + dy * dy);
      v.Position[2] = float(y) * 4;
      v.Normal[1] = 1024;
      v.Transformed = &seg.Transformed[y * (w + 1) + x];
    }
  int32_t f = 0;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const int32_t a = y * (w + 1) + x, b = a + 1, c = a + w + 1, d = c + 1;
      const int32_t corners[2][3] = {{a, c, d}, {a, d, b}};
      for (const auto& t : corners) {
        KX_Face& face = seg.Faces[f++];
        face.Material = uint16_t((x + y) % 2);
        face.Material2 = face.Material;
        face.Normal[1] = 1024;
        for (int k = 0; k < 3; ++k) {
          face.CornerIndex[k] = t[k];
          face.Corners[k] = &seg.Vertices[t[k]];
          face.U[k] = float(t[k] % (w + 1)) / float(w);
          face.V[k] = float(t[k] / (w + 1)) / float(h);
        }
      }
    }
  seg.Matrix[0] = seg.Matrix[5] = seg.Matrix[10] = seg.Matrix[15] = 1;
}

inline KX_Object* MakeGridObject(int32_t segments, int32_t w, int32_t h) {
  KX_Object* object = KX_AllocObject();
  object->Name = CopyName("seed");
  object->NumSegments = segments;
  object->Segments = static_cast<KX_Segment*>(KX_malloc(sizeof(KX_Segment) * size_t(segments)));
  for (int32_t s = 0; s < segments; ++s) {
    object->Segments[s].Number = s;
    MakeGrid(object->Segments[s], s ? "child" : "root", w, h);
  }
  return object;
}

// Two texture records and two materials ("stone", "wood") as the writer
// reads them; the textures need no device.
inline void MakeSeedMaterials() {
  KX_AllocTextures(2);
  KX_Globals.Textures[0].Name = CopyName("stone.tga");
  KX_Globals.Textures[1].Name = CopyName("wood.tga");
  KX_AllocMaterials(2);
  for (int32_t m = 0; m < 2; ++m) {
    KX_Material& r = KX_Globals.MaterialTable[m];
    std::strcpy(r.Name, m ? "wood" : "stone");
    r.Texture = m;
    r.StageTextures[0] = 1 - m;
    r.TexLayers = 2;
    r.Color[0] = r.Color[1] = r.Color[2] = 255;
    r.Alpha = 255;
  }
}

}  // namespace kxfuzz
