// Two-pass faces drawn a run at a time: the first passes of a run of faces
// whose pixels do not overlap go in one draw, then their second passes, so
// the device's states change twice a run instead of twice a face.
#include <cmath>

#include "KX_FrameInternal.h"
#include "KX_Globals.h"
#include "KX_Material.h"
#include "KX_RenderMethodsInternal.h"

namespace {

// How far, in pixels, a corner of one face that is not a corner of the other
// must stay from the edge that separates them. The rasteriser snaps corners
// to its sub-pixel grid, so a corner closer than this could cross the edge;
// corners both faces share snap alike and may lie on it.
constexpr float kClearance = 0.25f;

struct ScreenTriangle {
  float X[3], Y[3];
  float MinX, MinY, MaxX, MaxY;
};

// What decides a two-pass member's device states: faces that agree on all
// of it get the same states in each pass.
struct RunKind {
  KX_RenderMethod Member;
  int32_t MethodId;
  KX_Material* Material;
  uint16_t MaterialNumber;
  int32_t PassFlag;
  int32_t UVSetCount;
  int32_t Pipeline;

  bool operator==(const RunKind&) const = default;
};

// The run being collected. The first face of a kind is drawn at once and
// leaves the device with both passes' states applied in turn, as every later
// face of the kind finds them; only faces after it are held, so calling the
// member again for a pass gives exactly the states its held faces saw.
struct PassRun {
  bool Primed = false;  // a face of Kind was drawn since the last flush
  RunKind Kind{};
  int32_t Count = 0;  // faces held
  ScreenTriangle Held[kKX_MaxHeldTriangles];
};
PassRun g_run;

ScreenTriangle ScreenOf(KX_TransformedVertex* const (&v)[3]) {
  ScreenTriangle t;
  for (int i = 0; i < 3; ++i) t.X[i] = v[i]->ScreenX, t.Y[i] = v[i]->ScreenY;
  t.MinX = std::fmin(t.X[0], std::fmin(t.X[1], t.X[2]));
  t.MaxX = std::fmax(t.X[0], std::fmax(t.X[1], t.X[2]));
  t.MinY = std::fmin(t.Y[0], std::fmin(t.Y[1], t.Y[2]));
  t.MaxY = std::fmax(t.Y[0], std::fmax(t.Y[1], t.Y[2]));
  return t;
}

// Whether edge e of a (to the corner after it) separates a from b: a's third
// corner lies clear on one side, and each corner of b either is one of the
// edge's two corners exactly or lies clear on the other side.
bool EdgeSeparates(const ScreenTriangle& a, int e, const ScreenTriangle& b) {
  const int f = (e + 1) % 3, o = (e + 2) % 3;
  const float dx = a.X[f] - a.X[e], dy = a.Y[f] - a.Y[e];
  const float length = std::sqrt(dx * dx + dy * dy);
  if (!(length > 0.0f)) return false;
  const float clear = kClearance * length;
  auto side = [&](float x, float y) { return dx * (y - a.Y[e]) - dy * (x - a.X[e]); };
  const float own = side(a.X[o], a.Y[o]);
  if (!(std::fabs(own) > clear)) return false;
  for (int i = 0; i < 3; ++i) {
    const bool onCorner = (b.X[i] == a.X[e] && b.Y[i] == a.Y[e]) || (b.X[i] == a.X[f] && b.Y[i] == a.Y[f]);
    if (onCorner) continue;
    const float s = side(b.X[i], b.Y[i]);
    if (!(own > 0.0f ? s < -clear : s > clear)) return false;
  }
  return true;
}

bool SameCorner(const ScreenTriangle& a, int i, const ScreenTriangle& b, int j) {
  return a.X[i] == b.X[j] && a.Y[i] == b.Y[j];
}

// Faces that share one corner only: whether a line through it has the other
// corners of a clear on one side and those of b clear on the other. Such a
// line, turned about the corner, meets the direction of a face's edge or
// lies between two of them, so those directions and the halves and
// complements of their angles are the ones to try.
bool CornerSeparates(const ScreenTriangle& a, int ca, const ScreenTriangle& b, int cb) {
  const float vx = a.X[ca], vy = a.Y[ca];
  float px[4], py[4], ux[4], uy[4];
  for (int k = 0; k < 4; ++k) {
    const ScreenTriangle& t = k < 2 ? a : b;
    const int i = ((k < 2 ? ca : cb) + 1 + k % 2) % 3;
    px[k] = t.X[i] - vx, py[k] = t.Y[i] - vy;
    const float length = std::sqrt(px[k] * px[k] + py[k] * py[k]);
    if (!(length > kClearance)) return false;
    ux[k] = px[k] / length, uy[k] = py[k] / length;
  }
  auto separates = [&](float dx, float dy) {
    const float length = std::sqrt(dx * dx + dy * dy);
    if (!(length > 0.0f)) return false;
    const float clear = kClearance * length;
    float s[4];
    for (int k = 0; k < 4; ++k) s[k] = dx * py[k] - dy * px[k];
    return (s[0] > clear && s[1] > clear && s[2] < -clear && s[3] < -clear) ||
           (s[0] < -clear && s[1] < -clear && s[2] > clear && s[3] > clear);
  };
  for (int i = 0; i < 4; ++i) {
    if (separates(ux[i], uy[i])) return true;
    for (int j = i + 1; j < 4; ++j)
      if (separates(ux[i] + ux[j], uy[i] + uy[j]) || separates(ux[i] - ux[j], uy[i] - uy[j])) return true;
  }
  return false;
}

// Whether no pixel can belong to both faces: their boxes lie clear apart, an
// edge of one separates them, or a line through their one shared corner
// does. False when unsure.
bool Apart(const ScreenTriangle& a, const ScreenTriangle& b) {
  if (a.MaxX + kClearance < b.MinX || b.MaxX + kClearance < a.MinX || a.MaxY + kClearance < b.MinY ||
      b.MaxY + kClearance < a.MinY)
    return true;
  for (int e = 0; e < 3; ++e)
    if (EdgeSeparates(a, e, b) || EdgeSeparates(b, e, a)) return true;
  int shared = 0, ca = 0, cb = 0;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      if (SameCorner(a, i, b, j)) ++shared, ca = i, cb = j;
  return shared == 1 && CornerSeparates(a, ca, b, cb);
}

bool ApartFromHeld(const ScreenTriangle& t) {
  for (int32_t i = 0; i < g_run.Count; ++i)
    if (!Apart(g_run.Held[i], t)) return false;
  return true;
}

RunKind KindOfCurrentFace() {
  const KX_GlobalsRecord& g = KX_Globals;
  return {KX_LightMethod[g.MethodId], g.MethodId,        g.MethodMaterial, g.MethodMaterialNumber,
          g.MethodPassFlag,           g.MethodUVSetCount, g.D3DPipeline};
}

// Draws the held faces: the member called again for each pass without its
// vertex phase, on scratch vertices (pass 2 whitens the ones it is given),
// then that pass's held triangles. The method context is restored after.
void DrawHeld() {
  if (g_run.Count == 0) return;
  KX_GlobalsRecord& g = KX_Globals;
  const int32_t id = g.MethodId, passCount = g.MethodPassCount, passFlag = g.MethodPassFlag, pass = g.MethodPass;
  const int32_t setStates = g.MethodSetStates, light = g.MethodLightVertices, sets = g.MethodUVSetCount;
  KX_Material* const material = g.MethodMaterial;
  const uint16_t materialNumber = g.MethodMaterialNumber;
  KX_TransformedVertex* const vertices[3] = {g.MethodVertices[0], g.MethodVertices[1], g.MethodVertices[2]};

  KX_TransformedVertex scratch[3] = {};
  const RunKind& k = g_run.Kind;
  g.MethodId = k.MethodId;
  g.MethodMaterial = k.Material;
  g.MethodMaterialNumber = k.MaterialNumber;
  g.MethodPassCount = 2;
  g.MethodPassFlag = k.PassFlag;
  g.MethodUVSetCount = k.UVSetCount;
  for (int i = 0; i < 3; ++i) g.MethodVertices[i] = &scratch[i];
  g.MethodSetStates = 1;
  g.MethodLightVertices = 0;
  for (int32_t p = 1; p <= 2; ++p) {
    g.MethodPass = p;
    k.Member();
    KX_DrawHeldPass(p);
  }
  g_run.Count = 0;

  g.MethodId = id, g.MethodPassCount = passCount, g.MethodPassFlag = passFlag, g.MethodPass = pass;
  g.MethodSetStates = setStates, g.MethodLightVertices = light, g.MethodUVSetCount = sets;
  g.MethodMaterial = material, g.MethodMaterialNumber = materialNumber;
  for (int i = 0; i < 3; ++i) g.MethodVertices[i] = vertices[i];
}

}  // namespace

bool KX_CanRunPasses(void) {
  const KX_GlobalsRecord& g = KX_Globals;
  return g.Device && g.MethodSetStates && g.MethodPassCount == 2 && g.MethodMaterial &&
         g.MethodMaterial->TexLayers >= 2 && KX_HasFixedPassStates(KX_LightMethod[g.MethodId]);
}

bool KX_HoldPassesOfFace(KX_TransformedVertex* const (&drawn)[3]) {
  const RunKind kind = KindOfCurrentFace();
  if (!g_run.Primed || !(kind == g_run.Kind)) {
    KX_FlushPassRun();
    g_run.Primed = true;
    g_run.Kind = kind;
    return false;
  }
  const ScreenTriangle t = ScreenOf(drawn);
  if (g_run.Count == kKX_MaxHeldTriangles || !ApartFromHeld(t)) DrawHeld();
  g_run.Held[g_run.Count++] = t;
  return true;
}

void KX_FlushPassRun(void) {
  DrawHeld();
  g_run.Primed = false;
}
