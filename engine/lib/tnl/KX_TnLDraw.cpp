// Drawing of transform-and-light records: per segment the device lights and
// world matrix, per batch the device material, the rendering method or pixel
// shader, the vertex shader or format, the streams and one indexed draw per
// buffer record.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "KX_Cg.h"
#include "KX_Entity.h"
#include "KX_FVF.h"
#include "KX_Globals.h"
#include "KX_Light.h"
#include "KX_Log.h"
#include "KX_LogInternal.h"
#include "KX_Material.h"
#include "KX_Object.h"
#include "KX_PixelShader.h"
#include "KX_RenderMethods.h"
#include "KX_RenderMethodsInternal.h"
#include "KX_TnL.h"
#include "KX_TnLInternal.h"
#include "KX_VertexBuffer.h"
#include "KX_VertexShader.h"

// Draws an entity from vertex and index buffers that were built earlier. KX_RenderEntityTnL sets
// the states shared by the entity and walks its segments; KX_RenderSegmentTnL then publishes the
// coordinate sets, lights and world matrix of one segment and picks the full or the
// level-of-detail draw. Both draws go batch by batch: BeginBatch fills the method fields of
// KX_Globals and the device material, the rendering method or shaders follow, and DrawRecord
// issues the call for each buffer record. The steps talk to each other through KX_Globals and
// device state, so their order matters. The entity entry point checks the device and the segment
// buffers for the steps below it.
D3DMATERIAL8 KXD3D_Material;
D3DLIGHT8 KX_HardwareLight;

namespace {

constexpr float kColourScale = 0.003921569f;  // 1 / 255
constexpr float kLightScale = 1024.0f;
constexpr float kScaleTolerance = 1e-6f;
constexpr float kSpotFalloff = 1.0f;
constexpr int32_t kMethodCount = 256;

IDirect3DDevice8* Device() { return KX_Globals.Device; }

float Length2(const float* d) { return d[0] * d[0] + d[1] * d[1] + d[2] * d[2]; }

// Colour times strength times 1024: strength 0.001 and a red of 0.5 give k = 1.024 and a diffuse
// red of 0.512. The other fields of the shared light record keep what the previous light left in
// them.
void SetDiffuse(D3DLIGHT8& l, const KX_Light& light) {
  const float k = light.Strength * kLightScale;
  l.Diffuse.r = light.LightColor[0] * k;
  l.Diffuse.g = light.LightColor[1] * k;
  l.Diffuse.b = light.LightColor[2] * k;
}

void SetWhiteSpecular(D3DLIGHT8& l) { l.Specular.r = l.Specular.g = l.Specular.b = 1.0f; }

// Position, range and attenuation of a point or spot light.
void SetPlaceAndReach(D3DLIGHT8& l, const KX_Light& light) {
  l.Position = {light.Position[0], light.Position[1], light.Position[2]};
  l.Range = light.Falloff;
  l.Attenuation0 = light.Attenuation[0];
  l.Attenuation1 = light.Attenuation[1];
  l.Attenuation2 = light.Attenuation[2];
}

// Fog is switched on again after a lightmap batch only when it can be drawn.
void RestoreFog(IDirect3DDevice8* device) {
  if (KX_Settings.FogEnabled && (KX_Globals.CanFogTable || KX_Globals.CanFogVertex))
    device->SetRenderState(D3DRS_FOGENABLE, TRUE);
}

// The range test comes before the table lookup, so a number outside 0 to 255 or an empty table
// slot does nothing.
void CallMethod(int32_t method) {
  if (method >= 0 && method < kMethodCount && KX_LightMethod[method]) KX_LightMethod[method]();
}

// The method context and device material of a batch; null when the batch is
// not drawn (no material, or method 0).
KX_Material* BeginBatch(const KX_MaterialBatch& batch) {
  KX_GlobalsRecord& g = KX_Globals;
  KX_Material* material = KX_TnLMaterial(batch.Material);
  if (!material) {
    KX_LOG("TnL drawing: batch material %u is past the table", batch.Material);
    return nullptr;
  }
  // The method context is written before the method 0 test, so it names this batch's material even
  // when null is returned. It must be in place before the method runs, since CallMethod passes no
  // arguments and the methods can learn their material just from these globals.
  g.MethodMaterial = material;
  g.MethodMaterialNumber = uint16_t(batch.Material);
  g.MethodId = material->Method;
  if (material->Method == 0) return nullptr;
  g.MethodSetStates = 1;
  g.MethodLightVertices = 0;
  // A batch is drawn once: a two-pass member draws its first pass.
  KX_BeginFirstMethodPass(material->Method);
  // Cleared for each drawn batch, so no material remembered from the batch before is carried into
  // this one.
  g.LastMethodMaterial = nullptr;
  KX_SetD3DMaterial(material);
  return material;
}

void ApplyVertexShaderConstants(KX_VertexShader* shader) {
  for (int32_t i = 0; i < shader->NumConstants; ++i) KX_InitializeVertexShaderConstant(shader, i);
}

// Goes through KX_SetStreamSource rather than the device, so that the stream table knows both
// buffers and a later switch of vertex processing can bind them again. Both streams use the
// record's one stride. The count is in indices and three make a triangle: 300 indices draw 100
// triangles, and a remainder of one or two is dropped.
void DrawRecord(IDirect3DDevice8* device, const KX_TnLBuffer& record, IDirect3DIndexBuffer8* indices,
                int32_t indexCount) {
  KX_SetStreamSource(0, record.VertexBuffer, record.Stride);
  KX_SetStreamSource(1, record.VertexBuffer2, record.Stride);
  device->SetIndices(indices, 0);
  device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, UINT(record.VertexCount), 0, UINT(indexCount / 3));
}

