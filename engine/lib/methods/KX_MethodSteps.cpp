// Phase 1 of the rendering methods: the state, material, environment and
// cull steps, combined by each member's pattern around the state cache.
#include <d3d8.h>

#include "KX_Globals.h"
#include "KX_Material.h"
#include "KX_MethodInternal.h"
#include "KX_Texture.h"

namespace {

// Texture matrices mapping a camera-space normal to (u, v), by axis.
constexpr int kEnvironmentAxes = 3;
// Direct3D multiplies a row vector by the matrix, so column one gives u, column two gives v and
// the last row adds the 0.5 centre. Components of -1 to 1 thus land in 0 to 1: for axis 2 the
// normal (0, 1, 0) gives u = 0.5 and v = 0.
const D3DMATRIX kEnvironmentMatrices[kEnvironmentAxes] = {
    {{{0, 0, 0.5f, 0, 0, -0.5f, 0, 0, -0.5f, 0, 0, 0, 0.5f, 0.5f, 0, 0}}},
    {{{0.5f, 0, 0, 0, 0, 0, 0.5f, 0, 0, -0.5f, 0, 0, 0.5f, 0.5f, 0, 0}}},
    {{{0.5f, 0, 0, 0, 0, -0.5f, 0, 0, 0, 0, 0.5f, 0, 0.5f, 0.5f, 0, 0}}},
};

// Read anew for each entry, so one list serves all set-ups. A tag outside the four cases drops its
// entry.
bool TagApplies(KX_StateTag tag) {
  switch (tag) {
    case kKX_Always: return true;
    case kKX_Pipe: return KX_Globals.D3DPipeline != 0;
    case kKX_Agb: return KX_Globals.CanAlphaBlend != 0;
    case kKX_NoAgb: return KX_Globals.CanAlphaBlend == 0;
  }
  return false;
}

// The stored number lets KX_MethodPhase1 skip the list while the same set stays current. The two
// Material patterns pass false because KX_MethodMaterialStep keeps LastMethodMaterial for them.
void StateStep(const KX_MethodStateSet& set, bool rememberMaterial) {
  KX_ApplyMethodStates(set);
  KX_Globals.LastMethodState = set.Number;
  if (rememberMaterial) KX_Globals.LastMethodMaterial = KX_Globals.MethodMaterial;
}

// Tests MethodSetStates itself because the MaterialUnguarded pattern calls it without a check. It
// does not depend on the set number, so fog goes off even when the state list is skipped.
void FogOff(const KX_MethodStateSet& set) {
  if (set.FogOff && KX_Globals.MethodSetStates) KX_Globals.Device->SetRenderState(D3DRS_FOGENABLE, FALSE);
}

void Apply(const KX_MethodState& s) {
  IDirect3DDevice8* device = KX_Globals.Device;
  if (!TagApplies(s.Tag)) return;
  switch (s.Kind) {
    case kKX_StageState: device->SetTextureStageState(s.Stage, D3DTEXTURESTAGESTATETYPE(s.Name), s.Value); break;
    case kKX_RenderState: device->SetRenderState(D3DRENDERSTATETYPE(s.Name), s.Value); break;
    case kKX_NoTexture: device->SetTexture(s.Stage, nullptr); break;
  }
}

}  // namespace

void KX_ApplyMethodStateList(std::span<const KX_MethodState> states) {
  for (const KX_MethodState& s : states) Apply(s);
}

// Order matters here: untagged and other non-Agb stage states go first, then the render states up
// to the last kKX_Pipe entry, then the kKX_Agb stage states, then the remaining render states.
// With render tags Always, Pipe, Always, afterPipe is 2, so the Agb stage states fall between the
// second and third entries. Without a Pipe entry it is 0 and all stage states precede all render
// states.
void KX_ApplyMethodStates(const KX_MethodStateSet& set) {
  const auto apply = Apply;
  size_t afterPipe = 0;
  for (size_t i = 0; i < set.Render.size(); ++i)
    if (set.Render[i].Tag == kKX_Pipe) afterPipe = i + 1;
  for (const KX_MethodState& s : set.Stages)
    if (s.Tag != kKX_Agb) apply(s);
  for (size_t i = 0; i < afterPipe; ++i) apply(set.Render[i]);
  for (const KX_MethodState& s : set.Stages)
    if (s.Tag == kKX_Agb) apply(s);
  for (size_t i = afterPipe; i < set.Render.size(); ++i) apply(set.Render[i]);
}

