// The level's navigation mesh: triangles (cells) laid over the walkable
// ground, each knowing the cells across its three sides. Walkers are located
// on it, plan routes over it with an A* search and slide along its outer edges.
//
// World space, y up. The mesh logic works in the horizontal (x, z) plane and
// takes heights from the cells' planes. Cells are wound clockwise seen from
// above: the interior lies to the right of V0->V1, V1->V2 and V2->V0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

struct NaviVector3 {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
};

// A point or direction in the horizontal plane: world x and world z.
struct NaviVector2 {
  float x = 0.0f;
  float z = 0.0f;
};

class NaviMesh;
class NaviCell;

// A segment in the (x, z) plane with its unit normal, which points to the
// right of start->end and is computed on first use after an end changes.
class NaviLine2D {
 public:
  enum class PointSide { Positive, Negative, On };
  enum class Crossing {
    Collinear,
    LinesCross,            // the infinite lines meet outside both segments
    SegmentsCross,         // both segments contain the crossing point
    CrossesOtherSegment,   // this line, extended, crosses the other segment
    OtherCrossesSegment,   // the other line, extended, crosses this segment
    Parallel,
  };

  NaviLine2D() = default;
  NaviLine2D(const NaviVector2& start, const NaviVector2& end);
  virtual ~NaviLine2D() = default;

  void Set(const NaviVector2& start, const NaviVector2& end);
  void SetStart(const NaviVector2& start);
  void SetEnd(const NaviVector2& end);
  const NaviVector2& Start() const { return start_; }
  const NaviVector2& End() const { return end_; }

  const NaviVector2& Normal() const;
  // Positive on the right of start->end (seen from above).
  float SignedDistance(const NaviVector2& q) const;
  PointSide ClassifyPoint(const NaviVector2& q, float tolerance = 0.0f) const;
  // Where this segment and other meet; point (when given) is written whenever
  // the lines are not parallel.
  Crossing Intersect(const NaviLine2D& other, NaviVector2* point) const;
  float Length() const;

 private:
  NaviVector2 start_;
  NaviVector2 end_;
  mutable NaviVector2 normal_;
  mutable bool normalComputed_ = false;
};

// A plane through three points.
class NaviPlane {
 public:
  NaviPlane() = default;
  NaviPlane(const NaviVector3& v0, const NaviVector3& v1, const NaviVector3& v2);
  virtual ~NaviPlane() = default;

  const NaviVector3& Normal() const { return normal_; }
  float Distance() const { return d_; }
  const NaviVector3& Point() const { return point_; }
  // y of the plane over (x, z); 0 for a vertical plane.
  float HeightAt(float x, float z) const;

 private:
  NaviVector3 normal_;
  float d_ = 0.0f;
  NaviVector3 point_;
};

class NaviOpenList;

class NaviCell {
 public:
  enum class Trace { EndsInside, Leaves, Outside };

  NaviCell(NaviMesh* mesh, const NaviVector3& v0, const NaviVector3& v1, const NaviVector3& v2);
  virtual ~NaviCell() = default;

  const NaviVector3& Vertex(int i) const { return vertices_[i]; }
  const NaviVector3& Centre() const { return centre_; }
  const NaviPlane& Plane() const { return plane_; }
  const NaviLine2D& Side(int i) const { return sides_[i]; }
  const NaviVector3& SideMidpoint(int i) const { return midpoints_[i]; }
  float SideSpan(int i) const { return spans_[i]; }
  int NeighbourIndex(int side) const { return neighbours_[side]; }
  void SetNeighbourIndex(int side, int index);
  // The cell across a side; none for an outer edge or an index that names no
  // cell of the mesh.
  NaviCell* Neighbour(int side) const;
  // The cell's position in its mesh; -1 for a cell its mesh did not add.
  int Index() const { return index_; }

  // Points on a side belong to the cell.
  bool Contains(const NaviVector3& p) const;
  bool Contains(const NaviVector2& p) const;
  // Follows line from its start: where it leaves this cell (the cell across,
  // the side, the crossing point), or whether it ends inside.
  Trace TraceSegment(const NaviLine2D& line, NaviCell** cellOut, int* sideOut,
                     NaviVector2* crossing) const;
  // Moves p into the cell (toward the centre); true when it moved.
  bool PullInside(NaviVector2& p) const;
  // Moves p a little to the inner side of a side; true when it moved.
  bool PushOffSide(int side, NaviVector2& p) const;
  // Turns line into its slide along a side: the end projected on the side and
  // pushed inside, the start pulled into the cell.
  void SlideAlongSide(int side, NaviLine2D& line) const;
  // Sets p.y from the cell's plane.
  void PutOnPlane(NaviVector3& p) const;
  float HeightAt(float x, float z) const { return plane_.HeightAt(x, z); }

