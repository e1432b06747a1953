// A walker on the navigation mesh: placed on a cell, sent to a destination
// along a planned route (cutting corners where a straight line stays on the
// mesh), moved at its speed each frame and slid along the mesh's outer edges.
#pragma once

#include <cstddef>

#include "NaviMesh.h"

class NaviChar {
 public:
  NaviChar() = default;
  virtual ~NaviChar() = default;

  // Attaches the walker to a mesh at a point (in the given cell, or the cell
  // found for the point); the position is snapped into the cell.
  virtual void SetMesh(NaviMesh* mesh, const NaviVector3& point, NaviCell* cell);
  virtual void SetPosition(const NaviVector3& point);
  virtual void Update(float frameTime);
  virtual void MoveToXYZ(float x, float y, float z, NaviCell* cell);
  virtual void MoveTo(const NaviVector3& destination, NaviCell* cell);
  virtual void MoveToRandomCell();
  // Heads for the neighbouring cell centre farthest from the point and
  // returns it; returns the walker's position when there is none to head for.
  virtual NaviVector3 MoveAwayFromXYZ(float x, float y, float z);
  virtual NaviVector3 MoveAwayFrom(const NaviVector3& point);
  virtual void AddVelocity(float x, float y, float z);
  virtual void SetVelocity(float x, float y, float z);
  virtual void SetVelocityX(float x);
  virtual void SetVelocityY(float y);
  virtual void SetVelocityZ(float z);
  virtual void SetSpeed(float speed);

  // The point the walker is heading for; false when it follows no route or
  // has passed the route's last waypoint.
  bool GetNextWaypoint(NaviVector3& out) const;

  NaviMesh* GetMesh() const { return mesh_; }
  NaviCell* GetCell() const { return cell_; }
  const NaviVector3& GetPosition() const { return position_; }
  const NaviVector3& GetVelocity() const { return velocity_; }
  float GetSpeed() const { return speed_; }
  bool IsFollowing() const { return following_; }
  const NaviRoute& GetRoute() const { return route_; }
  size_t GetNextWaypointIndex() const { return nextWaypoint_; }

 private:
  bool AtRouteEnd() const { return nextWaypoint_ >= route_.End(); }
  void StopFollowing();

  NaviMesh* mesh_ = nullptr;
  NaviCell* cell_ = nullptr;
  NaviVector3 position_;
  NaviVector3 velocity_;
  float speed_ = 5.0f;
  bool following_ = false;
  NaviRoute route_;
  // Index into the route's waypoints; the route's End() when past the last.
  size_t nextWaypoint_ = 0;
};
