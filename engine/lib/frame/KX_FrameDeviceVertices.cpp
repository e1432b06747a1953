// The pre-transformed device vertices of the software path: one fixed
// buffer of three vertices per vertex format, refilled for every triangle,
// with per-vertex fog in the specular word; and the pass draws held back for
// a run of two-pass faces.
#include <cstring>

#include <d3d8.h>

#include "KX_Clip.h"
#include "KX_FrameInternal.h"
#include "KX_Globals.h"
#include "KX_GlobalsInternal.h"
#include "KX_Material.h"

namespace {

constexpr int kMaxSets = 8;
// Position with reciprocal w, diffuse, specular: the words before the
// coordinate sets.
constexpr int kHeadWords = 6;
constexpr int kVertexWords = kHeadWords + 2 * kMaxSets;
constexpr DWORD kFormatPerSet = 0x100;
constexpr float kByte = 255.0f;
// Second-projection switch bit: stage 1 follows the screen projection.
constexpr uint8_t kProjectStageOne = 0x02;

struct DeviceVertex {
  float X, Y, Z, Rhw;
  DWORD Diffuse, Specular;
  float Sets[kMaxSets][2];
};
static_assert(sizeof(DeviceVertex) == kVertexWords * 4);

// One buffer per count of coordinate sets, packed at that format's stride.
float g_buffers[kMaxSets][3 * kVertexWords];

DWORD Channel(float v) { return DWORD(KX_RoundFloat(v)) & 0xFF; }

// Writes the head of a device vertex: position, colours.
void FillHead(DeviceVertex& d, const KX_TransformedVertex& v) {
  const KX_Matrix& projection = KX_Globals.D3DProjection;
  const float depthScale = projection[10], depthOffset = projection[14];
  d.X = v.ScreenX;
  d.Y = v.ScreenY;
  d.Z = (depthScale * v.ViewZ + depthOffset) * v.InvZ;
  d.Rhw = KX_Settings.SecondProjection ? 1.0f : v.InvZ;
  d.Diffuse = Channel(v.LitAlpha) << 24 | Channel(v.LitColor[0]) << 16 | Channel(v.LitColor[1]) << 8 |
              Channel(v.LitColor[2]);
  d.Specular = 0;
  if (KX_Settings.FogEnabled && KX_Globals.CanFogVertex) KX_AddFogVertex(&d, v.ViewZ);
}

// Copies the three vertices of sets coordinate pairs into the buffer of that
// format, at its stride, then draws them.
HRESULT Draw(const DeviceVertex (&v)[3], int sets, D3DPRIMITIVETYPE type) {
  const int words = kHeadWords + 2 * sets;
  float* buffer = g_buffers[sets - 1];
  for (int i = 0; i < 3; ++i) std::memcpy(buffer + i * words, &v[i], size_t(words) * 4);
  IDirect3DDevice8* device = KX_Globals.Device;
  if (!device) return D3DERR_INVALIDCALL;
  device->SetVertexShader(kKX_ClipVertexFormat + DWORD(sets - 1) * kFormatPerSet);
  return device->DrawPrimitiveUP(type, 1, buffer, UINT(words) * 4);
}

DeviceVertex g_loaded[3];

// Pass draws held back while a run of two-pass faces is collected, one list
// of one-set triangles per pass.
struct HeldPasses {
  bool Holding = false;
  int32_t Count[2] = {};
  float Vertices[2][kKX_MaxHeldTriangles * 3 * (kHeadWords + 2)];
};
HeldPasses g_held;

int SetsInUse() {
  const KX_Material* m = KX_Globals.MethodMaterial;
  const int n = m ? m->TexLayers : 1;
  return n < 1 ? 1 : n > kMaxSets ? kMaxSets : n;
}

// The first stage whose coordinates follow set 0: stage 2 when the method
// leaves out the first stage texture.
int32_t FirstExtraStage() { return KX_Globals.MethodPassFlag ? 2 : 1; }

void ProjectStageOne(DeviceVertex& d, const KX_TransformedVertex& v) {
  if (!(KX_Settings.SecondProjection & kProjectStageOne)) return;
  d.Sets[1][0] = KX_Settings.SecondProjCentreX + KX_Settings.SecondProjScaleX * v.ViewX * v.InvZ;
  d.Sets[1][1] = KX_Settings.SecondProjCentreY - KX_Settings.SecondProjScaleY * v.ViewY * v.InvZ;
}

}  // namespace

