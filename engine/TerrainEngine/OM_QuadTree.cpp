// The visibility quadtree over the terrain's cells: building, freeing,
// culling against the camera's view and finding the node that holds a box.
#include <cstring>

#include "KX_Globals.h"
#include "KX_Memory.h"
#include "KX_Terrain.h"
#include "KX_Transform.h"
#include "OM_ObjectManagerInternal.h"
#include "TW_Engine.h"

OM_QuadNode* ObjectQuadTree;

namespace {

// Leaves cover at most this many cells a side: nodes of more are split, and
// culling looks no deeper than nodes of this size (a root this small is
// split once all the same, and its quarters culled).
constexpr int32_t kLeafCells = 32;

// Corner order: the near face (min z) anticlockwise from (min x, min y), then
// the far face likewise.
constexpr int kCornerX[8] = {0, 1, 1, 0, 0, 1, 1, 0};
constexpr int kCornerY[8] = {0, 0, 1, 1, 0, 0, 1, 1};
constexpr int kCornerZ[8] = {0, 0, 0, 0, 1, 1, 1, 1};

// The order in which a search looks at the children.
constexpr int kSearchOrder[4] = {1, 0, 3, 2};

float CellSize() {
  const KX_Terrain* terrain = Terrain_Globals.Terrain;
  return terrain ? float(terrain->CellSize) : 0.0f;
}

bool Holds(const OM_QuadNode* node, const float* box) {
  return node->Box[0] <= box[0] && box[1] < node->Box[1] && node->Box[4] <= box[4] && box[5] < node->Box[5];
}

// Forgets the nodes of the tree that is going, so that no instance keeps one.
void ForgetNodes() {
  for (OM_Entity* e = Terrain_Globals.Entities; e; e = e->Next) {
    e->VisNode = nullptr;
    e->CollisionNode = nullptr;
  }
}

}  // namespace

OM_QuadNode* OM_NewQuadNode(int32_t firstColumn, int32_t firstRow, int32_t lastColumn, int32_t lastRow) {
  const int64_t columns = int64_t(lastColumn) - firstColumn + 1, rows = int64_t(lastRow) - firstRow + 1;
  if (columns <= 0 || rows <= 0) return nullptr;
  auto* node = static_cast<OM_QuadNode*>(KX_malloc(sizeof(OM_QuadNode)));
  if (!node) return nullptr;
  std::memset(node, 0, sizeof *node);
  node->FirstColumn = firstColumn;
  node->FirstRow = firstRow;
  node->LastColumn = lastColumn;
  node->LastRow = lastRow;
  const float cell = CellSize();
  float* box = node->Box;
  box[0] = float(firstColumn) * cell;
  box[1] = float(lastColumn) * cell;
  box[2] = Terrain_Globals.QuadBoxMinY;
  box[3] = Terrain_Globals.QuadBoxMaxY;
  box[4] = float(firstRow) * cell;
  box[5] = float(lastRow) * cell;
  for (int k = 0; k < 8; ++k) {
    node->Corners[k][0] = box[kCornerX[k]];
    node->Corners[k][1] = box[2 + kCornerY[k]];
    node->Corners[k][2] = box[4 + kCornerZ[k]];
  }
  for (int a = 0; a < 3; ++a) node->Centre[a] = (box[2 * a] + box[2 * a + 1]) * 0.5f;
  node->Size = int32_t(columns > rows ? columns : rows);
  return node;
}

void OM_SplitQuadNode(OM_QuadNode* node) {
  if (!node) return;
  const int32_t half = node->Size / 2;
  const int32_t c0 = node->FirstColumn, r0 = node->FirstRow, c1 = node->LastColumn, r1 = node->LastRow;
  node->Children[0] = OM_NewQuadNode(c0, r0, c0 + half, r0 + half);
  node->Children[1] = OM_NewQuadNode(c0 + half, r0, c1, r0 + half);
  node->Children[2] = OM_NewQuadNode(c0, r0 + half, c0 + half, r1);
  node->Children[3] = OM_NewQuadNode(c0 + half, r0 + half, c1, r1);
  for (OM_QuadNode* child : node->Children) {
    if (!child) continue;
    child->Parent = node;
    child->Depth = node->Depth + 1;
    if (child->Size > kLeafCells) OM_SplitQuadNode(child);
  }
}

void OM_BuildQuadTree(void) {
  OM_FreeQuadTree();
  const KX_Terrain* terrain = Terrain_Globals.Terrain;
  if (!terrain) return;
  ObjectQuadTree = OM_NewQuadNode(0, 0, terrain->Width, terrain->Height);
  if (ObjectQuadTree && ObjectQuadTree->Size > 1) OM_SplitQuadNode(ObjectQuadTree);
}

void OM_FreeQuadNode(OM_QuadNode* node) {
  if (!node) return;
  for (OM_QuadNode* child : node->Children) OM_FreeQuadNode(child);
  for (OM_QuadLink* link = node->Links; link;) {
    OM_QuadLink* next = link->Next;
    KX_free(link);
    link = next;
  }
  KX_free(node);
}

void OM_FreeQuadTree(void) {
  if (!ObjectQuadTree) return;
  ForgetNodes();
  OM_FreeQuadNode(ObjectQuadTree);
  ObjectQuadTree = nullptr;
}

void OM_HideQuadNode(OM_QuadNode* node) {
  if (!node) return;
  node->Visible = 0;
  for (OM_QuadNode* child : node->Children) OM_HideQuadNode(child);
}

void OM_CullQuadTree(OM_QuadNode* node) {
  if (!node) return;
  // On a repeating terrain the node is looked at where it lies nearest the
  // camera: its corners move with its centre.
  float centre[3] = {node->Centre[0], node->Centre[1], node->Centre[2]};
  OM_PointCoordinateFix(centre);
  float corners[8][3];
  for (int k = 0; k < 8; ++k)
    for (int a = 0; a < 3; ++a) corners[k][a] = node->Corners[k][a] + (centre[a] - node->Centre[a]);
  KX_TransformBoundingBox(&corners[0][0], &node->Transformed[0][0], node->Outcodes, 8, KX_Globals.ViewMatrix);
  int32_t common = node->Outcodes[0];
  for (int k = 1; k < 8; ++k) common &= node->Outcodes[k];
  if (common) {
    OM_HideQuadNode(node);
    return;
  }
  node->Visible = 1;
  // Nodes of at most 32 cells are leaves, but for a root that small: it is
  // split once, and its quarters are culled with it, or they would keep the
  // flags they were made with and nothing in them would ever show.
  if (node->Size <= kLeafCells && node->Parent) return;
  for (OM_QuadNode* child : node->Children) OM_CullQuadTree(child);
}

OM_QuadNode* OM_FindQuadNode(OM_QuadNode* node, const float* box) {
  if (!node || !box) return node;
  for (;;) {
    OM_QuadNode* next = nullptr;
    for (int i : kSearchOrder) {
      OM_QuadNode* child = node->Children[i];
      if (child && Holds(child, box)) {
        next = child;
        break;
      }
    }
    if (!next) return node;
    node = next;
  }
}
