// One frame of the loaded world from the engine camera: clocks, culling, the
// reflection, the scene pass, water, translucent polygons, stencil shadows,
// lens flares, the HUD function and the frame's end.
#include <cmath>
#include <cstring>

#include "CHR_Particle.h"
#include "KXBSP.h"
#include "KXGFX.h"
#include "KXSE_Volume.h"
#include "KX_Camera.h"
#include "KX_Frame.h"
#include "KX_Globals.h"
#include "KX_Light.h"
#include "KX_RenderState.h"
#include "KX_Screen.h"
#include "KX_Terrain.h"
#include "KX_TnL.h"
#include "OM_Draw.h"
#include "OM_ObjectManagerInternal.h"
#include "TW_Engine.h"
#include "TW_Level.h"
#include "TW_LevelInfo.h"
#include "TW_LightPointers.h"


namespace {

bool Outdoors() { return Terrain_Globals.Outdoors != 0; }

// A negative FormatV8U8 rules bump water out, while 0 still counts as a usable value. The test
// says nothing of projected textures; TW_DrawWorld adds that condition.
bool BumpWaterWanted() {
  const TW_LevelInfoRecord& li = LevelInfo;
  return li.BumpWaterWish && li.WaterEntity && KX_Globals.FormatV8U8 >= 0 && Outdoors();
}

bool ReflectionWanted() {
  const TW_LevelInfoRecord& li = LevelInfo;
  return li.ReflectiveWaterWish && li.WaterEntity && Outdoors();
}

bool Projected() { return KX_Settings.ProjectedTextures != 0; }

float CameraHeight() {
  const KX_Camera* camera = KX_Globals.ActiveCamera;
  return camera ? camera->Source[1] : 0.0f;
}

// Callers switch writes off and back on around one water draw, so the state afterwards is on,
// whatever it was before.
void DepthWrites(bool on) {
  if (KX_Globals.Device) KX_Globals.Device->SetRenderState(D3DRS_ZWRITEENABLE, on ? TRUE : FALSE);
}

// The fmod keeps texture offsets within one repeat, so they stay precise however long the level
// runs: 0.9 moved by 0.25 becomes 0.15. The sign survives, so a negative speed gives offsets
// between -1 and 0.
void AdvanceClocks(float t) {
  TW_LevelInfoRecord& li = LevelInfo;
  KXBSP_Globals.ShaderClock += t;
  li.WaterOffsetU = std::fmod(li.WaterOffsetU + li.WaterScrollSpeed * t, 1.0f);
  li.WaterOffsetV = std::fmod(li.WaterOffsetU, 1.0f);
  li.SkyOffsetU = std::fmod(li.SkyOffsetU + li.SkySpeedU * t, 1.0f);
  li.SkyOffsetV = std::fmod(li.SkyOffsetV + li.SkySpeedV * t, 1.0f);
  li.WavePhase[0] += li.WaveSpeed[0] * t;
  li.WavePhase[1] += li.WaveSpeed[1] * t;
}

// Runs after the scene pass and goes by the pipeline in force when the frame began, because
// drawing the scene may have switched it. TW_DrawWorld puts that pipeline back afterwards, so the
// switches made here need no undoing.
void DrawWater(int32_t pipelineAtEntry, bool bump) {
  TW_LevelInfoRecord& li = LevelInfo;
  // A camera exactly at the water height counts as above it, and a missing camera is taken to be
  // at height 0.
  const bool below = CameraHeight() < li.WaterHeight;
  if (pipelineAtEntry && below) {
    // The water alpha is kept as it was, fraction and all.
    const float alpha = li.WaterAlpha;
    li.WaterAlpha = 255.0f;
    // With depth writes off the water leaves no depth behind, so the translucent polygons drawn
    // later are not rejected against it.
    DepthWrites(false);
    TW_DrawBumpWater();
    DepthWrites(true);
    TW_DrawWash();
    li.WaterAlpha = alpha;
  } else if (pipelineAtEntry) {
    if (bump) {
      DepthWrites(false);
      TW_DrawBumpWater();
      DepthWrites(true);
    } else {
      TW_SetReflectionTextureMatrix(0);
      KX_SetD3DPipeline(1);
      DepthWrites(false);
      TW_DrawWaterPlane();
      DepthWrites(true);
    }
  } else {
    KX_SetD3DPipeline(0);
    // The mode outlives this function: it stays set through the alpha polygons, shadows and HUD
    // until TW_DrawWorld clears it at the frame's end.
    KX_Globals.WaterPassMode = bump ? 2 : 1;
    DepthWrites(false);
    TW_DrawWaterPlane();
    DepthWrites(true);
    if (below) TW_DrawWash();
  }
}

// Both scene functions come through here, so the count goes back to zero first and lights of an
// earlier pass are not carried over.
void LightsAndFog() {
  KX_Globals.SceneLights.NumUsed = 0;
  KX_TransformLights(&EngineLights);
  TW_ApplyLevelFog();
}

}  // namespace