const float* KX_LastDeviceVertices(int32_t sets) {
  return sets >= 1 && sets <= kMaxSets ? g_buffers[sets - 1] : nullptr;
}

HRESULT KX_DrawLoadedTriangle(void) { return Draw(g_loaded, 1, D3DPT_TRIANGLELIST); }

HRESULT KX_DrawLoadedLine(void) { return Draw(g_loaded, 1, D3DPT_LINELIST); }

void KX_AddFogVertex(void* deviceVertex, float z) {
  const KX_SettingsRecord& s = KX_Settings;
  float f = 0.0f;
  if (z > s.FogEnd)
    f = 1.0f;
  else if (z > s.FogStart)
    f = (z - s.FogStart) * s.FogScale;
  if (f > 1.0f) f = 1.0f;
  const KX_GlobalsRecord& g = KX_Globals;
  const DWORD fog = DWORD(int32_t((1.0f - f) * kByte));
  const DWORD specular = fog << 24 | (DWORD(g.FogColorR) & 0xFF) << 16 | (DWORD(g.FogColorG) & 0xFF) << 8 |
                         (DWORD(g.FogColorB) & 0xFF);
  static_cast<DeviceVertex*>(deviceVertex)->Specular = specular;
}

void KXGFX_LoadTriangle(const KX_TransformedVertex* a, const KX_TransformedVertex* b,
                        const KX_TransformedVertex* c) {
  const KX_TransformedVertex* v[3] = {a, b, c};
  for (int i = 0; i < 3; ++i) {
    FillHead(g_loaded[i], *v[i]);
    g_loaded[i].Sets[0][0] = v[i]->ProjU;
    g_loaded[i].Sets[0][1] = v[i]->ProjV;
  }
}

void KXGFX_LoadTriangleStaged(const KX_TransformedVertex* a, const KX_TransformedVertex* b,
                              const KX_TransformedVertex* c) {
  const KX_GlobalsRecord& g = KX_Globals;
  const KX_TransformedVertex* v[3] = {a, b, c};
  const int sets = SetsInUse();
  DeviceVertex d[3] = {};
  for (int i = 0; i < 3; ++i) {
    FillHead(d[i], *v[i]);
    d[i].Sets[0][0] = v[i]->ProjU;
    d[i].Sets[0][1] = v[i]->ProjV;
    int set = 1;
    for (int32_t stage = FirstExtraStage(); stage <= g.MethodUVSetCount && set < sets; ++stage, ++set) {
      const float* p = g.MethodUVSets[stage - 1];  // null: counted by device buffers, absent from the faces
      d[i].Sets[set][0] = p ? p[i] : 0.0f;
      d[i].Sets[set][1] = p ? p[i + 3] : 0.0f;
    }
    ProjectStageOne(d[i], *v[i]);
  }
  Draw(d, sets, D3DPT_TRIANGLELIST);
}

