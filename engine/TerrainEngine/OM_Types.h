// Records of the world's object manager: object types, entity instances,
// their custom fields, the contact handed to touch callbacks and the nodes of
// the visibility quadtree. The game reads these records directly, so field
// order and widths are part of the library's interface.
#pragma once

#include <cstdint>

#include "KXSE_Volume.h"

struct KX_Object;
struct KX_Entity;
struct KXBSP_Level;
struct KXBSP_Entity;
struct CHR_CharacterEntity;
struct OM_Entity;
struct OM_QuadNode;
struct TW_PlayerData;

// Flag word of object types and instances.
enum : uint16_t {
  OM_HIDDEN = 0x0001,           // not drawn by the main pass
  OM_HARDWARETNL = 0x0002,      // drawn with the hardware transform-and-light pipeline
  OM_ANIMATE = 0x0004,          // the mesh's key-frame animation runs
  OM_WAS_VISIBLE = 0x0008,      // a segment of the shown mesh was visible this frame
  OM_SHADOW_NONE = 0x0020,      // never casts a terrain shadow
  OM_SHADOW_DYNAMIC = 0x0040,   // casts a terrain shadow every frame
  OM_SHADOW_STATIC = 0x0080,    // casts a terrain shadow once, at level load
  OM_SELECTED = 0x0100,         // editor selection
  OM_CHARACTER = 0x0200,        // the first mesh file is a character archive
  OM_BSP = 0x0400,              // the first mesh file is a converted BSP package
  OM_SLIDE = 0x0800,            // collisions slide the instance instead of stopping it
  OM_COLLISION_SOLID = 0x1000,  // blocks other instances' collision cylinders
  OM_NO_COLLISION = 0x2000,     // takes no part in collision, linked into no node's list
  OM_DELETE_PENDING = 0x4000,   // freed by the next entity update
  OM_IN_VIEW_RANGE = 0x8000,    // set and cleared by drawing
};

// Second flag byte.
enum : uint8_t {
  OM_VISIBLE_OUTDOORS = 0x01,
  OM_VISIBLE_INDOORS = 0x02,
  OM_STENCIL_SHADOW = 0x04,  // casts a stencil shadow volume instead of a terrain shadow
  OM_NO_SILHOUETTE = 0x08,   // the volume is built without silhouette detection
  OM_ABOVE_WATER = 0x10,     // water class, set by drawing
  OM_BELOW_WATER = 0x20,
  OM_CROSSING_WATER = 0x40,
};

// Level-of-detail modes.
enum : uint8_t { OM_LOD_NONE = 1, OM_LOD_DYNAMIC = 2, OM_LOD_FIXED = 4 };

// Physics modes.
enum : uint32_t {
  OM_PHYSICS_NONE = 0,
  OM_PHYSICS_GROUND = 1,
  OM_PHYSICS_MATCH_SLOPE = 2,
  OM_PHYSICS_FLOAT = 3,
  OM_PHYSICS_FLOAT_WAVE = 4,
  OM_PHYSICS_BOUNCE = 5,
};

// Callback mask bits, one per slot.
enum : uint32_t {
  OM_CALLBACK_START = 1,
  OM_CALLBACK_DESTROY = 2,
  OM_CALLBACK_UPDATE = 4,
  OM_CALLBACK_DRAW = 8,
  OM_CALLBACK_TOUCH = 16,
  OM_CALLBACK_TRIGGER = 32,
};

// Custom field types and the bytes each value takes in the custom data block.
enum : int32_t { OM_FIELD_INTEGER = 1, OM_FIELD_FLOAT = 2, OM_FIELD_STRING = 3, OM_FIELD_NODE = 4 };
inline constexpr int32_t OM_STRING_FIELD_SIZE = 128;
inline constexpr int32_t OM_NODE_FIELD_SIZE = 64;

// One entry of an object type's custom field table.
struct OM_CustomField {
  int32_t Type;    // OM_FIELD_*
  int32_t Offset;  // of the value in an instance's custom data block
  char Name[32];   // at most 31 characters
};

// What a touch callback is told about a contact.
struct OM_Contact {
  int32_t Kind;       // 1: the receiver moved into the other; 2: the other moved into the receiver
  float Fraction;     // part of the move made before the contact (cylinder contacts)
  float Normal[3];
  float Position[3];  // where the move stopped
};

typedef void (*OM_StartProc)(OM_Entity* instance);
typedef void (*OM_DestroyProc)(OM_Entity* instance);
typedef void (*OM_UpdateProc)(OM_Entity* instance, float elapsed);
typedef void (*OM_DrawProc)(OM_Entity* instance);
typedef void (*OM_TouchProc)(OM_Entity* instance, OM_Entity* other, OM_Contact* contact);
typedef void (*OM_TriggerProc)(OM_Entity* instance, OM_Entity* source, const char* name);

