// Octree collision data of models: the triangle set with its octree, octree
// files, and the collider list against which an ellipsoid's move is tested.
#pragma once

#include <cstdint>

#include "KX_Export.h"

struct KX_Object;
struct KX_Entity;

// Child i of a node covers the upper half in x when bit 0 of i is set, in z
// with bit 1 and in y with bit 2.
enum : int32_t {
  KXOCT_CHILD_UPPER_X = 1,
  KXOCT_CHILD_UPPER_Z = 2,
  KXOCT_CHILD_UPPER_Y = 4,
};

enum : int32_t {
  KXOCT_MAX_LEAVES = 1024,       // room in the leaf list
  KXOCT_MAX_QUERY_LEAVES = 256,  // leaves one query lists at most
};

struct KXOCT_Node {
  float Min[3];
  float Max[3];
  KXOCT_Node* Children[8];  // null = no child
  uint32_t* Faces;          // the node's face indices; null for inner nodes
  int32_t NumFaces;         // 0 for inner nodes
  uint32_t Offset;          // the node's byte offset in the file's node block
};

struct KXOCT_CollisionData {
  float* Vertices;       // NumVertices x (x, y, z), object space
  uint32_t* Faces;       // NumFaces x three vertex indices
  uint8_t* Marks;        // one per face: scratch of the collider build
  uint32_t NumVertices;
  uint32_t NumFaces;
  // The tree in one block: the nodes in pre-order, then their face lists.
  // Null when the triangle set's box is flat in x or z.
  KXOCT_Node* Root;
};

struct KXOCT_GlobalsRecord {
  KXOCT_Node* Leaves[KXOCT_MAX_LEAVES];  // the last query's leaves
  int32_t NumLeaves;
  int32_t MaxFacesPerLeaf;  // of the last build
  float MinNodeSize;        // of the last build
  float EllipseX;           // collision ellipsoid radii; 0 until set
  float EllipseY;
  float EllipseZ;
};

KX_API KXOCT_GlobalsRecord KXOCT_Globals;
KX_API KXOCT_GlobalsRecord* KX_GetOctreeGlobals(void);

// --- Collision data ---------------------------------------------------------

// Builds the object's triangle set and octree (replacing any collision data
// it had) and returns the root; null when no octree could be made (the box
// is flat in x or z: the triangle set stays without one) or memory ran out.
KX_API KXOCT_Node* KXOCT_CreateCollisionData(KX_Object* object, int32_t maxFacesPerLeaf,
                                             float minNodeSize);
// Frees the object's collision data and clears its Collision; nothing when
// it has none.
KX_API void KXOCT_FreeCollisionData(KX_Object* object);
// Counts a tree's nodes and the bytes its node block takes in a file.
KX_API void KXOCT_GetStats(KXOCT_Node* root, int32_t* bytes, int32_t* nodes);
// Debug view: every node box of the entity's object's octree as twelve lines.
KX_API void KXOCT_DrawOctTree(KX_Entity* entity);

// --- Octree files -----------------------------------------------------------

// 1 when the object's collision data was written; 0 (nothing written) when
// it has none or no octree, or the file cannot be created.
KX_API int32_t KXOCT_SaveOctTree(const char* name, KX_Object* object);
// 1 when the file was read into the object's collision data (replacing any
// it had); 0 with the object unchanged when the file cannot be opened or is
// not a whole, consistent octree file (logged).
KX_API int32_t KXOCT_LoadOctTree(const char* name, KX_Object* object);

// --- Colliders --------------------------------------------------------------

// Radii of 0.001 or less become 1.0. Colliders already added keep theirs.
KX_API void KXOCT_SetCollisionEllipse(float rx, float ry, float rz);
KX_API void KXOCT_ClearColliders(void);
// Adds the entity's triangles near the move of the ellipsoid from position
// (world) by move, in ellipse space; nothing without collision data.
KX_API void KXOCT_AddEntityToColliders(KX_Entity* entity, const float* position, const float* move);
// Slides the ellipsoid; writes the final position and slid move back.
// 1 when anything was touched on the way (a floor-like contact when embedded).
KX_API int32_t KXOCT_SlidePosition(float* position, float* move);
// One sweep: writes the stop position. 1 on a contact, with its unit normal
// (ellipse space) in normal; 0 with a copy of move in normal.
KX_API int32_t KXOCT_TraceCheck(float* position, const float* move, float* normal);
