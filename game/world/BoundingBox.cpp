/*
 * Keeps axis-aligned boxes, tests a moving box against another and cuts its move short at the
 * contact, and ties boxes to entities. Centre and Extents are the source from which Min, Max and
 * Corners are derived, so code that changes either must call UpdateFromCentre afterwards. Offset
 * is the way from an entity's position to the box centre; it takes effect when a box is placed at
 * an entity or rotated. The last function is separate and starts character motions.
 */
#include "BoundingBox.h"

#include <d3dx8math.h>

#include <cmath>
#include <string>

#include "CHR_Animate.h"
#include "CHR_Character.h"
#include "KX_Entity.h"
#include "OM_Types.h"
#include "Section.h"

namespace {

constexpr float kDegreesToRadians = 0.017453292f;
// A swept box that never meets the other within the move still gets a last
// contact time past its end.
constexpr float kNoLastContact = 1.01f;
// A shortened move stops this far short of the contact.
constexpr float kContactGap = 0.01f;
// Starting bounds for the search in MakeRotated, far enough out that the first corner replaces
// them as long as coordinates stay below this size.
constexpr float kFarCorner = 1.0e9f;

constexpr float kFaceNormals[6][3] = {{0, 0, -1}, {0, 0, 1}, {-1, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}};

}  // namespace

BoundingBox::BoundingBox() {
  for (int i = 0; i < 3; ++i) Centre[i] = Extents[i] = Offset[i] = 0.0f;
  MaxExtent = 0.0f;
  UpdateFromCentre();
}

BoundingBox::BoundingBox(float minX, float minY, float minZ, float maxX, float maxY, float maxZ) {
  for (float& o : Offset) o = 0.0f;
  Set(minX, minY, minZ, maxX, maxY, maxZ);
}

void BoundingBox::Set(float minX, float minY, float minZ, float maxX, float maxY, float maxZ) {
  const float lo[3] = {minX, minY, minZ}, hi[3] = {maxX, maxY, maxZ};
  MaxExtent = 0.0f;
  for (int i = 0; i < 3; ++i) {
    Centre[i] = (lo[i] + hi[i]) * 0.5f;
    Extents[i] = (hi[i] - lo[i]) * 0.5f;
    // The first axis seeds the maximum. For (0, 0, 0) to (2, 4, 6) the centre and the extents are
    // both (1, 2, 3) and MaxExtent is 3.
    if (i == 0 || Extents[i] > MaxExtent) MaxExtent = Extents[i];
  }
  // Min and max come back from centre and extents, so the two descriptions
  // agree exactly even where halving rounded.
  UpdateFromCentre();
}

// MaxExtent is not recomputed here; changing Extents by hand leaves it as it was.
void BoundingBox::UpdateFromCentre() {
  for (int i = 0; i < 3; ++i) {
    Min[i] = Centre[i] - Extents[i];
    Max[i] = Centre[i] + Extents[i];
  }
  RebuildCorners();
}

void BoundingBox::RebuildCorners() {
  // The bits of the index choose the side: 1 for x, 2 for y, 4 for z. Corner 5 is therefore Max x,
  // Min y, Max z.
  for (int c = 0; c < 8; ++c) {
    Corners[c][0] = (c & 1) ? Max[0] : Min[0];
    Corners[c][1] = (c & 2) ? Max[1] : Min[1];
    Corners[c][2] = (c & 4) ? Max[2] : Min[2];
  }
  for (int f = 0; f < 6; ++f)
    for (int i = 0; i < 3; ++i) Normals[f][i] = kFaceNormals[f][i];
}

void BoundingBox::GetMinMax(float& minX, float& minY, float& minZ, float& maxX, float& maxY, float& maxZ) const {
  minX = Min[0], minY = Min[1], minZ = Min[2];
  maxX = Max[0], maxY = Max[1], maxZ = Max[2];
}

bool BoundingBox::Load(Section* section) {
  if (!section) return false;
  Set(section->GetFloat("MinX"), section->GetFloat("MinY"), section->GetFloat("MinZ"), section->GetFloat("MaxX"),
      section->GetFloat("MaxY"), section->GetFloat("MaxZ"));
  // The offset does not shift the box just loaded; Min and Max already say where it is.
  Offset[0] = section->GetFloat("OffX");
  Offset[1] = section->GetFloat("OffY");
  Offset[2] = section->GetFloat("OffZ");
  return true;
}

