// The sky: a dome and a scrolling plane that follow the camera, drawn
// behind everything (mirrored with the reflection), and the sky plane's
// rendering method (150).
#include <cstring>

#include <d3d8.h>

#include "KXGFX.h"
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
#include "KX_Transform.h"
#include "TW_EnvironmentInternal.h"
#include "TW_Level.h"
#include "TW_LevelInfo.h"

namespace {

// Depth comparisons as KX_DepthBufferFunction numbers them.
constexpr int32_t kDepthLessEqual = 3;
constexpr int32_t kDepthAlways = 7;

IDirect3DDevice8* Device() { return KX_Globals.Device; }

void Stage(DWORD stage, D3DTEXTURESTAGESTATETYPE name, DWORD value) {
  Device()->SetTextureStageState(stage, name, value);
}
void State(D3DRENDERSTATETYPE name, DWORD value) { Device()->SetRenderState(name, value); }

// The mirror of the reflection pass is in force.
bool Mirrored() { return KX_Globals.SceneMatrix[5] != 1.0f; }

// Loads a sky model with its entity scaled by scale on every axis; both stay
// null when the model does not load.
void LoadPiece(const char* model, const char* name, float scale, KX_Object** object, KX_Entity** entity) {
  *object = nullptr;
  *entity = nullptr;
  if (!model[0]) return;
  KX_Object* o = KX_LoadKXO(model, 0);
  if (!o) return;
  KX_Entity* e = KX_CreateEntity(o, name);
  if (!e) {
    // Without an entity the model is of no use, and the caller's pointers are still null, so
    // nobody else could free it.
    KX_FreeObject(o);
    return;
  }
  KX_PositionEntity(e, 0, 0, 0);
  KX_ScaleEntityAbs(e, scale, scale, scale);
  *object = o;
  *entity = e;
}

// Frees the entity before the object it was created from. Clearing both pointers makes a second
// call harmless and lets a piece that never loaded pass through.
void FreePiece(KX_Object** object, KX_Entity** entity) {
  if (*entity) KX_FreeEntity(*entity);
  if (*object) KX_FreeObject(*object);
  *entity = nullptr;
  *object = nullptr;
}

void SetAmbient(const uint8_t colour[3]) { KX_SetAmbientLight(colour[0], colour[1], colour[2]); }

// The new position has to be set before the transform, and the transform done before rendering, or
// the piece would be drawn where it last stood.
void DrawAt(KX_Entity* e, float x, float y, float z) {
  KX_PositionEntity(e, x, y, z);
  KX_TransformEntity(e);
  KX_RenderEntity(e);
}

}  // namespace

void TW_LoadSky(void) {
  TW_LevelInfoRecord& li = LevelInfo;
  KX_SetTextureStage(0);
  // The buffers are one byte longer than the record's names and start zeroed, so a name that fills
  // its whole field still ends in a terminator.
  char dome[sizeof li.SkyDomeModelName + 1] = {};
  char plane[sizeof li.SkyPlaneModelName + 1] = {};
  std::memcpy(dome, li.SkyDomeModelName, sizeof li.SkyDomeModelName);
  std::memcpy(plane, li.SkyPlaneModelName, sizeof li.SkyPlaneModelName);
  LoadPiece(dome, "Sky", li.SkyDomeScale, &li.SkyDomeModel, &li.SkyDomeEntity);
  LoadPiece(plane, "SkyPlane", li.SkyPlaneScale, &li.SkyPlaneModel, &li.SkyPlaneEntity);
  // The method is registered whenever a plane is named, whether or not its model loaded.
  if (plane[0]) KX_RegisterRenderMethod(TW_METHOD_SKY_PLANE, TW_SkyPlaneMethod, 1);
}

// Leaves both entity pointers null, which makes TW_DrawSky stop after its clear.
void TW_FreeSky(void) {
  TW_LevelInfoRecord& li = LevelInfo;
  FreePiece(&li.SkyDomeModel, &li.SkyDomeEntity);
  FreePiece(&li.SkyPlaneModel, &li.SkyPlaneEntity);
}