// Indices a level-of-detail node may draw: its count, at most what its
// buffer holds.
int32_t NodeIndexCount(const KX_LODIndexBuffer& node) {
  D3DINDEXBUFFER_DESC desc{};
  if (!node.IndexBuffer || FAILED(node.IndexBuffer->GetDesc(&desc))) return 0;
  // The descriptor gives bytes, so the index width decides the room: 600 bytes hold 300 indices of
  // 16 bits or 150 of 32 bits. A node asking for 360 in the 16-bit case is logged and cut to 300,
  // and a negative count becomes 0.
  const int32_t room = int32_t(desc.Size / (desc.Format == D3DFMT_INDEX32 ? 4u : 2u));
  if (node.IndexCount > room)
    KX_LOG("TnL drawing: %i level-of-detail indices in a buffer of %i", node.IndexCount, room);
  return std::clamp(node.IndexCount, 0, room);
}

}  // namespace

// Byte-range colours become device fractions, so 128 turns into about 0.502. The ambient colour is
// fixed at 1, which leaves the ambient level to the lights and the device's ambient state. The
// shared record is filled even without a device; only the device calls are then left out.
void KX_SetD3DMaterial(KX_Material* material) {
  D3DMATERIAL8& m = KXD3D_Material;
  m.Diffuse.r = material->Color[0] * kColourScale;
  m.Diffuse.g = material->Color[1] * kColourScale;
  m.Diffuse.b = material->Color[2] * kColourScale;
  m.Diffuse.a = material->Alpha * kColourScale;
  m.Ambient.r = m.Ambient.g = m.Ambient.b = 1.0f;
  m.Specular.r = material->Specular[0] * kColourScale;
  m.Specular.g = material->Specular[1] * kColourScale;
  m.Specular.b = material->Specular[2] * kColourScale;
  m.Specular.a = material->Specular[3] * kColourScale;
  m.Power = material->SpecularPower;
  IDirect3DDevice8* device = Device();
  if (!device) return;
  device->SetMaterial(&m);
  // A power of 0 means no highlight, so the specular term is switched off for the whole material.
  device->SetRenderState(D3DRS_SPECULARENABLE, m.Power != 0.0f);
}

