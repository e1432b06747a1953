// The frame's triangle store: keys, appending and growing, and drawing it
// sorted at the alpha pass and at the end of the frame.
#include <d3d8.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "KX_Camera.h"
#include "KX_Clip.h"
#include "KX_Frame.h"
#include "KX_FrameInternal.h"
#include "KX_Globals.h"
#include "KX_GlobalsInternal.h"
#include "KX_Log.h"
#include "KX_LogInternal.h"
#include "KX_Material.h"
#include "KX_Memory.h"
#include "KX_RenderMethods.h"
#include "KX_TnL.h"
#include "KX_VertexBuffer.h"

namespace {

constexpr int32_t kGrowth = 100;
// Sort modes: largest depth scaled, smallest depth, average depth.
constexpr uint8_t kSortFarthest = 1, kSortNearest = 2, kSortAverage = 3;
constexpr float kFarthestScale = 163.0f;
constexpr float kAverageScale = 0.33333f;
// From this far plane on, keys may pass 16 bits.
constexpr float kWideKeyFar = 65536.0f;
// The light-map method that turns device fog off.
constexpr int32_t kLightMapAddState = 69;

// Makes sure slot ElementCount exists and writes its key; the count itself moves only in Finish.
// When this returns false the triangle is dropped and the store is unchanged.
bool Append(bool hasKey, int32_t key) {
  KX_GlobalsRecord& g = KX_Globals;
  if (g.ElementCount >= g.ElementBufferSize && !KX_ExpandPolys()) return false;
  if (!g.TransformedVertices || !g.ElementBuffer || !g.SortArrays[kKX_SortKeys]) return false;
  if (hasKey) g.SortArrays[kKX_SortKeys][g.ElementCount] = key;
  return true;
}

void Finish(KX_StoredTriangle& t) {
  KX_GlobalsRecord& g = KX_Globals;
  t.Material = g.MethodMaterial;
  g.ElementBuffer[g.ElementCount] = uint8_t(g.MethodUVSetCount);
  // Grows as soon as the last slot is filled. That may free the array t lies in, so t must not be
  // touched afterwards. A failure here is not lost: Append sees the full store and tries again.
  if (++g.ElementCount == g.ElementBufferSize) KX_ExpandPolys();
}

// Grows one array to capacity entries of size bytes, keeping used entries;
// null when the allocator cannot hold it.
void* Grown(void* old, int32_t used, int32_t capacity, size_t size) {
  // The old array is left alone, because KX_ExpandPolys may still have to keep it if a later
  // allocation fails.
  const size_t bytes = size_t(capacity) * size;
  if (bytes > UINT32_MAX) return nullptr;
  void* fresh = KX_malloc(uint32_t(bytes));
  if (fresh && old && used > 0) std::memcpy(fresh, old, size_t(used) * size);
  return fresh;
}

void RestoreFog() {
  const KX_GlobalsRecord& g = KX_Globals;
  if (g.LastMethodState == kLightMapAddState && KX_Settings.FogEnabled && (g.CanFogTable || g.CanFogVertex))
    g.Device->SetRenderState(D3DRS_FOGENABLE, TRUE);
}

// Fills the sorted list with store indices, the triangles themselves staying in place. DrawStore
// walks that list from the front, so the largest key, the farthest depth, is drawn first and
// nearer triangles blend over it.
void SortStore(int32_t count) {
  KX_GlobalsRecord& g = KX_Globals;
  const uint8_t mode = KX_Settings.PolygonSortMode;
  if (mode == 0) {
    // Unsorted: drawn in storing order.
    for (int32_t i = 0; i < count; ++i) g.SortArrays[kKX_SortedList][i] = i;
    return;
  }
  // Without a camera the range is unknown, so the full sort is taken. A depth of 1000 in mode 1
  // gives the key 163000, beyond the 65535 that the two-byte sort can order.
  const float far = g.ActiveCamera ? g.ActiveCamera->Far : kWideKeyFar;
  // Mode-1 keys are depths times 163: they need all 32 bits.
  if (far >= kWideKeyFar || mode == kSortFarthest)
    KX_RadixSort(count);
  else
    KX_RadixSort16(count);
}

// Draws the store back through the rendering methods. The alpha pass empties it afterwards, so the
// end of the frame draws only what was stored later; that second call also closes the scene and
// leaves the count for KX_NewFrame to clear.
void DrawStore(bool alphaPass) {
  KX_GlobalsRecord& g = KX_Globals;
  const int32_t pipeline = g.D3DPipeline;
  if (pipeline) KX_SetD3DPipeline(0);
  const int32_t count = g.ElementCount;
  if (count > 0 && g.Device) {
    g.Device->SetVertexShader(kKX_ClipVertexFormat);
    SortStore(count);
    for (int32_t n = 0; n < count; ++n) {
      KX_StoredTriangle& t = g.TransformedVertices[g.SortArrays[kKX_SortedList][n]];
      KX_Material* m = t.Material;
      const int32_t id = m->Method;
      if (id < 0 || id > 255) continue;
      int32_t stages = g.ElementBuffer[g.SortArrays[kKX_SortedList][n]];
      // A later face may have changed the shared material's layer count since this triangle was
      // stored. With 3 sets stored and TexLayers now 2, one set is used.
      if (stages > m->TexLayers - 1) stages = m->TexLayers - 1;
      g.MethodUVSetCount = stages;
      g.MethodMaterial = m;
      g.MethodId = id;
      // The opposite of queueing: the method now has to set device states. The light flag below is
      // 0 because the vertices were already handled by the method before they were stored.
      g.MethodSetStates = 1;
      g.MethodLightVertices = 0;
      g.MethodPassCount = g.MethodTables.PassCount[id];
      g.MethodPassFlag = g.MethodTables.PassFlag[id];
      for (int32_t pass = 1; pass <= g.MethodPassCount; ++pass) {
        g.MethodPass = pass;
        if (KX_LightMethod[id]) KX_LightMethod[id]();
        if (m->TexLayers < 2) {
          KXGFX_LoadTriangle(&t.Corners[0].Vertex, &t.Corners[1].Vertex, &t.Corners[2].Vertex);
          const HRESULT hr = KX_DrawLoadedTriangle();
          if (alphaPass && FAILED(hr)) KX_LOG_D3D(hr);
        } else if (g.MethodPassCount < 2) {
          KXGFX_LoadTriangleStored(&t.Corners[0], &t.Corners[1], &t.Corners[2]);
        } else {
          KXGFX_LoadTriangleStoredPass(&t.Corners[0], &t.Corners[1], &t.Corners[2], pass);
        }
        // The alpha pass puts fog back after each pass, the end of the frame only once per
        // triangle, after its last pass.
        if (alphaPass) RestoreFog();
      }
      if (!alphaPass) RestoreFog();
    }
  }
  // Runs even when the store is empty, since KX_NewFrame's BeginScene needs its matching EndScene.
  if (!alphaPass && g.Device) {
    const HRESULT hr = g.Device->EndScene();
    if (FAILED(hr))
      KX_LOG("%x File: %s\nLine: %d\nError: %s\n", unsigned(hr), __FILE__, __LINE__, KX_getErrorString(hr));
  }
  if (alphaPass) g.ElementCount = 0;
  LastVertexProcessing = -1;
  KX_SetD3DPipeline(pipeline);
}

}  // namespace

