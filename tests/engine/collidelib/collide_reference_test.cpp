// The sweep against a brute-force reference: the sphere's centre stepped
// along the move at 1e-4 of its length, with a closest-point routine of its
// own in double precision, over seeded random triangle scenes.
#include <algorithm>
#include <array>
#include <cstdio>
#include <random>

#include "collide_fixture.h"

namespace {

using P = std::array<double, 3>;

P Sub(P a, P b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
P Add(P a, P b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
P Mul(P a, double s) { return {a[0] * s, a[1] * s, a[2] * s}; }
double Dot(P a, P b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
P Cross(P a, P b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double Len(P a) { return std::sqrt(Dot(a, a)); }
P ToP(const Vector& v) { return {v.x, v.y, v.z}; }

// The point of triangle abc nearest p, by its Voronoi regions; interior is
// set when it lies inside the face away from the edges.
P ClosestOnTriangle(P p, P a, P b, P c, bool* interior) {
  *interior = false;
  const P ab = Sub(b, a), ac = Sub(c, a), ap = Sub(p, a);
  const double d1 = Dot(ab, ap), d2 = Dot(ac, ap);
  if (d1 <= 0 && d2 <= 0) return a;
  const P bp = Sub(p, b);
  const double d3 = Dot(ab, bp), d4 = Dot(ac, bp);
  if (d3 >= 0 && d4 <= d3) return b;
  const double vc = d1 * d4 - d3 * d2;
  if (vc <= 0 && d1 >= 0 && d3 <= 0) return Add(a, Mul(ab, d1 / (d1 - d3)));
  const P cp = Sub(p, c);
  const double d5 = Dot(ab, cp), d6 = Dot(ac, cp);
  if (d6 >= 0 && d5 <= d6) return c;
  const double vb = d5 * d2 - d1 * d6;
  if (vb <= 0 && d2 >= 0 && d6 <= 0) return Add(a, Mul(ac, d2 / (d2 - d6)));
  const double va = d3 * d6 - d5 * d4;
  if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0)
    return Add(b, Mul(Sub(c, b), (d4 - d3) / ((d4 - d3) + (d5 - d6))));
  const double denom = 1 / (va + vb + vc);
  const double v = vb * denom, w = vc * denom;
  const double margin = 1e-3;
  *interior = v > margin && w > margin && 1 - v - w > margin;
  return Add(a, Add(Mul(ab, v), Mul(ac, w)));
}

struct Tri {
  P a, b, c;
  double Distance(P p, bool* interior, P* nearest) const {
    *nearest = ClosestOnTriangle(p, a, b, c, interior);
    return Len(Sub(p, *nearest));
  }
  bool InFront(P p) const { return Dot(Cross(Sub(b, a), Sub(c, b)), Sub(p, a)) > 0; }
};

struct Contact {
  double distance = INFINITY;  // along the move
  bool interior = false;
  P normal{};
};

// The first sample at which the unit sphere reaches a triangle whose front
// the start faces. The distance to a triangle changes by at most the step
// per step, so the walk skips the samples that cannot touch yet and still
// finds the first sample that does.
Contact ReferenceFirstContact(const std::vector<Tri>& tris, P origin, P unit, double length) {
  const double step = 1e-4 * length;
  const long last = 10000 + 20;  // a little past the end, for contacts on it
  Contact first;
  for (const Tri& t : tris) {
    if (!t.InFront(origin)) continue;
    for (long k = 0; k <= last && k * step < first.distance; ) {
      const P centre = Add(origin, Mul(unit, k * step));
      bool interior = false;
      P nearest;
      const double d = t.Distance(centre, &interior, &nearest);
      if (d <= 1) {
        first.distance = k * step;
        first.interior = interior;
        first.normal = Mul(Sub(centre, nearest), 1 / d);
        break;
      }
      k += std::max(1L, (long)((d - 1) / step));
    }
  }
  return first;
}

struct Scene {
  std::vector<KXOCT_Collider> polygons;
  std::vector<Tri> tris;
  P origin;
  Vector move;
};

// 1-50 triangles around the origin and a start clear of all of them; false
// when no clear start turned up.
bool MakeScene(uint32_t seed, Scene* scene) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> spread(-6, 6), size(-2.5f, 2.5f), unit(-1, 1);
  const int count = 1 + (int)(rng() % 50);
  for (int i = 0; i < count; ++i) {
    const Vector c(spread(rng), spread(rng), spread(rng));
    const Vector a = c + Vector(size(rng), size(rng), size(rng));
    const Vector b = c + Vector(size(rng), size(rng), size(rng));
    const Vector d = c + Vector(size(rng), size(rng), size(rng));
    scene->polygons.emplace_back(a, b, d);
    scene->tris.push_back({ToP(a), ToP(b), ToP(d)});
  }
  for (int attempt = 0; attempt < 200; ++attempt) {
    const Vector o(spread(rng), spread(rng), spread(rng));
    bool clear = true;
    for (const Tri& t : scene->tris) {
      bool interior;
      P nearest;
      if (t.Distance(ToP(o), &interior, &nearest) <= 1.01) clear = false;
    }
    if (!clear) continue;
    Vector dir(unit(rng), unit(rng), unit(rng));
    if (dir.Length() < 0.1f) continue;
    scene->origin = ToP(o);
    scene->move = dir.SetLength(0.5f + 9.5f * (unit(rng) + 1) / 2);
    return true;
  }
  return false;
}

using CollideReference = CollideTest;

TEST_F(CollideReference, SweepAgreesWithSteppedSpheres) {
  int scenes = 0, faceFirsts = 0, perimeterFirsts = 0, perimeterMisses = 0;
  double deepest = 0, depthSum = 0;
  for (uint32_t seed = 1; seed <= 2000; ++seed) {
    Scene scene;
    if (!MakeScene(seed, &scene)) continue;
    ++scenes;
    polygons_ = scene.polygons;
    const Vector origin((float)scene.origin[0], (float)scene.origin[1], (float)scene.origin[2]);
    const auto hits = Sweep(origin, scene.move);
    const double length = scene.move.Length();
    const P unit = Mul(ToP(scene.move), 1 / length);
    const Contact ref = ReferenceFirstContact(scene.tris, scene.origin, unit, length);
    const double tolerance = 2e-4 * length + 1e-4;
    SCOPED_TRACE(testing::Message() << "seed " << seed);

    for (const CollisionHit& hit : hits) {
      EXPECT_GE(hit.Distance, ref.distance - tolerance) << "a hit before the first contact";
      const Tri& t = scene.tris[hit.Polygon - polygons_.data()];
      bool interior;
      P nearest;
      const double d = t.Distance(Add(scene.origin, Mul(unit, hit.Distance)), &interior, &nearest);
      EXPECT_NEAR(d, 1, 1e-3) << "kind " << hit.Kind << " does not touch its polygon";
    }
    if (ref.distance > length) continue;
    if (ref.interior) {
      ++faceFirsts;
      ASSERT_FALSE(hits.empty()) << "missed a face contact at " << ref.distance;
      EXPECT_NEAR(hits[0].Distance, ref.distance, tolerance);
      bool sameNormal = false;
      for (const CollisionHit& hit : hits)
        if (Len(Sub(ToP(hit.Plane.Unit()), ref.normal)) < 1e-3) sameNormal = true;
      EXPECT_TRUE(sameNormal) << "no hit with the face's normal";
    } else {
      ++perimeterFirsts;
      if (hits.empty() || std::fabs(hits[0].Distance - ref.distance) > tolerance) {
        ++perimeterMisses;
        // How deep the sphere sits in the triangles it faced where the sweep lets it stop.
        const double stop = hits.empty() ? length : hits[0].Distance;
        const P centre = Add(scene.origin, Mul(unit, stop));
        double depth = 0;
        for (const Tri& t : scene.tris) {
          if (!t.InFront(scene.origin)) continue;
          bool interior;
          P nearest;
          depth = std::max(depth, 1 - t.Distance(centre, &interior, &nearest));
        }
        deepest = std::max(deepest, depth);
        depthSum += depth;
      }
    }
  }
  std::printf("[ reference ] %d scenes, %d first contacts on faces, %d on perimeters, "
              "%d perimeter contacts missed, sphere then up to %.3f (mean %.3f) inside\n",
              scenes, faceFirsts, perimeterFirsts, perimeterMisses, deepest,
              perimeterMisses ? depthSum / perimeterMisses : 0.0);
  EXPECT_GT(faceFirsts, 20);
  EXPECT_GT(perimeterFirsts, 20);
  // The sweep tries only the perimeter point nearest where the sphere meets
  // the plane, so some edge and vertex contacts go unseen: 96 of 335 in these
  // scenes, the sphere then up to 0.88 (0.12 on average) inside. Bounds a
  // little above those figures: losing edge or vertex contacts passes them.
  EXPECT_LE(perimeterMisses, perimeterFirsts * 32 / 100);
  EXPECT_LE(depthSum, 0.15 * perimeterMisses);
  EXPECT_LE(deepest, 0.95);
}

}  // namespace