// Chooses the device lights for one segment from the scene's light array, up to MaxActiveLights of
// them in array order. The device slot is the scene index i, not the count e: with a limit of 8,
// scene light 12 uses slot 12 if fewer than 8 lights were taken before it. The device must exist,
// which KX_RenderEntityTnL has checked.
void KX_SetSegmentLightsTnL(KX_Entity* entity, KX_Segment* segment) {
  KX_GlobalsRecord& g = KX_Globals;
  IDirect3DDevice8* device = g.Device;
  KX_EntitySegment* block = &entity->SegmentBlocks[segment->Number];
  KX_SetSegmentLighting(entity, segment, block);
  const int32_t m = KX_Settings.MaxActiveLights;
  // Clears the low slots left on by the previous segment. Slots from m upwards are handled in the
  // loop below, where a scene light that is off, of another type or over the limit is disabled by
  // its own index.
  for (int32_t i = 0; i < m; ++i) device->LightEnable(DWORD(i), FALSE);
  float p[3];
  // World position of the segment, used to aim the segment lights.
  for (int k = 0; k < 3; ++k) p[k] = entity->Transform.Position[k] + block->Position[k];
  D3DLIGHT8& l = KX_HardwareLight;
  int32_t e = 0;
  for (int32_t i = 0; i < g.SceneLights.NumUsed && g.SceneLights.LightArray; ++i) {
    KX_Light& light = g.SceneLights.LightArray[i];
    const bool room = e < m;
    if (light.On && room && light.Type == KX_LIGHT_SEGMENT) {
      l.Type = D3DLIGHT_DIRECTIONAL;
      SetDiffuse(l, light);
      SetWhiteSpecular(l);
      // A segment light becomes a directional light aimed from the light at the segment, one
      // direction for the whole segment. With the segment at (3, 4, 0) and the light at the origin
      // the distance is 5 and the direction (0.6, 0.8, 0).
      float d[3] = {p[0] - light.Position[0], p[1] - light.Position[1], p[2] - light.Position[2]};
      const float d2 = Length2(d);
      // A light exactly at the segment's position has no direction. It is not set and does not use
      // up a place in the count.
      if (d2 > 0.0f) {
        const float length = std::sqrt(d2);
        light.SegmentDistance = length;
        for (int k = 0; k < 3; ++k) light.ViewDirection[k] = d[k] / length;
        l.Direction = {light.ViewDirection[0], light.ViewDirection[1], light.ViewDirection[2]};
        device->SetLight(DWORD(i), &l);
        device->LightEnable(DWORD(i), TRUE);
        ++e;
      }
    } else if (light.On && room && light.Type == KX_LIGHT_POINT) {
      l.Type = D3DLIGHT_POINT;
      SetDiffuse(l, light);
      SetPlaceAndReach(l, light);
      // Cone values are meant for spot lights; they are zeroed because the record is shared and
      // may still hold those of an earlier spot.
      l.Falloff = 0.0f;
      l.Theta = l.Phi = 0.0f;
      device->SetLight(DWORD(i), &l);
      device->LightEnable(DWORD(i), TRUE);
      ++e;
    } else if (light.On && room && light.Type == KX_LIGHT_SPOT) {
      l.Type = D3DLIGHT_SPOT;
      SetDiffuse(l, light);
      SetWhiteSpecular(l);
      SetPlaceAndReach(l, light);
      l.Falloff = kSpotFalloff;
      l.Theta = light.InnerCone;
      l.Phi = light.OuterCone;
      // A spot looks from its own position to its target, so unlike a segment light its direction
      // does not depend on the segment.
      float d[3] = {light.SpotTarget[0] - light.Position[0], light.SpotTarget[1] - light.Position[1],
                    light.SpotTarget[2] - light.Position[2]};
      const float d2 = Length2(d);
      if (d2 > 0.0f) {
        const float length = std::sqrt(d2);
        light.SegmentDistance = length;
        for (float& c : d) c /= length;
      }
      std::memcpy(light.ViewDirection, d, sizeof d);
      l.Direction = {d[0], d[1], d[2]};
      device->SetLight(DWORD(i), &l);
      device->LightEnable(DWORD(i), TRUE);
      ++e;
    } else {
      device->LightEnable(DWORD(i), FALSE);
    }
  }
}

// The matrix must hold sixteen floats in device layout, as it is copied byte for byte.
void KX_SetWorldTransform(const float* matrix) {
  D3DMATRIX world;
  std::memcpy(&world, matrix, sizeof world);
  if (IDirect3DDevice8* device = Device()) device->SetTransform(D3DTS_WORLD, &world);
}

void KX_SetWorldMatrix(const float* matrix) { KX_SetWorldTransform(matrix); }

