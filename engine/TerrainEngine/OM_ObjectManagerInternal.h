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

// --- Removing while walking ---
// A walk of the world's entity list that frees instances as it passes them
// (the frame's update) holds the last record it kept, so that a removal
// unlinks there instead of looking for the instance from the head. A walk
// knows that record only when it began at the world's head; a record freed
// meanwhile (a callback may free any instance) is let go, and the removal
// then looks from the head as OM_RemoveEntity does.
class OM_EntityWalk {
 public:
  explicit OM_EntityWalk(const OM_Entity* first);
  ~OM_EntityWalk();
  OM_EntityWalk(const OM_EntityWalk&) = delete;
  OM_EntityWalk& operator=(const OM_EntityWalk&) = delete;

  // The walk passes the instance and leaves it in the list.
  void Keep(OM_Entity* instance);
  // OM_RemoveEntity(instance), unlinked after the record kept last when the
  // instance follows it.
  void Remove(OM_Entity* instance);
  // The record's memory goes (OM_ForgetEntity calls it): no walk holds it.
  static void Forget(const OM_Entity* instance);

 private:
  bool inWorld_;            // the walk began at the world's head
  bool holds_;              // kept_ is a record of the world's list, alive
  OM_Entity* kept_ = nullptr;  // the record kept last; null before the first
  OM_EntityWalk* outer_;    // a walk that was running when this one began
};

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
