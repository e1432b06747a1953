// 2D toolkit: a world-space debug line, drawn by the wire-frame method as a
// one-face element in the current colour.
#include <cstring>

#include "KXGFX.h"
#include "KX_Frame.h"
#include "KX_FrameInternal.h"
#include "KX_Globals.h"
#include "KX_Material.h"
#include "KX_Object.h"
#include "KX_Transform.h"

namespace {

constexpr const char* kLineMaterialName = "3DLineMat";
constexpr int32_t kWireFrameMethod = 1;
constexpr uint8_t kLineFaceFlags = 30;  // two-sided, edges 1-2 and 2-3
constexpr float kFullChannel = 255.0f;

// The one element every line reuses: a face on three vertices.
struct LineElement {
  int32_t Material = -1;
  KX_Vertex Vertices[3]{};
  KX_TransformedVertex Transformed[3]{};
  KX_Face Face{};
};
LineElement& Line() {
  static LineElement line;
  return line;
}

// The line material, made again when the material table lost it.
bool HaveLineMaterial(LineElement& line) {
  const KX_GlobalsRecord& g = KX_Globals;
  if (line.Material >= 0 && line.Material < g.MaterialCount &&
      std::strcmp(g.MaterialTable[line.Material].Name, kLineMaterialName) == 0)
    return true;
  KX_Material m{};
  std::strcpy(m.Name, kLineMaterialName);
  m.Method = kWireFrameMethod;
  m.Texture = -1;
  for (int32_t& t : m.StageTextures) t = -1;
  m.Color[0] = m.Color[1] = m.Color[2] = kFullChannel;
  m.Alpha = kFullChannel;
  m.TwoSided = 1;
  line.Material = KX_AddMaterial(&m);
  if (line.Material < 0) return false;
  for (int i = 0; i < 3; ++i) {
    line.Vertices[i].Transformed = &line.Transformed[i];
    line.Face.Corners[i] = &line.Vertices[i];
    line.Face.CornerIndex[i] = i;
  }
  line.Face.Material = line.Face.Material2 = uint16_t(line.Material);
  line.Face.FaceFlags = kLineFaceFlags;
  return true;
}

}  // namespace

KX_API void KXGFX_3DLine(const float* p1, const float* p2) {
  if (!p1 || !p2) return;
  LineElement& line = Line();
  if (!HaveLineMaterial(line)) return;
  const float* ends[3] = {p1, p2, p2};
  for (int i = 0; i < 3; ++i) std::memcpy(line.Vertices[i].Position, ends[i], sizeof(float) * 3);
  KX_GlobalsRecord& g = KX_Globals;
  KX_Material& m = g.MaterialTable[line.Material];
  const uint32_t colour = g.DrawColor;
  m.Color[0] = float((colour >> 24) & 0xFF);
  m.Color[1] = float((colour >> 16) & 0xFF);
  m.Color[2] = float((colour >> 8) & 0xFF);
  g.LastMethodMaterial = nullptr;
  KX_TransformVertexList(line.Vertices, line.Transformed, 3, g.ViewMatrix);
  // The line has no level-of-detail mapping and no extra coordinate sets of
  // its own: nothing the segment drawn before it left applies.
  KX_ActiveVertexCount = 0;
  g.ProgressiveMap = nullptr;
  g.ProgressiveRank = nullptr;
  g.MethodUVSetCount = 0;
  for (float*& set : g.MethodUVSets) set = nullptr;
  KX_AddElement(&line.Face, line.Vertices, line.Transformed, 1);
}