void KXGFX_LoadTriangleStored(const KX_StagedVertex* a, const KX_StagedVertex* b, const KX_StagedVertex* c) {
  const KX_GlobalsRecord& g = KX_Globals;
  const KX_StagedVertex* v[3] = {a, b, c};
  const int sets = SetsInUse();
  DeviceVertex d[3] = {};
  for (int i = 0; i < 3; ++i) {
    FillHead(d[i], v[i]->Vertex);
    d[i].Sets[0][0] = v[i]->Stage[0][0];
    d[i].Sets[0][1] = v[i]->Stage[0][1];
    int set = 1;
    for (int32_t stage = FirstExtraStage(); stage <= g.MethodUVSetCount && set < sets && stage < kMaxSets;
         ++stage, ++set) {
      d[i].Sets[set][0] = v[i]->Stage[stage][0];
      d[i].Sets[set][1] = v[i]->Stage[stage][1];
    }
    ProjectStageOne(d[i], v[i]->Vertex);
  }
  Draw(d, sets, D3DPT_TRIANGLELIST);
}

void KXGFX_LoadTriangleStagedPass(const KX_TransformedVertex* a, const KX_TransformedVertex* b,
                                  const KX_TransformedVertex* c, int32_t pass) {
  const KX_GlobalsRecord& g = KX_Globals;
  const KX_TransformedVertex* v[3] = {a, b, c};
  int32_t stage = pass - 1;
  if (stage == 1 && g.MethodPassFlag) stage = 2;
  const bool own = stage < 1 || stage > g.MethodUVSetCount || stage > 7 || !g.MethodUVSets[stage - 1];
  DeviceVertex d[3] = {};
  for (int i = 0; i < 3; ++i) {
    FillHead(d[i], *v[i]);
    d[i].Sets[0][0] = own ? v[i]->ProjU : g.MethodUVSets[stage - 1][i];
    d[i].Sets[0][1] = own ? v[i]->ProjV : g.MethodUVSets[stage - 1][i + 3];
  }
  if (g_held.Holding && (pass == 1 || pass == 2) && g_held.Count[pass - 1] < kKX_MaxHeldTriangles) {
    constexpr int words = kHeadWords + 2;
    float* to = g_held.Vertices[pass - 1] + size_t(g_held.Count[pass - 1]) * 3 * words;
    for (int i = 0; i < 3; ++i) std::memcpy(to + i * words, &d[i], size_t(words) * 4);
    ++g_held.Count[pass - 1];
    return;
  }
  Draw(d, 1, D3DPT_TRIANGLELIST);
}

void KXGFX_LoadTriangleStoredPass(const KX_StagedVertex* a, const KX_StagedVertex* b, const KX_StagedVertex* c,
                                  int32_t pass) {
  const KX_StagedVertex* v[3] = {a, b, c};
  int32_t pair = pass - 1;
  if (pair < 0 || pair >= kMaxSets) pair = 0;
  DeviceVertex d[3] = {};
  for (int i = 0; i < 3; ++i) {
    FillHead(d[i], v[i]->Vertex);
    d[i].Sets[0][0] = v[i]->Stage[pair][0];
    d[i].Sets[0][1] = v[i]->Stage[pair][1];
  }
  Draw(d, 1, D3DPT_TRIANGLELIST);
}

void KX_HoldPassDraws(bool hold) { g_held.Holding = hold; }

int32_t KX_HeldPassTriangles(int32_t pass) { return pass == 1 || pass == 2 ? g_held.Count[pass - 1] : 0; }

HRESULT KX_DrawHeldPass(int32_t pass) {
  if (pass != 1 && pass != 2) return D3DERR_INVALIDCALL;
  const int32_t count = g_held.Count[pass - 1];
  g_held.Count[pass - 1] = 0;
  if (count == 0) return D3D_OK;
  constexpr int words = kHeadWords + 2;
  const float* held = g_held.Vertices[pass - 1];
  // The last triangle stays readable as the last one drawn with one set.
  std::memcpy(g_buffers[0], held + size_t(count - 1) * 3 * words, size_t(3 * words) * 4);
  IDirect3DDevice8* device = KX_Globals.Device;
  if (!device) return D3DERR_INVALIDCALL;
  device->SetVertexShader(kKX_ClipVertexFormat);
  return device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, UINT(count), held, UINT(words) * 4);
}
