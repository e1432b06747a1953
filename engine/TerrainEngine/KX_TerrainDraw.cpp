// Drawing the terrain window: the tile quadtree, its culling against the view
// by corner outcodes, and each visible tile as one indexed strip through its
// material's rendering method.
#include <algorithm>
#include <cstring>

#include "KX_Globals.h"
#include "KX_Material.h"
#include "KX_Math.h"
#include "KX_Memory.h"
#include "KX_RenderMethods.h"
#include "KX_RenderMethodsInternal.h"
#include "KX_TerrainInternal.h"
#include "KX_TnL.h"
#include "KX_Transform.h"
#include "KX_TransformInternal.h"
#include "KX_VertexBuffer.h"

namespace {

// Draws the tile window by walking a quadtree and skipping each branch whose box lies wholly
// outside the view. KX_TransformTerrain sets texture addressing and calls DrawTerrain, which
// resets the counters and fills the cull matrix in KX_TerrainGlobals before descending from
// QuadRoot; a leaf hands its tile to the rendering method of the tile's material. The tree's shape
// depends only on TilesPerSide, so it outlasts a window refresh, while node boxes are taken anew
// from the tiles on each draw.
constexpr float kProvisionalLowY = 0, kProvisionalHighY = 255;
constexpr int32_t kMethodSlots = 256;

KX_TerrainQuadNode* NewNode(int32_t fc, int32_t fr, int32_t lc, int32_t lr) {
  if (lc < fc || lr < fr) return nullptr;
  auto* node = static_cast<KX_TerrainQuadNode*>(KX_malloc(sizeof(KX_TerrainQuadNode)));
  if (!node) return nullptr;
  std::memset(node, 0, sizeof *node);
  const KX_TerrainGlobalsRecord& g = KX_TerrainGlobals;
  node->FirstColumn = fc, node->FirstRow = fr, node->LastColumn = lc, node->LastRow = lr;
  node->Size = std::max(lc - fc + 1, lr - fr + 1);
  node->TileIndex = g.TilesPerSide * fr + fc;
  node->Box[2] = kProvisionalLowY;
  node->Box[3] = kProvisionalHighY;
  // Columns and rows split at half, the second part taking the odd one: columns 0 to 2 become 0
  // and 1 to 2. A node two columns wide and one row high has an empty lower half, which the range
  // check above turns into null children.
  if (node->Size >= 2) {
    const int32_t half = node->Size / 2;
    node->Children[0] = NewNode(fc, fr, fc + half - 1, fr + half - 1);
    node->Children[1] = NewNode(fc + half, fr, lc, fr + half - 1);
    node->Children[2] = NewNode(fc, fr + half, fc + half - 1, lr);
    node->Children[3] = NewNode(fc + half, fr + half, lc, lr);
  }
  return node;
}

void FreeNode(KX_TerrainQuadNode* node) {
  if (!node) return;
  for (KX_TerrainQuadNode* child : node->Children) FreeNode(child);
  KX_free(node);
}

// The node's box as the union of its tiles' boxes, and its eight corners.
void ComputeNodeBox(KX_TerrainQuadNode* node) {
  const KX_TerrainGlobalsRecord& g = KX_TerrainGlobals;
  const KX_TerrainModule& m = KX_TerrainState();
  float* box = node->Box;
  // The first tile replaces the old box instead of widening it, since a refresh may have changed
  // the tiles' extents.
  bool first = true;
  for (int32_t r = node->FirstRow; r <= node->LastRow; ++r)
    for (int32_t c = node->FirstColumn; c <= node->LastColumn; ++c) {
      const int32_t i = r * g.TilesPerSide + c;
      if (i < 0 || i >= m.TileCount) continue;
      const float* t = m.Tiles[i].Box;
      for (int k = 0; k < 6; k += 2) {
        box[k] = first ? t[k] : std::min(box[k], t[k]);
        box[k + 1] = first ? t[k + 1] : std::max(box[k + 1], t[k + 1]);
      }
      first = false;
    }
  // Bits 0, 1 and 2 of the corner number choose max over min in x, y and z: corner 5 takes Box[1],
  // Box[2] and Box[5].
  for (int corner = 0; corner < 8; ++corner) {
    node->Corners[corner][0] = box[(corner & 1) ? 1 : 0];
    node->Corners[corner][1] = box[(corner & 2) ? 3 : 2];
    node->Corners[corner][2] = box[(corner & 4) ? 5 : 4];
  }
}

KX_Material* TileMaterial(int32_t number) {
  const KX_GlobalsRecord& g = KX_Globals;
  if (number < 0 || !g.MaterialTable || number >= g.MaterialCount) return nullptr;
  return &g.MaterialTable[number];
}

void DrawTerrainTile(KX_TerrainTile& tile) {
  KX_GlobalsRecord& g = KX_Globals;
  KX_TerrainGlobalsRecord& tg = KX_TerrainGlobals;
  if (!tile.Present || tile.Material < 0) return;
  // An entry past the material table names nothing to draw with.
  KX_Material* material = TileMaterial(tile.Material);
  if (!material) return;
  ++tg.TilesDrawn;
  g.MethodMaterial = material;
  if (material->Method == 0) return;
  g.MethodSetStates = 1;
  g.MethodLightVertices = 0;
  // A tile is drawn once: a two-pass member (a single-texture device's detail
  // method) draws its first pass.
  KX_BeginFirstMethodPass(material->Method);
  g.MethodUVSetCount = tg.TexCoordSets - 1;
  KX_SetD3DMaterial(material);
  g.LastMethodMaterial = nullptr;
  if (material->Method > 0 && material->Method < kMethodSlots && KX_LightMethod[material->Method])
    KX_LightMethod[material->Method]();
  IDirect3DDevice8* device = g.Device;
  // A strip of n indices holds n - 2 triangles, so below three indices the primitive count passed
  // on would be zero or negative.
  if (!device || tile.IndexCount < 3) return;
  device->SetVertexShader(tile.VertexFormat);
  KX_SetStreamSource(0, tile.VertexBuffer, tile.VertexSize);
  device->SetIndices(tile.IndexBuffer, 0);
  device->DrawIndexedPrimitive(D3DPT_TRIANGLESTRIP, 0, UINT(tile.VertexCount), 0, UINT(tile.IndexCount - 2));
}

void DrawTerrainQuadNode(KX_TerrainQuadNode* node) {
  ComputeNodeBox(node);
  KX_TransformBoundingBox(&node->Corners[0][0], &node->Transformed[0][0], node->Outcodes, 8,
                          KX_TerrainGlobals.CullMatrix);
  // A bit that survives the AND is set for all eight corners, which puts the whole box beyond one
  // plane. Codes 1 and 3 leave 1; codes 1 and 2 leave 0, and the node is kept because its box may
  // still cross the view.
  int32_t outside = node->Outcodes[0];
  for (int k = 1; k < 8; ++k) outside &= node->Outcodes[k];
  if (outside) return;
  if (node->Size == 1) {
    KX_TerrainModule& m = KX_TerrainState();
    if (node->TileIndex >= 0 && node->TileIndex < m.TileCount) DrawTerrainTile(m.Tiles[node->TileIndex]);
    return;
  }
  for (KX_TerrainQuadNode* child : node->Children)
    if (child) DrawTerrainQuadNode(child);
}

void DrawTerrain(KX_Terrain* t) {
  KX_GlobalsRecord& g = KX_Globals;
  KX_TerrainGlobalsRecord& tg = KX_TerrainGlobals;
  IDirect3DDevice8* device = g.Device;
  if (!device) return;
  device->SetRenderState(D3DRS_COLORVERTEX, FALSE);
  device->SetRenderState(D3DRS_LIGHTING, TRUE);
  KX_Matrix world;
  KX_MatrixIdentity(world);
  // Vertex heights already carry the sign of HeightScale, so this turns them upward: byte 10 at
  // scale -2 is stored as -20 and drawn 20 above world[13]. Tile boxes use the stored heights too,
  // and the cull matrix includes the flip.
  if (t->HeightScale < 0) world[5] = -1;
  world[12] = -t->XOriginOffset;
  world[13] = g.SceneMatrix[13];
  world[14] = -t->ZOriginOffset;
  KX_MatrixThen(world, g.ViewMatrix, tg.CullMatrix);
  KX_SetWorldMatrix(world);
  const KX_TerrainModule& m = KX_TerrainState();
  tg.TilesPresent = 0;
  for (int32_t i = 0; i < m.TileCount; ++i) tg.TilesPresent += m.Tiles[i].Present ? 1 : 0;
  KX_SetVertexProcessing(0, 0);
  tg.TilesDrawn = 0;
  if (tg.QuadRoot) DrawTerrainQuadNode(tg.QuadRoot);
}

}  // namespace

void KX_BuildTerrainQuadTree(KX_Terrain* t) {
  KX_TerrainGlobalsRecord& g = KX_TerrainGlobals;
  // The corner of the camera's tile is 0 in window coordinates, so range 56 with cells of 10
  // starts at -560. QuadRoot is overwritten below, so an earlier tree has to be freed first.
  g.WindowOriginX = g.WindowOriginZ = -float(t->CellSize) * float(t->ViewRange);
  g.QuadRoot = NewNode(0, 0, g.TilesPerSide - 1, g.TilesPerSide - 1);
}

void KX_FreeTerrainQuadTree(void) {
  FreeNode(KX_TerrainGlobals.QuadRoot);
  KX_TerrainGlobals.QuadRoot = nullptr;
}

void KX_TransformTerrain(KX_Terrain* terrain) {
  IDirect3DDevice8* device = KX_Globals.Device;
  if (!terrain || !device) return;
  // Clamping keeps filtering at a tile's border from blending in the opposite edge of the texture.
  // Wrap is set afterwards, whatever mode was active before.
  device->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
  device->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
  if (KX_Globals.D3DPipeline) DrawTerrain(terrain);
  device->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
  device->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
}
