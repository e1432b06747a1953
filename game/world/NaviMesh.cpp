/*
 * Loads a mesh of triangles, finds routes across it and moves points over it. Tracing is done flat
 * in x and z: a cell's sides are directed lines with the inside on their positive side, and
 * heights are put back from the cell's plane. TraceSegment is the common step of PullInside,
 * FindCell, MoveAlong and CanSee. FindPath searches from the end cell to the start cell over flat
 * copies of the cells, which PrepareSearch rebuilds after a cell or link has changed. Its heap and
 * search states belong to the mesh, so two searches on one mesh must not overlap.
 */
#include "NaviMesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <kxp/byte_order.h>

#include "kxp/paths.h"

namespace {

const float kBigDistance = 3.4e38f;

NaviVector2 Flat(const NaviVector3& p) { return NaviVector2{p.x, p.z}; }

float Dot2(const NaviVector2& a, const NaviVector2& b) { return a.x * b.x + a.z * b.z; }

// The 2D cross product c(a, b) = a.x b.z - a.z b.x.
float Cross2(const NaviVector2& a, const NaviVector2& b) { return a.x * b.z - a.z * b.x; }

NaviVector2 Sub2(const NaviVector2& a, const NaviVector2& b) { return NaviVector2{a.x - b.x, a.z - b.z}; }

NaviVector2 Normalize2(const NaviVector2& v) {
  float len = std::sqrt(v.x * v.x + v.z * v.z);
  // A vector of no length stays zero, so a side whose ends coincide gets a zero normal and every
  // point counts as lying on it.
  if (len > 0.0f) return NaviVector2{v.x / len, v.z / len};
  return NaviVector2{0.0f, 0.0f};
}

NaviVector3 Sub3(const NaviVector3& a, const NaviVector3& b) {
  return NaviVector3{a.x - b.x, a.y - b.y, a.z - b.z};
}

float Length3(const NaviVector3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

float Distance3(const NaviVector3& a, const NaviVector3& b) { return Length3(Sub3(a, b)); }

bool SameVertex(const NaviVector3& a, const NaviVector3& b) {
  return a.x == b.x && a.y == b.y && a.z == b.z;
}

float ReadF32(const unsigned char* p) {
  uint32_t bits = kxp::LE32(p);
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

NaviVector3 ReadVertex(const unsigned char* p) {
  return NaviVector3{ReadF32(p), ReadF32(p + 4), ReadF32(p + 8)};
}

bool ReadWholeFile(const char* path, std::vector<unsigned char>& out) {
  if (!path) return false;
  std::string native = kxp::ResolvePath(path);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(native, ec)) return false;
  std::ifstream in(native, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

}  // namespace

// ---------------------------------------------------------------------------
// NaviLine2D

NaviLine2D::NaviLine2D(const NaviVector2& start, const NaviVector2& end) : start_(start), end_(end) {}

void NaviLine2D::Set(const NaviVector2& start, const NaviVector2& end) {
  start_ = start;
  end_ = end;
  normalComputed_ = false;
}

void NaviLine2D::SetStart(const NaviVector2& start) {
  start_ = start;
  normalComputed_ = false;
}

void NaviLine2D::SetEnd(const NaviVector2& end) {
  end_ = end;
  normalComputed_ = false;
}

// The normal is the direction turned a quarter: a line from (0,0) to (1,0) has the normal (0,-1),
// so points with negative z lie on its positive side. It is computed on first use, and whatever
// changes an end must drop it.
const NaviVector2& NaviLine2D::Normal() const {
  if (!normalComputed_) {
    NaviVector2 dir = Normalize2(Sub2(end_, start_));
    normal_ = NaviVector2{dir.z, -dir.x};
    normalComputed_ = true;
  }
  return normal_;
}

float NaviLine2D::SignedDistance(const NaviVector2& q) const { return Dot2(Sub2(q, start_), Normal()); }

NaviLine2D::PointSide NaviLine2D::ClassifyPoint(const NaviVector2& q, float tolerance) const {
  float s = SignedDistance(q);
  if (s > tolerance) return PointSide::Positive;
  if (s < -tolerance) return PointSide::Negative;
  return PointSide::On;
}

// Solves start + t r = other start + u q. For (0,0)-(4,0) against (1,-1)-(1,1), den is 8, t is
// 0.25 and u is 0.5, so the segments cross at (1,0). With den 0 there is no single crossing, and
// the point is left unwritten.
NaviLine2D::Crossing NaviLine2D::Intersect(const NaviLine2D& other, NaviVector2* point) const {
  NaviVector2 r = Sub2(end_, start_);
  NaviVector2 q = Sub2(other.end_, other.start_);
  NaviVector2 d = Sub2(start_, other.start_);
  float den = Cross2(r, q);
  if (den == 0.0f) return Cross2(q, d) != 0.0f ? Crossing::Parallel : Crossing::Collinear;
  float t = Cross2(q, d) / den;
  float u = Cross2(r, d) / den;
  if (point) *point = NaviVector2{start_.x + t * r.x, start_.z + t * r.z};
  bool tIn = t >= 0.0f && t <= 1.0f;
  bool uIn = u >= 0.0f && u <= 1.0f;
  if (tIn && uIn) return Crossing::SegmentsCross;
  if (uIn) return Crossing::CrossesOtherSegment;
  if (tIn) return Crossing::OtherCrossesSegment;
  return Crossing::LinesCross;
}

float NaviLine2D::Length() const {
  NaviVector2 r = Sub2(end_, start_);
  return std::sqrt(r.x * r.x + r.z * r.z);
}

// ---------------------------------------------------------------------------
// NaviPlane

NaviPlane::NaviPlane(const NaviVector3& v0, const NaviVector3& v1, const NaviVector3& v2) : point_(v0) {
  NaviVector3 a = Sub3(v1, v0);
  NaviVector3 b = Sub3(v2, v0);
  NaviVector3 n{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
  float len = Length3(n);
  if (len > 0.0f) n = NaviVector3{n.x / len, n.y / len, n.z / len};
  else n = NaviVector3{};
  normal_ = n;
  d_ = -(n.x * v0.x + n.y * v0.y + n.z * v0.z);
}

float NaviPlane::HeightAt(float x, float z) const {
  // A vertical plane, or the zero normal of three corners in one line, gives no height; 0 is
  // returned in place of a division by zero.
  if (normal_.y == 0.0f) return 0.0f;
  return -(x * normal_.x + z * normal_.z + d_) / normal_.y;
}

// ---------------------------------------------------------------------------
// NaviCell

NaviCell::NaviCell(NaviMesh* mesh, const NaviVector3& v0, const NaviVector3& v1, const NaviVector3& v2)
    : mesh_(mesh), plane_(v0, v1, v2), vertices_{v0, v1, v2} {
  const float third = 0.33333334f;
  centre_ = NaviVector3{(v0.x + v1.x + v2.x) * third, (v0.y + v1.y + v2.y) * third,
                        (v0.z + v1.z + v2.z) * third};
  for (int i = 0; i < 3; ++i) {
    const NaviVector3& a = vertices_[i];
    const NaviVector3& b = vertices_[(i + 1) % 3];
    sides_[i].Set(Flat(a), Flat(b));
    midpoints_[i] = NaviVector3{(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f};
  }
  for (int i = 0; i < 3; ++i) spans_[i] = Distance3(midpoints_[i], midpoints_[(i + 1) % 3]);
}

NaviCell* NaviCell::Neighbour(int side) const {
  if (side < 0 || side > 2 || !mesh_) return nullptr;
  return mesh_->CellAt(neighbours_[side]);
}

void NaviCell::SetNeighbourIndex(int side, int index) {
  neighbours_[side] = index;
  // The next search has to copy the links again; without the flag it would go on using the old
  // ones.
  if (mesh_) mesh_->nodesStale_ = true;
}

// Holds only for corners in the order that puts the inside on each side's positive side, such as
// (0,0), (1,0), (1,-1) in x and z. A point on a shared side lies in both cells.
bool NaviCell::Contains(const NaviVector2& p) const {
  // NaN coordinates fall on no side; they lie in no cell.
  if (std::isnan(p.x) || std::isnan(p.z)) return false;
  for (const NaviLine2D& side : sides_) {
    if (side.ClassifyPoint(p) == NaviLine2D::PointSide::Negative) return false;
  }
  return true;
}

bool NaviCell::Contains(const NaviVector3& p) const {
  return Contains(Flat(p));
}

// Looks for the side by which the line leaves the cell. A side is tried when the end is on or
// behind it and the start is not behind it; the crossing must then fall within the side's own
// length, which settles the choice near a corner. An end exactly on a side therefore counts as
// leaving. The outputs are written only for Leaves, and a null neighbour there means an outer
// side.
NaviCell::Trace NaviCell::TraceSegment(const NaviLine2D& line, NaviCell** cellOut, int* sideOut,
                                       NaviVector2* crossing) const {
  int passed = 0;
  for (int i = 0; i < 3; ++i) {
    const NaviLine2D& side = sides_[i];
    if (side.ClassifyPoint(line.End()) == NaviLine2D::PointSide::Positive) {
      ++passed;
      continue;
    }
    if (side.ClassifyPoint(line.Start()) == NaviLine2D::PointSide::Negative) continue;
    NaviVector2 point;
    NaviLine2D::Crossing c = line.Intersect(side, &point);
    if (c == NaviLine2D::Crossing::SegmentsCross || c == NaviLine2D::Crossing::CrossesOtherSegment) {
      if (cellOut) *cellOut = Neighbour(i);
      if (sideOut) *sideOut = i;
      if (crossing) *crossing = point;
      return Trace::Leaves;
    }
  }
  return passed == 3 ? Trace::EndsInside : Trace::Outside;
}

// Returns whether p was moved. A point beyond a side lands nine tenths of the way from the centre
// to the crossing: with the centre at (0,0) and the crossing at (2,0) it becomes (1.8,0), clear of
// the side. If the trace finds no crossing, the centre is used.
bool NaviCell::PullInside(NaviVector2& p) const {
  NaviVector2 centre = Flat(centre_);
  NaviLine2D line(centre, p);
  NaviVector2 crossing;
  switch (TraceSegment(line, nullptr, nullptr, &crossing)) {
    case Trace::Leaves:
      p = NaviVector2{centre.x + (crossing.x - centre.x) * 0.9f, centre.z + (crossing.z - centre.z) * 0.9f};
      return true;
    case Trace::EndsInside:
      return false;
    case Trace::Outside:
      break;
  }
  p = centre;
  return true;
}

// Leaves a point more than 0.001 inside the side alone. One at -0.5 is pushed by 0.501 and ends
// 0.001 inside; one at 0.0004 is pushed by the minimum of 0.001 and ends at 0.0014.
bool NaviCell::PushOffSide(int side, NaviVector2& p) const {
  const NaviLine2D& line = sides_[side];
  float s = line.SignedDistance(p);
  if (s > 0.001f) return false;
  float push = s > 0.0f ? std::fabs(s) : std::fabs(s - 0.001f);
  if (push < 0.001f) push = 0.001f;
  const NaviVector2& n = line.Normal();
  p = NaviVector2{p.x + push * n.x, p.z + push * n.z};
  return true;
}

// Keeps only the part of the remaining move that runs along the side: a rest of (3,4) at a side of
// direction (1,0) becomes (3,0). The end is worked out before the start is pulled in, so it is
// measured from the crossing.
void NaviCell::SlideAlongSide(int side, NaviLine2D& line) const {
  const NaviLine2D& edge = sides_[side];
  NaviVector2 w = Normalize2(Sub2(edge.End(), edge.Start()));
  NaviVector2 start = line.Start();
  float along = Dot2(Sub2(line.End(), start), w);
  NaviVector2 end{start.x + w.x * along, start.z + w.z * along};
  PullInside(start);
  PushOffSide(side, end);
  line.Set(start, end);
}

void NaviCell::PutOnPlane(NaviVector3& p) const { p.y = plane_.HeightAt(p.x, p.z); }

void NaviCell::Visit(NaviOpenList& open, NaviCell* caller, float cost) {
  if (!mesh_ || index_ < 0) return;
  // A caller of another mesh is no neighbour of this cell.
  if (caller && (caller->mesh_ != mesh_ || caller->index_ < 0)) return;
  // VisitCell and ExpandCell index the copies and the states without a check, so both must be up
  // to date first.
  mesh_->PrepareSearch();
  mesh_->VisitCell(open, index_, caller ? caller->index_ : -1, cost);
}

void NaviCell::Expand(NaviOpenList& open) {
  if (!mesh_ || index_ < 0) return;
  mesh_->PrepareSearch();
  mesh_->ExpandCell(open, index_);
}

uint32_t NaviCell::SearchId() const {
  const NaviMesh::SearchState* s = mesh_ ? mesh_->StateOf(*this) : nullptr;
  return s ? s->searchId : 0;
}
float NaviCell::ArrivalCost() const {
  const NaviMesh::SearchState* s = mesh_ ? mesh_->StateOf(*this) : nullptr;
  return s ? s->arrivalCost : 0.0f;
}
float NaviCell::Estimate() const {
  const NaviMesh::SearchState* s = mesh_ ? mesh_->StateOf(*this) : nullptr;
  return s ? s->estimate : 0.0f;
}
bool NaviCell::IsOpen() const {
  const NaviMesh::SearchState* s = mesh_ ? mesh_->StateOf(*this) : nullptr;
  return s && s->open;
}
int NaviCell::ArrivalSide() const {
  const NaviMesh::SearchState* s = mesh_ ? mesh_->StateOf(*this) : nullptr;
  return s ? s->arrivalSide : 0;
}
void NaviCell::ResetSearchId() {
  // With the stamp 0 the cell counts as unvisited, since FindPath never uses 0 as a search number.
  if (mesh_ && index_ >= 0 && size_t(index_) < mesh_->states_.size()) mesh_->states_[size_t(index_)].searchId = 0;
}

// ---------------------------------------------------------------------------
// NaviOpenList

void NaviOpenList::Reset(uint32_t searchId, const NaviVector3& goal) {
  searchId_ = searchId;
  goal_ = goal;
  heap_.clear();
}

// Moves larger parents down (the parent of entry 4 is entry 1) and writes the rising entry once,
// at the end. An entry does not pass a parent of equal total.
void NaviOpenList::Rise(size_t k) {
  const Slot moving = heap_[k];
  while (k > 0) {
    size_t parent = (k - 1) / 2;
    if (!(heap_[parent].total > moving.total)) break;
    Place(k, heap_[parent]);
    k = parent;
  }
  Place(k, moving);
}

void NaviOpenList::PushEntry(const Slot& entry) {
  if (entry.index >= 0 && size_t(entry.index) >= where_.size()) where_.resize(size_t(entry.index) + 1);
  heap_.push_back(entry);
  Rise(heap_.size() - 1);
}

void NaviOpenList::Push(NaviCell* cell, float total) {
  PushEntry(Slot{cell, total, cell ? cell->Index() : -1});
}

size_t NaviOpenList::Find(const NaviCell* cell) const {
  const int index = cell ? cell->Index() : -1;
  if (index >= 0 && size_t(index) < where_.size()) {
    // A stale place names another entry or none.
    const size_t k = where_[size_t(index)];
    if (k < heap_.size() && heap_[k].cell == cell) return k;
  }
  // Cells of two meshes may share an index: the list is searched then.
  for (size_t k = 0; k < heap_.size(); ++k)
    if (heap_[k].cell == cell) return k;
  return heap_.size();
}

// The new total must not be larger than the old one: the entry can rise but does not sink, so a
// larger total would break the heap's order. VisitCell calls this only after finding a cheaper
// way.
void NaviOpenList::UpdateAt(size_t k, float total) {
  heap_[k].total = total;
  Rise(k);
}

void NaviOpenList::Update(NaviCell* cell, float total) {
  const size_t k = Find(cell);
  if (k < heap_.size()) UpdateAt(k, total);
}

// The list must not be empty; Pop and FindPath check that first. From the totals 1, 3, 2, 5 it
// returns the 1; the 2 moves up to the root, the 5 fills the hole, and 2, 3, 5 remain.
NaviOpenList::Slot NaviOpenList::Take() {
  const Slot top = heap_[0];
  const Slot last = heap_.back();
  heap_.pop_back();
  size_t n = heap_.size();
  if (n == 0) return top;
  // The hole left at the root descends to the smaller child (the right one on
  // equal totals) down to a leaf; the last entry fills it and rises.
  size_t hole = 0;
  for (;;) {
    size_t left = 2 * hole + 1;
    if (left >= n) break;
    size_t right = left + 1;
    size_t child = left;
    if (right < n && !(heap_[left].total < heap_[right].total)) child = right;
    Place(hole, heap_[child]);
    hole = child;
  }
  heap_[hole] = last;
  Rise(hole);
  return top;
}

NaviCell* NaviOpenList::Pop() { return heap_.empty() ? nullptr : Take().cell; }

std::vector<NaviOpenListEntry> NaviOpenList::Entries() const {
  std::vector<NaviOpenListEntry> out;
  out.reserve(heap_.size());
  for (const Slot& s : heap_) out.emplace_back(s.cell, s.total, s.index);
  return out;
}

// ---------------------------------------------------------------------------
// NaviRoute

void NaviRoute::Start(NaviMesh* mesh, const NaviVector3& startPoint, NaviCell* startCell,
                      const NaviVector3& endPoint, NaviCell* endCell) {
  waypoints_.clear();
  mesh_ = mesh;
  startPoint_ = startPoint;
  startCell_ = startCell;
  endPoint_ = endPoint;
  endCell_ = endCell;
  AddWaypoint(startPoint, startCell);
}

void NaviRoute::AddWaypoint(const NaviVector3& point, NaviCell* cell) {
  waypoints_.push_back(NaviWaypoint{point, cell});
}

void NaviRoute::Reset() {
  *this = NaviRoute();
}

// Looks ahead until the first waypoint that is hidden, and answers at least from + 1, seen or not,
// so the walker can go on. If 2 is visible from 0 but 3 is not, the answer is 2, even if 4 could
// be seen. From the last waypoint the answer is one past it.
size_t NaviRoute::FarthestVisibleWaypoint(size_t from) const {
  if (from >= waypoints_.size()) return End();
  size_t v = from + 1;
  if (v >= waypoints_.size() || !mesh_) return v;
  const NaviWaypoint& w = waypoints_[from];
  while (v + 1 < waypoints_.size() &&
         mesh_->CanSee(w.cell, w.point, waypoints_[v + 1].cell, waypoints_[v + 1].point)) {
    ++v;
  }
  return v;
}

// ---------------------------------------------------------------------------
// NaviMesh

bool NaviMesh::Load(const char* path) {
  std::vector<unsigned char> data;
  if (!ReadWholeFile(path, data)) return false;
  // The old mesh is dropped only once the file has been read. A failure after this point leaves an
  // empty or partly filled mesh.
  Clear();

  // The data is 8 bytes of mark and count, then 36 bytes of corners per triangle, then 12 bytes of
  // links per triangle, all little-endian. Two triangles take 8 + 72 + 24 = 104 bytes.
  const unsigned char* p = data.data();
  size_t left = data.size();
  if (left < 8) return false;
  if (kxp::LE32(p) != 0x46444D4Eu) return false;
  uint32_t n = kxp::LE32(p + 4);
  p += 8;
  left -= 8;

  // The count is only what the file claims: cells are made as their bytes are
  // read, and reading stops where the data ends.
  for (uint32_t i = 0; i < n; ++i) {
    if (left < 36) return false;
    NaviVector3 v0 = ReadVertex(p);
    NaviVector3 v1 = ReadVertex(p + 12);
    NaviVector3 v2 = ReadVertex(p + 24);
    p += 36;
    left -= 36;
    if (SameVertex(v0, v1) || SameVertex(v1, v2) || SameVertex(v2, v0)) continue;
    AddCell(v0, v1, v2);
  }

  for (uint32_t i = 0; i < n; ++i) {
    if (left < 12) return false;
    if (i < count_) {
      NaviCell& cell = Cell(i);
      for (int s = 0; s < 3; ++s) cell.SetNeighbourIndex(s, int32_t(kxp::LE32(p + 4 * s)));
    }
    p += 12;
    left -= 12;
  }
  return true;
}

// Destroys the cells, so cell pointers held by walkers and routes are dead afterwards; a walker
// needs SetMesh again.
void NaviMesh::Clear() {
  blocks_.clear();
  count_ = 0;
  nodes_.clear();
  sideWaypoints_.clear();
  states_.clear();
  nodesStale_ = true;
}

NaviCell* NaviMesh::AddCell(const NaviVector3& v0, const NaviVector3& v1, const NaviVector3& v2) {
  // Walkers and routes keep pointers to cells, so a full block is followed by a new one and is not
  // grown. The mask finds the start of a block only if kBlockCells is a power of two.
  if ((count_ & (kBlockCells - 1)) == 0) {
    blocks_.emplace_back();
    blocks_.back().reserve(kBlockCells);
  }
  // Within its reserved capacity a block never moves its cells.
  NaviCell& cell = blocks_.back().emplace_back(this, v0, v1, v2);
  cell.index_ = int(count_++);
  nodesStale_ = true;
  return &cell;
}

NaviCell* NaviMesh::CellAt(int index) const {
  if (index < 0 || size_t(index) >= count_) return nullptr;
  return &Cell(size_t(index));
}

// Tries every cell. Among those that contain p in x and z, the one nearest in height wins: at
// height 2.5 between floors at 0 and 3 it is the upper, 0.5 away. A containing cell beats any
// other, however near. The result is null only for an empty mesh.
NaviCell* NaviMesh::FindCell(const NaviVector3& p, bool* insideOut) const {
  NaviCell* best = nullptr;
  float bestHeight = kBigDistance;
  float bestDistance = kBigDistance;
  bool inside = false;
  NaviVector2 flat = Flat(p);

  for (size_t i = 0; i < count_; ++i) {
    NaviCell* cell = &Cell(i);
    if (cell->Contains(p)) {
      float h = std::fabs(cell->HeightAt(p.x, p.z) - p.y);
      if (!inside || h < bestHeight) {
        best = cell;
        bestHeight = h;
        inside = true;
        NaviVector3 onPlane = p;
        cell->PutOnPlane(onPlane);
        bestDistance = Distance3(p, onPlane);
      }
    } else if (!inside) {
      NaviLine2D line(Flat(cell->Centre()), flat);
      NaviVector2 crossing;
      if (cell->TraceSegment(line, nullptr, nullptr, &crossing) == NaviCell::Trace::Leaves) {
        // The place where the line from the centre toward p leaves the cell stands for the cell's
        // distance; it is put on the plane first so that height counts too.
        NaviVector3 candidate{crossing.x, 0.0f, crossing.z};
        cell->PutOnPlane(candidate);
        float d = Distance3(candidate, p);
        if (d < bestDistance) {
          best = cell;
          bestDistance = d;
        }
      }
    }
  }

  // A point no cell's side could be traced toward (degenerate cells, a point
  // with no finite distance) still gets a cell: the one whose centre is nearest.
  if (!best && count_ > 0) {
    best = &Cell(0);
    float nearest = kBigDistance;
    for (size_t i = 0; i < count_; ++i) {
      float d = Distance3(Cell(i).Centre(), p);
      if (d < nearest) {
        nearest = d;
        best = &Cell(i);
      }
    }
  }

  if (insideOut) *insideOut = inside;
  return best;
}

void NaviMesh::PrepareSearch() {
  if (states_.size() < count_) states_.resize(count_);
  if (!nodesStale_) return;
  nodes_.resize(count_);
  sideWaypoints_.resize(3 * count_);
  for (size_t i = 0; i < count_; ++i) {
    const NaviCell& cell = Cell(i);
    SearchNode& node = nodes_[i];
    for (int s = 0; s < 3; ++s) {
      const int link = cell.neighbours_[s];
      // A link outside the mesh becomes -1 here, so the search can use the others as indices
      // unchecked.
      node.link[s] = link >= 0 && size_t(link) < count_ ? link : -1;
      node.span[s] = cell.spans_[s];
      sideWaypoints_[3 * i + size_t(s)] = SnapToCell(&cell, cell.SideMidpoint(s));
    }
    node.centre = cell.centre_;
  }
  openList_.where_.resize(count_);
  nodesStale_ = false;
}

const NaviMesh::SearchState* NaviMesh::StateOf(const NaviCell& cell) const {
  const int i = cell.index_;
  return i >= 0 && size_t(i) < states_.size() ? &states_[size_t(i)] : nullptr;
}

// A caller of -1 marks the cell where the search begins. The first visit in a search, told by the
// stamp, fills the state and enters the cell in the heap; a later one counts only while the cell
// is open and the new way is cheaper.
void NaviMesh::VisitCell(NaviOpenList& open, int32_t cell, int32_t caller, float cost) {
  const SearchNode& node = nodes_[size_t(cell)];
  // The route is later read forward by following each cell's arrival side,
  // so a cell may only be entered from a neighbour it links back to.
  int side = 0;
  if (caller >= 0) {
    side = -1;
    for (int i = 0; i < 3; ++i) {
      if (node.link[i] == caller) {
        side = i;
        break;
      }
    }
    if (side < 0) return;
  }

  SearchState& state = states_[size_t(cell)];
  if (state.searchId != open.SearchId()) {
    state.searchId = open.SearchId();
    if (caller >= 0) {
      const NaviVector3& goal = open.Goal();
      state.open = true;
      // The goal is the route's start point, as the search runs backwards. The largest offset on
      // one axis is never more than the straight distance: offsets of 3, 1 and 4 give 4, against
      // about 5.1.
      state.estimate = std::max({std::fabs(node.centre.x - goal.x), std::fabs(node.centre.y - goal.y),
                                 std::fabs(node.centre.z - goal.z)});
      state.arrivalCost = cost;
      state.arrivalSide = int8_t(side);
    } else {
      // Not being open, the first cell ignores later visits from its neighbours and keeps its cost
      // of 0.
      state.open = false;
      state.arrivalCost = 0.0f;
      state.estimate = 0.0f;
      state.arrivalSide = 0;
    }
    open.PushEntry(NaviOpenList::Slot{&Cell(size_t(cell)), state.estimate + state.arrivalCost, cell});
    return;
  }

  if (!state.open) return;
  if (cost + state.estimate < state.arrivalCost + state.estimate) {
    state.arrivalCost = cost;
    state.arrivalSide = int8_t(side);
    // An open cell has its entry; the place is checked all the same, since
    // a caller's own list may be another than the one the cell entered.
    const size_t k = size_t(cell) < open.where_.size() ? open.where_[size_t(cell)] : open.heap_.size();
    if (k < open.heap_.size() && open.heap_[k].index == cell) open.UpdateAt(k, state.estimate + state.arrivalCost);
  }
}

void NaviMesh::ExpandCell(NaviOpenList& open, int32_t cell) {
  SearchState& state = states_[size_t(cell)];
  if (state.searchId != open.SearchId()) return;
  // Closed before its neighbours are visited, so a way back through them cannot change it. The
  // cell it was entered from is closed already and ignores the visit.
  state.open = false;
  const SearchNode& node = nodes_[size_t(cell)];
  for (int i = 0; i < 3; ++i) {
    const int32_t next = node.link[i];
    if (next < 0) continue;
    VisitCell(open, next, cell, state.arrivalCost + node.span[std::abs(i - state.arrivalSide)]);
  }
}

// Because the search starts at the end cell, the arrival sides lead forward from the start cell.
// The route is the start point, one point on each side crossed, and the end point: three cells in
// a row give four points, and a start and end in one cell give two. On failure the route is left
// without waypoints.
bool NaviMesh::FindPath(NaviRoute& route, NaviCell* startCell, const NaviVector3& startPoint,
                        NaviCell* endCell, const NaviVector3& endPoint) {
  if (!startCell || !endCell || startCell->mesh_ != this || endCell->mesh_ != this) {
    route.ClearWaypoints();
    return false;
  }
  PrepareSearch();

  if (++searchCounter_ == 0) {
    // After the counter wraps, stamps of old searches could pass for new ones.
    for (SearchState& state : states_) state.searchId = 0;
    searchCounter_ = 1;
  }
  openList_.Reset(searchCounter_, startPoint);
  const int32_t start = startCell->index_, end = endCell->index_;
  VisitCell(openList_, end, -1, 0.0f);

  bool found = false;
  while (!openList_.Empty()) {
    const int32_t cell = openList_.Take().index;
    // The start cell counts as found when it is taken from the heap, not when first visited, since
    // a cheaper way to it may turn up in between.
    if (cell == start) {
      found = true;
      break;
    }
    ExpandCell(openList_, cell);
  }
  if (!found) {
    route.ClearWaypoints();
    return false;
  }

  route.Start(this, startPoint, startCell, endPoint, endCell);
  // Each step follows an arrival side toward a cell closed earlier in the
  // search, so the walk ends at the end cell; the bound is a guard only.
  int32_t x = start;
  for (size_t steps = 0; x >= 0 && x != end && steps <= count_; ++steps) {
    const int w = states_[size_t(x)].arrivalSide;
    route.AddWaypoint(sideWaypoints_[3 * size_t(x) + size_t(w)], &Cell(size_t(x)));
    x = nodes_[size_t(x)].link[w];
  }
  route.AddWaypoint(endPoint, endCell);
  return true;
}

// A point inside the cell or on a side keeps its x and z and changes only in height; without a
// cell it is returned as it is.
NaviVector3 NaviMesh::SnapToCell(const NaviCell* cell, const NaviVector3& p) const {
  if (!cell) return p;
  NaviVector3 out = p;
  if (!cell->Contains(out)) {
    NaviVector2 flat = Flat(out);
    cell->PullInside(flat);
    out.x = flat.x;
    out.z = flat.z;
  }
  cell->PutOnPlane(out);
  return out;
}

// Moves from p toward q; q comes back as the place reached and cellOut as its cell. At a side with
// a neighbour the rest of the move goes on from the crossing in the next cell; at an outer side it
// is turned along that side. Only x and z steer the move, and q gets its height from the last
// cell's plane. Without a cell q is untouched.
void NaviMesh::MoveAlong(const NaviVector3& p, NaviCell* cell, NaviVector3& q, NaviCell*& cellOut) const {
  cellOut = cell;
  if (!cell) return;

  NaviLine2D line(Flat(p), Flat(q));
  NaviCell* x = cell;
  // On a sound mesh every pass makes headway; the bound keeps a broken one
  // (links that lead in circles) from holding the walker forever.
  size_t budget = 64 + 4 * count_;
  while (line.Length() > 0.0009f) {
    if (budget-- == 0) {
      line.SetEnd(line.Start());
      break;
    }
    NaviCell* next = nullptr;
    int side = 0;
    NaviVector2 crossing;
    NaviCell::Trace r = x->TraceSegment(line, &next, &side, &crossing);
    if (r == NaviCell::Trace::EndsInside) break;
    if (r == NaviCell::Trace::Leaves) {
      line.SetStart(crossing);
      if (next) {
        x = next;
      } else {
        x->SlideAlongSide(side, line);
        NaviVector2 s = line.Start();
        NaviVector2 e = line.End();
        // Each slide also gives up a tenth of what is left, 1 becoming 0.9, so a move thrown
        // between two outer sides in a corner shrinks until the loop ends.
        line.SetEnd(NaviVector2{s.x + (e.x - s.x) * 0.9f, s.z + (e.z - s.z) * 0.9f});
      }
    } else {
      NaviVector2 s = line.Start();
      // No side could be crossed from this start, so it is pulled into the cell and the next pass
      // traces from there.
      x->PullInside(s);
      line.SetStart(s);
    }
  }

  cellOut = x;
  q.x = line.End().x;
  q.z = line.End().z;
  x->PutOnPlane(q);
}

// Follows the straight line from cell to cell and fails where it meets a side without a neighbour.
// Heights and the end cell play no part: what counts is that the line reaches q in x and z without
// leaving the mesh.
bool NaviMesh::CanSee(NaviCell* startCell, const NaviVector3& p, NaviCell* /*endCell*/,
                      const NaviVector3& q) const {
  if (!startCell) return false;
  NaviLine2D line(Flat(p), Flat(q));
  NaviCell* x = startCell;
  // A straight line crosses each cell of a sound mesh once at most.
  for (size_t steps = 0; steps <= count_; ++steps) {
    NaviCell* next = nullptr;
    NaviCell::Trace r = x->TraceSegment(line, &next, nullptr, nullptr);
    if (r == NaviCell::Trace::EndsInside) return true;
    // A line that ends exactly on a side (route waypoints are side midpoints)
    // is traced across that side into a cell it does not enter; it still
    // stays on the mesh.
    if (r == NaviCell::Trace::Outside) return x->Contains(line.End());
    if (!next) return false;
    x = next;
  }
  return false;
}
