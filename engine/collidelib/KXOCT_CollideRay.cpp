// CollisionRay's cached quantities and its plane intersection.
#include "KXOCT_CollideRay.h"

// Computes the unit vector, length and plane constant on first use and keeps them until a write
// accessor clears their flags; because const calls fill the cache, sharing one object between
// threads needs locking.
const Vector& CollisionRay::Unit() const {
  if (!unitValid_) {
    const float length = Length();
    unit_ = length == 0 ? Vector()
                        : Vector(vector_.x / length, vector_.y / length, vector_.z / length);
    unitValid_ = true;
  }
  return unit_;
}

float CollisionRay::Length() const {
  if (!lengthValid_) {
    length_ = vector_.Length();
    lengthValid_ = true;
  }
  return length_;
}

float CollisionRay::PlaneConstant() const {
  if (!planeValid_) {
    planeConstant_ = -Unit().Dot(origin_);
    planeValid_ = true;
  }
  return planeConstant_;
}

// The distance is negative when the plane lies behind the ray's origin.
bool CollisionRay::IntersectPlane(const CollisionRay& ray, float* distance) const {
  const Vector& n = Unit();
  const float d = n.Dot(ray.Unit());
  if (d == 0) {
    *distance = 0;
    return false;
  }
  *distance = -(n.Dot(ray.Origin()) + PlaneConstant()) / d;
  return true;
}
