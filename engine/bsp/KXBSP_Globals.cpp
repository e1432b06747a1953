// The module's exported state and its start and close.
#include <algorithm>

#include "KXBSP_Internal.h"
#include "KX_LogInternal.h"
#include "KX_Memory.h"

KXBSP_GlobalsRecord KXBSP_Globals;

namespace {

constexpr float kCameraPushMargin = 12.0f;
constexpr float kRootBoxMargin = 12.0f;
constexpr float kGatherLow[3] = {-10.0f, -10.0f, -10.0f};
constexpr float kGatherHigh[3] = {10.0f, 10.0f, 40.0f};

bool Started() { return KXBSP_Globals.VisibleFaces != nullptr; }

}  // namespace

KXBSP_GlobalsRecord* KX_GetBSPGlobals(void) { return &KXBSP_Globals; }

void KXBSP_InitEngine(int32_t maxVisibleFaces, int32_t maxBatchIndices) {
  KXBSP_GlobalsRecord& b = KXBSP_Globals;
  // A second start releases what the first made instead of dropping it.
  if (Started()) KXBSP_CloseEngine();
  const int32_t capacity = std::max(maxVisibleFaces, 0);
  b.VisibleFaces = (int32_t*)KX_malloc((uint32_t)capacity * sizeof(int32_t));
  b.VisibleCapacity = b.VisibleFaces ? capacity : 0;
  b.VisibleCount = 0;
  // The index work array of a batch must hold a whole batch of vertices.
  b.BatchCapacity = std::max(maxBatchIndices, KXBSP_MIN_BATCH_INDICES);
  b.SkySwitch = 0;
  // Before the first start the entries hold nothing that was ever allocated.
  for (int32_t i = 0; i < KXBSP_MAX_SHADERS; ++i) {
    KXBSP_Shader& s = b.Shaders[i];
    if (!s.Name && !s.ScriptFile && !s.Record) continue;
    s.Name = s.ScriptFile = nullptr;
    s.Record = nullptr;
    s.Loaded = 0;
  }
  b.NumShaders = 0;
  KXBSP_ForgetShaderIndex();
  b.CameraPushMargin = kCameraPushMargin;
  b.RootBoxMargin = kRootBoxMargin;
  std::copy(kGatherLow, kGatherLow + 3, b.GatherLow);
  std::copy(kGatherHigh, kGatherHigh + 3, b.GatherHigh);
  KX_LOG("BSP module started: %i visible faces, batches of %i indices", b.VisibleCapacity, b.BatchCapacity);
}

void KXBSP_CloseEngine(void) {
  KXBSP_GlobalsRecord& b = KXBSP_Globals;
  if (b.VisibleFaces) KX_free(b.VisibleFaces);
  b.VisibleFaces = nullptr;
  b.VisibleCapacity = b.VisibleCount = 0;
  KXBSP_ReleaseShaders();
}

void KXBSP_StartEngineOnce(void) {
  if (!Started()) KXBSP_InitEngine(KXBSP_DEFAULT_VISIBLE_FACES, KXBSP_MIN_BATCH_INDICES);
}
