// The object manager: the world's lists of object types and entity
// instances, instance creation and destruction, the visibility quadtree, and
// the placing, turning and wrap-around of instances on a repeating terrain.
// Both list heads live in Terrain_Globals; everything runs on the caller's
// thread.
#pragma once

#include <cstdint>

#include "KX_Export.h"
#include "OM_Types.h"

// --- Lists ---

// A zero-filled record linked after the last one (or made the head); null
// when memory runs out. A new object type has scale (1, 1, 1), icon scale
// and animation speed 1.0 and the flags OM_SHADOW_STATIC.
KX_API OM_Entity* OM_AppendEntity(OM_Entity** head);
KX_API OM_Object* OM_AppendObject(OM_Object** head);
// The first record whose name equals name exactly, or null. An instance's
// name is its object name followed by its number ("%s%i"). Names in the
// world's lists are found through indexes that follow appends, frees and
// renames. An object type's name is written once, right after the type is
// appended; the one change of an instance's name the index does not see is
// an instance renamed in place to the name of an instance after it in the
// list, which it would not find first (new instances are named before they
// are looked for, so this only concerns renaming an older one).
KX_API OM_Object* OM_FindObjectName(const char* name, OM_Object* head);
KX_API OM_Entity* OM_FindEntityName(const char* name, OM_Entity* head);
// The record at a position (0 the head; a negative position gives the head),
// or null past the end.
KX_API OM_Object* OM_FindObjectIndex(int32_t position, OM_Object* head);
KX_API OM_Entity* OM_FindEntityIndex(int32_t position, OM_Entity* head);
// The last record, or null for an empty list.
KX_API OM_Entity* OM_FindLastEntity(OM_Entity* head);
KX_API OM_Object* OM_FindLastObject(OM_Object* head);
// Unlink the record at a position and free it; nothing when there is none.
// No callback runs.
KX_API void OM_DeleteEntity(int32_t position, OM_Entity** head);
KX_API void OM_DeleteObject(int32_t position, OM_Object** head);
// Deletes the instance from the world's list; nothing when it is not there.
KX_API void OM_RemoveEntity(OM_Entity* instance);
// Free one unlinked record and what it owns; nothing for null. The world's
// look-ups by name and its appends no longer reach the record. An object
// type's collision BSP level is borrowed and stays.
KX_API void OM_FreeEntity(OM_Entity* instance);
KX_API void OM_FreeObject(OM_Object* object);

// --- Instances ---

// A new instance of the type at the end of the world's list, placed at p
// (on the ground for a physics mode other than none when a terrain is
// loaded), backed by a character, BSP, mesh or icon entity by the type's
// kind, linked into the quadtree; the type's start callback runs last. Null
// for a null type or when memory runs out.
KX_API OM_Entity* OM_AddInstance(OM_Object* object, const float* p);
// The number for a new instance: the hint (1 when below 1), raised past
// every number an instance of the same object name already has. The object
// type of that name gets the number after it as its next hint.
KX_API int32_t OM_NextInstanceNumber(OM_Entity* instance, int32_t hint);
// Runs the destroy callback and marks the instance for deletion by the next
// entity update; it stays usable until then.
KX_API void OM_DestroyEntity(OM_Entity* instance);

// --- Visibility quadtree ---

// Builds the tree over the world's terrain (nothing without one).
KX_API void OM_BuildQuadTree(void);
// Frees every node and link; no tree afterwards.
KX_API void OM_FreeQuadTree(void);
// A node over an inclusive rectangle of cells; null for an empty one.
KX_API OM_QuadNode* OM_NewQuadNode(int32_t firstColumn, int32_t firstRow, int32_t lastColumn, int32_t lastRow);
// Splits the node into four that share their border cells; children of size
// 33 or more are split again.
KX_API void OM_SplitQuadNode(OM_QuadNode* node);
// Clears the visible flag of the node and every node below it.
KX_API void OM_HideQuadNode(OM_QuadNode* node);
// Frees the children, the node's links and the node.
KX_API void OM_FreeQuadNode(OM_QuadNode* node);
// Marks which nodes under the node lie in the active camera's view.
KX_API void OM_CullQuadTree(OM_QuadNode* node);
// The deepest node under the node whose rectangle holds the box (min x,
// max x, min y, max y, min z, max z; only x and z count).
KX_API OM_QuadNode* OM_FindQuadNode(OM_QuadNode* node, const float* box);
// The instance's visibility node (null without a tree or a backing entity);
// moves the instance into its collision node's list when that changed.
KX_API OM_QuadNode* OM_LinkToQuadTree(OM_Entity* instance);

