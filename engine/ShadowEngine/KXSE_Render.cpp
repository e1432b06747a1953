// Drawing the volumes into the stencil buffer with the depth-fail method,
// and darkening the pixels they mark with one overlay in the shadow colour.
#include "KXSE_Internal.h"
#include "KX_Camera.h"
#include "KX_Frame.h"
#include "KX_Material.h"
#include "KX_Overlay.h"
#include "KX_RenderState.h"
#include "KX_Transform.h"
#include "KX_VertexBuffer.h"

namespace {

constexpr uint32_t kStride = sizeof(float) * 3;

// Engine codes of the depth and stencil setters.
enum : int32_t { kLessEqual = 3, kAlways = 7 };
enum : int32_t { kKeep = 1 };

// True when the part's box lies wholly outside one plane of the view.
bool OutsideView(KXSE_SegmentVolume& part) {
  KX_Matrix toView;
  KXVIRT_MatrixMultiply(KX_Globals.ViewMatrix, part.CullMatrix, toView);
  int32_t outcodes[8];
  KX_TransformBoundingBox(&part.Box.Corners[0][0], &part.Box.ViewCorners[0][0], outcodes, 8, toView);
  int32_t all = outcodes[0];
  for (int i = 1; i < 8; ++i) all &= outcodes[i];
  return all != 0;
}

void SetCountingStates(IDirect3DDevice8* device, D3DCULL cull) {
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
  device->SetRenderState(D3DRS_CULLMODE, cull);
}

}  // namespace

void KXSE_RenderShadowVolume(KXSE_Volume* volume) {
  if (!volume || !volume->Parts) return;
  IDirect3DDevice8* device = KX_Globals.Device;
  if (!device) return;
  KX_SetD3DPipeline(1);
  for (int32_t i = 0; i < volume->PartCount; ++i) {
    KXSE_SegmentVolume& part = volume->Parts[i];
    if ((volume->Flags & KXSE_CULL) && OutsideView(part)) continue;
    KX_SetWorldMatrix(part.DrawMatrix);
    device->SetVertexShader(D3DFVF_XYZ);
    if (volume->BSPEntity) {
      if (part.TriangleCount < 1 || !part.VertexBuffer || !part.IndexBuffer) continue;
      KX_SetStreamSource(0, part.VertexBuffer, kStride);
      device->SetIndices(part.IndexBuffer, 0);
      device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, UINT(part.VertexCount), 0, UINT(part.TriangleCount));
    } else if (part.VertexBuffer) {
      if (part.TriangleCount < 1) continue;
      KX_SetStreamSource(0, part.VertexBuffer, kStride);
      device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, UINT(part.TriangleCount));
    } else if (part.Vertices && part.TriangleCount > 0) {
      device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, UINT(part.TriangleCount), part.Vertices, kStride);
    }
  }
}

void KXSE_RenderVolumes(void (*drawVolumes)(void)) {
  IDirect3DDevice8* device = KX_Globals.Device;
  if (!device || !drawVolumes) return;
  KX_DepthMask(0);
  KX_StencilBufferState(1);
  KX_StencilBufferFunc(kAlways);
  KX_StencilBufferFail(kKeep);
  KX_DepthBufferFunction(kLessEqual);
  KX_StencilBufferReference(1);
  KX_StencilBufferMask(0xFFFFFFFF);
  KX_StencilBufferWriteMask(0xFFFFFFFF);
  KX_StencilBufferZFail(KX_Settings.StencilIncrementOp);
  KX_StencilBufferPass(kKeep);

  // Colour writes leave the screen as it is: nothing of the source, all of
  // what is there.
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
  device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
  drawVolumes();  // back faces count up where the depth test fails

  KX_StencilBufferZFail(KX_Settings.StencilDecrementOp);
  SetCountingStates(device, D3DCULL_CCW);
  drawVolumes();  // front faces count down where the depth test fails

  KX_DepthMask(1);
  KX_StencilBufferState(0);
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
}

void KXSE_DrawShadow(void) {
  KX_ShadowEngine_GlobalsRecord& g = KX_ShadowEngine_Globals;
  KX_DepthBufferMode(0);
  KX_StencilBufferState(1);
  KX_StencilBufferReference(1);
  KX_StencilBufferFunc(kLessEqual);  // drawn where 1 <= the count
  KX_StencilBufferZFail(kKeep);
  KX_StencilBufferPass(kKeep);
  // The overlay is lit by the ambient colour alone: the shadow colour.
  const int32_t m = g.OverlayMaterial;
  if (KX_Globals.MaterialTable && m >= 0 && m < KX_Globals.MaterialCount)
    for (int k = 0; k < 3; ++k) KX_Globals.Ambient[k] = KX_Globals.MaterialTable[m].Color[k];
  KX_Globals.SceneLights.NumUsed = 0;
  if (g.OverlayEntity) {
    const KX_Camera* camera = KX_Globals.ActiveCamera;
    const float depth = (camera ? camera->Near : 0.0f) + 1.0f;
    KXGFX_ShowOverlay(g.OverlayEntity, 0.0f, 0.0f, float(KX_Globals.ScreenWidth), float(KX_Globals.ScreenHeight),
                      depth);
    KX_RenderAlphaPolys();
  }
  KX_DepthBufferMode(1);
  KX_StencilBufferState(0);
  for (float& a : KX_Globals.Ambient) a = 0.0f;
  // The overlay's colour is computed afresh the next time it is drawn.
  if (KX_Object* sprite = g.OverlaySprite)
    for (int32_t s = 0; s < sprite->NumSegments; ++s) {
      KX_Segment& segment = sprite->Segments[s];
      for (int32_t v = 0; v < segment.NumVertices && segment.Transformed; ++v)
        segment.Transformed[v].LitMaterial = 0xFFFF;
    }
}
