// The scene model's mesh records: a model (KX_Object) is an array of mesh
// segments (KX_Segment), each with vertices, triangular faces, a bounding box,
// an optional hierarchy and key tracks; and the operations over whole models.
#pragma once

#include <cstdint>

#include "KX_Export.h"
#include "KX_Light.h"
#include "KX_Math.h"

struct KX_TransformedVertex;
struct KX_D3DSegmentBuffer;
struct KX_Entity;
struct KXOCT_CollisionData;

// Normals are three int16 scaled so that a unit vector has length 1024.
inline constexpr int32_t KX_NORMAL_UNIT = 1024;

// Segment Flags bits.
enum : uint32_t {
  KX_SEGMENT_CHILD = 0x2,          // has a parent: transformed only through it
  KX_SEGMENT_VIEWNORMALS = 0x20,   // the software transform fills ViewNormal
  KX_SEGMENT_VISIBLE = 0x40,       // box not wholly outside the view this frame
  KX_SEGMENT_NOCULL = 0x80,        // never culled by the box test
  KX_SEGMENT_SPRITE = 0x100,       // camera-facing quad
  KX_SEGMENT_LOOP = 0x200,         // key tracks wrap beyond the last key
  KX_SEGMENT_UNCLIPPED = 0x400,    // every transformed vertex lies inside the view
  KX_SEGMENT_TNL = 0x800,          // has device vertex and index buffers
  KX_SEGMENT_NEW = 0x1000,         // set on every new segment; nothing tests it
};

// Face FaceFlags bits; the other bits are carried without effect.
enum : uint8_t {
  KX_FACE_TWOSIDED = 4,
  KX_FACE_EDGE12 = 8,   // wireframe edges
  KX_FACE_EDGE23 = 16,
  KX_FACE_EDGE31 = 64,
  KX_FACE_SPRITE = 6,   // the flags of sprite faces
};

// Bit 7 of a key's flags: interpolate linearly into this key.
enum : uint16_t { KX_KEY_LINEAR = 0x80 };

// A vertex; addressed both by pointer and by index into its segment's array.
struct KX_Vertex {
  float Position[3];
  int16_t Normal[3];                  // unit length 1024
  KX_TransformedVertex* Transformed;  // its record in the segment's Transformed array
  int16_t ViewNormal[3];              // Normal turned to view space (segment flag 0x20)
};

// One corner's shade: an intensity, or on faces drawn by a corner-colour
// method a packed colour (red in the lowest byte, then green, then blue).
union KX_Shade {
  float Intensity;
  uint32_t Color;
};

// A triangle.
struct KX_Face {
  uint16_t Material;   // index into the material table
  uint16_t Material2;  // carried by model files, remapped with Material
  KX_Vertex* Corners[3];  // winding order
  float U[3];
  float V[3];
  KX_Shade Shade[3];
  int16_t Normal[3];  // unit length 1024
  uint8_t FaceFlags;
  uint16_t SourceFlags;     // the modeller's face flags as read
  int32_t CornerIndex[3];   // the corners as indices into the segment's vertices
};

// Sixty-one floats, stored whole in model files.
struct KX_BoundingBox {
  float Extents[3][2];       // per axis x, y, z: min, max
  float Corners[8][3];       // (min x, min y, min z), (max x, min y, min z), ... (see the box code)
  float Centre[3];
  float ViewCorners[8][3];   // the corners in view space (segment transform)
  float ViewCentre[3];
  float Radius;              // largest distance from the centre to a face
};
static_assert(sizeof(KX_BoundingBox) == 61 * sizeof(float), "KX_BoundingBox is 61 floats");

struct KX_RotKey {
  int32_t Frame;
  uint16_t Flags;
  float Tension;
  float Continuity;
  float Bias;
  float Unused[2];
  float Relative[4];   // quaternion relative to the previous key
  float Carried[16];   // from model files, not read
  float Absolute[4];   // product of the relative rotations up to this key
};

struct KX_VectorKey {
  int32_t Frame;
  uint16_t Flags;      // KX_KEY_LINEAR
  float Tension;
  float Continuity;
  float Bias;
  float Unused[2];
  float Value[3];
  float Carried[16];   // from model files, not read
};