  // Search steps of the path search. A cell keeps its search state in its
  // mesh (see NaviMesh); a cell without a mesh takes part in no search.
  void Visit(NaviOpenList& open, NaviCell* caller, float cost);
  void Expand(NaviOpenList& open);

  uint32_t SearchId() const;
  float ArrivalCost() const;
  float Estimate() const;
  bool IsOpen() const;
  int ArrivalSide() const;
  void ResetSearchId();

 private:
  friend class NaviMesh;

  NaviMesh* mesh_;
  NaviPlane plane_;
  NaviVector3 vertices_[3];
  NaviVector3 centre_;
  NaviLine2D sides_[3];
  int neighbours_[3] = {-1, -1, -1};
  NaviVector3 midpoints_[3];
  float spans_[3] = {0.0f, 0.0f, 0.0f};
  int index_ = -1;
};

class NaviOpenListEntry {
 public:
  NaviOpenListEntry() = default;
  NaviOpenListEntry(NaviCell* c, float t, int i = -1) : cell(c), total(t), index(i) {}
  virtual ~NaviOpenListEntry() = default;

  NaviCell* cell = nullptr;
  float total = 0.0f;
  int index = -1;  // the cell's index in its mesh, which keys the entry's place
};

// The search's priority queue: a min-heap in an array (children of entry k at
// 2k + 1 and 2k + 2) ordered by total = estimate + arrival cost. The place of
// every cell's entry is kept by the cell's index, so an improved total finds
// its entry at once. The array holds plain records of an entry's fields, which
// the heap moves as whole words; Entries() gives them as entries.
class NaviOpenList {
 public:
  NaviOpenList() = default;
  virtual ~NaviOpenList() = default;

  void Reset(uint32_t searchId, const NaviVector3& goal);
  uint32_t SearchId() const { return searchId_; }
  const NaviVector3& Goal() const { return goal_; }

  bool Empty() const { return heap_.empty(); }
  size_t Size() const { return heap_.size(); }
  void Push(NaviCell* cell, float total);
  // Gives a cell already in the list a new (smaller) total; nothing for a
  // cell not in it.
  void Update(NaviCell* cell, float total);
  // Takes the entry with the smallest total out; none when empty.
  NaviCell* Pop();
  // The entries in their heap order.
  std::vector<NaviOpenListEntry> Entries() const;

 private:
  friend class NaviMesh;

  // An entry's fields, as the heap keeps them.
  struct Slot {
    NaviCell* cell;
    float total;
    int index;  // the cell's index in its mesh, or -1
  };

  void PushEntry(const Slot& entry);
  void UpdateAt(size_t k, float total);
  // The entry with the smallest total, taken out; the list must not be empty.
  Slot Take();
  void Rise(size_t k);
  void Place(size_t k, const Slot& entry) {
    heap_[k] = entry;
    if (entry.index >= 0) where_[size_t(entry.index)] = uint32_t(k);
  }
  // The place of a cell's entry, or Size() when it has none.
  size_t Find(const NaviCell* cell) const;

  uint32_t searchId_ = 0;
  NaviVector3 goal_;
  std::vector<Slot> heap_;
  std::vector<uint32_t> where_;  // by cell index: its entry's place while it has one
};

struct NaviWaypoint {
  NaviVector3 point;
  NaviCell* cell = nullptr;
};

// A planned path: the start, the end and the waypoints between (the start
// and the end included).
class NaviRoute {
 public:
  NaviRoute() = default;
  virtual ~NaviRoute() = default;

  void Start(NaviMesh* mesh, const NaviVector3& startPoint, NaviCell* startCell,
             const NaviVector3& endPoint, NaviCell* endCell);
  void AddWaypoint(const NaviVector3& point, NaviCell* cell);
  void ClearWaypoints() { waypoints_.clear(); }
  // Forgets everything, the mesh included.
  void Reset();

  // The farthest waypoint in a straight line of sight from waypoint `from`;
  // End() when from is the last waypoint or beyond.
  size_t FarthestVisibleWaypoint(size_t from) const;

