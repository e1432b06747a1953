// The collapse order of a mesh's vertices: quadric error costs, the cheapest
// collapse first, and the level-of-detail mapping rule.
#include <algorithm>
#include <cmath>
#include <queue>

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
  bool Lonely = true;  // never had a neighbour
  double Position[3] = {};
  Quadric Q;
  int32_t Range = 0;
  std::vector<int32_t> Neighbours;  // active ones only
  std::vector<int32_t> Faces;
  double Cost = 0;
  int32_t Target = -1;  // -1: none; may have died since the cost was computed
  uint32_t Stamp = 0;   // bumped with every new cost, so older queue entries are stale
};

// A candidate of the queue: the cheapest comes first, the lower index among
// equal costs (NaN costs are never queued).
struct Candidate {
  double Cost;
  int32_t Vertex;
  uint32_t Stamp;
  bool operator>(const Candidate& o) const { return Cost > o.Cost || (Cost == o.Cost && Vertex > o.Vertex); }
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

template <typename T>
void Remove(std::vector<T>& list, T value) {
  list.erase(std::remove(list.begin(), list.end(), value), list.end());
}

bool Contains(const PFace& f, int32_t v) { return f.Corner[0] == v || f.Corner[1] == v || f.Corner[2] == v; }

// What one face of u says about a collapse of u, the same for every
// target: whether it has two other active corners, and if so the plane
// through them across the face and the side of it u lies on.
struct FaceTest {
  int32_t Face;
  bool Open;  // fewer or more than two other active corners
  double M[3];
  double D;
  double Side;  // u against the plane
};

class Collapser {
 public:
  std::vector<PVertex> V;
  std::vector<PFace> F;
  std::priority_queue<Candidate, std::vector<Candidate>, std::greater<Candidate>> Queue;
  std::vector<FaceTest> Tests;  // for the vertex whose cost is being computed

  void ComputeNormal(PFace& f) const {
    double e1[3], e2[3];
    Sub(V[f.Corner[1]].Position, V[f.Corner[0]].Position, e1);
    Sub(V[f.Corner[2]].Position, V[f.Corner[1]].Position, e2);
    Cross(e1, e2, f.Normal);
    Normalise(f.Normal);
  }

  void PrepareFaceTests(int32_t u) {
    const PVertex& pu = V[u];
    Tests.clear();
    for (int32_t fi : pu.Faces) {
      const PFace& f = F[fi];
      FaceTest t{fi, false, {}, 0, 0};
      int32_t others[3], count = 0;
      for (int32_t c : f.Corner)
        if (c != u && V[c].Active) others[count++] = c;
      if (count != 2) {
        t.Open = true;
      } else {
        const double* p1 = V[others[0]].Position;
        const double* p2 = V[others[1]].Position;
        double edge[3];
        Sub(p2, p1, edge);
        Cross(edge, f.Normal, t.M);
        t.D = -Dot(t.M, p1);
        t.Side = Dot(t.M, pu.Position) + t.D;
      }
      Tests.push_back(t);
    }
  }

  // Cost of moving u onto v (the face tests prepared for u): the quadric
  // error at v, forbidden across ranges or when a face of u would fold over,
  // 0 when a face of u that v is not on lacks two other active corners.
  double EdgeCost(int32_t u, int32_t v) const {
    const PVertex& pu = V[u];
    const PVertex& pv = V[v];
    Quadric sum = pu.Q;
    sum.Add(pv.Q);
    const double cost = sum.Evaluate(pv.Position);
    if (pu.Range != pv.Range) return kPMeshCostForbidden;
    for (const FaceTest& t : Tests) {
      if (Contains(F[t.Face], v)) continue;
      if (t.Open) return 0;
      if (t.Side * (Dot(t.M, pv.Position) + t.D) < 0) return kPMeshCostForbidden;
    }
    return cost;
  }

  void ComputeCost(int32_t u) {
    PVertex& p = V[u];
    p.Target = -1;
    ++p.Stamp;
    if (p.Lonely) {
      p.Cost = kPMeshCostLonely;
    } else {
      p.Cost = kPMeshCostStuck;
      if (!p.Neighbours.empty()) PrepareFaceTests(u);
      for (int32_t n : p.Neighbours) {
        const double c = EdgeCost(u, n);
        if (p.Target < 0 || c < p.Cost) {
          p.Cost = c;
          p.Target = n;
        }
      }
    }
    if (!std::isnan(p.Cost)) Queue.push({p.Cost, u, p.Stamp});
  }

  // The vertex to collapse next: the cheapest, the lowest index among equal
  // costs; but the highest active vertex (`last`) when nothing is cheaper
  // than it, as when its own cost is NaN (nothing compares below a NaN).
  int32_t Cheapest(int32_t last) {
    const double lastCost = V[last].Cost;
    while (!Queue.empty()) {
      const Candidate& c = Queue.top();
      if (V[c.Vertex].Active && V[c.Vertex].Stamp == c.Stamp) break;
      Queue.pop();
    }
    if (!Queue.empty() && Queue.top().Cost < lastCost) return Queue.top().Vertex;
    return last;
  }

  // A vertex leaves the lists of its neighbours as it dies; their costs are
  // not recomputed here.
  void Retire(int32_t u) {
    V[u].Active = false;
    for (int32_t w : V[u].Neighbours) Remove(V[w].Neighbours, u);
  }

  void Collapse(int32_t u) {
    PVertex& pu = V[u];
    const int32_t v = pu.Target;
    if (v < 0) {
      Retire(u);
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
    // The target may have died since u's cost was computed: then no list takes it.
    const std::vector<int32_t> neighbours = pu.Neighbours;
    Retire(u);
    if (V[v].Active)
      for (int32_t w : neighbours) {
        if (w == v) continue;
        AddUnique(V[w].Neighbours, v);
        AddUnique(V[v].Neighbours, w);
      }
    for (int32_t w : neighbours) ComputeCost(w);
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
        if (o != c) {
          AddUnique(m.V[c].Neighbours, o);
          m.V[c].Lonely = false;
        }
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

  int32_t last = n - 1;  // the highest vertex still active
  for (int32_t active = n; active > 1; --active) {
    while (last > 0 && !m.V[last].Active) --last;
    const int32_t u = m.Cheapest(last);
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