// --- Placing and wrap-around ---

// Place or turn the instance's backing entity, apply its physics mode and
// copy the result back into the instance; its collision BSP entity follows.
// An instance without a backing entity stays as it is. None of them relinks
// the instance in the quadtree.
KX_API void OM_PositionEntity(OM_Entity* instance, float x, float y, float z);
KX_API void OM_RotateEntity(OM_Entity* instance, float ax, float ay, float az);
KX_API void OM_RotateEntityAbs(OM_Entity* instance, float ax, float ay, float az);
// Moves the instance by (dx, dy, dz). With collide set (and not for the BSP
// kind) the move is first tested against the world and may be shortened or
// turned into a slide. Returns 0 when the mover came to rest on something
// (a cylinder's top, an octree floor, a BSP floor), else 1. The instance is
// relinked in the quadtree.
KX_API int32_t OM_MoveEntity(OM_Entity* instance, float dx, float dy, float dz, int32_t collide);
// Tests the move against solid cylinders, octree geometry and BSP models and
// writes the move that may be made back; touch callbacks see each contact.
// The result is that of OM_MoveEntity.
KX_API int32_t OM_MoveEntityWithCollision(OM_Entity* instance, float* dx, float* dy, float* dz);

// --- Physics and update ---

// Applies the instance's physics mode once to its backing entity; the
// instance's own position and angles are left for the caller to copy back.
// Modes other than OM_PHYSICS_GROUND..OM_PHYSICS_FLOAT_WAVE do nothing.
KX_API void OM_ApplyPhysics(OM_Entity* instance);
// On the terrain (plus the hover height); nothing without a terrain.
KX_API void OM_PhysicsGround(OM_Entity* instance);
// On the terrain and tilted to its slope, the yaw kept; nothing without a terrain.
KX_API void OM_PhysicsMatchSlope(OM_Entity* instance);
// At the water height.
KX_API void OM_PhysicsFloat(OM_Entity* instance);
// At the water height, rocked by the level's two waves.
KX_API void OM_PhysicsFloatWave(OM_Entity* instance);
// Per frame, every instance of the list: update callbacks, floating waves,
// character animation, rotation, frame animation, deferred deletion.
KX_API void OM_UpdateEntities(OM_Entity* head, float frameTime);
// On a repeating terrain, shift a position by whole terrain extents so that
// it lies within half an extent of the active camera. Nothing without a
// terrain, with the level's no-wrap flag, without an active camera, or for a
// position that is not finite.
KX_API void OM_EntityCoordinateFix(KX_Entity* entity);
KX_API void OM_CharacterCoordinateFix(CHR_CharacterEntity* character);
KX_API void OM_BSPEntityCoordinateFix(KXBSP_Entity* entity);
KX_API void OM_PointCoordinateFix(float* point);
// Fixes the instance's backing entity and its collision BSP entity and
// copies the position back; 1 when x or z changed, else 0.
KX_API int32_t OM_NodeCoordinateFix(OM_Entity* instance);

// --- Editor selection ---

// Selected instances from first to the end of its list.
KX_API int32_t OM_CountSelectedEntities(OM_Entity* first);
// The first selected instance of the world's list, or null.
KX_API OM_Entity* OM_GetFirstSelectedEntity(void);
KX_API void OM_DeselectAllEntities(void);
// Selects every instance that has an object type or a character.
KX_API void OM_SelectAllEntities(void);
// Selects the instances whose object name equals name exactly; clears nothing.
KX_API void OM_SelectEntitiesByType(const char* name);
// Selects every instance sharing an object name with a selected one.
KX_API void OM_SelectAllSimilar(void);
// Deletes every selected instance; no destroy callback runs.
KX_API void OM_DeleteSelectedEntities(void);
// Moves the selected instances without collision, then relinks every
// instance in the quadtree.
KX_API void OM_MoveSelectedEntities(float dx, float dy, float dz);
// Turns the selected instances as one group about the centre of their
// positions' box (degrees), then relinks every instance.
KX_API void OM_RotateSelectedEntities(float ax, float ay, float az);
// Copies each selected instance 30 units along x with entities, custom data
// and volume of its own; the copies become the selection.
KX_API void OM_DuplicateSelectedEntities(void);
// 1 meshes, 2 icons.
KX_API void OM_SetDrawMode(int32_t mode);