// Holds one function at a time; registering null removes it, since TW_DrawWorld tests the pointer
// before calling.
TW_HUDProc TW_RegisterHUDFunction(TW_HUDProc function) {
  Terrain_Globals.HUDFunction = function;
  return function;
}

void TW_DrawScene(float t) {
  const TW_GlobalsRecord& g = Terrain_Globals;
  const TW_LevelInfoRecord& li = LevelInfo;
  if (Outdoors()) {
    TW_DrawSky();
  } else {
    KXGFX_SetColor(li.FogColor);
    KX_ClearViewport(&KX_Globals.Viewport);
  }
  if (li.Flares.On && Outdoors()) TW_SampleSun();
  TW_ApplyLevelFog();
  if (Outdoors() && g.Terrain) KX_TransformTerrain(g.Terrain);
  LightsAndFog();
  OM_DrawEntities(g.Entities);
  OM_UpdateDetailEntities();
  OM_DrawDetailEntities();
  TW_DrawLightPointers();
  if (g.EditorMode) TW_DrawEditorLinks();
  Terrain_Globals.SelectionHighlight = -5;
  CHR_UpdateParticles(t);
  const bool wished = li.BumpWaterWish || li.ReflectiveWaterWish;
  // The plain plane and DrawWater exclude each other: DrawWater needs a wish and projected
  // textures together, and this line needs one of them absent. The outdoors flag is read afresh,
  // as drawing the entities may have changed it since the sky was chosen.
  if ((!wished || !Projected()) && Outdoors()) TW_DrawWaterPlane();
}

void TW_DrawReflectedScene(float t) {
  const TW_GlobalsRecord& g = Terrain_Globals;
  TW_ApplyLevelFog();
  if (Outdoors() && g.Terrain) KX_TransformTerrain(g.Terrain);
  LightsAndFog();
  OM_DrawReflectionEntities(g.Entities);
  Terrain_Globals.SelectionHighlight = -5;
  CHR_UpdateParticles(t);
  TW_ApplyLevelFog();
}

void TW_DrawEditorLinks(void) {
  const int32_t was = KX_Globals.D3DPipeline;
  KX_SetD3DPipeline(0);
  KXGFX_SetColor(KXGFX_MakeColor(255, 255, 255));
  for (OM_Entity* a = Terrain_Globals.Entities; a; a = a->Next) {
    // An empty target name would otherwise match every entity whose trigger name is empty.
    if (!a->TargetName[0]) continue;
    for (OM_Entity* b = Terrain_Globals.Entities; b; b = b->Next) {
      if (std::strncmp(b->TriggerName, a->TargetName, sizeof a->TargetName) != 0) continue;
      // The coordinate fix works in place, so it gets copies and the entities keep their
      // positions.
      float p[3] = {a->Pos[0], a->Pos[1], a->Pos[2]};
      float q[3] = {b->Pos[0], b->Pos[1], b->Pos[2]};
      OM_PointCoordinateFix(p);
      OM_PointCoordinateFix(q);
      KXGFX_3DLine(p, q);
    }
  }
  KX_SetD3DPipeline(was);
}

void TW_DrawWorld(float t) {
  TW_GlobalsRecord& g = Terrain_Globals;
  const int32_t pipelineAtEntry = KX_Globals.D3DPipeline;
  AdvanceClocks(t);
  if (ObjectQuadTree) OM_CullQuadTree(ObjectQuadTree);
  // These follow the outdoors flag of the previous frame: the entity drawing
  // recomputes it only inside the scene pass.
  const bool bump = BumpWaterWanted();
  // Decided once and used twice, so the reflection and the water that shows it agree even if the
  // scene pass changes the outdoors flag in between.
  const bool water = (bump || ReflectionWanted()) && Projected();
  if (water) TW_RenderReflection(t);
  KX_OpenScreen(1);
  KX_NewFrame();
  TW_DrawScene(t);
  if (water) DrawWater(pipelineAtEntry, bump);
  if (KX_Globals.D3DPipeline != pipelineAtEntry) KX_SetD3DPipeline(pipelineAtEntry);
  KX_RenderAlphaPolys();

  // Without the overlay (its material could not be added) nothing would
  // clear the counts, so the passes are skipped.
  if (g.StencilShadows && KXSE_VolumeCount && KX_ShadowEngine_Globals.OverlayEntity) {
    KXSE_RenderVolumes(OM_RenderEntityVolumes);
    KXSE_SetShadowColor(g.ShadowColor[0], g.ShadowColor[1], g.ShadowColor[2], g.ShadowColor[3]);
    KX_SetD3DPipeline(1);
    KX_SetFogState(0);
    KXSE_DrawShadow();
  }
  if (LevelInfo.Flares.On && Outdoors()) TW_DrawLensFlares();
  // Called before KX_RenderFrame ends the frame, so the HUD lands on top of the finished world,
  // flares and shadows included.
  if (g.HUDFunction) g.HUDFunction();
  KX_RenderFrame();
  KX_Globals.WaterPassMode = 0;
}
