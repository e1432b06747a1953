// Character types and character entities: the type table, the type, layer
// and entity records (the game reads several of them directly, so their
// fields keep this order), loading and freeing types, and creating, placing,
// drawing and freeing entities with the entities attached to their bones.
#pragma once

#include <cstdint>

#include "KX_Export.h"
#include "KX_Math.h"

struct KX_Entity;
struct KX_Object;
struct CHR_MotionTable;
struct CHR_MotionData;
struct CHR_MorphTrack;
struct CHR_WeightData;
struct CHR_ParticleSystem;

inline constexpr int32_t CHR_TYPE_NAME_SIZE = 16;   // 15 characters and the end
inline constexpr int32_t CHR_FILE_NAME_SIZE = 20;   // 19 characters and the end
inline constexpr int32_t CHR_BONE_NAME_SIZE = 32;   // 31 characters and the end
inline constexpr int32_t CHR_MAX_SEGMENT_BOXES = 256;

// A layer's animation type (ANIMATION_TYPE).
enum : int32_t {
  CHR_ANIM_ANM = 0,       // key tracks of the mesh's own segments
  CHR_ANIM_ANS = 1,       // not animated
  CHR_ANIM_MRP = 2,       // vertex morph
  CHR_ANIM_ANB = 3,       // skeleton with skinning
  CHR_ANIM_ATTACHED = 4,  // rigid, follows a bone of the first layer's skeleton
};

// CHR_CharacterType Flags bits.
enum : uint32_t { CHR_OMIT_NORMALS = 1 };  // skinned layers keep their normals

// No motion playing (CurrentMotion); the game polls for it.
inline constexpr int32_t CHR_NO_MOTION = -2;

// A box that replaces a mesh segment's own box when Override is 1.
struct CHR_SegmentBox {
  float MinX, MaxX, MinY, MaxY, MinZ, MaxZ;
  int32_t Override;
};

struct CHR_CharacterLayer {
  int32_t Active;                          // only active layers are animated, posed and drawn
  char MeshFile[CHR_FILE_NAME_SIZE];       // a KXO model in the character archive
  char BonesFile[CHR_FILE_NAME_SIZE];      // the skeleton model of an ANB layer
  char AnimFile[CHR_FILE_NAME_SIZE];       // the motion data file
  char PartFile[CHR_FILE_NAME_SIZE];       // the particle file
  char MotFile[CHR_FILE_NAME_SIZE];        // the motion script
  char WeightFile[CHR_FILE_NAME_SIZE];     // the skinning weights of an ANB layer
  char AttachBone[CHR_BONE_NAME_SIZE];     // the first layer's bone an ATTACHED layer follows
  int32_t AttachBoneIndex;                 // that bone's segment number, found at entity creation
  int32_t AnimationType;                   // CHR_ANIM_*
  int32_t NumMorphTracks;                  // MRP: tracks in MorphTracks
  union {                                  // owned; null when the layer has no motion data
    CHR_MotionData* Takes;                 // ANM and ANB
    CHR_MorphTrack* MorphTracks;           // MRP
  };
  CHR_ParticleSystem* ParticleSystem;      // owned; null without a particle file
  KX_Object* Mesh;                         // owned
  KX_Object* Bones;                        // owned (ANB)
  CHR_WeightData* Weights;                 // owned (ANB)
  CHR_MotionTable* Motions;                // owned; the count and 1,024 motions
  float MeshOffset[3];                     // added to this layer entity's position
  CHR_SegmentBox Boxes[CHR_MAX_SEGMENT_BOXES];  // per mesh segment number 0-255
  // The take whose keys are in this layer's mesh (ANM) or bones model (ANB);
  // -1 = none known. Each layer has its own, so a second animated layer of a
  // type gets its keys whatever the first one loaded.
  int32_t LoadedTake;
  // ANB: the rotation, position and scale keys each bones segment has room for.
  int32_t BoneKeyRoom[3];
};

struct CHR_CharacterType {
  char Name[CHR_TYPE_NAME_SIZE];  // compared without regard to case
  int32_t Index;                  // its own index in CharacterTypes
  float Scale[3];
  float Rotation[3];              // degrees, as KX_MatrixRotate takes them
  float HitDistance;              // no keyword sets it: 0
  float MaxHealth;                // kept for the host
  uint32_t Flags;                 // CHR_OMIT_NORMALS
  int32_t NumLayers;
  CHR_CharacterLayer* Layers;     // owned; null for an entry never loaded or refused
  // The take loaded last into any layer; -1 after loading and whenever an
  // entity of the type is created (the layers keep their own marks).
  int32_t LoadedTake;
};

// An entity drawn at a bone of the first layer's skeleton.
struct CHR_BoneAttachment {
  KX_Entity* Entity;                 // not owned
  char BoneName[CHR_BONE_NAME_SIZE];
  float Offset[3];                   // in the bone's frame
  float Rotation[3];                 // degrees, for KX_MatrixRotate
  CHR_BoneAttachment* Next;
  int32_t Bone;                      // the bone segment's number
};