// An object type: one per object description of a loaded package.
struct OM_Object {
  char Name[16];             // at most 15 characters
  char LODMeshFiles[5][32];  // nearest first
  char IconFile[32];
  char ShadowFile[32];       // kept, read by nothing
  char CollisionName[32];    // an octree file, or the object type lending its BSP level
  int32_t NextInstance;      // numbering hint for the next instance
  uint16_t Flags;            // the flag word new instances start with
  float IconScale;           // 1.0; multiplies the icon entity's scale when an icon is drawn
  uint8_t Flags2;            // copied to new instances
  float AnimSpeed;           // frames per time unit
  float Pos[3];              // zero; copied into a new instance, then replaced
  float Rot[3];              // degrees
  float Scale[3];
  float RotSpeed[3];         // degrees per time unit
  uint8_t LODMode;           // OM_LOD_*, 0 when not given
  float LODBias;             // added to the camera distance before LOD selection
  uint32_t PhysicsMode;      // OM_PHYSICS_*
  float HoverHeight;         // added to the ground height by ground following
  int32_t CustomCount;
  OM_CustomField* CustomFields;  // CustomCount entries; owned
  int32_t CustomSize;            // bytes of each instance's custom data block
  float CollisionBottom;     // heights relative to the instance's position
  float CollisionTop;
  float CollisionRadius;
  KX_Object* LODMeshes[5];   // null where none is named or the first file is a character or BSP file; owned
  KX_Object* IconSprite;     // owned
  KX_Entity* IconEntity;     // owned
  KX_Object* ExtraObject;    // owned; set by nothing in the engine
  KXBSP_Level* CollisionBSPLevel;  // borrowed from the object type named by CollisionName
  KXBSP_Level* BSPLevel;           // owned; set for a package holding "BSP.DAT"
  char PackageName[32];
  uint8_t Loaded;            // 1 once the description has been read
  OM_StartProc Start;
  OM_DestroyProc Destroy;
  OM_UpdateProc Update;
  OM_DrawProc Draw;
  OM_TouchProc Touch;
  OM_TriggerProc Trigger;
  uint32_t CallbackMask;     // OM_CALLBACK_*: a slot is called only when its bit is set
  OM_Object* Next;
};

// A placed instance of an object type.
struct OM_Entity {
  char ObjectName[16];  // copied from the object type
  int32_t Number;       // the instance's name is ObjectName followed by Number ("%s%i")
  uint16_t Flags;
  uint8_t Flags2;
  float Frame;          // current key frame of the mesh animation
  float AnimSpeed;
  float Pos[3];         // x, y, z
  float Rot[3];         // angles about x, y and z, in degrees
  float Scale[3];
  float RotSpeed[3];    // degrees per time unit
  uint8_t LODMode;
  float LODBias;
  uint32_t PhysicsMode;
  float HoverHeight;
  float SlideVelocity[3];  // left after the last move with collision
  float CollisionPos[3];   // the collision cylinder
  float CollisionBottom;
  float CollisionTop;
  float CollisionRadius;
  float BSPBox[6];         // minimum then maximum, in the z-up axes of BSP levels
  KX_Entity* Entity;                     // mesh and icon kinds; owned
  KXBSP_Entity* CollisionBSPEntity;      // owned
  CHR_CharacterEntity* Character;        // character kind; owned
  OM_Object* Object;                     // its type
  KXBSP_Entity* BSPEntity;               // BSP kind; owned
  TW_PlayerData* PlayerData;             // owned
  uint8_t* CustomData;                   // the type's CustomSize bytes; owned
  char TargetName[32];
  char TriggerName[32];
  OM_Entity* GroundEntity;   // the BSP-kind instance that last stopped this one's slide
  OM_QuadNode* VisNode;      // where it is drawn
  OM_QuadNode* CollisionNode;  // whose instance list links it
  KXSE_Volume Volume;
  uint8_t HasVolume;         // 1 once the volume has been built
  OM_Entity* Next;
};

// An instance in a quadtree node's list.
struct OM_QuadLink {
  OM_Entity* Instance;
  OM_QuadLink* Next;
};

// A node of the visibility quadtree: an inclusive rectangle of terrain cells.
struct OM_QuadNode {
  int32_t FirstColumn, FirstRow, LastColumn, LastRow;
  // Low columns and rows, high columns low rows, low columns high rows, high both.
  OM_QuadNode* Children[4];
  float Box[6];          // min x, max x, min y, max y, min z, max z
  float Corners[8][3];
  float Centre[3];
  float Transformed[8][3];
  int32_t Outcodes[8];
  int32_t Size;          // the larger of the column and row counts
  int32_t Visible;       // set by the last cull
  int32_t Depth;         // 0 for the root
  OM_QuadNode* Parent;
  OM_QuadLink* Links;    // the instances whose collision node this is
};