  NaviMesh* Mesh() const { return mesh_; }
  const NaviVector3& StartPoint() const { return startPoint_; }
  NaviCell* StartCell() const { return startCell_; }
  const NaviVector3& EndPoint() const { return endPoint_; }
  NaviCell* EndCell() const { return endCell_; }
  const std::vector<NaviWaypoint>& Waypoints() const { return waypoints_; }
  size_t End() const { return waypoints_.size(); }

 private:
  NaviMesh* mesh_ = nullptr;
  NaviVector3 startPoint_;
  NaviCell* startCell_ = nullptr;
  NaviVector3 endPoint_;
  NaviCell* endCell_ = nullptr;
  std::vector<NaviWaypoint> waypoints_;
};

// The cells live in blocks that never move, so a cell's address holds until
// the mesh is cleared. For the path search the mesh keeps, besides the cells,
// a compact copy of what the search reads of each cell (its links, side spans
// and centre) and each cell's search state, side by side with the cells by
// index: the search walks these arrays and touches a cell object only to
// place the route's waypoints.
class NaviMesh {
 public:
  NaviMesh() = default;
  virtual ~NaviMesh() = default;
  NaviMesh(const NaviMesh&) = delete;
  NaviMesh& operator=(const NaviMesh&) = delete;

  // Reads an "NMDF" file. An unreadable file keeps the mesh as it was; a wrong
  // magic leaves it empty; a file that ends early keeps the cells read so far.
  bool Load(const char* path);
  void Clear();
  NaviCell* AddCell(const NaviVector3& v0, const NaviVector3& v1, const NaviVector3& v2);
  NaviCell* CellAt(int index) const;
  size_t CellCount() const { return count_; }

  // The cell holding p (the nearest in height among several), or else the
  // cell nearest to p with inside false; none only for an empty mesh.
  NaviCell* FindCell(const NaviVector3& p, bool* inside = nullptr) const;
  bool FindPath(NaviRoute& route, NaviCell* startCell, const NaviVector3& startPoint,
                NaviCell* endCell, const NaviVector3& endPoint);
  NaviVector3 SnapToCell(const NaviCell* cell, const NaviVector3& p) const;
  // Moves from p in cell toward q over the mesh, sliding along outer edges;
  // q becomes the point reached (on its cell's plane), cellOut its cell.
  void MoveAlong(const NaviVector3& p, NaviCell* cell, NaviVector3& q, NaviCell*& cellOut) const;
  bool CanSee(NaviCell* startCell, const NaviVector3& p, NaviCell* endCell,
              const NaviVector3& q) const;

  uint32_t SearchCounter() const { return searchCounter_; }

 private:
  friend class NaviCell;

  static constexpr int kBlockBits = 12;
  static constexpr size_t kBlockCells = size_t(1) << kBlockBits;

  // What the search reads of a cell: the links (an index naming no cell is
  // -1 here), the side spans and the centre.
  struct SearchNode {
    int32_t link[3];
    float span[3];
    NaviVector3 centre;
  };
  // A cell's state in the searches: the last search that reached it, its
  // arrival cost and side, its estimate and whether it is open.
  struct SearchState {
    uint32_t searchId = 0;
    float arrivalCost = 0.0f;
    float estimate = 0.0f;
    int8_t arrivalSide = 0;
    bool open = false;
  };

  NaviCell& Cell(size_t index) const { return blocks_[index >> kBlockBits][index & (kBlockCells - 1)]; }
  // Brings the search nodes up to the cells and their links.
  void PrepareSearch();
  void VisitCell(NaviOpenList& open, int32_t cell, int32_t caller, float cost);
  void ExpandCell(NaviOpenList& open, int32_t cell);
  const SearchState* StateOf(const NaviCell& cell) const;

  // Owned by the mesh; each block's vector is given its full capacity at once.
  mutable std::vector<std::vector<NaviCell>> blocks_;
  size_t count_ = 0;
  std::vector<SearchNode> nodes_;
  // By cell index and side: the side's midpoint snapped onto the cell, the
  // way-point a route takes there (made with the nodes).
  std::vector<NaviVector3> sideWaypoints_;
  std::vector<SearchState> states_;
  bool nodesStale_ = true;  // a cell was added or a link changed since the nodes were made
  uint32_t searchCounter_ = 0;
  NaviOpenList openList_;
};