// Compares the squared length of the three axis rows with 1, which avoids a square root. Rows lie
// four floats apart and the translation row is not looked at. A row (2, 0, 0) gives 4, which is 3
// away from 1 and counts as scale; a pure rotation stays within the tolerance.
bool KX_MatrixHasScale(const float* matrix) {
  for (int row = 0; row < 3; ++row) {
    const float* r = matrix + row * 4;
    if (std::fabs(Length2(r) - 1.0f) >= kScaleTolerance) return true;
  }
  return false;
}

// Draws the batches of a record at full detail. A batch without a material or with method 0 is
// passed over, while a vertex shader that cannot run ends the whole record, later batches
// included.
void KX_DrawSegmentBuffer(KX_D3DSegmentBuffer* record) {
  KX_GlobalsRecord& g = KX_Globals;
  IDirect3DDevice8* device = g.Device;
  if (!record || !device) return;
  for (int32_t b = 0; b < record->BatchCount; ++b) {
    const KX_MaterialBatch& batch = record->Batches[b];
    KX_Material* material = BeginBatch(batch);
    if (!material) continue;
    KX_VertexShader* shader = g.UseVertexShaders ? material->VertexShader : nullptr;
    if (shader) {
      // A shader can run with a device handle of its own or, for Cg, with a loaded program.
      const bool runnable = shader->DeviceShader != 0 || (shader->IsCg && shader->Cg && shader->Cg->Program);
      if (!runnable || !batch.First) return;  // the shader's build already reported why
      // For records with extra bytes the shader's kind replaces the segment's coordinate set
      // count: low four bits of 3 give 2 sets, and 0 or 1 give none.
      if (batch.First->VertexFormat & KX_FVF_EXTRA) g.MethodUVSetCount = std::max((shader->Kind & 0xF) - 1, 0);
    }
    KX_PixelShader* pixel = g.UsePixelShaders ? material->PixelShader : nullptr;
    if (pixel && pixel->DeviceShader) {
      // The argument tells the pixel shader method whether fixed-function vertex processing is in
      // use: 1 without a vertex shader, 0 with one.
      if (KX_PixelShaderMethod) KX_PixelShaderMethod(shader ? 0 : 1);
      for (int32_t i = 0; i < pixel->NumConstants; ++i) KX_InitializePixelShaderConstant(pixel, i);
      device->SetPixelShader(pixel->DeviceShader);
    } else {
      // The pixel shader of an earlier batch would override the texture stage states that a
      // rendering method sets, so it is unbound first.
      device->SetPixelShader(0);
      CallMethod(material->Method);
    }
    for (const KX_TnLBuffer* r = batch.First; r; r = r->Next) {
      // The extra-bytes bit is the engine's own mark and must not reach the device as part of a
      // vertex format.
      const DWORD f = r->VertexFormat & ~KX_FVF_EXTRA;
      if (shader) {
        // Vertex processing is chosen per record, before the shader is set, because a switch makes
        // the device drop its current vertex shader. A result of 0 means the device cannot run
        // shaders, and the record is drawn by its plain vertex format instead.
        if (!KX_SetVertexProcessing(1, r->Software)) {
          device->SetVertexShader(f);
        } else if (!shader->IsCg) {
          ApplyVertexShaderConstants(shader);
          device->SetVertexShader(shader->DeviceShader);
        } else {
          for (int32_t i = 0; i < shader->NumConstants; ++i) KX_InitializeCgShaderConstant(shader, i);
          KX_SetCgShader(shader);
        }
      } else {
        KX_SetVertexProcessing(0, r->Software);
        // A record with extra bytes has no plain format to set here, so it is drawn with the
        // vertex shader or format already on the device.
        if (!(r->VertexFormat & KX_FVF_EXTRA)) device->SetVertexShader(f);
      }
      DrawRecord(device, *r, r->IndexBuffer, r->IndexCount);
    }
    if (material->Method == KX_METHOD_LIGHTMAPA) {
      device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
      RestoreFog(device);
    }
  }
}