void TW_DrawSky(void) {
  const TW_LevelInfoRecord& li = LevelInfo;
  KX_GlobalsRecord& g = KX_Globals;
  KXGFX_SetColor(li.FogColor);
  KX_ClearViewport(&g.Viewport);
  const KX_Camera* camera = g.ActiveCamera;
  // This test follows the clear on purpose: a level without any sky still gets its background
  // filled with the fog colour.
  if ((!li.SkyDomeEntity && !li.SkyPlaneEntity) || !camera || !g.Device) return;
  // Copied by value because both pieces overwrite the global ambient light with their own colours;
  // the last line puts this copy back.
  const float ambient[3] = {g.Ambient[0], g.Ambient[1], g.Ambient[2]};
  KX_SetFogState(0);
  KX_DepthBufferMode(0);
  KX_DepthBufferFunction(kDepthAlways);
  // With depth testing and writing off, the sky leaves nothing in the depth buffer, so scenery
  // drawn later covers it however near the dome is.
  KX_DepthMask(0);
  // The mirrored height below works out as twice the water height minus the eye height. An eye at
  // 10 over water at 4 gives 10 - 2 * 6 = -2, as far below the water as the eye is above it.
  const float* eye = camera->Source;
  // Mirrored, the sky sits where the mirror turns it back above the camera.
  const float mirroredY = eye[1] - 2.0f * (eye[1] - li.WaterHeight);
  if (li.SkyDomeEntity) {
    SetAmbient(li.DomeColor);
    DrawAt(li.SkyDomeEntity, eye[0], Mirrored() ? mirroredY : eye[1], eye[2]);
    KX_RenderAlphaPolys();
    TW_ApplyLevelFog();
  }
  if (li.SkyPlaneEntity) {
    SetAmbient(li.PlaneColor);
    DrawAt(li.SkyPlaneEntity, eye[0], Mirrored() ? mirroredY : li.SkyPlaneHeight + eye[1], eye[2]);
  }
  // Has to come before the depth states are restored, so that any sky faces still waiting are
  // drawn without depth as well.
  KX_RenderAlphaPolys();
  // The sky plane's method leaves the texture transform of stage 0 switched on. Turned off here,
  // it cannot scroll the textures of whatever is drawn next.
  Stage(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
  KX_DepthBufferFunction(kDepthLessEqual);
  KX_DepthMask(1);
  KX_DepthBufferMode(1);
  KX_SetAmbientLight(ambient[0], ambient[1], ambient[2]);
}

// Works in two independent halves. The first sets device states, skipping those already in force
// according to the last material and last method. The second fills in colours and texture
// coordinates for the three corners of the current face.
void TW_SkyPlaneMethod(void) {
  KX_GlobalsRecord& g = KX_Globals;
  const TW_LevelInfoRecord& li = LevelInfo;
  KX_Material* m = g.MethodMaterial;
  const bool pipeline = g.D3DPipeline != 0;
  const float r = li.SkyTextureRepeat;
  if (g.MethodSetStates) {
    if (m != g.LastMethodMaterial) {
      KX_SelectTextureStages(m);
      g.LastMethodMaterial = m;
      if (pipeline) {
        if (m->EnvMap[0]) {
          Stage(0, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACENORMAL);
          // Texture coordinates are generated from the normals here, and the entity's scale would
          // otherwise change their length.
          State(D3DRS_NORMALIZENORMALS, TRUE);
        } else {
          Stage(0, D3DTSS_TEXCOORDINDEX, 0);
        }
        Stage(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
        Stage(1, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
        KX_MethodSetCullMode();
      }
    }
    if (g.LastMethodState != TW_METHOD_SKY_PLANE) {
      Stage(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
      Stage(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
      Stage(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
      Stage(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
      Stage(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
      Stage(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
      // Ends the chain after stage 0, so the result is just texture times diffuse, for colour and
      // alpha alike.
      Stage(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
      State(D3DRS_SHADEMODE, D3DSHADE_FLAT);
      if (pipeline) {
        // Vertex colours are ignored, so the lighting uses the material's colours together with
        // the ambient light that TW_DrawSky set to the plane's colour.
        State(D3DRS_COLORVERTEX, FALSE);
        State(D3DRS_LIGHTING, TRUE);
        // Two-component coordinates enter the matrix as (u, v, 1), which is why the offsets sit in
        // the third row and not the fourth. With a repeat of 4 and an offset of 0.25, u = 0.5
        // becomes 4 * 0.5 + 0.25 = 2.25.
        const D3DMATRIX scroll = {{{r, 0, 0, 0, 0, r, 0, 0, li.SkyOffsetU, li.SkyOffsetV, 1, 0, 0, 0, 0, 1}}};
        Device()->SetTransform(D3DTS_TEXTURE0, &scroll);
        Stage(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
      }
      if (g.CanAlphaBlend) {
        State(D3DRS_ALPHABLENDENABLE, TRUE);
        // Zero adds the plane to what is behind it; any other value multiplies the two. A plane
        // value of 0.5 over a dome value of 0.8 gives 1.0 (clamped from 1.3) in the first case and
        // 0.4 in the second.
        if (li.PlaneBlend == 0) {
          State(D3DRS_SRCBLEND, D3DBLEND_ONE);
          State(D3DRS_DESTBLEND, D3DBLEND_ONE);
        } else {
          State(D3DRS_SRCBLEND, D3DBLEND_ZERO);
          State(D3DRS_DESTBLEND, D3DBLEND_SRCCOLOR);
        }
        State(D3DRS_ALPHATESTENABLE, FALSE);
      }
      // Recorded last, so that the following faces of the same method skip this block.
      g.LastMethodState = TW_METHOD_SKY_PLANE;
    }
  }
  if (!g.MethodLightVertices) return;
  for (int i = 0; i < 3; ++i) {
    KX_TransformedVertex* v = g.MethodVertices[i];
    v->LitAlpha = li.SkyPlaneAlpha;
    for (int c = 0; c < 3; ++c) v->LitColor[c] = li.PlaneColor[c];
    // The same repeat and offset as in the scroll matrix, applied per corner, so vertices lit here
    // scroll in step with those the device transforms.
    v->ProjU = r * g.MethodFace->U[i] + li.SkyOffsetU;
    v->ProjV = r * g.MethodFace->V[i] + li.SkyOffsetV;
  }
}