bool BoundingBox::Save(Section* section) const {
  if (!section) return false;
  section->AddFloat("MinX", Min[0]);
  section->AddFloat("MinY", Min[1]);
  section->AddFloat("MinZ", Min[2]);
  section->AddFloat("MaxX", Max[0]);
  section->AddFloat("MaxY", Max[1]);
  section->AddFloat("MaxZ", Max[2]);
  section->AddFloat("OffX", Offset[0]);
  section->AddFloat("OffY", Offset[1]);
  section->AddFloat("OffZ", Offset[2]);
  return true;
}

bool BoundingBox::OverlapAxis(const BoundingBox& other, int axis) const {
  if (axis < 0 || axis > 2) return false;
  // Touching is not overlapping: centres 0 and 2 with extents of 1 each give 2 - 2 = 0, which is
  // not below 0.
  return std::fabs(other.Centre[axis] - Centre[axis]) - (other.Extents[axis] + Extents[axis]) < 0.0f;
}

// Works on the relative move, as if the other box stood still, with times as fractions of that
// move. True means a contact within the move, with move changed to respect it; on false move is
// left as it was.
bool BoundingBox::Intersects(const BoundingBox& other, float* move, const float* otherMove, bool slide) const {
  const BoundingBox& a = *this;
  const BoundingBox& b = other;
  float v[3];
  for (int i = 0; i < 3; ++i) v[i] = move[i] - otherMove[i];
  // Standing still on an axis where the boxes are apart: they never meet.
  for (int i = 0; i < 3; ++i)
    if (v[i] == 0.0f && !a.OverlapAxis(b, i)) return false;

  float t0[3], t1[3];
  bool sliding[3];
  bool anySliding = false;
  for (int i = 0; i < 3; ++i) {
    t0[i] = 0.0f;
    t1[i] = kNoLastContact;
    sliding[i] = false;
    if (v[i] == 0.0f) continue;
    // Time to close the gap on this axis: a box at 0..1 moving by 4 towards one at 3..4 has a gap
    // of 2, so t0 is 0.5. It stays 0 when the boxes already overlap here and is negative when they
    // move apart.
    if (a.Max[i] < b.Min[i])
      t0[i] = (b.Min[i] - a.Max[i]) / v[i];
    else if (b.Max[i] < a.Min[i])
      t0[i] = (b.Max[i] - a.Min[i]) / v[i];
    if (b.Max[i] > a.Min[i])
      t1[i] = (b.Max[i] - a.Min[i]) / v[i];
    else if (a.Max[i] > b.Min[i])
      t1[i] = (b.Min[i] - a.Max[i]) / v[i];
    // Overlap on the other two axes means that a contact can only come along this one, as with a
    // box falling onto a floor.
    sliding[i] = a.OverlapAxis(b, (i + 1) % 3) && a.OverlapAxis(b, (i + 2) % 3);
    anySliding = anySliding || sliding[i];
  }

  if (anySliding) {
    bool zeroed = false;
    for (int i = 0; i < 3; ++i) {
      // Only the blocked part of the move is removed: the falling box loses its y and keeps x and
      // z. The slide argument plays no part in this branch.
      if (sliding[i] && t0[i] >= 0.0f && t0[i] <= 1.0f) {
        move[i] = 0.0f;
        zeroed = true;
      }
    }
    return zeroed;
  }

  float first = 0.0f, last = 0.0f;
  for (int i = 0; i < 3; ++i) {
    // The boxes meet once the slowest axis has closed its gap, so the first contact is the largest
    // t0. It must come before the earliest last contact, or one axis has parted before another
    // meets.
    if (i == 0 || std::fabs(t0[i]) > first) first = std::fabs(t0[i]);
    if (i == 0 || std::fabs(t1[i]) < last) last = std::fabs(t1[i]);
  }
  for (int i = 0; i < 3; ++i)
    if (t0[i] < 0.0f && !a.OverlapAxis(b, i)) return false;
  if (first > 1.0f || !(first < last)) return false;

  float m[3] = {move[0], move[1], move[2]};
  bool marked[3] = {false, false, false};
  for (int i = 0; i < 3; ++i) {
    if (v[i] == 0.0f || t0[i] < 0.0f || t0[i] > 1.0f) continue;
    // Each axis gets its own distance to contact: t0 of 0.5 with a move of 4 gives 2, less the gap
    // 1.99. A positive distance smaller than the gap is kept whole.
    m[i] = std::fabs(t0[i]) * v[i];
    if (m[i] > 0.0f) {
      if (m[i] - kContactGap >= 0.0f) m[i] -= kContactGap;
    } else if (m[i] < 0.0f) {
      m[i] += kContactGap;
    }
    marked[i] = true;
  }
  if (!slide) {
    // Without slide one time is used for all axes, so the result keeps the direction of the
    // relative move. With moves (4, 2, 0) and times 0.5 and 0.25 the shorter is y, and the result
    // is (1, 0.5, 0).
    int k = -1;
    for (int i = 0; i < 3; ++i)
      if (marked[i] && (k < 0 || std::fabs(m[i]) < std::fabs(m[k]))) k = i;
    if (k >= 0) {
      const float t = std::fabs(t0[k]);
      for (int i = 0; i < 3; ++i) m[i] = t * v[i];
    }
  }
  for (int i = 0; i < 3; ++i) move[i] = m[i];
  return true;
}

