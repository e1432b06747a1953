// Inside the object manager: the quadtree root and the steps its files
// share.
#pragma once

#include <cstddef>

#include "OM_ObjectManager.h"

// The world's visibility quadtree; null when none is built (indoor levels,
// before the first level, after the level is freed).
extern OM_QuadNode* ObjectQuadTree;

// The character type a mesh file names: its file name without folder and
// extension, cut to fit out (size bytes, terminated).
void OM_CharacterTypeName(const char* meshFile, char* out, size_t size);

// The mode a shadow volume is built with: static (25) or dynamic (26), plus
// 4 without silhouette detection.
uint32_t OM_ShadowVolumeMode(uint16_t flags, uint8_t flags2);

// Takes the instance's link out of its collision node's list and frees it;
// nothing when it is not linked.
void OM_UnlinkFromQuadTree(OM_Entity* instance);

// The engine entity that shows the instance (a character's first layer
// entity), or null.
KX_Entity* OM_ShownEntity(const OM_Entity* instance);
