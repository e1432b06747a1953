/*
 * Plans routes through the mesh and turns them into small steps, one per Update. MoveTo has the
 * mesh fill the route and picks the first waypoint to head for; Update then aims the velocity at
 * it, cuts it to the frame's reach and lets the mesh move position and cell together. The two must
 * stay a pair, since the next step is traced from that cell. SetMesh has to come first: without a
 * mesh the methods that send or move the walker return at once.
 */
#include "NaviChar.h"

#include <cmath>

#include "GameMath.h"

namespace {

float Length3(const NaviVector3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

float Distance3(const NaviVector3& a, const NaviVector3& b) {
  return Length3(NaviVector3{a.x - b.x, a.y - b.y, a.z - b.z});
}

const float kSmallStep = 0.005f;

}  // namespace

void NaviChar::StopFollowing() {
  following_ = false;
  velocity_ = NaviVector3{};
}

void NaviChar::SetMesh(NaviMesh* mesh, const NaviVector3& point, NaviCell* cell) {
  mesh_ = mesh;
  position_ = point;
  cell_ = cell;
  velocity_ = NaviVector3{};
  // A route planned before holds cells of the mesh as it was then.
  following_ = false;
  route_.Reset();
  nextWaypoint_ = route_.End();
  if (mesh_ && !cell_) cell_ = mesh_->FindCell(position_);
  if (mesh_) position_ = mesh_->SnapToCell(cell_, position_);
}

// The route and the velocity are kept, so a walker on a route heads for the same waypoint from its
// new place.
void NaviChar::SetPosition(const NaviVector3& point) {
  if (!mesh_) return;
  position_ = point;
  cell_ = mesh_->FindCell(point);
  position_ = mesh_->SnapToCell(cell_, position_);
}

void NaviChar::MoveToXYZ(float x, float y, float z, NaviCell* cell) { MoveTo(NaviVector3{x, y, z}, cell); }

void NaviChar::MoveTo(const NaviVector3& destination, NaviCell* cell) {
  if (!mesh_) return;
  velocity_ = NaviVector3{};
  NaviVector3 d = destination;
  if (!cell) {
    bool inside = false;
    cell = mesh_->FindCell(d, &inside);
    // A destination off the mesh becomes the centre of the cell FindCell chose, so that the route
    // ends on the mesh. A caller that names the cell skips this check.
    if (cell && !inside) d = cell->Centre();
  }
  following_ = mesh_->FindPath(route_, cell_, position_, cell, d);
  nextWaypoint_ = route_.End();
  if (following_) {
    nextWaypoint_ = route_.FarthestVisibleWaypoint(0);
    if (AtRouteEnd()) StopFollowing();
  }
}

void NaviChar::MoveToRandomCell() {
  if (!mesh_ || mesh_->CellCount() == 0) return;
  int index = RandomInt(0, int(mesh_->CellCount()) - 1);
  NaviCell* cell = mesh_->CellAt(index);
  MoveTo(cell->Centre(), cell);
}

NaviVector3 NaviChar::MoveAwayFromXYZ(float x, float y, float z) { return MoveAwayFrom(NaviVector3{x, y, z}); }

NaviVector3 NaviChar::MoveAwayFrom(const NaviVector3& point) {
  if (!mesh_ || !cell_) return position_;
  NaviCell* chosen = nullptr;
  // Starting from 0 with a strict comparison, a neighbour whose centre is the point itself is
  // never chosen.
  float farthest = 0.0f;
  for (int side = 0; side < 3; ++side) {
    NaviCell* n = cell_->Neighbour(side);
    if (!n) continue;
    float d = Distance3(n->Centre(), point);
    if (d > farthest) {
      farthest = d;
      chosen = n;
    }
  }
  if (!chosen) return position_;
  NaviVector3 target = chosen->Centre();
  MoveTo(target, nullptr);
  return target;
}

// While a route is followed, Update replaces the velocity, so what is added or set here moves only
// a free walker. Update damps it before use: 1 becomes 0.75, then 0.5625.
void NaviChar::AddVelocity(float x, float y, float z) {
  velocity_.x += x;
  velocity_.y += y;
  velocity_.z += z;
}

void NaviChar::SetVelocity(float x, float y, float z) { velocity_ = NaviVector3{x, y, z}; }
void NaviChar::SetVelocityX(float x) { velocity_.x = x; }
void NaviChar::SetVelocityY(float y) { velocity_.y = y; }
void NaviChar::SetVelocityZ(float z) { velocity_.z = z; }
void NaviChar::SetSpeed(float speed) { speed_ = speed; }

bool NaviChar::GetNextWaypoint(NaviVector3& out) const {
  if (!following_ || AtRouteEnd()) return false;
  out = route_.Waypoints()[nextWaypoint_].point;
  return true;
}

void NaviChar::Update(float frameTime) {
  float step = frameTime * speed_;
  if (!mesh_) return;

  if (!following_) {
    velocity_.x *= 0.75f;
    velocity_.y *= 0.75f;
    velocity_.z *= 0.75f;
  } else if (AtRouteEnd()) {
    StopFollowing();
  } else {
    const NaviVector3& w = route_.Waypoints()[nextWaypoint_].point;
    velocity_ = NaviVector3{w.x - position_.x, w.y - position_.y, w.z - position_.z};
  }
  NaviVector3 wanted = velocity_;

  float len = Length3(velocity_);
  // With a step of 2, the vector to a waypoint 10 away is scaled by 0.2; one 1 away stays whole,
  // so the walker does not overshoot the waypoint.
  if (len > step) {
    float scale = len > 0.0f ? step / len : 0.0f;
    velocity_ = NaviVector3{velocity_.x * scale, velocity_.y * scale, velocity_.z * scale};
  }
  if (std::fabs(velocity_.x) < kSmallStep) velocity_.x = 0.0f;
  if (std::fabs(velocity_.y) < kSmallStep) velocity_.y = 0.0f;
  if (std::fabs(velocity_.z) < kSmallStep) velocity_.z = 0.0f;

  // A velocity in y alone moves nothing: the height comes from the cell's plane after a step in x
  // and z.
  if (velocity_.x == 0.0f && velocity_.z == 0.0f) {
    if (!following_) return;
    // The waypoint is reached only when it really lies that close; a step cut
    // to nothing (a frame of no time, a speed of 0) leaves the walker where it is.
    if (!(std::fabs(wanted.x) < kSmallStep && std::fabs(wanted.z) < kSmallStep)) return;
    const NaviWaypoint& reached = route_.Waypoints()[nextWaypoint_];
    position_ = reached.point;
    // The last step may have ended just across a side from the waypoint.
    if (cell_ && !cell_->Contains(position_) && reached.cell && reached.cell->Contains(position_)) {
      cell_ = reached.cell;
    }
    velocity_ = NaviVector3{};
    nextWaypoint_ = route_.FarthestVisibleWaypoint(nextWaypoint_);
    if (AtRouteEnd()) following_ = false;
    return;
  }

  // Without a cell (an empty mesh) there is no ground to walk on.
  if (!cell_) return;
  NaviVector3 target{position_.x + velocity_.x, position_.y + velocity_.y, position_.z + velocity_.z};
  NaviCell* newCell = cell_;
  mesh_->MoveAlong(position_, cell_, target, newCell);
  position_ = target;
  cell_ = newCell;
}