// Returns a new box, owned by the caller, that encloses the turned corners. An unturned box should
// be passed each time: a cube of extent 1 turned by a yaw of 45 degrees has x and z extents of
// about 1.414, and turning that result again would give 2.
BoundingBox* BoundingBox::MakeRotated(const BoundingBox& box, float yaw, float pitch) {
  D3DXMATRIX r;
  D3DXMatrixRotationYawPitchRoll(&r, yaw * kDegreesToRadians, pitch * kDegreesToRadians, 0.0f);
  // The pivot is the centre less the offset, which is the entity's position for a box set by
  // PlaceBoxAtEntity.
  const D3DXVECTOR3 base(box.Centre[0] - box.Offset[0], box.Centre[1] - box.Offset[1], box.Centre[2] - box.Offset[2]);
  const D3DXVECTOR3 offset(box.Offset[0], box.Offset[1], box.Offset[2]);
  D3DXVECTOR3 turnedOffset;
  D3DXVec3TransformCoord(&turnedOffset, &offset, &r);

  float lo[3] = {kFarCorner, kFarCorner, kFarCorner};
  float hi[3] = {-kFarCorner, -kFarCorner, -kFarCorner};
  for (const float* corner : box.Corners) {
    const D3DXVECTOR3 relative(corner[0] - base.x, corner[1] - base.y, corner[2] - base.z);
    D3DXVECTOR3 turned;
    D3DXVec3TransformCoord(&turned, &relative, &r);
    const float t[3] = {turned.x, turned.y, turned.z};
    for (int i = 0; i < 3; ++i) {
      if (t[i] < lo[i]) lo[i] = t[i];
      if (t[i] > hi[i]) hi[i] = t[i];
    }
  }
  auto* out = new BoundingBox(lo[0], lo[1], lo[2], hi[0], hi[1], hi[2]);
  out->Offset[0] = turnedOffset.x;
  out->Offset[1] = turnedOffset.y;
  out->Offset[2] = turnedOffset.z;
  // The bounds so far are relative to the pivot. Setting the centre brings the box back to its
  // place, and UpdateFromCentre must follow to move Min, Max and Corners with it.
  out->Centre[0] = base.x + turnedOffset.x;
  out->Centre[1] = base.y + turnedOffset.y;
  out->Centre[2] = base.z + turnedOffset.z;
  out->UpdateFromCentre();
  return out;
}

void PlaceBoxAtEntity(OM_Entity* entity, BoundingBox* box) {
  if (!entity || !box) return;
  const float* position = nullptr;
  // An entity with a character is placed by the character's first layer entity alone. If that is
  // absent the box stays where it is, without falling back to Entity.
  if (entity->Character) {
    if (entity->Character->LayerEntities && entity->Character->LayerEntities[0])
      position = entity->Character->LayerEntities[0]->Transform.Position;
  } else if (entity->Entity) {
    position = entity->Entity->Transform.Position;
  }
  if (!position) return;
  for (int i = 0; i < 3; ++i) box->Centre[i] = position[i] + box->Offset[i];
  box->UpdateFromCentre();
}

void PlayEntityMotion(OM_Entity* entity, const char* motionName, int mode) {
  if (!entity || !entity->Character || !entity->Character->Type || !motionName) return;
  CHR_CharacterEntity* character = entity->Character;
  // The engine upper-cases the name it is given.
  std::string name = motionName;
  const int32_t motion = CHR_FindMotion(name.data(), character->Type->Index, 0);
  if (motion < 0) return;
  // Mode 1 waits until no motion is current. Any other mode replaces a different motion but leaves
  // the same one running, so repeated calls do not restart it.
  if (mode == 1) {
    if (character->CurrentMotion == CHR_NO_MOTION) CHR_InitiateMotion(character, motion);
  } else if (character->CurrentMotion != motion) {
    CHR_InitiateMotion(character, motion);
  }
}