struct CHR_CharacterEntity {
  CHR_CharacterType* Type;
  KX_Entity** LayerEntities;    // one per layer, owned
  KX_Entity** BonesEntities;    // one per layer when the first layer is ANB (set for ANB layers), else null
  int32_t* LayerActive;         // one per layer, copied at creation; the host may change it
  float* BlendRotations;        // 4 per bone of the first layer's skeleton (ANB first layer)
  float* BlendPositions;        // 3 per bone
  float* BlendScales;           // 3 per bone
  uint32_t TrailColor;          // 0x00BBGGRR, from a TRAIL_COLOR event
  int32_t TrailOn;
  int32_t TrailPoints[4];       // first segment, first vertex, second segment, second vertex
  float TrailPrevious1[3];
  float TrailPrevious2[3];
  int32_t TrailLayer;
  int32_t CurrentMotion;        // index into the motion tables; CHR_NO_MOTION when none plays
  int32_t PreviousMotion;
  float Frame;
  int32_t Blocking;             // 1 once a motion with a block frame starts
  float Speed[3];               // from a SPEED event; kept for the host
  int32_t Animate;              // while 0 no layer is animated
  KX_Matrix* UserMatrices;      // one per bone of the first layer's skeleton (ANB first layer), else null
  uint8_t UserMatricesOn;
  CHR_BoneAttachment* Attachments;  // in the order added; freed with the entity
};

// --- Exported records ---

KX_API CHR_CharacterType* CharacterTypes;  // MaxCharacterTypes entries, zeroed when allocated
KX_API int32_t MaxCharacterTypes;
KX_API int32_t NumCharacterTypes;          // the next load takes this entry

struct KX_CharacterGlobalsRecord {
  int32_t BlendingOn;   // 1 after the type table is allocated
  int32_t BlendFrames;  // 5 after the type table is allocated
};
KX_API KX_CharacterGlobalsRecord KX_CharacterGlobals;

KX_API KX_CharacterGlobalsRecord* KX_GetCharacterGlobals(void);
KX_API CHR_CharacterType** KX_GetCharacterTypes(void);

// --- Types ---

// Allocates the zeroed table of count types; turns blending on over 5 frames.
KX_API void CHR_AllocateCharacterTypes(int32_t count);
// The index of the type of that name, loaded now from "<name>.chr" when not
// loaded yet. 0 when the archive holds no "<name>.scr" (nothing is loaded);
// -1 when the name does not fit a type's name or the table is full.
KX_API int32_t CHR_LoadCharacterType(const char* name);
// The index of the type of that name, without regard to case, or -1 (also
// for null). Upper-cases the caller's text in place.
KX_API int32_t CHR_FindCharacterType(char* name);
// Frees what the type owns; the entry keeps its name and stays counted.
KX_API void CHR_FreeCharacterType(int32_t index);
// Frees every type and the table; both counts become 0.
KX_API void CHR_FreeCharacterTypes(void);

// --- Entities ---

// A new entity of the named type posed at motion 0; null when no type of that
// name has layers, memory is short, or a model or bone is missing (after the
// fatal error, when the host's handler returns).
KX_API CHR_CharacterEntity* CHR_CreateCharacterEntity(const char* name);
// Fills an allocated, zeroed entity for the type; 0 when it could not be
// completed (what was made is freed again, the entity stays allocated).
KX_API int32_t CHR_InitializeCharacterData(CHR_CharacterEntity* entity, CHR_CharacterType* type);
// Frees the entity, what it owns and its attachment records; nothing for null.
KX_API void CHR_FreeCharacterEntity(CHR_CharacterEntity* entity);
// Draws the active layers, then the attachments.
KX_API void CHR_RenderEntity(CHR_CharacterEntity* entity);
// Every layer entity at (x, y, z) plus its layer's mesh offset.
KX_API void CHR_PositionEntity(CHR_CharacterEntity* entity, float x, float y, float z);
KX_API void CHR_MoveEntity(CHR_CharacterEntity* entity, float dx, float dy, float dz);
KX_API void CHR_RotateEntity(CHR_CharacterEntity* entity, float x, float y, float z);
KX_API void CHR_RotateEntityAbs(CHR_CharacterEntity* entity, float x, float y, float z);
KX_API void CHR_ScaleEntityAbs(CHR_CharacterEntity* entity, float x, float y, float z);
// The first layer entity's position (3 floats) or matrix (16 floats).
KX_API void CHR_GetEntityPosition(CHR_CharacterEntity* entity, float* out);
KX_API void CHR_GetEntityMatrix(CHR_CharacterEntity* entity, float* out);
// Appends an attachment of the entity to the named bone of the first layer's
// skeleton; nothing for a null entity or a missing bone (fatal "Bone not found").
KX_API void CHR_AttachEntityToBone(CHR_CharacterEntity* character, KX_Entity* entity, const char* bone, float x,
                                   float y, float z, float rx, float ry, float rz);
// Removes and frees the first attachment of the entity; nothing when none.
KX_API void CHR_RemoveAttachedEntity(CHR_CharacterEntity* character, KX_Entity* entity);