// Draws the same vertices as the full path but takes the indices from the entity's level-of-detail
// buffers. The low bit of ProgressiveSet picks one of two sets, which is then indexed by segment
// and by batch. Nothing is drawn when the set or the segment's entry is missing.
void KX_DrawSegmentBufferLOD(KX_Entity* entity, int32_t segment, KX_D3DSegmentBuffer* record) {
  KX_GlobalsRecord& g = KX_Globals;
  IDirect3DDevice8* device = g.Device;
  KX_LODIndexBuffer*** set = entity->LODBuffers[g.ProgressiveSet & 1];
  if (!record || !device || !set || !set[segment]) return;
  KX_LODIndexBuffer** chains = set[segment];
  for (int32_t b = 0; b < record->BatchCount; ++b) {
    const KX_MaterialBatch& batch = record->Batches[b];
    KX_Material* material = BeginBatch(batch);
    if (!material) continue;
    KX_VertexShader* shader = g.UseVertexShaders ? material->VertexShader : nullptr;
    CallMethod(material->Method);
    const KX_LODIndexBuffer* node = chains[b];
    // The node list runs in step with the record list, node n supplying the indices for the
    // vertices of record n. The shorter list ends the batch.
    for (const KX_TnLBuffer* r = batch.First; r && node; r = r->Next, node = node->Next) {
      const DWORD f = r->VertexFormat & ~KX_FVF_EXTRA;
      if (shader && KX_SetVertexProcessing(1, r->Software)) {
        ApplyVertexShaderConstants(shader);
        device->SetVertexShader(shader->DeviceShader);
      } else {
        // Needed just without a shader, because the condition above then stops before its call.
        // With a shader that was refused, that call has already put hardware processing in place.
        if (!shader) KX_SetVertexProcessing(0, r->Software);
        device->SetVertexShader(f);
      }
      DrawRecord(device, *r, node->IndexBuffer, NodeIndexCount(*node));
    }
    if (material->Method == KX_METHOD_LIGHTMAPA) RestoreFog(device);
  }
}

void KX_RenderSegmentTnL(KX_Entity* entity, KX_Segment* segment) {
  if (!(segment->Flags & KX_SEGMENT_VISIBLE)) return;
  KX_GlobalsRecord& g = KX_Globals;
  KX_Object* object = entity->Object;
  KX_D3DSegmentBuffer* record = &object->SegmentBuffers[segment->Number];
  g.MethodUVSetCount = segment->NumUVSets;
  for (int32_t k = 0; k < 8; ++k)
    g.MethodUVSets[k] = segment->NumUVSets >= 1 && k < 7 && k < segment->NumUVSets ? segment->UVSets[k] : nullptr;
  KX_SetSegmentLightsTnL(entity, segment);
  KX_Matrix world;
  std::memcpy(world, segment->WorldMatrix, sizeof world);
  KX_SetWorldTransform(world);
  const bool scaled = KX_MatrixHasScale(world);
  // The world matrix also transforms the normals, and scale would change their length and with it
  // the brightness. The device is asked to normalize them just for scaled segments, and the state
  // is taken back after the draw.
  if (scaled) g.Device->SetRenderState(D3DRS_NORMALIZENORMALS, TRUE);
  if (entity->LODBuffers[g.ProgressiveSet & 1] && g.ProgressiveMeshEnabled)
    KX_DrawSegmentBufferLOD(entity, segment->Number, record);
  else
    KX_DrawSegmentBuffer(record);
  if (scaled) g.Device->SetRenderState(D3DRS_NORMALIZENORMALS, FALSE);
}

// Sets the states common to the segments, then draws them in array order. Culling is put back to
// none at the end, while lighting stays on and vertex colours stay off for whatever is drawn next.
void KX_RenderEntityTnL(KX_Entity* entity) {
  if (entity->Flags & KX_ENTITY_NODRAW) return;
  KX_GlobalsRecord& g = KX_Globals;
  IDirect3DDevice8* device = g.Device;
  KX_Object* object = entity->Object;
  if (!device || !object || !object->SegmentBuffers) return;
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
  // With vertex colours off, lighting takes its colours from the device material that BeginBatch
  // sets.
  device->SetRenderState(D3DRS_COLORVERTEX, FALSE);
  device->SetRenderState(D3DRS_LIGHTING, TRUE);
  // Forgets the last method state, so that the first batch does not rely on states set before this
  // entity.
  g.LastMethodState = -1;
  for (int32_t s = 0; s < object->NumSegments; ++s) KX_RenderSegmentTnL(entity, &object->Segments[s]);
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
}
