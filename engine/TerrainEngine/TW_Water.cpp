// The water plane that follows the camera at the level's water height, and
// its two rendering methods: A (106) bump-maps the reflection, B (254) lays
// the reflection or a plain texture over corner colours.
#include <cstring>

#include <d3d8.h>

#include "KX_Entity.h"
#include "KX_Frame.h"
#include "KX_Globals.h"
#include "KX_KXO.h"
#include "KX_Light.h"
#include "KX_Material.h"
#include "KX_MethodInternal.h"
#include "KX_Object.h"
#include "KX_RenderMethods.h"
#include "KX_RenderState.h"
#include "KX_Texture.h"
#include "KX_TextureFormats.h"
#include "KX_Transform.h"
#include "TW_Engine.h"
#include "TW_EnvironmentInternal.h"
#include "TW_Level.h"
#include "TW_LevelInfo.h"

namespace {

constexpr float kOpaque = 255.0f;
constexpr float kFullChannel = 255.0f;

IDirect3DDevice8* Device() { return KX_Globals.Device; }
bool Pipeline() { return KX_Globals.D3DPipeline != 0; }
bool Blends() { return KX_Globals.CanAlphaBlend != 0; }

void Stage(DWORD stage, D3DTEXTURESTAGESTATETYPE name, DWORD value) {
  Device()->SetTextureStageState(stage, name, value);
}
void State(D3DRENDERSTATETYPE name, DWORD value) { Device()->SetRenderState(name, value); }

// Direct3D takes float-valued stage states as a DWORD holding the same bits, so a cast would be
// wrong: 1.0f must arrive as 0x3F800000, not as 1.
DWORD Bits(float f) {
  DWORD d;
  std::memcpy(&d, &f, sizeof d);
  return d;
}

// A two-coordinate texture matrix that scales by r and then moves by (u, v):
// the translation sits in the third row, where the device's padding of a
// coordinate pair to (u, v, 1, 0) picks it up.
void SetScrollMatrix(DWORD stage, float r, float u, float v) {
  // With r = 1, u = 0.25 and v = 0, the pair (0.5, 0.5) becomes (0.75, 0.5).
  const D3DMATRIX m = {{{r, 0, 0, 0, 0, r, 0, 0, u, v, 1, 0, 0, 0, 0, 1}}};
  Device()->SetTransform(D3DTRANSFORMSTATETYPE(D3DTS_TEXTURE0 + stage), &m);
  Stage(stage, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
}

// Stage coordinates from camera-space normals for an environment-mapped
// stage, else from the coordinate set of that number.
void EnvironmentIndex(DWORD stage) {
  const KX_Material* m = KX_Globals.MethodMaterial;
  if (m->EnvMap[stage]) {
    Stage(stage, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACENORMAL | stage);
    // The device takes these coordinates from the normals, whose length changes when the entity is
    // scaled, so they are brought back to unit length.
    State(D3DRS_NORMALIZENORMALS, TRUE);
  } else {
    Stage(stage, D3DTSS_TEXCOORDINDEX, stage);
  }
}

// The face's coordinates, moved by the water offsets when asked.
void FaceUV(bool offsets) {
  const KX_GlobalsRecord& g = KX_Globals;
  const TW_LevelInfoRecord& li = LevelInfo;
  // This moves the coordinates on the vertices themselves; the device pipeline in TW_WaterMethodA
  // gets the same offsets through SetScrollMatrix.
  const float du = offsets ? li.WaterOffsetU : 0.0f, dv = offsets ? li.WaterOffsetV : 0.0f;
  for (int i = 0; i < 3; ++i) {
    g.MethodVertices[i]->ProjU = g.MethodFace->U[i] + du;
    g.MethodVertices[i]->ProjV = g.MethodFace->V[i] + dv;
  }
}

// Shared body of both B variants. State setup and vertex work are asked for by separate flags, so
// a call may do either, both or neither.
void WaterB(bool projected) {
  KX_GlobalsRecord& g = KX_Globals;
  KX_Material* m = g.MethodMaterial;
  if (g.MethodSetStates) {
    if (m != g.LastMethodMaterial) {
      KX_SelectTextureStages(m);
      g.LastMethodMaterial = m;
    }
    // Nothing in this block depends on the material, so a change of material alone reselects the
    // textures above and leaves these states standing.
    if (g.LastMethodState != TW_METHOD_WATER_B) {
      Stage(0, D3DTSS_TEXCOORDINDEX, 0);
      State(D3DRS_CULLMODE, D3DCULL_NONE);
      State(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
      Stage(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
      Stage(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
      Stage(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
      // Alpha comes from the vertex alone; the texture's own alpha plays no part in the blend.
      Stage(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
      Stage(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
      Stage(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
      if (projected && Pipeline()) {
        State(D3DRS_COLORVERTEX, FALSE);
        State(D3DRS_LIGHTING, FALSE);
        Stage(0, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEPOSITION);
        Stage(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT3 | D3DTTFF_PROJECTED);
      }
      if (Blends()) {
        State(D3DRS_ALPHABLENDENABLE, TRUE);
        State(D3DRS_ALPHATESTENABLE, FALSE);
        // Additive blend: the water's colour times its alpha is added to what is already drawn, so
        // a channel of 200 at half alpha adds 100 and nothing gets darker.
        State(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        State(D3DRS_DESTBLEND, D3DBLEND_ONE);
      }
      g.LastMethodState = TW_METHOD_WATER_B;
    }
  }
  if (!g.MethodLightVertices) return;
  KX_MethodCornerColours();
  KX_MethodMaterialAlpha();
  FaceUV(projected);
}

int32_t FindWaterMaterial() {
  const int32_t i = KX_FindMaterial("water");
  return i >= 0 ? i : -1;
}

}  // namespace

// Stage 0 holds the bump texture and stage 1 the picture it distorts. The device pipeline projects
// and scrolls through texture matrices, while the vertex part at the end serves calls that ask for
// lit vertices.
void TW_WaterMethodA(void) {
  KX_GlobalsRecord& g = KX_Globals;
  KX_Material* m = g.MethodMaterial;
  if (g.MethodSetStates) {
    // Stays true unless both the material and the method are those of the last call. The bump
    // matrix and alpha below belong to the material, so a new one needs the whole block again.
    bool apply = true;
    if (m != g.LastMethodMaterial) {
      KX_SelectTextureStages(m);
      g.LastMethodMaterial = m;
      if (Pipeline()) {
        EnvironmentIndex(0);
        EnvironmentIndex(1);
      }
      m->TwoSided = 1;
      Stage(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
      Stage(1, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
      State(D3DRS_CULLMODE, D3DCULL_NONE);
      g.LastMethodState = -1;
    } else if (g.LastMethodState == TW_METHOD_WATER_A) {
      apply = false;
    }
    if (apply) {
      State(D3DRS_SHADEMODE, D3DSHADE_FLAT);
      // Stage 0 adds no colour of its own: its texels, multiplied by the 2 x 2 bump matrix, become
      // offsets to the coordinates stage 1 samples with.
      Stage(0, D3DTSS_COLOROP, D3DTOP_BUMPENVMAP);
      Stage(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
      Stage(0, D3DTSS_COLORARG2, D3DTA_CURRENT);
      Stage(0, D3DTSS_BUMPENVMAT00, Bits(m->BumpMatrix[0]));
      Stage(0, D3DTSS_BUMPENVMAT01, Bits(m->BumpMatrix[1]));
      Stage(0, D3DTSS_BUMPENVMAT10, Bits(m->BumpMatrix[2]));
      Stage(0, D3DTSS_BUMPENVMAT11, Bits(m->BumpMatrix[3]));
      Stage(0, D3DTSS_BUMPENVLSCALE, Bits(m->BumpScale));
      Stage(0, D3DTSS_BUMPENVLOFFSET, Bits(0.0f));
      Stage(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
      Stage(1, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
      Stage(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
      Stage(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
      Stage(2, D3DTSS_COLOROP, D3DTOP_DISABLE);
      State(D3DRS_ALPHATESTENABLE, FALSE);
      if (Pipeline()) {
        const TW_LevelInfoRecord& li = LevelInfo;
        State(D3DRS_COLORVERTEX, FALSE);
        State(D3DRS_LIGHTING, TRUE);
        SetScrollMatrix(0, 1.0f, li.WaterOffsetU, li.WaterOffsetV);
        // Replaces whatever EnvironmentIndex chose for stage 1. The camera-space position passes
        // through the reflection matrix, which leaves clip w in the third coordinate, and the
        // projected flag divides by it.
        Stage(1, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEPOSITION | 1);
        TW_SetReflectionTextureMatrix(1);
        Stage(1, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT3 | D3DTTFF_PROJECTED);
      }
      if (Blends()) {
        // Only an alpha of exactly 255 counts as opaque and replaces the background; anything else
        // is added to it.
        if (m->Alpha == kOpaque) {
          State(D3DRS_ALPHABLENDENABLE, FALSE);
        } else {
          State(D3DRS_ALPHABLENDENABLE, TRUE);
          State(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
          State(D3DRS_DESTBLEND, D3DBLEND_ONE);
        }
        State(D3DRS_ALPHATESTENABLE, FALSE);
      }
      g.LastMethodState = TW_METHOD_WATER_A;
    }
  }
  if (!g.MethodLightVertices) return;
  for (int i = 0; i < 3; ++i) {
    KX_TransformedVertex* v = g.MethodVertices[i];
    v->LitAlpha = m->Alpha;
    // Full white at every corner, which also suits the flat shading set above.
    for (float& c : v->LitColor) c = kFullChannel;
  }
  FaceUV(true);
}

void TW_WaterMethodBProjected(void) { WaterB(true); }
void TW_WaterMethodBPlain(void) { WaterB(false); }

// Level info takes the model and entity only once both exist, and TW_FreeWaterPlane releases them.
// On an empty name or a failed load it returns before either field is written.
void TW_LoadWaterPlane(const char* model) {
  TW_LevelInfoRecord& li = LevelInfo;
  if (!model || !model[0]) return;
  KX_SetTextureFormat(KX_BASE_PALETTISED);
  KX_SetTextureStage(0);
  KX_Object* object = KX_LoadKXO(model, 0);
  // Restored before the null check, so a failed load does not leave the palettised format in
  // force.
  KX_SetTextureFormat(KX_BASE_RGB565);
  if (!object) return;
  KX_Entity* entity = KX_CreateEntity(object, "WaterPlane");
  if (!entity) {
    KX_FreeObject(object);
    return;
  }
  li.WaterModel = object;
  li.WaterEntity = entity;
  KX_PositionEntity(entity, 0, 0, 0);
  // Only x and z are stretched, so the scale never changes heights within the model.
  KX_ScaleEntityAbs(entity, li.WaterScale, 1.0f, li.WaterScale);
  // Every load names its own water material, so the plane's alpha never
  // lands in a material an earlier level left.
  Terrain_Globals.WaterMaterial = FindWaterMaterial();
  KX_RegisterRenderMethod(TW_METHOD_WATER_A, TW_WaterMethodA, 0);
  // The B variant is picked here, once per load; changing the setting later has no effect until a
  // plane is loaded again.
  KX_RegisterRenderMethod(TW_METHOD_WATER_B,
                          KX_Settings.ProjectedTextures ? TW_WaterMethodBProjected : TW_WaterMethodBPlain, 0);
}

void TW_FreeWaterPlane(void) {
  TW_LevelInfoRecord& li = LevelInfo;
  TW_GlobalsRecord& g = Terrain_Globals;
  if (li.WaterEntity) KX_FreeEntity(li.WaterEntity);
  if (li.WaterModel) KX_FreeObject(li.WaterModel);
  li.WaterEntity = nullptr;
  li.WaterModel = nullptr;
  // A negative index means there is no reflection texture. The texture is freed by its user slot,
  // and the index is then reset so that a second call does not free the slot twice.
  if (g.ReflectionTexture >= 0) {
    KX_FreeUserTexture(TW_REFLECTION_SLOT);
    g.ReflectionTexture = -1;
  }
}

// Call it with the camera already in place for the frame, since the plane is moved under it here
// before being transformed and rendered.
void TW_DrawWaterPlane(void) {
  const TW_LevelInfoRecord& li = LevelInfo;
  const TW_GlobalsRecord& g = Terrain_Globals;
  KX_GlobalsRecord& kg = KX_Globals;
  KX_Entity* water = li.WaterEntity;
  const KX_Camera* camera = kg.ActiveCamera;
  if (!water || !camera) return;
  KX_SetFogState(0);
  // Written on every draw, before rendering, because method A reads the material's alpha to choose
  // between opaque and blended. The index is -1 when no material is called "water".
  if (g.WaterMaterial >= 0 && g.WaterMaterial < kg.MaterialCount)
    kg.MaterialTable[g.WaterMaterial].Alpha = li.WaterAlpha;
  // Only x and z follow the camera: from (100, 40, -20) with a water height of 5, the plane goes
  // to (100, 5, -20).
  KX_PositionEntity(water, camera->Source[0], li.WaterHeight, camera->Source[2]);
  KX_TransformEntity(water);
  KX_RenderEntity(water);
  KX_SetAmbientLight(kg.Ambient[0], kg.Ambient[1], kg.Ambient[2]);
}