// The stage indexes both EnvMap and EnvAxis of the material, so it must be a slot the material
// describes.
void KX_MethodEnvironmentStage(int32_t stage, DWORD texCoordIndex) {
  IDirect3DDevice8* device = KX_Globals.Device;
  const KX_Material* m = KX_Globals.MethodMaterial;
  if (m->EnvMap[stage]) {
    device->SetTextureStageState(DWORD(stage), D3DTSS_TEXCOORDINDEX,
                                 D3DTSS_TCI_CAMERASPACENORMAL | DWORD(stage));
    // An axis outside 0-2 leaves the stage's texture matrix as it was.
    if (m->EnvAxis[stage] < kEnvironmentAxes)
      device->SetTransform(D3DTRANSFORMSTATETYPE(D3DTS_TEXTURE0 + stage), &kEnvironmentMatrices[m->EnvAxis[stage]]);
    device->SetTextureStageState(DWORD(stage), D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
    // Unit-length normals keep the matrix result within 0 to 1; a scaled world matrix would
    // otherwise stretch it.
    device->SetRenderState(D3DRS_NORMALIZENORMALS, TRUE);
  } else {
    // Stage states persist between draws, so the transform and generated coordinates of an earlier
    // environment-mapped material have to be undone here.
    device->SetTextureStageState(DWORD(stage), D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
    device->SetTextureStageState(DWORD(stage), D3DTSS_TEXCOORDINDEX, texCoordIndex);
  }
}

void KX_MethodEnvironmentStep(void) {
  if (KX_Globals.D3DPipeline) KX_MethodEnvironmentStage(0, 0);
}

// TwoSided wins over the clockwise setting. There is no pipeline test here, so callers make it
// first.
void KX_MethodSetCullMode(void) {
  DWORD mode = D3DCULL_CCW;
  if (KX_Globals.MethodMaterial->TwoSided)
    mode = D3DCULL_NONE;
  else if (KX_Settings.CullClockwise)
    mode = D3DCULL_CW;
  KX_Globals.Device->SetRenderState(D3DRS_CULLMODE, mode);
}

void KX_MethodCullStep(void) {
  if (KX_Globals.D3DPipeline) KX_MethodSetCullMode();
}

void KX_MethodMaterialStep(void) {
  KX_SelectTextureStages(KX_Globals.MethodMaterial);
  KX_Globals.LastMethodMaterial = KX_Globals.MethodMaterial;
  KX_MethodEnvironmentStep();
  KX_MethodCullStep();
}

// Both flags are taken before any step runs. In the Material pattern, two materials drawn in turn
// with the same set rerun the material step on each switch but not the state list.
void KX_MethodPhase1(const KX_MethodStateSet& set) {
  KX_GlobalsRecord& g = KX_Globals;
  const bool apply = g.MethodSetStates != 0;
  const bool stale = g.LastMethodState != set.Number;
  switch (set.Pattern) {
    case KX_MethodPattern::States:
      if (apply && stale) StateStep(set, true);
      break;
    case KX_MethodPattern::StatesCull:
      if (apply && stale) StateStep(set, true);
      if (apply) KX_MethodCullStep();
      break;
    // Environment and cull follow the material rather than the set, so they run on each call that
    // sets states; a new material under an unchanged set still gets its own.
    case KX_MethodPattern::StatesEnvCull:
      if (apply) {
        KX_MethodEnvironmentStep();
        KX_MethodCullStep();
        if (stale) StateStep(set, true);
      }
      break;
    case KX_MethodPattern::Material:
      if (!apply) break;
      if (g.MethodMaterial != g.LastMethodMaterial) KX_MethodMaterialStep();
      FogOff(set);
      if (stale) StateStep(set, false);
      break;
    case KX_MethodPattern::MaterialUnguarded:
      if (apply && g.MethodMaterial != g.LastMethodMaterial) KX_MethodMaterialStep();
      FogOff(set);
      // Depends on the set number alone, so the list goes out here even when MethodSetStates is 0.
      if (stale) StateStep(set, false);
      break;
  }
}
