// The steps the two-texture rendering methods share: the material step over
// stages 0 and 1, the two-pass step, whitening and second-stage coordinates.
#include <d3d8.h>

#include "KX_Globals.h"
#include "KX_Material.h"
#include "KX_MethodTwoTextureInternal.h"
#include "KX_Object.h"
#include "KX_Texture.h"

void KX_MethodMaterialStep1(bool forget) {
  KX_GlobalsRecord& g = KX_Globals;
  KX_SelectTextureStages(g.MethodMaterial);
  g.LastMethodMaterial = forget ? nullptr : g.MethodMaterial;
  if (g.D3DPipeline) {
    KX_MethodEnvironmentStage(0, 0);
    KX_MethodEnvironmentStage(1, 1);
  }
  KX_MethodCullStep();
}

bool KX_MethodPhase1Stage1(const KX_MethodStateSet& set) {
  KX_GlobalsRecord& g = KX_Globals;
  if (!g.MethodSetStates) return false;
  if (g.MethodMaterial != g.LastMethodMaterial) KX_MethodMaterialStep1(false);
  if (g.LastMethodState == set.Number) return false;
  KX_ApplyMethodStates(set);
  g.LastMethodState = set.Number;
  return true;
}

int32_t KX_MethodTwoPassStep(int32_t number) {
  KX_GlobalsRecord& g = KX_Globals;
  if (!g.MethodSetStates) return 0;
  if (g.MethodMaterial != g.LastMethodMaterial) KX_MethodMaterialStep1(true);
  if (g.LastMethodState == number) return 0;
  g.LastMethodState = 0;
  return g.MethodPass == 1 || g.MethodPass == 2 ? g.MethodPass : 0;
}

void KX_MethodWhiten(void) {
  for (KX_TransformedVertex* v : KX_Globals.MethodVertices) {
    v->LitColor[0] = v->LitColor[1] = v->LitColor[2] = kKX_MaxChannel;
    v->LitAlpha = kKX_MaxChannel;
  }
}

void KX_MethodSecondStageUV(int32_t set) {
  KX_GlobalsRecord& g = KX_Globals;
  const KX_Material* m = g.MethodMaterial;
  const int32_t slot = 1 + set;
  if (!m->EnvMap[slot]) return;
  // A face without that coordinate set has nothing to write into.
  if (set < 0 || set >= g.MethodUVSetCount || set >= 8 || !g.MethodUVSets[set]) return;
  float* e = g.MethodUVSets[set];
  for (int i = 0; i < 3; ++i) {
    float u, v;
    if (!KX_MethodEnvironmentCoordinates(m->EnvAxis[slot], i, &u, &v)) return;
    e[i] = u;
    e[3 + i] = v;
  }
}
