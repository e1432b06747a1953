// The game's axis-aligned boxes around game objects and missiles: placing a
// box at its object, turning it with the object, sweeping one moving box
// against another, and saving it; beside them the start of a named motion on
// an object's character.
#pragma once

class Section;
struct OM_Entity;

class BoundingBox {
 public:
  // A box of no extent at the origin.
  BoundingBox();
  BoundingBox(float minX, float minY, float minZ, float maxX, float maxY, float maxZ);
  virtual ~BoundingBox() = default;

  // Takes the corners and derives everything else; the offset stays.
  void Set(float minX, float minY, float minZ, float maxX, float maxY, float maxZ);
  // Min and max (with the corners) from the centre and the half extents.
  void UpdateFromCentre();
  void GetMinMax(float& minX, float& minY, float& minZ, float& maxX, float& maxY, float& maxZ) const;

  // False without a section. Missing keys read as 0.
  bool Load(Section* section);
  bool Save(Section* section) const;

  // Whether the boxes overlap on the axis (0 x, 1 y, 2 z); boxes that only
  // touch do not, and an axis outside 0 to 2 never overlaps.
  bool OverlapAxis(const BoundingBox& other, int axis) const;
  // Sweeps this box by `move` against `other` moving by `otherMove`. True on
  // a hit, and then `move` is shortened (or, with `slide`, its blocked axes
  // zeroed); false leaves `move` as it was.
  bool Intersects(const BoundingBox& other, float* move, const float* otherMove, bool slide) const;
  // A new box around this box turned by yaw and pitch (degrees) about its
  // base point (centre - offset), with the offset turned too. The caller
  // owns it.
  static BoundingBox* MakeRotated(const BoundingBox& box, float yaw, float pitch);

  float Min[3];
  float Max[3];
  float Centre[3];
  float Extents[3];  // half extents
  float Normals[6][3];
  float Corners[8][3];
  float MaxExtent;   // the largest half extent, as Set found it
  float Offset[3];   // from the object's position to the centre

 private:
  void RebuildCorners();
};

// Centres the box at the entity's position (its character's first layer
// entity, else its engine entity) plus the box's offset. An entity with
// neither gives no position: the box stays where it is.
void PlaceBoxAtEntity(OM_Entity* entity, BoundingBox* box);

// Starts the named motion (layer 0 of the entity's character type): with
// mode 1 only when the character has finished its motion, with any other
// mode unless it plays that motion already. Nothing without a character or
// such a motion.
void PlayEntityMotion(OM_Entity* entity, const char* motionName, int mode);
