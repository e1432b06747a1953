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

// The world's lists keep their last record and an index of their records by
// name, so that appending and finding by name do not walk them. These tell
// both that a record's memory is about to go (OM_FreeEntity, OM_FreeObject
// call them); the second of each pair tells the name index alone.
void OM_ForgetEntity(const OM_Entity* instance);
void OM_ForgetObject(const OM_Object* object);
void OM_ForgetEntityName(const OM_Entity* instance);
void OM_ForgetObjectName(const OM_Object* object);

// The engine entity that shows the instance (a character's first layer
// entity), or null.
KX_Entity* OM_ShownEntity(const OM_Entity* instance);

// --- The backing entity ---
// An instance is shown by its character (read through the first layer
// entity), else its BSP entity, else its engine entity; these act on that
// one and do nothing for an instance without any.

bool OM_HasBacking(const OM_Entity* instance);
// Position and angles of the backing entity, or null without one.
const float* OM_BackingPosition(const OM_Entity* instance);
const float* OM_BackingAngles(const OM_Entity* instance);
void OM_PositionBacking(OM_Entity* instance, float x, float y, float z);
void OM_MoveBacking(OM_Entity* instance, float dx, float dy, float dz);
void OM_RotateBacking(OM_Entity* instance, float ax, float ay, float az);
void OM_RotateBackingAbs(OM_Entity* instance, float ax, float ay, float az);
// Copy the backing entity's position or angles into the instance.
void OM_CopyPositionBack(OM_Entity* instance);
void OM_CopyAnglesBack(OM_Entity* instance);
