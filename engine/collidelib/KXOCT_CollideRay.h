// CollisionRay: a ray (origin and move vector) that doubles as a plane (a
// point on it and its normal), caching its unit vector, length and plane
// constant until the vector is handed out for writing.
#pragma once

#include "KXOCT_CollideMath.h"

class CollisionRay {
 public:
  CollisionRay() = default;
  CollisionRay(const Vector& origin, const Vector& vector) : origin_(origin), vector_(vector) {}

  const Vector& Origin() const { return origin_; }
  Vector& OriginForWrite() {
    planeValid_ = false;
    return origin_;
  }
  const Vector& GetVector() const { return vector_; }
  Vector& VectorForWrite() {
    unitValid_ = lengthValid_ = planeValid_ = false;
    return vector_;
  }

  // vector / length; the zero vector for a zero vector.
  const Vector& Unit() const;
  float Length() const;
  Vector End() const { return origin_ + vector_; }
  Vector PointAt(float distance) const { return origin_ + Unit() * distance; }

  // As a plane: D = -(unit normal . origin).
  float PlaneConstant() const;
  // N.P + D with N the unit normal: positive in front.
  float SignedDistance(const Vector& p) const { return Unit().Dot(p) + PlaneConstant(); }
  Vector Project(const Vector& p) const { return p - Unit() * SignedDistance(p); }
  // Distance along ray's unit vector to this plane; false (distance 0) when
  // the ray runs parallel to it.
  bool IntersectPlane(const CollisionRay& ray, float* distance) const;

 private:
  Vector origin_;
  Vector vector_;
  mutable Vector unit_;
  mutable float length_ = 0;
  mutable float planeConstant_ = 0;
  mutable bool unitValid_ = false;
  mutable bool lengthValid_ = false;
  mutable bool planeValid_ = false;
};
