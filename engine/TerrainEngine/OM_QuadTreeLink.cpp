// Linking instances into the visibility quadtree: the node an instance is
// drawn by and the node whose list collision looks it up in.
#include <cmath>

#include "CHR_Character.h"
#include "KXBSP.h"
#include "KX_Entity.h"
#include "KX_Memory.h"
#include "KX_Object.h"
#include "KX_Terrain.h"
#include "OM_ObjectManagerInternal.h"
#include "TW_Engine.h"

namespace {

float Largest(const float* v) {
  float m = v[0];
  if (v[1] > m) m = v[1];
  if (v[2] > m) m = v[2];
  return m;
}

// Where the instance stands and how far it reaches; false when it has no
// backing entity to measure.
bool Footprint(const OM_Entity* e, float* position, float* r) {
  if (e->Character) {
    // The character type's model (its first layer's mesh) at the type's
    // own scale, wherever the first layer entity stands.
    const KX_Entity* layer = OM_ShownEntity(e);
    const CHR_CharacterType* type = e->Character->Type;
    if (!layer || !type || type->NumLayers < 1 || !type->Layers || !type->Layers[0].Mesh) return false;
    const float* extents = &type->Layers[0].Mesh->Box.Extents[0][0];
    const float sides[3] = {extents[1] - extents[0], extents[3] - extents[2], extents[5] - extents[4]};
    *r = Largest(sides) * Largest(type->Scale);
    for (int a = 0; a < 3; ++a) position[a] = layer->Transform.Position[a];
    return true;
  }
  if (const KXBSP_Entity* bsp = e->BSPEntity) {
    // The level's reach is its root node's box, whichever its axes.
    float side = 0;
    if (bsp->Level && bsp->Level->NumNodes > 0 && bsp->Level->Nodes) {
      const KXBSP_Node& root = bsp->Level->Nodes[0];
      for (int a = 0; a < 3; ++a) side = std::fmax(side, float(root.Max[a]) - float(root.Min[a]));
    }
    *r = side * bsp->Scale;
    for (int a = 0; a < 3; ++a) position[a] = bsp->Position[a];
    return true;
  }
  if (e->Entity && e->Entity->Object) {
    *r = e->Entity->Object->Box.Radius * Largest(e->Entity->Transform.Scale);
    for (int a = 0; a < 3; ++a) position[a] = e->Entity->Transform.Position[a];
    return true;
  }
  return false;
}

// Brings a coordinate into [0, size). The remainder gives what adding or
// subtracting the size as often as needed would, at once for any value; a
// position that is not finite, or a world without size, is left alone.
float Wrap(float v, float size) {
  if (!(size > 0.0f) || !std::isfinite(v) || !std::isfinite(size)) return v;
  v = std::fmod(v, size);
  if (v < 0.0f) v += size;
  if (v >= size) v -= size;
  return v;
}

OM_QuadNode* FindAround(float x, float z, float r) {
  const float box[6] = {x - r, x + r, 0.0f, 0.0f, z - r, z + r};
  return OM_FindQuadNode(ObjectQuadTree, box);
}

bool IsLinked(const OM_Entity* e) {
  if (!e->CollisionNode) return false;
  for (const OM_QuadLink* link = e->CollisionNode->Links; link; link = link->Next)
    if (link->Instance == e) return true;
  return false;
}

void MoveLink(OM_Entity* e, OM_QuadNode* node) {
  OM_QuadLink* link = nullptr;
  if (OM_QuadNode* old = e->CollisionNode) {
    for (OM_QuadLink** at = &old->Links; *at; at = &(*at)->Next) {
      if ((*at)->Instance == e) {
        link = *at;
        *at = link->Next;
        break;
      }
    }
  }
  if (!link) link = static_cast<OM_QuadLink*>(KX_malloc(sizeof(OM_QuadLink)));
  if (!link) {
    e->CollisionNode = nullptr;  // no memory: it is linked nowhere
    return;
  }
  link->Instance = e;
  link->Next = node->Links;
  node->Links = link;
  e->CollisionNode = node;
}

}  // namespace

void OM_UnlinkFromQuadTree(OM_Entity* instance) {
  if (!instance || !instance->CollisionNode) return;
  for (OM_QuadLink** at = &instance->CollisionNode->Links; *at; at = &(*at)->Next) {
    if ((*at)->Instance == instance) {
      OM_QuadLink* link = *at;
      *at = link->Next;
      KX_free(link);
      break;
    }
  }
  instance->CollisionNode = nullptr;
}

OM_QuadNode* OM_LinkToQuadTree(OM_Entity* e) {
  if (!ObjectQuadTree || !e) return nullptr;
  if (e->CollisionBSPEntity) OM_BSPEntityCoordinateFix(e->CollisionBSPEntity);
  float position[3], r = 0;
  if (!Footprint(e, position, &r)) return nullptr;
  const KX_Terrain* terrain = Terrain_Globals.Terrain;
  const float worldSize = terrain ? float(terrain->CellSize) * float(terrain->Width) : 0.0f;
  const float x = Wrap(position[0], worldSize), z = Wrap(position[2], worldSize);

  OM_QuadNode* visible = FindAround(x, z, r);
  if (e->Flags & OM_NO_COLLISION) {
    // Never in a node's list: a link left from before the flag was set goes.
    OM_UnlinkFromQuadTree(e);
    e->CollisionNode = visible;
    return visible;
  }
  OM_QuadNode* collision = visible;
  const KX_Object* mesh = e->Object ? e->Object->LODMeshes[0] : nullptr;
  // Without octree geometry collision meets the instance's cylinder.
  if (e->Entity && !e->Character && (!mesh || !mesh->Collision)) collision = FindAround(x, z, e->CollisionRadius);
  // A node recorded while the instance took no part in collision holds no
  // link for it yet.
  if (collision != e->CollisionNode || !IsLinked(e)) MoveLink(e, collision);
  return visible;
}
