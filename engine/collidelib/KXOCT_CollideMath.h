// The collision core's value types: a three-float vector and a 3 x 3 matrix,
// both computed in single precision like the rest of the engine.
#pragma once

#include <cmath>

// The collision core's one tolerance, in ellipse-space units.
constexpr float kCollideEpsilon = 1e-5f;

struct Vector {
  float x = 0, y = 0, z = 0;

  Vector() = default;
  Vector(float vx, float vy, float vz) : x(vx), y(vy), z(vz) {}
  explicit Vector(const float* v) : x(v[0]), y(v[1]), z(v[2]) {}

  void CopyTo(float* out) const {
    out[0] = x;
    out[1] = y;
    out[2] = z;
  }

  Vector operator+(const Vector& b) const { return {x + b.x, y + b.y, z + b.z}; }
  Vector operator-(const Vector& b) const { return {x - b.x, y - b.y, z - b.z}; }
  Vector operator-() const { return {-x, -y, -z}; }
  Vector operator*(float s) const { return {x * s, y * s, z * s}; }
  Vector& operator+=(const Vector& b) { return *this = *this + b; }
  bool operator==(const Vector& b) const { return x == b.x && y == b.y && z == b.z; }

  float Dot(const Vector& b) const { return x * b.x + y * b.y + z * b.z; }
  Vector Cross(const Vector& b) const {
    return {y * b.z - z * b.y, z * b.x - x * b.z, x * b.y - y * b.x};
  }
  float Length() const { return std::sqrt(Dot(*this)); }
  float Distance(const Vector& b) const { return (*this - b).Length(); }
  // Scaled to the given length; a zero vector stays as it is.
  Vector SetLength(float length) const {
    const float l = Length();
    return l == 0 ? *this : *this * (length / l);
  }
  Vector Unit() const { return SetLength(1.0f); }
  // s / v per component.
  Vector Reciprocal(float s) const { return {s / x, s / y, s / z}; }
  // Component-wise product.
  Vector Scale(const Vector& b) const { return {x * b.x, y * b.y, z * b.z}; }
  bool IsFinite() const { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z); }
};

struct Matrix3 {
  float m[3][3] = {};

  static Matrix3 Identity() { return Diagonal({1, 1, 1}); }
  static Matrix3 Diagonal(const Vector& d) {
    Matrix3 r;
    r.m[0][0] = d.x;
    r.m[1][1] = d.y;
    r.m[2][2] = d.z;
    return r;
  }
  Vector operator*(const Vector& v) const {
    return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z,
            m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
            m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z};
  }
};
