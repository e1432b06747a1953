// Debug view of an octree: every node box of an entity's collision data
// drawn as twelve device lines in the entity's frame.
#include <cstring>
#include <vector>

#include <d3d8.h>

#include "KXOCT_OctreeInternal.h"
#include "KX_Entity.h"
#include "KX_Globals.h"
#include "KX_Object.h"

namespace {

constexpr D3DCOLOR kBoxColour = 0xFFFFFFFF;
constexpr DWORD kLineFVF = D3DFVF_XYZ | D3DFVF_DIFFUSE;

struct LineVertex {
  float x, y, z;
  D3DCOLOR colour;
};

// Corner c of a box: bit 0 picks the upper x, bit 1 upper y, bit 2 upper z.
LineVertex Corner(const KXOCT_Node& node, int c) {
  return {(c & 1) ? node.Max[0] : node.Min[0], (c & 2) ? node.Max[1] : node.Min[1],
          (c & 4) ? node.Max[2] : node.Min[2], kBoxColour};
}

void AddBox(const KXOCT_Node* node, int depth, std::vector<LineVertex>& lines) {
  if (!node || depth > kOctMaxDepth) return;
  // The twelve edges join corners that differ in one bit.
  for (int c = 0; c < 8; ++c)
    for (int bit = 1; bit < 8; bit <<= 1)
      if (!(c & bit)) {
        lines.push_back(Corner(*node, c));
        lines.push_back(Corner(*node, c | bit));
      }
  for (const KXOCT_Node* child : node->Children) AddBox(child, depth + 1, lines);
}

}  // namespace

void KXOCT_DrawOctTree(KX_Entity* entity) {
  IDirect3DDevice8* device = KX_Globals.Device;
  if (!device || !entity || !entity->Object || !entity->Object->Collision) return;
  std::vector<LineVertex> lines;
  AddBox(entity->Object->Collision->Root, 0, lines);
  if (lines.empty()) return;

  D3DMATRIX world;
  std::memcpy(&world, entity->World, sizeof world);
  device->SetTransform(D3DTS_WORLD, &world);
  device->SetRenderState(D3DRS_LIGHTING, FALSE);
  device->SetTexture(0, nullptr);
  device->SetVertexShader(kLineFVF);
  device->DrawPrimitiveUP(D3DPT_LINELIST, (UINT)(lines.size() / 2), lines.data(), sizeof(LineVertex));
  // The rendering methods must set all their states again.
  KX_Globals.LastMethodState = -1;
}