struct KX_Segment {
  char* Name;
  int32_t Number;  // index in its object's array
  int32_t NumFaces;
  int32_t NumVertices;
  KX_Face* Faces;
  KX_Vertex* Vertices;
  KX_TransformedVertex* Transformed;  // one per vertex
  float* UVSets[7];  // device stages 1-7: per face u of the three corners, then v
  int32_t NumUVSets;
  KX_Segment* Child;
  KX_Segment* Sibling;
  KX_Segment* Parent;
  KX_BoundingBox Box;      // in the segment's own vertex coordinates
  KX_LightList Lights;     // moved with the segment
  KX_Matrix WorldMatrix;   // last model-to-world matrix, scene matrix included
  KX_Matrix NormalRotation;  // entity rotation of the last software transform
  uint32_t Flags;
  float Pivot[3];          // point of scaling and rotation
  KX_Matrix Matrix;        // as read; its last row is the segment's origin
  int32_t NumRotKeys;
  KX_RotKey* RotKeys;
  int32_t NumPosKeys;
  KX_VectorKey* PosKeys;
  int32_t NumScaleKeys;
  KX_VectorKey* ScaleKeys;
  int32_t* CollapseMap;    // progressive-mesh collapse target per vertex; null = none
  int32_t* VertexRank;     // progressive-mesh rank per vertex
  int32_t Reordered;       // vertices stored in collapse order
};

struct KX_Object {
  char* Name;
  KX_Segment* Segments;
  int32_t NumSegments;
  KX_BoundingBox Box;                  // encloses every segment's box
  KX_D3DSegmentBuffer* SegmentBuffers; // per segment device buffers; null = none
  int32_t LastFrame;                   // highest key frame; -1 = no keys
  KXOCT_CollisionData* Collision;      // octree collision data; null = none
};

// --- Allocation -------------------------------------------------------------

// A zeroed object, or null when memory is exhausted.
KX_API KX_Object* KX_AllocObject(void);
// A zeroed segment flagged 0x1000, or null.
KX_API KX_Segment* KX_AllocSegment(void);
// Frees what the segment owns, not the record (it lives in its object's array).
KX_API void KX_FreeSegment(KX_Segment* segment);
// Frees the object and all it owns; nothing for null. Free its entities first.
KX_API void KX_FreeObject(KX_Object* object);

// A one-quad sprite object of the material's base texture size; null when
// memory is exhausted (nothing is left allocated).
KX_API KX_Object* KX_AllocSprite(int32_t material);
// The same with texture coordinates exactly 0 and 1.
KX_API KX_Object* KX_AllocSpriteExact(int32_t material);

// --- Whole-object operations ------------------------------------------------

KX_API void KX_InitializeFaceNormals(KX_Object* object);
// Each vertex gets the normalised sum of its own segment's face normals.
KX_API void KX_InitializeVertexNormals(KX_Object* object);
// (b - a) x (c - b) at length 1024, truncated; (0, 0, 0) when degenerate.
KX_API void KX_CalcNormal(const float* a, const float* b, const float* c, int16_t* out);
// Reverses the winding: corners 0 and 2 swap with their u, v and shade.
KX_API void KX_FlipFaceNormals(KX_Object* object);
// Mode 0 sets the bits, 1 clears them, 2 replaces the byte; others do nothing.
KX_API void KX_SetObjectFaceFlags(KX_Object* object, uint8_t bits, int32_t mode);
KX_API void KX_TranslateObjectVertices(KX_Object* object, float dx, float dy, float dz);
// Moves the vertices so that their extents (vertex + segment origin) centre
// on 0, writes the old centre out and recomputes the boxes.
KX_API void KX_CenterObject(KX_Object* object, float* x, float* y, float* z);
KX_API int32_t KX_GetObjectFaces(KX_Object* object);
KX_API int32_t KX_GetObjectVertices(KX_Object* object);

// --- Lookup and addressing --------------------------------------------------

// The first segment whose name begins with name, case-blind; null when none.
KX_API KX_Segment* KX_FindSegment(KX_Entity* entity, const char* name);
KX_API KX_Vertex* KX_GetVertexPointer(KX_Vertex* first, int32_t index);
KX_API int32_t KX_GetVertexNumber(KX_Vertex* first, KX_Vertex* vertex);