// Reduces three depths to one key. For 10, 20 and 30, mode 1 gives 30 * 163 = 4890, mode 2 gives
// 10, and mode 3 gives 19.9998 before rounding. In other modes the result is false and *key is not
// written.
bool KX_SortKey(float z0, float z1, float z2, int32_t* key) {
  switch (KX_Settings.PolygonSortMode) {
    case kSortFarthest: *key = KX_RoundFloat(std::fmax(z0, std::fmax(z1, z2)) * kFarthestScale); return true;
    case kSortNearest: *key = KX_RoundFloat(std::fmin(z0, std::fmin(z1, z2))); return true;
    case kSortAverage: *key = KX_RoundFloat((z0 + z1 + z2) * kAverageScale); return true;
  }
  return false;
}

void KX_StoreTriangle(const KX_TransformedVertex* a, const KX_TransformedVertex* b, const KX_TransformedVertex* c,
                      bool hasKey, int32_t key) {
  if (!Append(hasKey, key)) return;
  // The slot is looked up only after Append, which may have moved the whole array.
  KX_StoredTriangle& t = KX_Globals.TransformedVertices[KX_Globals.ElementCount];
  t.Corners[0].Vertex = *a;
  t.Corners[1].Vertex = *b;
  t.Corners[2].Vertex = *c;
  Finish(t);
}

void KX_StoreStagedTriangle(const KX_StagedVertex* a, const KX_StagedVertex* b, const KX_StagedVertex* c,
                            bool hasKey, int32_t key) {
  if (!Append(hasKey, key)) return;
  KX_StoredTriangle& t = KX_Globals.TransformedVertices[KX_Globals.ElementCount];
  t.Corners[0] = *a;
  t.Corners[1] = *b;
  t.Corners[2] = *c;
  Finish(t);
}

// Adds 100 entries to all six arrays or to none. The new arrays are all obtained before an old one
// is freed, so a failure returns 0 with the store as it was. Success moves every array, and
// pointers into the old ones become invalid.
int32_t KX_ExpandPolys(void) {
  KX_GlobalsRecord& g = KX_Globals;
  const int32_t used = g.ElementBufferSize, capacity = used + kGrowth;
  // The largest array first: when it cannot be had, nothing else is tried.
  void* fresh[6] = {};
  bool ok = (fresh[5] = Grown(g.TransformedVertices, used, capacity, sizeof(KX_StoredTriangle))) != nullptr;
  for (int i = 0; i < 4; ++i) ok = ok && (fresh[i] = Grown(g.SortArrays[i], used, capacity, 4)) != nullptr;
  ok = ok && (fresh[4] = Grown(g.ElementBuffer, used, capacity, 1)) != nullptr;
  if (!ok) {
    for (void* p : fresh)
      if (p) KX_free(p);
    return 0;
  }
  for (int i = 0; i < 4; ++i) {
    if (g.SortArrays[i]) KX_free(g.SortArrays[i]);
    g.SortArrays[i] = static_cast<int32_t*>(fresh[i]);
  }
  if (g.ElementBuffer) KX_free(g.ElementBuffer);
  g.ElementBuffer = static_cast<uint8_t*>(fresh[4]);
  if (g.TransformedVertices) KX_free(g.TransformedVertices);
  g.TransformedVertices = static_cast<KX_StoredTriangle*>(fresh[5]);
  g.ElementBufferSize = capacity;
  return 1;
}

void KX_RenderAlphaPolys(void) { DrawStore(true); }

void KX_RenderFrame(void) { DrawStore(false); }
