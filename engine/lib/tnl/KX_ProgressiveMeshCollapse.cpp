// The collapse order of a mesh's vertices: quadric error costs, the cheapest
// collapse first, and the level-of-detail mapping rule.
#include <algorithm>
#include <cmath>

#include "KX_ProgressiveMeshInternal.h"

namespace {

// The symmetric 4x4 matrix of a plane as a2, ab, ac, 2ad, b2, bc, 2bd, c2, 2cd, d2.
struct Quadric {
  double q[10] = {};

  static Quadric OfPlane(const double n[3], double d) {
    Quadric r;
    const double a = n[0], b = n[1], c = n[2];
    r.q[0] = a * a, r.q[1] = a * b, r.q[2] = a * c, r.q[3] = 2 * a * d;
    r.q[4] = b * b, r.q[5] = b * c, r.q[6] = 2 * b * d;
    r.q[7] = c * c, r.q[8] = 2 * c * d, r.q[9] = d * d;
    return r;
  }
  void Add(const Quadric& o, double scale = 1.0) {
    for (int i = 0; i < 10; ++i) q[i] += o.q[i] * scale;
  }
  double Evaluate(const double p[3]) const {
    const double x = p[0], y = p[1], z = p[2];
    return q[0] * x * x + 2 * q[1] * x * y + 2 * q[2] * x * z + q[3] * x + q[4] * y * y + 2 * q[5] * y * z +
           q[6] * y + q[7] * z * z + q[8] * z + q[9];
  }
};

struct PVertex {
  bool Active = true;
  double Position[3] = {};
  Quadric Q;
  int32_t Range = 0;
  std::vector<int32_t> Neighbours;
  std::vector<int32_t> Faces;
  double Cost = 0;
  int32_t Target = -1;  // -1: none
};

struct PFace {
  int32_t Corner[3];
  double Normal[3];
};

void Sub(const double a[3], const double b[3], double out[3]) {
  for (int i = 0; i < 3; ++i) out[i] = a[i] - b[i];
}
void Cross(const double a[3], const double b[3], double out[3]) {
  out[0] = a[1] * b[2] - a[2] * b[1];
  out[1] = a[2] * b[0] - a[0] * b[2];
  out[2] = a[0] * b[1] - a[1] * b[0];
}
double Dot(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
// A zero vector stays zero.
void Normalise(double v[3]) {
  const double len = std::sqrt(Dot(v, v));
  if (len > 0)
    for (int i = 0; i < 3; ++i) v[i] /= len;
}

template <typename T>
void AddUnique(std::vector<T>& list, T value) {
  if (std::find(list.begin(), list.end(), value) == list.end()) list.push_back(value);
}

bool Contains(const PFace& f, int32_t v) { return f.Corner[0] == v || f.Corner[1] == v || f.Corner[2] == v; }

class Collapser {
 public:
  std::vector<PVertex> V;
  std::vector<PFace> F;

  void ComputeNormal(PFace& f) const {
    double e1[3], e2[3];
    Sub(V[f.Corner[1]].Position, V[f.Corner[0]].Position, e1);
    Sub(V[f.Corner[2]].Position, V[f.Corner[1]].Position, e2);
    Cross(e1, e2, f.Normal);
    Normalise(f.Normal);
  }

  // Cost of moving u onto v.
  double EdgeCost(int32_t u, int32_t v) const {
    const PVertex& pu = V[u];
    const PVertex& pv = V[v];
    Quadric sum = pu.Q;
    sum.Add(pv.Q);
    const double cost = sum.Evaluate(pv.Position);
    if (pu.Range != pv.Range) return kPMeshCostForbidden;
    for (int32_t fi : pu.Faces) {
      const PFace& f = F[fi];
      if (Contains(f, v)) continue;
      int32_t others[3], count = 0;
      for (int32_t c : f.Corner)
        if (c != u && V[c].Active) others[count++] = c;
      if (count != 2) return 0;
      const double* p1 = V[others[0]].Position;
      const double* p2 = V[others[1]].Position;
      double edge[3], m[3];
      Sub(p2, p1, edge);
      Cross(edge, f.Normal, m);
      const double d = -Dot(m, p1);
      if ((Dot(m, pu.Position) + d) * (Dot(m, pv.Position) + d) < 0) return kPMeshCostForbidden;
    }
    return cost;
  }

  void ComputeCost(int32_t u) {
    PVertex& p = V[u];
    p.Target = -1;
    if (p.Neighbours.empty()) {
      p.Cost = kPMeshCostLonely;
      return;
    }
    p.Cost = kPMeshCostStuck;
    for (int32_t n : p.Neighbours) {
      if (!V[n].Active) continue;
      const double c = EdgeCost(u, n);
      if (p.Target < 0 || c < p.Cost) {
        p.Cost = c;
        p.Target = n;
      }
    }
  }

  void Collapse(int32_t u) {
    PVertex& pu = V[u];
    const int32_t v = pu.Target;
    if (v < 0) {
      pu.Active = false;
      return;
    }
    const std::vector<int32_t> faces = pu.Faces;
    for (int32_t fi : faces) {
      PFace& f = F[fi];
      if (Contains(f, v)) {
        for (int32_t c : f.Corner) {
          std::vector<int32_t>& list = V[c].Faces;
          list.erase(std::remove(list.begin(), list.end(), fi), list.end());
        }
        continue;
      }
      for (int32_t& c : f.Corner)
        if (c == u) c = v;
      V[v].Q.Add(pu.Q);
      AddUnique(V[v].Faces, fi);
      ComputeNormal(f);
    }
    pu.Active = false;
    for (int32_t w : pu.Neighbours) {
      if (w == v) continue;
      AddUnique(V[w].Neighbours, v);
      AddUnique(V[v].Neighbours, w);
    }
    for (int32_t w : pu.Neighbours)
      if (V[w].Active) ComputeCost(w);
  }
};

}  // namespace

void KX_ComputeProgressiveOrder(const std::vector<float>& positions, const int32_t* ranges,
                                const std::vector<KX_PMeshTriangle>& triangles, int32_t* map,
                                int32_t* rank) {
  const int32_t n = int32_t(positions.size() / 3);
  Collapser m;
  m.V.resize(size_t(n));
  for (int32_t i = 0; i < n; ++i) {
    for (int a = 0; a < 3; ++a) m.V[i].Position[a] = positions[size_t(i) * 3 + a];
    m.V[i].Range = ranges ? ranges[i] : 0;
    map[i] = 0;
    rank[i] = 0;
  }

  for (const KX_PMeshTriangle& t : triangles) {
    bool inside = true;
    for (int32_t c : t.Corner) inside = inside && c >= 0 && c < n;
    if (!inside) continue;
    PFace f{{t.Corner[0], t.Corner[1], t.Corner[2]}, {}};
    m.ComputeNormal(f);
    const int32_t fi = int32_t(m.F.size());
    m.F.push_back(f);
    const double* p0 = m.V[f.Corner[0]].Position;
    const double* p1 = m.V[f.Corner[1]].Position;
    const double* p2 = m.V[f.Corner[2]].Position;
    double e1[3], e2[3], cr[3];
    Sub(p1, p0, e1);
    Sub(p2, p0, e2);
    Cross(e1, e2, cr);
    // Half the base |p1 - p0| times the height of p2 over it.
    const double area = 0.5 * std::sqrt(Dot(cr, cr));
    const Quadric plane = Quadric::OfPlane(f.Normal, -Dot(f.Normal, p0));
    for (int32_t c : f.Corner) {
      AddUnique(m.V[c].Faces, fi);
      for (int32_t o : f.Corner)
        if (o != c) AddUnique(m.V[c].Neighbours, o);
      m.V[c].Q.Add(plane, area);
    }
  }

  // Edges that fewer than two faces share hold their border in place.
  for (const PFace& f : m.F) {
    static constexpr int kEdges[3][2] = {{0, 1}, {1, 2}, {0, 2}};
    for (const auto& e : kEdges) {
      const int32_t a = f.Corner[e[0]], b = f.Corner[e[1]];
      int32_t sharing = 0;
      for (int32_t fi : m.V[a].Faces)
        if (Contains(m.F[fi], b)) ++sharing;
      if (sharing >= 2) continue;
      double edge[3], normal[3];
      Sub(m.V[b].Position, m.V[a].Position, edge);
      Cross(f.Normal, edge, normal);
      Normalise(normal);
      const Quadric border = Quadric::OfPlane(normal, -Dot(normal, m.V[b].Position));
      const double weight = Dot(edge, edge);
      m.V[a].Q.Add(border, weight);
      m.V[b].Q.Add(border, weight);
    }
  }

  for (int32_t i = 0; i < n; ++i) m.ComputeCost(i);

  for (int32_t active = n; active > 1; --active) {
    int32_t u = n - 1;
    while (u > 0 && !m.V[u].Active) --u;
    for (int32_t i = 0; i < n; ++i)
      if (m.V[i].Active && m.V[i].Cost < m.V[u].Cost) u = i;
    rank[u] = active - 1;
    map[u] = m.V[u].Target < 0 ? 0 : m.V[u].Target;
    m.Collapse(u);
  }
}

int32_t KX_MapVertexIntoLevel(const int32_t* map, const int32_t* rank, int32_t n, int32_t i, int32_t k,
                              int32_t reordered) {
  if (k < 1) return 0;
  for (int32_t step = 0; step < n; ++step) {
    if (i < 0 || i >= n) break;
    const int32_t order = reordered ? i : rank[i];
    if (order < k) break;
    const int32_t next = map[i];
    if (next == i) break;
    i = next;
  }
  return i;
}
